#include "platform/sys/StopSignalWatch.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/sys/Thread.h"

namespace sys {

namespace {

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// The watch's thread while it waits, and a stop signal that came while none waited.
std::atomic<pid_t> gWatchThread{0};
std::atomic<int> gEarlyStop{0};

// A stop signal taken by a thread that leaves it unblocked goes on to the watch. Async-signal-safe:
// atomics and a system call.
void ForwardStop(int signal) {
    gEarlyStop = signal;
    if (const pid_t watch = gWatchThread.load(); watch > 0) syscall(SYS_tgkill, getpid(), watch, signal);
}

// What is left until the deadline, never below zero.
timespec TimeLeft(std::chrono::steady_clock::time_point deadline) {
    const auto now = std::chrono::steady_clock::now();
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(deadline - now, now - now));
    return {static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
}

}  // namespace

void BlockStopSignals() {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Also keeps a library that sets its own handler only over the default (the sound library's) from
    // taking them in a thread of its own.
    struct sigaction action {};
    action.sa_handler = &ForwardStop;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

StopSignalWatch::StopSignalWatch(std::function<void()> onStop,
                                 std::optional<std::chrono::steady_clock::time_point> deadline)
    : mOnStop(std::move(onStop)), mDeadline(deadline), mSignals(StopSignals()) {
    BlockStopSignals();
    sigaddset(&mSignals, SIGUSR1);  // ends the watch itself
    pthread_sigmask(SIG_BLOCK, &mSignals, nullptr);
    mThread = StartThread([this] { Watch(); });
}

StopSignalWatch::~StopSignalWatch() {
    pthread_kill(mThread.native_handle(), SIGUSR1);
    mThread.join();
}

void StopSignalWatch::Watch() {
    gWatchThread = static_cast<pid_t>(syscall(SYS_gettid));
    // Set before the thread was known: the handler saw no watch to forward to.
    const bool early = gEarlyStop.exchange(0) != 0;
    int signal = early ? SIGTERM : 0;
    while (!early) {
        // Interrupted, the wait goes on for what is left until the deadline.
        if (mDeadline) {
            const timespec timeout = TimeLeft(*mDeadline);
            signal = sigtimedwait(&mSignals, nullptr, &timeout);
        } else {
            signal = sigwaitinfo(&mSignals, nullptr);
        }
        if (signal >= 0 || errno != EINTR) break;
    }
    gWatchThread = 0;
    gEarlyStop = 0;  // this watch's
    if (signal != SIGUSR1) mOnStop();
}

}  // namespace sys
