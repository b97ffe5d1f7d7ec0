#pragma once

#include <signal.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

// SIGINT and SIGTERM as the request to end the run, taken by a thread of their own, so that no handler
// runs inside the program's loop. The signals are blocked in every thread started after
// BlockStopSignals and waited for by the watch; one that came while they were blocked waits pending for
// it. A thread that leaves them unblocked (one a library started before main) takes them in a handler
// that hands them on to the watch, or keeps one for the next watch when none waits. Uses SIGUSR1 to
// end the watch.
namespace sys {

// Blocks SIGINT and SIGTERM in the calling thread and in every thread it starts later, and gives them
// the handler above. The first thing main does, so that the watch alone ends the run however early
// they come. Replaces an inherited "ignore" (a background start), which would discard the signals
// before the wait.
void BlockStopSignals();

// Calls `onStop` once, on the watch's thread, when SIGINT or SIGTERM comes (or came before the watch
// started) or when `deadline` passes. One watch at a time; it blocks the signals of the thread that
// makes it (BlockStopSignals) and SIGUSR1 too.
class StopSignalWatch {
public:
    explicit StopSignalWatch(std::function<void()> onStop,
                             std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // Ends the watch: `onStop` has run by now or never will.
    ~StopSignalWatch();
    StopSignalWatch(const StopSignalWatch&) = delete;
    StopSignalWatch& operator=(const StopSignalWatch&) = delete;

private:
    void Watch();

    std::function<void()> mOnStop;
    std::optional<std::chrono::steady_clock::time_point> mDeadline;
    sigset_t mSignals{};
    std::thread mThread;
};

}  // namespace sys
