#include "platform/sys/NamedMutex.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/sys/RuntimeDir.h"

namespace sys {
namespace {

bool IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

struct flock WholeFileLock(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

}  // namespace

std::string NamedMutex::LockPath(const std::string& name) {
    std::string dir = PrivateRuntimeDir();
    if (dir.empty() || !IsSafeName(name)) return {};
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
