/*
 * Keeps one registered loop with the thread that set it, and an eventfd that carries wakes across
 * threads. WakeForeignLoop signals both, so a thread blocked on either one comes back.
 */
#include "platform/sys/ForeignLoop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace sys {
namespace {

std::atomic<ForeignLoop*> gLoop{nullptr};
std::atomic<std::thread::id> gThread{};

int WakeFd() {
    // Made once, on first use; nonblocking, so that TakeLoopWake returns at once when no wake is
    // pending.
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

}  // namespace

void SetForeignLoop(ForeignLoop* loop) {
    gThread = std::this_thread::get_id();
    gLoop = loop;
}

ForeignLoop* GetForeignLoop() {
    ForeignLoop* loop = gLoop;
    return loop && gThread.load() == std::this_thread::get_id() ? loop : nullptr;
}

void WakeForeignLoop() {
    if (const int fd = WakeFd(); fd >= 0) {
        const uint64_t one = 1;
        ssize_t wrote;
        do {
            wrote = write(fd, &one, sizeof one);
        } while (wrote < 0 && errno == EINTR);
    }
    if (ForeignLoop* loop = gLoop) loop->Wake();
}

int LoopWakeFd() {
    return WakeFd();
}

bool TakeLoopWake() {
    const int fd = WakeFd();
    if (fd < 0) return false;
    uint64_t count = 0;
    ssize_t got;
    do {
        got = read(fd, &count, sizeof count);
    } while (got < 0 && errno == EINTR);
    // The read returns the whole count and resets it, so three wakes are taken by one call.
    return got == static_cast<ssize_t>(sizeof count) && count != 0;
}

}  // namespace sys
