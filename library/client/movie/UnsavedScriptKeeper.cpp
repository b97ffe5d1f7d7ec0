/*
 * Holds one scripter with the latest movie and writes it to a fixed place in the member's folder.
 * ReplaceFromScene makes a new scripter and calls Save; when that fails, the scripter still has
 * its record, and mSaveFailed makes DestroyInstance try once more.
 */
#include "library/client/movie/UnsavedScriptKeeper.h"

#include <filesystem>

#include "library/client/movie/MovieScripter.h"
#include "library/client/session/SessionHooks.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Logger.h"
#include "library/common/SaveFailureNotice.h"
#include "library/common/UserInfo.h"

namespace tavlin {

namespace {
UnsavedScriptKeeper* gKeeper = nullptr;
}

// Both are defined here because destroying the unique_ptr member needs the complete MovieScripter
// type, which the header only declares.
UnsavedScriptKeeper::UnsavedScriptKeeper() = default;
UnsavedScriptKeeper::~UnsavedScriptKeeper() = default;

UnsavedScriptKeeper* UnsavedScriptKeeper::GetInstance() {
    if (!gKeeper) gKeeper = new UnsavedScriptKeeper();
    return gKeeper;
}

void UnsavedScriptKeeper::DestroyInstance() {
    // A movie the disk did not take is tried once more as the keeper goes.
    if (gKeeper && gKeeper->mSaveFailed) gKeeper->Save();
    delete gKeeper;
    gKeeper = nullptr;
}

void UnsavedScriptKeeper::InstallSessionHooks() {
    SessionHooks& hooks = GetSessionHooks();
    hooks.keepUnsavedMovie = [] { GetInstance()->mKeep = true; };
    hooks.hasUnsavedMovie = [] { return GetInstance()->Exists(); };
    hooks.removeUnsavedMovie = [] { GetInstance()->Remove(); };
}

void UnsavedScriptKeeper::GetPath(std::string& path) const {
    const std::string& folder = UserInfo::GetInstance().mUserFolder;
    // Callers pass an empty string and take one still empty as no member. The test also keeps
    // substr(1) from throwing; a folder "./u7" adds "/u7/script.tvs" to the program directory.
    if (folder.empty()) return;
    path = ConfigInstance::GetInstance()->GetAppDirectory() + folder.substr(1) + "/script.tvs";
}

bool UnsavedScriptKeeper::Exists() const {
    std::string path;
    GetPath(path);
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

void UnsavedScriptKeeper::Remove() const {
    std::string path;
    GetPath(path);
    std::error_code error;
    if (!path.empty()) std::filesystem::remove(path, error);
}

void UnsavedScriptKeeper::Save() {
    if (!mScripter) return;
    std::string path;
    GetPath(path);
    if (path.empty()) {
        TV_LOG_DEBUG("no member folder: the movie is not kept");
        return;
    }
    std::error_code error;
    // Errors in preparing the folder are not tested here: a folder that could not be made shows as
    // a failed write.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::filesystem::permissions(std::filesystem::path(path).parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    mSaveFailed = !mScripter->WriteFile(path);
    if (mSaveFailed) TellSaveFailed(SavedData::KeptMovie);
}

void UnsavedScriptKeeper::ReplaceFromScene(SceneLogic* sceneLogic) {
    mScripter = std::make_unique<MovieScripter>();
    // SaveScene makes its record before it can fail, so there is something to write whatever it
    // returns.
    mScripter->SaveScene(sceneLogic);
    Save();
}

}  // namespace tavlin
