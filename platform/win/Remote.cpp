/*
 * Carries window messages between processes over Unix stream sockets, one connection per message.
 * PublishWindow binds a socket whose path is derived from the window's title and starts a listener
 * thread, which reads a header and optional bytes, has CheckRemoteRequest judge them and passes
 * accepted ones to the window. In the sending process FindRemoteWindow turns a title into a
 * handle, and RemoteSend maps that handle back to the path. Separate mutexes guard the table of
 * published windows and the table of found paths.
 */
#include "platform/win/Remote.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/sys/Thread.h"
#include "platform/sys/RuntimeDir.h"
#include "platform/win/Window.h"
#include "platform/win/detail/Remote.h"

namespace win {
namespace {

constexpr uint32_t kMagic = 0x4D575654;  // "TVWM"
constexpr uint32_t kWantsReply = 1;
constexpr uint32_t kMaxData = 64 * 1024;
// Remote handles are this base plus an index into gRemotePaths, so the third path found gets
// 0x40000002. A local handle in that range would be taken for a remote one.
constexpr uintptr_t kRemoteBase = 0x40000000;
constexpr int kReplyTimeoutSeconds = 10;
constexpr int kRequestTimeoutSeconds = 2;

// Sent as raw bytes, so both processes must agree on this layout. The fixed-width fields add up to
// 40 bytes without padding; dataSize bytes of WM_COPYDATA content follow.
struct Header {
    uint32_t magic;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    uint64_t copyDataTag;
    uint32_t dataSize;
    uint32_t flags;
};

// Publisher and finder both call this, so equal titles must give equal paths. The name adds 26
// characters; with Linux's 108-byte sun_path, a folder of up to 81 characters fits (107 plus the
// terminator). An empty result means no usable path.
std::string SocketPath(const std::string& title) {
    std::string dir = sys::PrivateRuntimeDir();
    if (dir.empty()) return {};
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : title) hash = (hash ^ c) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof(name), "/win-%016llx.sock", static_cast<unsigned long long>(hash));
    std::string path = dir + name;
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

// The path must already be known to fit sun_path, as SocketPath ensures, because the copy has no
// bound of its own.
sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int Connect(const std::string& path) {
    if (path.empty()) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address = Address(path);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void SetTimeout(int fd, int seconds) {
    timeval timeout{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
        // process.
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the peer closed before sending everything, and a timeout arrives as a
        // negative result. Both count as failure, so callers never use a partial read.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// ---- receiving side ----

struct Publication {
    // Apart from finished and thread, the fields are set before the listener starts and stay
    // unchanged until it is joined, so it reads them without a lock.
    HWND hwnd = nullptr;
    RemotePolicy policy;
    std::string path;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::atomic<bool> finished{false};
    std::thread thread;
};

std::mutex gPublishedMutex;

// Never destroyed: a window still published at exit keeps its listener thread to the end.
std::map<HWND, std::unique_ptr<Publication>>& Published() {
    static auto* published = new std::map<HWND, std::unique_ptr<Publication>>();
    return *published;
}

LRESULT Deliver(const Publication& publication, const RemoteRequest& request, bool wantsReply) {
    if (request.message == WM_COPYDATA) {
        // The struct points into request.data, which lives only as long as this request.
        // WM_COPYDATA is therefore sent synchronously even when no reply is wanted; a posted
        // message would outlive the bytes.
        COPYDATASTRUCT copy{request.copyDataTag, static_cast<DWORD>(request.data.size()), request.data.data()};
        return SendMessage(publication.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    }
    if (wantsReply) return SendMessage(publication.hwnd, request.message, request.wParam, request.lParam);
    return PostMessage(publication.hwnd, request.message, request.wParam, request.lParam) ? 1 : 0;
}

void Serve(Publication& publication, int fd) {
    SetTimeout(fd, kRequestTimeoutSeconds);
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return;
    Header header{};
    // A connection that closes without sending anything, as FindRemoteWindow's probe does, ends
    // here. The size limit is tested before the resize below, so a header can't demand more than
    // 64 KiB.
    if (!ReadAll(fd, &header, sizeof(header)) || header.magic != kMagic || header.dataSize > kMaxData) return;
    RemoteRequest request;
    request.message = header.message;
    request.wParam = static_cast<WPARAM>(header.wParam);
    request.lParam = static_cast<LPARAM>(header.lParam);
    request.copyDataTag = static_cast<uintptr_t>(header.copyDataTag);
    request.data.resize(header.dataSize);
    if (header.dataSize && !ReadAll(fd, request.data.data(), header.dataSize)) return;
    LRESULT result = 0;
    // A refused request leaves result at 0, and that is still sent back if a reply was asked for.
    // The sender can't tell it from a window that returned 0.
    if (CheckRemoteRequest(request, peer.uid, ::getuid(), publication.policy) == RemoteVerdict::Accepted)
        result = Deliver(publication, request, (header.flags & kWantsReply) != 0);
    if (header.flags & kWantsReply) {
        int64_t reply = result;
        WriteAll(fd, &reply, sizeof(reply));
    }
}

void ListenLoop(Publication* publication) {
    for (;;) {
        pollfd fds[2] = {{publication->listenFd, POLLIN, 0}, {publication->wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The wake pipe is tested before the socket, so a stop request wins over connections still
        // waiting.
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(publication->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Serve(*publication, fd);
        ::close(fd);
    }
    // Set as the last step, after any request in progress is done, because Stop keeps handling
    // messages until it sees this.
    publication->finished = true;
}

int Listen(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address = Address(path);
    // A socket file left by a process that has gone makes bind fail with EADDRINUSE. If nobody
    // answers on it, it is removed and bind is tried once more; a live listener keeps the title.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        bool stale = errno == EADDRINUSE && Connect(path) < 0;
        if (!stale || ::unlink(path.c_str()) != 0 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return -1;
        }
    }
    if (::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

void Stop(std::unique_ptr<Publication> publication) {
    char byte = 1;
    (void)!::write(publication->wakePipe[1], &byte, 1);
    // The listener may be waiting for this thread to handle a sent message: keep handling them.
    MSG ignored;
    while (!publication->finished) {
        // PM_NOREMOVE leaves posted messages in the queue. Joining straight away could deadlock,
        // with the listener inside SendMessage waiting for this thread while this thread waits for
        // the listener.
        PeekMessage(&ignored, HandleFromValue(1), WM_NULL, WM_NULL, PM_NOREMOVE);
        std::this_thread::yield();
    }
    // The descriptors are closed only after the join, since the listener polls them until it
    // exits.
    publication->thread.join();
    ::close(publication->listenFd);
    ::close(publication->wakePipe[0]);
    ::close(publication->wakePipe[1]);
    ::unlink(publication->path.c_str());
}

// ---- sending side ----

std::mutex gRemoteMutex;
// Only ever appended to: handles encode positions here, so removing or reordering entries would
// redirect handles already given out.
std::vector<std::string> gRemotePaths;

}  // namespace

RemoteVerdict CheckRemoteRequest(const RemoteRequest& request, uid_t peerUid, uid_t ownUid,
                                 const RemotePolicy& policy) {
    if (peerUid != ownUid) return RemoteVerdict::WrongUser;
    if (request.message != WM_COPYDATA) {
        // Listing WM_COPYDATA in policy.messages has no effect, as that message is governed by
        // copyDataSize alone.
        if (std::find(policy.messages.begin(), policy.messages.end(), request.message) == policy.messages.end())
            return RemoteVerdict::MessageRefused;
        return request.data.empty() ? RemoteVerdict::Accepted : RemoteVerdict::WrongSize;
    }
    if (policy.copyDataSize == 0) return RemoteVerdict::MessageRefused;
    if (request.data.size() != policy.copyDataSize) return RemoteVerdict::WrongSize;
    for (auto [offset, size] : policy.terminatedFields) {
        // Testing the offset first keeps the subtraction from wrapping. With 100 bytes, the range
        // (90, 10) fits and (90, 11) doesn't. A range of size 0 can't hold a zero byte, so it
        // always fails.
        if (offset > request.data.size() || size > request.data.size() - offset) return RemoteVerdict::Unterminated;
        auto begin = request.data.begin() + offset;
        if (std::find(begin, begin + size, 0) == begin + size) return RemoteVerdict::Unterminated;
    }
    return RemoteVerdict::Accepted;
}

bool PublishWindow(HWND hwnd, const RemotePolicy& policy) {
    if (!IsWindow(hwnd) || GetParent(hwnd) != nullptr || detail::IsRemoteHandle(hwnd)) return false;
    // Publishing again replaces the earlier policy and title. If a later step fails, the window is
    // left unpublished rather than with its old settings.
    UnpublishWindow(hwnd);
    auto publication = std::make_unique<Publication>();
    publication->hwnd = hwnd;
    publication->policy = policy;
    // The path is fixed here and stored, so a later title change neither moves the socket nor
    // confuses its removal.
    publication->path = SocketPath(GetWindowText(hwnd));
    if (publication->path.empty()) return false;
    publication->listenFd = Listen(publication->path);
    if (publication->listenFd < 0) return false;
    if (::pipe2(publication->wakePipe, O_CLOEXEC) != 0) {
        ::close(publication->listenFd);
        ::unlink(publication->path.c_str());
        return false;
    }
    // The raw pointer stays valid when the unique_ptr moves into the map, because the Publication
    // itself doesn't move.
    publication->thread = sys::StartThread([raw = publication.get()] { ListenLoop(raw); });
    std::lock_guard<std::mutex> lock(gPublishedMutex);
    Published()[hwnd] = std::move(publication);
    return true;
}

void UnpublishWindow(HWND hwnd) {
    std::unique_ptr<Publication> publication;
    {
        std::lock_guard<std::mutex> lock(gPublishedMutex);
        auto found = Published().find(hwnd);
        if (found == Published().end()) return;
        publication = std::move(found->second);
        Published().erase(found);
    }
    // Runs after the lock is released: Stop handles sent messages, and a window procedure that
    // publishes or unpublishes would need the same mutex.
    Stop(std::move(publication));
}

namespace detail {

bool IsRemoteHandle(HWND hwnd) {
    uintptr_t value = HandleValue(hwnd);
    if (value < kRemoteBase) return false;
    std::lock_guard<std::mutex> lock(gRemoteMutex);
    return value - kRemoteBase < gRemotePaths.size();
}

HWND FindRemoteWindow(const std::string& title) {
    std::string path = SocketPath(title);
    // Connecting only proves that someone is listening under this title; no data is sent.
    int fd = Connect(path);
    if (fd < 0) return nullptr;
    ::close(fd);
    std::lock_guard<std::mutex> lock(gRemoteMutex);
    auto found = std::find(gRemotePaths.begin(), gRemotePaths.end(), path);
    // For a new path this is the old size, which is the position push_back then fills. A path
    // found before gets its earlier handle again.
    size_t index = static_cast<size_t>(found - gRemotePaths.begin());
    if (found == gRemotePaths.end()) gRemotePaths.push_back(path);
    return HandleFromValue(kRemoteBase + index);
}

LRESULT RemoteSend(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool waitForResult) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(gRemoteMutex);
        // A handle below the base wraps to a huge index and is rejected by the next test.
        uintptr_t index = HandleValue(hwnd) - kRemoteBase;
        if (index >= gRemotePaths.size()) return 0;
        // Copied so that the lock isn't held during socket calls that may block for seconds.
        path = gRemotePaths[index];
    }
    Header header{kMagic, message, 0, 0, 0, 0, waitForResult ? kWantsReply : 0};
    const void* data = nullptr;
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* copy = CopyDataOf(lParam);
        if (!copy || copy->cbData > kMaxData || (copy->cbData && !copy->lpData)) return 0;
        header.copyDataTag = copy->dwData;
        header.dataSize = copy->cbData;
        data = copy->lpData;
    } else {
        header.wParam = wParam;
        header.lParam = lParam;
    }
    int fd = Connect(path);
    if (fd < 0) return 0;
    SetTimeout(fd, kReplyTimeoutSeconds);
    LRESULT result = 0;
    if (WriteAll(fd, &header, sizeof(header)) && (!header.dataSize || WriteAll(fd, data, header.dataSize))) {
        int64_t reply = 0;
        // Without a reply, 1 means only that the bytes were written, not that the receiver
        // accepted them. When waiting, a timeout or closed connection gives 0.
        if (!waitForResult) result = 1;
        else if (ReadAll(fd, &reply, sizeof(reply))) result = static_cast<LRESULT>(reply);
    }
    ::close(fd);
    return result;
}

void UnpublishOnDestroy(HWND hwnd) { UnpublishWindow(hwnd); }

}  // namespace detail
}  // namespace win
