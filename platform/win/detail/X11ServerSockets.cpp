#include "platform/win/detail/X11ServerSockets.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstring>

namespace win::detail {

namespace {

sockaddr_storage gServer{};
std::atomic<socklen_t> gServerLength{0};  // 0 before the first connection

// True when fd is a socket to the server whose other end has closed.
bool HungUpByServer(int fd, socklen_t serverLength) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || length != serverLength ||
        std::memcmp(&peer, &gServer, length) != 0) {
        return false;
    }
    pollfd entry{fd, 0, 0};  // a hang-up is reported whatever is asked for
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace

void RememberServerOf(int connection) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || length > sizeof peer) return;
    gServerLength = 0;
    gServer = peer;
    gServerLength = length;
}

bool ServerHungUpAConnection() {
    const socklen_t serverLength = gServerLength;
    if (serverLength == 0) return false;
    // The open descriptors, read with system calls only (no allocation).
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    alignas(dirent64) char entries[4096];
    bool hungUp = false;
    for (ssize_t size = 0; !hungUp && (size = ::getdents64(folder, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < size && !hungUp;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            int fd = -1;
            const char* end = entry->d_name + std::strlen(entry->d_name);
            if (std::from_chars(entry->d_name, end, fd).ptr != end || fd == folder) continue;  // "." and ".."
            hungUp = HungUpByServer(fd, serverLength);
        }
    }
    ::close(folder);
    return hungUp;
}

}  // namespace win::detail
