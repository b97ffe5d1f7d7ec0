#include "platform/sys/NamedMutex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sys {
namespace {

bool IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// A folder for lock files only when it is a real folder of this user that nobody else may enter:
// made with mode 0700 when missing, never changed when it is there (another may already have
// placed files in it).
bool IsLockFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 0777) == 0700;
}

// A real folder of this user (not a link), made with mode 0700 when missing.
bool IsOwnFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// The runtime folder's "tavlin", else "tavlin/lock" in the member's cache folder (its "tavlin" also
// holds downloads, so it need not be private itself); empty when neither is fit for locks.
std::string LockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::string dir = std::string(runtime) + "/tavlin";
        if (IsLockFolder(dir)) return dir;
    }
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
        cache = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        cache = std::string(home) + "/.cache";
    }
    if (cache.empty()) return {};
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (!IsOwnFolder(cache + "/tavlin")) return {};
    std::string dir = cache + "/tavlin/lock";
    return IsLockFolder(dir) ? dir : std::string();
}

struct flock WholeFileLock(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

}  // namespace

std::string NamedMutex::LockPath(const std::string& name) {
    if (!IsSafeName(name)) return {};
    std::string dir = LockFolder();
    if (dir.empty()) return {};
    return dir + "/" + name + ".lock";
}

NamedMutex::CreateResult NamedMutex::Create(const std::string& name) {
    CreateResult result;
    std::string path = LockPath(name);
    if (path.empty()) return result;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return result;
    struct flock lock = WholeFileLock(F_WRLCK);
    bool owner = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    if (!owner) {
        ::close(fd);
        fd = -1;
        result.error = kErrorAlreadyExists;
    }
    result.handle.reset(new NamedMutex(fd, owner));
    return result;
}

bool NamedMutex::Exists(const std::string& name) {
    std::string path = LockPath(name);
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct flock lock = WholeFileLock(F_WRLCK);
    bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

NamedMutex::~NamedMutex() {
    if (mFd >= 0) ::close(mFd);
}

}  // namespace sys
