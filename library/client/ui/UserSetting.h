#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/common/IniConfig.h"

namespace tavlin {

// One account's "user.ini" in its member folder under the program folder: sign-in, desktop and
// sound choices and the pets shown. One instance per account for the whole run; every setter saves
// at once and returns false (logged) when the file could not be written. Main thread only.
class UserSetting {
public:
    // The account's settings, made on the first request (the member folder is created then).
    static UserSetting* GetInstance(int32_t accountId);
    // The signed-in member's.
    static UserSetting* GetCurrent();
    // Saves what changed and forgets every account; at exit.
    static void ReleaseAll();

    bool GetAutoLogin() const;
    bool GetSavePwd() const;
    bool GetShowSelf() const;
    bool GetAutoStart() const;
    bool GetUseSound() const;

    bool SetAutoLogin(bool on);
    bool SetSavePwd(bool on);
    bool SetShowSelf(bool on);
    bool SetAutoStart(bool on);
    bool SetUseSound(bool on);

    // Each id once, in list order, joined by ","; an empty list means no pet.
    bool SetShowIds(const std::vector<int32_t>& ids);
    // Appends the stored ids: nothing without the key, the single id -1 for "no pet".
    void GetShowIds(std::vector<int32_t>& ids) const;

    const std::string& GetPath() const { return mConfig.GetPath(); }

private:
    explicit UserSetting(const std::string& path);
    bool SetFlag(const char* key, bool on);
    bool SaveNow();

    IniConfig mConfig;
};

}  // namespace tavlin
