/*
 * Replaces files by writing a temporary file next to the target and renaming it into place, and
 * sweeps up temporaries left by dead processes. The constructor creates the temporary, Write fills
 * it and Commit publishes it; a failed Write is remembered in mFailed and makes Commit discard
 * everything. TemporaryName and TemporaryWriter must agree on the name pattern, since the sweep
 * finds the writer's pid by parsing it.
 */
#include "platform/sys/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace sys {
namespace {

// Unique within the process; the pid makes it unique between processes.
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    // For example, the second temporary of process 4321 for a.txt is a.txt.tmp4321-1.
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

// Gives "a" for a/b.txt, "/" for /b.txt and "." for a bare name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

AtomicFile::AtomicFile(std::string path, unsigned mode) : mPath(std::move(path)) {
    mTemporary = TemporaryName(mPath);
    // O_EXCL makes the call fail if the name exists, even as a symbolic link, instead of writing
    // into it.
    mFd = ::open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (mFd < 0) return;
    struct stat existing {};
    // fchmod is not subject to the umask, so the replaced file's bits carry over exactly.
    if (::stat(mPath.c_str(), &existing) == 0) ::fchmod(mFd, existing.st_mode & 07777);
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Write(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (!mFailed && mFd >= 0 && size > 0) {
        // write may take only part of the bytes, so the loop goes on with the rest. A result of 0
        // counts as failure, as it would otherwise repeat without progress.
        const ssize_t n = ::write(mFd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            mFailed = true;
            break;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return !mFailed && mFd >= 0;
}

bool AtomicFile::Commit() {
    if (mFd < 0 || mFailed) {
        Discard();
        return false;
    }
    // The bytes must be on disk before the rename, or a power loss could leave the target's name
    // on incomplete content.
    const bool synced = ::fsync(mFd) == 0;
    const bool closed = ::close(mFd) == 0;
    // The descriptor is used up even if close failed, so Discard must not close it again.
    mFd = -1;
    if (!synced || !closed || ::rename(mTemporary.c_str(), mPath.c_str()) != 0) {
        Discard();
        return false;
    }
    // The temporary name no longer exists; clearing it keeps the destructor from unlinking
    // anything.
    mTemporary.clear();
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(FolderOf(mPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced, so a folder that cannot be opened does not turn the result
    // into a failure.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void AtomicFile::Discard() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    if (!mTemporary.empty()) ::unlink(mTemporary.c_str());
    mTemporary.clear();
}

namespace {

// The writer's pid of a temporary name, or 0 for another name.
pid_t TemporaryWriter(const std::string& name) {
    const size_t dash = name.rfind('-');
    // In a.txt.tmp4321-7 the dash is at 13 and .tmp at 5, so the pid is the 4 characters from
    // position 9.
    const size_t tmp = name.rfind(".tmp", dash);
    if (dash == std::string::npos || tmp == std::string::npos || dash + 1 == name.size() || dash == tmp + 4)
        return 0;
    for (size_t i = tmp + 4; i < name.size(); ++i) {
        if (i != dash && (name[i] < '0' || name[i] > '9')) return 0;
    }
    // Nine digits always fit in pid_t, so the conversion cannot overflow.
    if (dash - tmp - 4 > 9) return 0;
    return static_cast<pid_t>(std::stol(name.substr(tmp + 4, dash - tmp - 4)));
}

}  // namespace

size_t RemoveStaleTemporaries(const std::string& folder, int depth) {
    namespace fs = std::filesystem;
    size_t removed = 0;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        // Entries directly in the folder have depth 0, so a depth of 0 stays in the folder and 1
        // also visits its direct subfolders.
        if (walk.depth() >= depth) walk.disable_recursion_pending();
        const fs::directory_entry& entry = *walk;
        std::error_code ignored;
        // is_regular_file follows links, hence the separate test for a link.
        if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored)) continue;
        const pid_t writer = TemporaryWriter(entry.path().filename().string());
        // This process may still be writing its own temporaries. Signal 0 below sends nothing and
        // just asks whether the pid exists.
        if (writer <= 0 || writer == ::getpid()) continue;
        // A live process (or one of another user) may still write it.
        if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
        if (fs::remove(entry.path(), ignored)) ++removed;
    }
    return removed;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, unsigned mode) {
    AtomicFile file(path, mode);
    return file.Write(data, size) && file.Commit();
}

}  // namespace sys
