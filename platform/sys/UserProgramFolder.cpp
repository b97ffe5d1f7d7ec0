#include "platform/sys/UserProgramFolder.h"

#include <unistd.h>

#include <filesystem>

#include "platform/sys/DataDir.h"

namespace sys {
namespace {

namespace fs = std::filesystem;

std::string gBuildDataFolder;

// Kept in the program folder itself: the member's files.
constexpr const char* kMemberFolders[] = {"user_files"};

// A link at `link` to `target` unless something is there already.
bool EnsureLink(const fs::path& target, const fs::path& link) {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(link, error))) return fs::exists(link, error);
    if (fs::exists(link, error)) return fs::is_directory(link, error);
    fs::create_directory_symlink(target, link, error);
    return !error;
}

// Moves each file of `from` (recursively) to the same place under `to` where `to` has none.
void MoveMissing(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(from, error))) return;
    for (auto it = fs::recursive_directory_iterator(from, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        const fs::path destination = to / it->path().lexically_relative(from);
        if (error || fs::exists(fs::symlink_status(destination, error))) continue;
        fs::create_directories(destination.parent_path(), error);
        fs::rename(it->path(), destination, error);
        if (error) {  // another file system
            error.clear();
            if (fs::copy_file(it->path(), destination, error)) fs::remove(it->path(), error);
        }
    }
}

// For each file of `from` (recursively) that `to` lacks: a copy, or a link to it.
void FillMissing(const fs::path& from, const fs::path& to, bool copy) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(from, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const fs::path destination = to / it->path().lexically_relative(from);
        if (error || fs::exists(fs::symlink_status(destination, error))) continue;
        fs::create_directories(destination.parent_path(), error);
        if (copy) {
            fs::copy_file(it->path(), destination, error);
            fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write, error);
        } else {
            fs::create_symlink(it->path(), destination, error);
        }
    }
}

}  // namespace

std::string InstalledDataFolder(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    fs::path folder = fs::path(programFolder);
    if (!folder.has_filename()) folder = folder.parent_path();
    if (folder.filename() != "bin") return {};
    const fs::path data = folder.parent_path() / "share" / "tavlin";
    std::error_code error;
    return fs::is_directory(data / "common", error) ? data.string() + "/" : std::string();
}

void UseBuildDataFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    gBuildDataFolder = std::move(folder);
}

std::string ReadOnlyDataFolder(const std::string& programFolder) {
    if (std::string installed = InstalledDataFolder(programFolder); !installed.empty()) return installed;
    std::error_code error;
    if (!gBuildDataFolder.empty() && fs::is_directory(gBuildDataFolder + "common", error))
        return gBuildDataFolder;
    return {};
}

std::string PrepareUserProgramFolder(const std::string& dataFolder, const std::string& oldFolder) {
    const std::string home = MakeUserDir(UserFolder::Data);
    const std::string config = MakeUserDir(UserFolder::Config);
    const std::string cache = MakeUserDir(UserFolder::Cache);
    if (home.empty() || config.empty() || cache.empty()) return {};
    const fs::path data(dataFolder);
    const fs::path cacheRes = fs::path(cache) / "res";
    std::error_code error;
    fs::create_directories(cacheRes, error);
    if (!oldFolder.empty() && ::access(oldFolder.c_str(), W_OK) == 0) {
        MoveMissing(fs::path(oldFolder) / "common", config);
        MoveMissing(fs::path(oldFolder) / "res", cacheRes);
        for (const char* member : kMemberFolders)
            MoveMissing(fs::path(oldFolder) / member, fs::path(home) / member);
    }
    FillMissing(data / "common", config, true);
    FillMissing(data / "res", cacheRes, false);
    if (!EnsureLink(config, fs::path(home) / "common") || !EnsureLink(cacheRes, fs::path(home) / "res") ||
        !EnsureLink(data / "sample", fs::path(home) / "sample"))
        return {};
    return home;
}

}  // namespace sys
