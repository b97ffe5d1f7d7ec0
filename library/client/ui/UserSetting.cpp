/*
 * Keeps one settings object per account in a map and reads and writes that account's "user.ini"
 * through it. GetInstance makes the folder and the object on the first request and then returns
 * the same pointer, which stays valid until ReleaseAll empties the map. Setters change the
 * configuration in memory and go through SaveNow, which reports a failed write.
 */
#include "library/client/ui/UserSetting.h"

#include <algorithm>
#include <map>
#include <memory>

#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/SaveFailureNotice.h"
#include "library/common/UserInfo.h"

namespace tavlin {

namespace {

constexpr const char* kSettingSection = "Setting";
constexpr const char* kPetSection = "PetPlayer";
constexpr const char* kShowIdsKey = "ShowIds";
constexpr const char* kNoShowIds = "-1";

std::map<int32_t, std::unique_ptr<UserSetting>>& Instances() {
    // Constructed on first use, so the map does not depend on the order in which static objects of
    // other files are set up.
    static std::map<int32_t, std::unique_ptr<UserSetting>> instances;
    return instances;
}

}  // namespace

UserSetting::UserSetting(const std::string& path) : mConfig(path) {}

UserSetting* UserSetting::GetInstance(int32_t accountId) {
    auto& instances = Instances();
    auto found = instances.find(accountId);
    if (found != instances.end()) return found->second.get();
    std::string folder;
    MakeUserFolder(accountId, folder);
    folder.erase(0, 1);  // relative to the program folder
    const std::string& appDirectory = ConfigInstance::GetInstance()->GetAppDirectory();
    Helper::CreateAppDirectory(folder, appDirectory);
    // The constructor is private and out of reach for std::make_unique, hence the plain new.
    auto setting = std::unique_ptr<UserSetting>(new UserSetting(appDirectory + folder + "/user.ini"));
    return instances.emplace(accountId, std::move(setting)).first->second.get();
}

// The account id is read at each call; a pointer kept across a change of member still belongs to
// the earlier account.
UserSetting* UserSetting::GetCurrent() { return GetInstance(UserInfo::GetInstance().mAccountId); }

void UserSetting::ReleaseAll() { Instances().clear(); }

bool UserSetting::GetAutoLogin() const { return mConfig.GetBool(kSettingSection, "AutoLogin", false); }
bool UserSetting::GetSavePwd() const { return mConfig.GetBool(kSettingSection, "SavePwd", false); }
// On until a value is stored, like the sound; the other three flags start as off.
bool UserSetting::GetShowSelf() const { return mConfig.GetBool(kSettingSection, "ShowSelf", true); }
bool UserSetting::GetAutoStart() const { return mConfig.GetBool(kSettingSection, "AutoStart", false); }
bool UserSetting::GetUseSound() const { return mConfig.GetBool(kSettingSection, "UseSound", true); }

bool UserSetting::SetAutoLogin(bool on) { return SetFlag("AutoLogin", on); }
bool UserSetting::SetSavePwd(bool on) { return SetFlag("SavePwd", on); }
bool UserSetting::SetShowSelf(bool on) { return SetFlag("ShowSelf", on); }
bool UserSetting::SetAutoStart(bool on) { return SetFlag("AutoStart", on); }
bool UserSetting::SetUseSound(bool on) { return SetFlag("UseSound", on); }

bool UserSetting::SetFlag(const char* key, bool on) {
    mConfig.SetBool(kSettingSection, key, on);
    return SaveNow();
}

// The list {5, 7, 5} is stored as "5,7". An empty list stores an empty text, which GetShowIds can
// tell from a missing key.
bool UserSetting::SetShowIds(const std::vector<int32_t>& ids) {
    std::vector<int32_t> written;
    std::string text;
    for (int32_t id : ids) {
        if (std::find(written.begin(), written.end(), id) != written.end()) continue;
        if (!written.empty()) text += ',';
        text += std::to_string(id);
        written.push_back(id);
    }
    mConfig.SetString(kPetSection, kShowIdsKey, text.c_str());
    return SaveNow();
}

void UserSetting::GetShowIds(std::vector<int32_t>& ids) const {
    const std::string text = mConfig.GetString(kPetSection, kShowIdsKey, kNoShowIds);
    // A missing key yields this default; a stored "-1" reads the same way and also appends
    // nothing.
    if (text == kNoShowIds) return;
    if (text.empty()) {
        ids.push_back(-1);
        return;
    }
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // With "5,7" the first round takes one character from 0. In the second no comma is found,
        // and the huge length makes substr take the rest, "7".
        ids.push_back(ParseIntLikeAtoi(text.substr(start, comma - start).c_str()));
        if (comma == std::string::npos) return;
        start = comma + 1;
    }
}

bool UserSetting::SaveNow() {
    if (mConfig.Save()) return true;
    // The change stays in memory and goes with the next save or at exit.
    TV_LOG_ERROR("settings not saved: " << mConfig.GetPath());
    TellSaveFailed(SavedData::Settings);
    return false;
}

}  // namespace tavlin
