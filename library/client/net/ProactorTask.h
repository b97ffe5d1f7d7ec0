#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class ACE_Reactor;

namespace tavlin {

// The network thread(s): one event loop that completes the I/O of every TCP channel.
// Linux has no completion-port proactor; the loop is an ACE thread-pool reactor, and channels
// complete their reads and writes on it with the same contract.
class ProactorTask {
public:
    static ProactorTask* Instance();
    static void DeleteInstance();

    // Starts n threads (0 is taken as 1) and returns 0 once each has announced itself; they enter
    // the loop only after ReleaseThreads. -1 on failure.
    int32_t Start(int32_t threads);
    void ReleaseThreads();
    // Lets held threads go and ends the loop; 0.
    int32_t Stop();
    // Waits at most ms for the threads to end; false when one did not (it is then left running).
    bool Wait(uint32_t milliseconds);

    bool IsRunning() const;
    bool IsLoopThread() const;
    // Runs fn on the loop; false (fn dropped) when no loop runs.
    bool Post(std::function<void()> fn);
    // Runs fn on the loop and waits for it at most ms; runs it at once when called on the loop or
    // when no loop runs. False on time-out (fn may still run later: capture nothing that dies).
    bool RunAndWait(std::function<void()> fn, uint32_t milliseconds);
    ACE_Reactor* GetReactor();

    ~ProactorTask();

private:
    ProactorTask();
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace tavlin
