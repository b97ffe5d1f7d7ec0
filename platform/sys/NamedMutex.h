#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sys {

constexpr int32_t kErrorAlreadyExists = 183;

// A named mutex shared between the processes of one user: a lock file in "tavlin" of the runtime
// folder, or of the member's cache folder when that one is not a folder of this user with mode 0700
// (a symlink, a file, another owner, a wider mode), held with an open-file-description lock that the
// system drops when the process ends.
// Only existence is modelled (no waiting): the first creator holds the lock.
class NamedMutex {
public:
    struct CreateResult {
        std::unique_ptr<NamedMutex> handle;  // null when the lock file cannot be opened
        int32_t error = 0;                   // 0, or kErrorAlreadyExists when another holder exists
    };

    // CreateMutex semantics: a handle in both cases; error says whether the mutex existed already.
    static CreateResult Create(const std::string& name);
    // Whether some handle (in any process of this user) holds the mutex; takes nothing.
    static bool Exists(const std::string& name);

    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool IsOwner() const { return mOwner; }

private:
    NamedMutex(int fd, bool owner) : mFd(fd), mOwner(owner) {}
    static std::string LockPath(const std::string& name);

    int mFd;
    bool mOwner;
};

}  // namespace sys
