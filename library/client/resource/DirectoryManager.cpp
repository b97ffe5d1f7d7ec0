/*
 * Builds local resource paths from a table of folder kinds, derives web paths from them and
 * creates the folders on disk. The paths are relative; only CreateDirectories puts the program
 * folder in front.
 */
#include "library/client/resource/DirectoryManager.h"

#include <algorithm>

#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

DirectoryManager::DirectoryManager() {
    const std::string root = "res";
    // The map iterates by ascending kind, and Root is 0, so CreateDirectories makes "res" before
    // the folders inside it.
    mFolders = {{ResourceDirType::Root, root},
                {ResourceDirType::Cfg, root + "/cfg"},
                {ResourceDirType::Texture, root + "/texture"},
                {ResourceDirType::Bone, root + "/bone"},
                {ResourceDirType::Animation, root + "/animation"},
                {ResourceDirType::Camera, root + "/camera"},
                {ResourceDirType::Image, root + "/image"},
                {ResourceDirType::Mesh, root + "/mesh"},
                {ResourceDirType::Bounding, root + "/bounding"},
                {ResourceDirType::Cursor, root + "/cursor"},
                {ResourceDirType::Sound, root + "/sound"},
                {ResourceDirType::Music, root + "/music"}};
}

std::string DirectoryManager::ConvertResDirectory(const std::string& name) {
    TV_PROFILE();
    return name;
}

std::string DirectoryManager::GetNetResPath(int32_t kind, const std::string& name) {
    TV_PROFILE();
    // Cfg with "a.ini" gives "res/cfg/a.ini".
    return mFolders[kind] + "/" + ConvertResDirectory(name);
}

std::string DirectoryManager::ConverToWebDirectory(const std::string& path) {
    TV_PROFILE();
    std::string web = path;
    // Acts on the whole path, folders included: "res/cfg/a_b.ini" becomes "res/cfg/a/b.ini". The
    // local path cannot be recovered from the result.
    std::replace(web.begin(), web.end(), '_', '/');
    return web;
}

bool DirectoryManager::CreateDirectories() {
    const std::string& base = ConfigInstance::GetInstance()->GetAppDirectory();
    for (const auto& [kind, folder] : mFolders) {
        // Folders made before a failure are left in place.
        if (!Helper::CreateDirectoryA(base + folder)) return false;
    }
    return true;
}

}  // namespace tavlin
