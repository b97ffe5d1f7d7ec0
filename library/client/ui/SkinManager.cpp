/*
 * Brings skin files into force, applies skins to windows and shares background pictures, with the
 * proxy making the library calls. LoadSkinFile either loads a local file at once or notes its
 * server path and checksum and starts a download, which OnSucceed finishes against those notes.
 * Both ways end in PutInForce. Initialize must run first, since local paths are built on the
 * folder it sets, and Release ends the use of the library.
 */
#include "library/client/ui/SkinManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "library/client/ui/SkinArchive.h"
#include "library/common/Assert.h"
#include "library/common/ConfigInstance.h"
#include "library/common/FileKey.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/StringTable.h"

namespace tavlin {

namespace {

constexpr uint32_t kChecksumErrorMilliseconds = 10000;

// With no configuration loaded the default holds, so checksums are checked and the error box stays
// off.
bool ReadDebugOption(const char* key, bool defaultValue) {
    const IniConfig* ini = gSysCfg;
    return ini ? ini->GetBool("DebugOption", key, defaultValue) : defaultValue;
}

bool IsReadable(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

// A relative path that stays where it is put: no empty or ".." step, no control character.
bool IsConfined(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    // The byte is taken as unsigned because, where char is signed, the bytes of non-ASCII names
    // would be negative and be refused as control characters.
    if (std::any_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) return false;
    std::istringstream steps(path);
    std::string step;
    while (std::getline(steps, step, '/')) {
        if (step.empty() || step == "..") return false;
    }
    // getline yields no empty step after a final slash, so "b/" gets through the loop and is
    // refused here.
    return path.back() != '/';
}

std::string HexHandle(int32_t handle) {
    std::ostringstream text;
    text << "0x" << std::hex << static_cast<uint32_t>(handle);
    return text.str();
}

}  // namespace

SkinManager::SkinManager(std::unique_ptr<ISkinProxy> proxy) : mProxy(std::move(proxy)) {}

SkinManager::~SkinManager() = default;

void SkinManager::Initialize() {
    TV_LOG_FUNC();
    mLocalSkinFolder = ui::LoadString(kLocalSkinFolderString);
}

std::string SkinManager::GetLocalPath(const std::string& serverPath) const {
    const size_t slash = serverPath.find('/');
    std::string rest = slash == std::string::npos ? serverPath : serverPath.substr(slash + 1);
    // Backslashes turn into slashes before the check, so the rest of "a/b\..\c.urf" is seen as
    // "b/../c.urf" and refused.
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return IsConfined(rest) ? mLocalSkinFolder + rest : std::string();
}

std::string SkinManager::FullPath(const std::string& localPath) const {
    const ConfigInstance* config = ConfigInstance::GetInstance();
    return (config ? config->GetAppDirectory() : std::string()) + localPath;
}

void SkinManager::LoadSkinFile(const std::string& serverPath, const std::string& checksum, bool check) {
    const std::string localPath = GetLocalPath(serverPath);
    if (localPath.empty()) {
        TV_LOG_ERROR("refused skin path " << TV_NV(serverPath));
        return;
    }
    const bool exists = IsReadable(FullPath(localPath));
    if (!check) {
        if (exists) {
            PutInForce(localPath);
        } else {
            TV_LOG_ERROR("no " << TV_NV(localPath) << "at local");
        }
        return;
    }
    if (exists && CheckSum(localPath, checksum)) {
        // A checked file already in force is not unpacked again; the unchecked branch above loads
        // it every time.
        if (localPath != mCurrentSkinFile) PutInForce(localPath);
        return;
    }
    // Noted before the downloader runs, since OnSucceed compares with these even if it is called
    // from inside that call. A later request overwrites them, and the result of an earlier one for
    // another path is then dropped.
    mDownLoadingSkinFile = serverPath;
    mDownLoadingChecksum = checksum;
    if (mDownloader) {
        mDownloader(serverPath, localPath, this);
    } else {
        TV_LOG_ERROR("no downloader " << TV_NV(serverPath));
    }
}

bool SkinManager::LoadLocalSkinFile(const std::string& localPath) { return PutInForce(localPath); }

bool SkinManager::CheckSum(const std::string& localPath, const std::string& checksum) const {
    if (!ReadDebugOption("SkinUseChecksum", true)) return true;
    MD5FileKey fileKey;
    fileKey.Compute(FullPath(localPath));
    MD5FileKey expected;
    expected.FromString(checksum);
    // An MD5 is 32 hex digits, so an empty or cut checksum fails whatever FromString makes of it.
    if (checksum.size() == 32 && fileKey.Equals(expected)) return true;
    if (ReadDebugOption("ShowChecksumError", false)) {
        Helper::ShowPromptBox("checksum error database " + FormatNameValue("checksum", checksum) +
                                  FormatNameValue("filename", localPath) +
                                  FormatNameValue("filekey.ToString()", fileKey.ToString()),
                              0, true, kChecksumErrorMilliseconds);
    }
    return false;
}

bool SkinManager::PutInForce(const std::string& localPath) {
    const std::string full = FullPath(localPath);
    const std::filesystem::path file(full);
    // The folder is the file's path without its extension: "skin/b/c.urf" unpacks into "skin/b/c".
    const std::string folder = (file.parent_path() / file.stem()).string();
    std::string error;
    if (!UnpackSkinArchive(full, folder, error)) {
        TV_LOG_ERROR("skin not loaded " << TV_NV(localPath) << TV_NV(error));
        return false;
    }
    if (!mProxy->LoadSkin(folder)) {
        TV_LOG_ERROR("skin not loaded " << TV_NV(localPath));
        return false;
    }
    mCurrentSkinFile = localPath;
    // The ids were missing from the skin in force until now, so the new one is asked afresh.
    mMissingIds.clear();
    return true;
}

void SkinManager::CheckPicture(int32_t skinId) {
    // insert comes last and tells by its second value whether the id is new, so a repeat is not
    // logged again. Ids of zero or below are not looked up.
    if (skinId <= 0 || mProxy->HasPicture(skinId) || !mMissingIds.insert(skinId).second) return;
    TV_LOG_NOTICE("no skin picture " << TV_NV(skinId));
}

bool SkinManager::SkinWindow(win::HWND hwnd, int32_t skinType, int32_t skinId) {
    CheckPicture(skinId);
    if (mProxy->SetWindowSkin(hwnd, skinType, skinId, 1)) return true;
    TV_LOG_ERROR(" fail " << TV_NV(skinType) << TV_NV(skinId));
    return false;
}

bool SkinManager::SkinFrameBtn(win::HWND hwnd, int32_t skinId) {
    CheckPicture(skinId);
    if (mProxy->SetFrameButtonSkin(hwnd, kFrameButtonSkinType, skinId, 0)) return true;
    TV_LOG_ERROR("failed" << TV_NV(skinId));
    return false;
}

bool SkinManager::NoSkinWindow(win::HWND hwnd) {
    if (mProxy->RemoveWindowSkin(hwnd)) return true;
    TV_LOG_ERROR(" fail ");
    return false;
}

int32_t SkinManager::SkinBkCreate(int32_t skinId) {
    // An entry whose count fell to 0 is still here and goes back to 1 without a new library call.
    if (auto found = mBkCache.find(skinId); found != mBkCache.end()) {
        ++found->second.ref;
        return found->second.handle;
    }
    CheckPicture(skinId);
    const int32_t handle = mProxy->CreateBackground(skinId + skin::kBackgroundIdOffset);
    // Failure is not cached, so the next request tries again and 0 never stands for a cached
    // background.
    if (!handle) {
        TV_ASSERT(0);
        TV_LOG_ERROR("fail to create bk " << TV_NV(skinId));
        return 0;
    }
    mBkCache.emplace(skinId, BkEntry{1, handle});
    return handle;
}

// The cache is keyed by skin id, so the handle is searched for, and an unknown one, 0 included, is
// ignored. Reaching 0 frees nothing: the picture stays for reuse until ClearBkCache.
void SkinManager::SkinBkRelease(int32_t handle) {
    auto it = std::find_if(mBkCache.begin(), mBkCache.end(),
                           [handle](const auto& entry) { return entry.second.handle == handle; });
    if (it == mBkCache.end()) return;
    --it->second.ref;
    if (Assertion::IsEnabled() && it->second.ref < 0) Assertion::Fail("it->second.ref >=0", __FILE__, __LINE__);
}

bool SkinManager::SkinBkDraw(int32_t handle, gdi::Dc& dc, const gdi::Rect* rect) {
    if (mProxy->DrawBackground(handle, dc, rect)) return true;
    TV_LOG_ERROR("BkDraw fail " << FormatNameValue("handle", HexHandle(handle)));
    return false;
}

void SkinManager::ClearBkCache() {
    for (auto it = mBkCache.begin(); it != mBkCache.end();) {
        if (it->second.ref != 0) {
            TV_LOG_ERROR("sth not delete " << TV_NV(it->first));
            ++it;
            continue;
        }
        mProxy->ReleaseBackground(it->second.handle);
        it = mBkCache.erase(it);
    }
}

void SkinManager::Release() {
    ClearBkCache();
    mProxy->ExitSkin();
}

int32_t SkinManager::GetBkRefCount(int32_t skinId) const {
    auto found = mBkCache.find(skinId);
    return found == mBkCache.end() ? -1 : found->second.ref;
}

void SkinManager::OnBeforeDownload(int32_t) { TV_LOG_FUNC(); }

void SkinManager::OnDownloading(int32_t) { TV_LOG_FUNC(); }

void SkinManager::OnSucceed(const std::string& localPath) {
    TV_LOG_FUNC();
    if (localPath != GetLocalPath(mDownLoadingSkinFile)) {
        TV_LOG_ERROR("no the same path");
        return;
    }
    if (!CheckSum(localPath, mDownLoadingChecksum)) {
        TV_LOG_ERROR("downloaded skin damaged " << TV_NV(localPath));
        std::error_code ignored;
        // The file must not stay, because LoadSkinFile without a check would put it in force. The
        // error code overload keeps a failed removal from throwing.
        std::filesystem::remove(FullPath(localPath), ignored);
        return;
    }
    PutInForce(localPath);
}

void SkinManager::OnFailed(const std::string& localPath) {
    TV_LOG_FUNC();
    if (localPath != GetLocalPath(mDownLoadingSkinFile)) TV_LOG_ERROR("down skin fail " << FormatNameValue("filepath", localPath));
    TV_LOG_ERROR("down skin fail " << TV_NV(mDownLoadingSkinFile));
    TV_ASSERT(0 && "down fail");
}

}  // namespace tavlin
