/*
 * Runs one background thread that polls a wake pipe, the listening socket and the connections,
 * while test threads script it and wait on it. Received bytes pass through ReadFrom, which cuts
 * them into bodies, records them and sends back whatever the matching reply returns. The mutex
 * guards the connections, flags, replies and counters shared by both sides; the condition variable
 * reports progress to the waiting calls. A change that alters what the thread polls has to be
 * followed by Wake, since the poll has no timeout. Stop joins the thread before it closes any
 * descriptor.
 */
#include "tools/testservice/TcpService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tavlin::testservice {

TcpService::TcpService() = default;

TcpService::~TcpService() { Stop(); }

std::string TcpService::Frame(const std::string& body) {
    const uint32_t length = static_cast<uint32_t>(body.size());
    // Lowest byte first, whatever the host's byte order: a body of 300 bytes (0x012C) gets the
    // prefix 2C 01 00 00 and makes a frame of 304 bytes.
    std::string frame{static_cast<char>(length), static_cast<char>(length >> 8), static_cast<char>(length >> 16),
                      static_cast<char>(length >> 24)};
    return frame + body;
}

bool TcpService::Start(uint16_t port, bool accepting, int backlog) {
    mListenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (mListenFd < 0 || ::pipe(mWakePipe) != 0) {
        return false;
    }
    int reuse = 1;
    ::setsockopt(mListenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failure here leaves the descriptors open in the members; Stop, which the destructor also
    // calls, closes them.
    if (::bind(mListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mListenFd, backlog) != 0) {
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(mListenFd, reinterpret_cast<sockaddr*>(&address), &length);
    // With port 0 the system picks the port at bind, so the real number has to be read back for
    // Port().
    mPort = ntohs(address.sin_port);
    mAccepting = accepting;
    // Started last: the port and the accepting flag are written without the lock, which is fine
    // only while no thread runs.
    mThread = std::thread([this] { Run(); });
    return true;
}

void TcpService::Stop() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Set before Wake, or the thread could wake, find nothing to stop for and sleep in poll
        // again.
        mStopping = true;
    }
    Wake();
    // Not joinable when Start failed or was not called, or on a second Stop, as when the
    // destructor follows an explicit one.
    if (mThread.joinable()) {
        mThread.join();
    }
    for (Connection& connection : mConnections) {
        ::close(connection.fd);
    }
    mConnections.clear();
    for (int* fd : {&mListenFd, &mWakePipe[0], &mWakePipe[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void TcpService::Expect(uint16_t code, Reply reply) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReplies[code] = std::move(reply);
}

void TcpService::SetCloseOnClientClose(bool close) {
    std::lock_guard<std::mutex> lock(mMutex);
    mCloseOnClientClose = close;
}

void TcpService::SetReading(bool reading) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReading = reading;
    }
    // The thread may be asleep on a list built with the old value; waking it makes it build a new
    // one.
    Wake();
}

void TcpService::Wake() {
    if (mWakePipe[1] >= 0) {
        const char byte = 0;
        // The byte's value does not matter. It stays in the pipe until read, so a wake sent just
        // before the thread enters poll is not lost.
        [[maybe_unused]] ssize_t written = ::write(mWakePipe[1], &byte, 1);
    }
}

void TcpService::Run() {
    while (true) {
        std::vector<pollfd> fds;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mStopping) {
                return;
            }
            // Closed here, not by the asking thread: a socket this thread polls would not go yet.
            for (auto it = mConnections.begin(); it != mConnections.end();) {
                if (it->resetAsked) {
                    ::close(it->fd);
                    it = mConnections.erase(it);
                } else {
                    ++it;
                }
            }
            // Places 0 and 1 are fixed, and the code after poll relies on that; connections start
            // at 2.
            fds.push_back({mWakePipe[0], POLLIN, 0});
            fds.push_back({mListenFd, static_cast<short>(mAccepting ? POLLIN : 0), 0});
            // Only connections being read are polled: a peer's hang-up raises POLLHUP for ever, even
            // with no events asked, so one that has closed, or one the test leaves unread, would spin.
            if (mReading) {
                for (const Connection& connection : mConnections) {
                    if (connection.readOpen) {
                        fds.push_back({connection.fd, POLLIN, 0});
                    }
                }
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            return;
        }
        {
            // The lock is released again before Accept, which takes the same non-recursive mutex
            // itself.
            std::lock_guard<std::mutex> lock(mMutex);
            ++mWakeups;
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            [[maybe_unused]] ssize_t got = ::read(mWakePipe[0], drain, sizeof drain);
        }
        if (fds[1].revents & POLLIN) {
            Accept();
        }
        std::lock_guard<std::mutex> lock(mMutex);
        for (size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            // Matched by descriptor, not by position: the list leaves out connections that are no
            // longer read, and Accept may just have added one.
            for (Connection& connection : mConnections) {
                if (connection.fd == fds[i].fd && connection.readOpen) {
                    ReadFrom(connection);
                }
            }
        }
    }
}

void TcpService::Accept() {
    const int fd = ::accept(mListenFd, nullptr, nullptr);
    if (fd < 0) {
        return;
    }
    int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    std::lock_guard<std::mutex> lock(mMutex);
    mConnections.push_back({fd, {}, true});
    ++mAccepted;
    mChanged.notify_all();
}

void TcpService::ReadFrom(Connection& connection) {
    char buffer[65536];
    // Must not block: the caller holds the mutex, and a wait here would stall the test's calls
    // too.
    const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (got <= 0) {
        // Takes the connection out of the next poll list, so its end is counted once. The entry
        // and its descriptor stay until Stop or a reset.
        connection.readOpen = false;
        ++mClientCloses;
        if (mCloseOnClientClose) {
            ::shutdown(connection.fd, SHUT_RDWR);
        }
        mChanged.notify_all();
        return;
    }
    mReceived.append(buffer, static_cast<size_t>(got));
    connection.pending.append(buffer, static_cast<size_t>(got));
    // One read may bring part of a frame or several. With the prefix 06 00 00 00 and three body
    // bytes, 7 is less than 10, so the bytes wait in pending for the next read.
    while (connection.pending.size() >= 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(connection.pending.data());
        // The top byte is widened before the shift, as a value of 128 or more moved up 24 bits
        // does not fit a signed int.
        const size_t length = p[0] | p[1] << 8 | p[2] << 16 | static_cast<size_t>(p[3]) << 24;
        if (connection.pending.size() < 4 + length) {
            break;
        }
        std::string body = connection.pending.substr(4, length);
        connection.pending.erase(0, 4 + length);
        mBodies.push_back(body);
        // A shorter body has no code to look up; it is still recorded, even when empty.
        if (body.size() >= 2) {
            const auto* b = reinterpret_cast<const unsigned char*>(body.data());
            auto reply = mReplies.find(static_cast<uint16_t>(b[0] | b[1] << 8));
            if (reply != mReplies.end()) {
                // Runs on the service's thread with the mutex held, so a reply must not call
                // methods that lock it, such as SendRaw or Bodies.
                for (const std::string& answer : reply->second(body)) {
                    const std::string frame = Frame(answer);
                    WriteAll(connection.fd, frame.data(), frame.size());
                }
            }
        }
    }
    mChanged.notify_all();
}

bool TcpService::WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed could end the whole
        // process with SIGPIPE. send may also take only part of the data, hence the loop.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool TcpService::SendRaw(const std::string& bytes, bool bytePerSegment) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mConnections.empty()) {
        return false;
    }
    const int fd = mConnections.back().fd;
    if (!bytePerSegment) {
        return WriteAll(fd, bytes.data(), bytes.size());
    }
    // Accept has set TCP_NODELAY, so the small writes are not held back to be merged while earlier
    // ones are unacknowledged.
    for (char byte : bytes) {
        if (!WriteAll(fd, &byte, 1)) {
            return false;
        }
    }
    return true;
}

bool TcpService::SendFrame(const std::string& body) { return SendRaw(Frame(body)); }

void TcpService::CloseClient() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mConnections.empty()) {
        ::shutdown(mConnections.back().fd, SHUT_RDWR);
    }
}

void TcpService::HalfCloseClient() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mConnections.empty()) {
        ::shutdown(mConnections.back().fd, SHUT_WR);
    }
}

void TcpService::ResetClient() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mConnections.empty()) {
        // Lingering on with a time of zero makes close drop unsent data and send RST. The close
        // itself is left to the thread.
        linger reset{1, 0};
        ::setsockopt(mConnections.back().fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        mConnections.back().resetAsked = true;
    }
    Wake();
}

bool TcpService::WaitFor(const std::function<bool()>& done, uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mMutex);
    // The condition is checked with the mutex held, and the lock is given up while sleeping so
    // that the thread can make progress. On timeout the result is the condition's last value.
    return mChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
}

size_t TcpService::Wakeups() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mWakeups;
}

bool TcpService::WaitForConnections(size_t count, uint32_t milliseconds) {
    // Counts accepts since the start, so a reset connection still counts; to wait for a second
    // one, ask for 2.
    return WaitFor([&] { return mAccepted >= count; }, milliseconds);
}

bool TcpService::WaitForBodies(size_t count, uint32_t milliseconds) {
    return WaitFor([&] { return mBodies.size() >= count; }, milliseconds);
}

bool TcpService::WaitForClientCloses(size_t count, uint32_t milliseconds) {
    return WaitFor([&] { return mClientCloses >= count; }, milliseconds);
}

std::vector<std::string> TcpService::Bodies() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBodies;
}

std::string TcpService::ReceivedBytes() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mReceived;
}

}  // namespace tavlin::testservice
