/*
 * Finds the shipped read-only data and lays out a writable program folder for the user out of real
 * folders and links. PrepareUserProgramFolder moves in files from an older folder, fills the gaps
 * from the shipped data and then makes the links. Last, it records the "res" link in
 * gResourceLink, guarded by gLinkMutex. OpenOwnResourceLink compares what it finds on disk with
 * that record, so it returns -1 until a preparation has stored one.
 */
#include "platform/sys/UserProgramFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/sys/DataDir.h"

namespace sys {
namespace {

namespace fs = std::filesystem;

std::string gBuildDataFolder;

// The link "res" of the member's folder as made: the folder it is in, the text it holds and the folder
// it leads to (device and inode).
struct ResourceLink {
    dev_t homeDevice = 0;
    ino_t homeInode = 0;
    std::string target;
    dev_t targetDevice = 0;
    ino_t targetInode = 0;
};

std::mutex gLinkMutex;
std::optional<ResourceLink> gResourceLink;

bool IsOwnFolder(const struct stat& status) {
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

// Keeps the link home/res when it is this user's and leads to the user's own cacheRes folder.
void RememberResourceLink(const fs::path& home, const fs::path& cacheRes) {
    std::lock_guard lock(gLinkMutex);
    // Cleared first, so a check that fails below leaves no record at all rather than one from an
    // earlier preparation.
    gResourceLink.reset();
    const fs::path link = home / "res";
    struct stat linkStatus {}, homeStatus {}, targetStatus {};
    std::error_code error;
    // These checks are needed because EnsureLink accepts whatever link or folder is already there.
    // lstat looks at the link itself, while stat follows it to the folder behind.
    if (::lstat(link.c_str(), &linkStatus) != 0 || !S_ISLNK(linkStatus.st_mode) ||
        linkStatus.st_uid != ::geteuid() || fs::read_symlink(link, error) != cacheRes || error ||
        ::stat(home.c_str(), &homeStatus) != 0 || !IsOwnFolder(homeStatus) ||
        ::stat(cacheRes.c_str(), &targetStatus) != 0 || !IsOwnFolder(targetStatus))
        return;
    gResourceLink = ResourceLink{homeStatus.st_dev, homeStatus.st_ino, cacheRes.string(), targetStatus.st_dev,
                                 targetStatus.st_ino};
}

// Kept in the program folder itself: the member's files.
constexpr const char* kMemberFolders[] = {"user_files"};

// A link at `link` to `target` unless something is there already.
bool EnsureLink(const fs::path& target, const fs::path& link) {
    std::error_code error;
    // An existing link is kept if it leads to something, without comparing its target. A dangling
    // one gives false, and PrepareUserProgramFolder then returns an empty path.
    if (fs::is_symlink(fs::symlink_status(link, error))) return fs::exists(link, error);
    // A real folder may stand in for the link; a plain file may not.
    if (fs::exists(link, error)) return fs::is_directory(link, error);
    fs::create_directory_symlink(target, link, error);
    return !error;
}

// Moves each file of `from` (recursively) to the same place under `to` where `to` has none.
void MoveMissing(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // symlink_status does not follow links, so a source folder that is itself a link is left
    // alone; a missing one ends here too.
    if (!fs::is_directory(fs::symlink_status(from, error))) return;
    for (auto it = fs::recursive_directory_iterator(from, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        // With `from` as "old/common", the file "old/common/a/b.ini" lands at "a/b.ini" under
        // `to`.
        const fs::path destination = to / it->path().lexically_relative(from);
        // Looking at the entry without following it makes even a dangling link count as present,
        // so it is not replaced.
        if (error || fs::exists(fs::symlink_status(destination, error))) continue;
        fs::create_directories(destination.parent_path(), error);
        fs::rename(it->path(), destination, error);
        if (error) {  // another file system
            error.clear();
            // The source is removed only once the copy has succeeded, so a failed copy loses
            // nothing.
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
            // copy_file carries the source's permissions over, so a default shipped read-only
            // would otherwise become a settings file that the user cannot write.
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
    // A path ending in '/' has an empty last part; parent_path drops the slash, so that "bin/" is
    // compared as "bin".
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
    // Moving a file takes it out of its old folder, which needs write access there.
    if (!oldFolder.empty() && ::access(oldFolder.c_str(), W_OK) == 0) {
        MoveMissing(fs::path(oldFolder) / "common", config);
        MoveMissing(fs::path(oldFolder) / "res", cacheRes);
        for (const char* member : kMemberFolders)
            MoveMissing(fs::path(oldFolder) / member, fs::path(home) / member);
    }
    // Must come after the moves. Both steps skip files that already exist, so defaults copied
    // first would keep the user's older settings from being moved in.
    FillMissing(data / "common", config, true);
    FillMissing(data / "res", cacheRes, false);
    if (!EnsureLink(config, fs::path(home) / "common") || !EnsureLink(cacheRes, fs::path(home) / "res") ||
        !EnsureLink(data / "sample", fs::path(home) / "sample"))
        return {};
    RememberResourceLink(home, cacheRes);
    return home;
}

int OpenOwnResourceLink(int parent, const std::string& name) {
    std::lock_guard lock(gLinkMutex);
    if (!gResourceLink || name != "res") return -1;
    struct stat status {};
    // Device and inode identify the parent folder whatever path it was opened by.
    if (::fstat(parent, &status) != 0 || status.st_dev != gResourceLink->homeDevice ||
        status.st_ino != gResourceLink->homeInode)
        return -1;
    if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode) ||
        status.st_uid != ::geteuid())
        return -1;
    // One byte more than the expected text: readlinkat cuts a long target without an error, so a
    // longer one fills the extra byte and fails the length test instead of matching by its start.
    std::string target(gResourceLink->target.size() + 1, '\0');
    const ssize_t length = ::readlinkat(parent, name.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) != gResourceLink->target.size()) return -1;
    target.resize(static_cast<size_t>(length));
    if (target != gResourceLink->target) return -1;
    const int folder = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return -1;
    // Checked on the open descriptor, not on the path, so a folder swapped in after the link was
    // read is refused.
    if (::fstat(folder, &status) != 0 || !IsOwnFolder(status) || status.st_dev != gResourceLink->targetDevice ||
        status.st_ino != gResourceLink->targetInode) {
        ::close(folder);
        return -1;
    }
    // The caller owns the descriptor and has to close it.
    return folder;
}

}  // namespace sys
