#include "platform/sys/StopSignalWatch.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

// How the stop signal comes.
enum class Sender {
    Process,                 // to the process while the watch waits
    OtherThread,             // taken by a thread that leaves it unblocked, while the watch waits
    ProcessBeforeWatch,      // to the process before the watch starts: it waits pending
    OtherThreadBeforeWatch,  // taken by such a thread before the watch starts: the handler keeps it
};

// A thread that takes the stop signals whenever they come, as a library's thread started before main
// does (only while it waits); counts the handler's runs.
class UnblockedThread {
public:
    UnblockedThread() {
        if (pipe(mEnd) != 0) return;
        // Blocked outside its wait, so that it counts every signal it takes.
        sigset_t stop, previous;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stop, &previous);
        mThread = std::thread([this] {
            sigset_t open;
            sigemptyset(&open);
            pollfd end{mEnd[0], POLLIN, 0};
            while (ppoll(&end, 1, nullptr, &open) < 0) {
                const std::lock_guard<std::mutex> lock(mMutex);
                ++mHandled;
                mChanged.notify_all();
            }
        });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    ~UnblockedThread() {
        if (mThread.joinable()) {
            [[maybe_unused]] const ssize_t written = write(mEnd[1], "x", 1);
            mThread.join();
        }
        close(mEnd[0]);
        close(mEnd[1]);
    }

    // Sends the signal to the thread and waits (a minute at most) until its handler has run.
    bool Take(int signal) {
        std::unique_lock<std::mutex> lock(mMutex);
        const int before = mHandled;
        if (!mThread.joinable() || pthread_kill(mThread.native_handle(), signal) != 0) return false;
        return mChanged.wait_for(lock, std::chrono::minutes(1), [&] { return mHandled > before; });
    }

private:
    int mEnd[2] = {-1, -1};
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mHandled = 0;
    std::thread mThread;
};

class StopSignalWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        pthread_sigmask(SIG_SETMASK, nullptr, &mMask);
        sigaction(SIGINT, nullptr, &mInt);
        sigaction(SIGTERM, nullptr, &mTerm);
    }
    // Puts the process's signal handling back, once nothing is left pending.
    void TearDown() override {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        const timespec now{};
        EXPECT_LT(sigtimedwait(&stop, nullptr, &now), 0) << "a stop signal left pending";
        sigaction(SIGINT, &mInt, nullptr);
        sigaction(SIGTERM, &mTerm, nullptr);
        pthread_sigmask(SIG_SETMASK, &mMask, nullptr);
    }

    void OnStop() {
        const std::lock_guard<std::mutex> lock(mMutex);
        ++mStops;
        mChanged.notify_all();
    }
    // Waits (a minute at most) until onStop has run `count` times.
    bool WaitForStops(int count) {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::minutes(1), [&] { return mStops >= count; });
    }
    int Stops() {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mStops;
    }

private:
    sigset_t mMask{};
    struct sigaction mInt {};
    struct sigaction mTerm {};
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mStops = 0;
};

TEST_F(StopSignalWatchTest, AStopSignalCallsOnStopOnceHoweverItComes) {
    for (const int signal : {SIGTERM, SIGINT}) {
        for (const Sender sender : {Sender::Process, Sender::OtherThread, Sender::ProcessBeforeWatch,
                                    Sender::OtherThreadBeforeWatch}) {
            SCOPED_TRACE(testing::Message()
                         << "signal " << signal << ", sender " << static_cast<int>(sender));
            const int before = Stops();
            UnblockedThread other;
            sys::BlockStopSignals();
            if (sender == Sender::ProcessBeforeWatch) {
                ASSERT_EQ(kill(getpid(), signal), 0);
            }
            if (sender == Sender::OtherThreadBeforeWatch) {
                ASSERT_TRUE(other.Take(signal));
            }
            {
                const sys::StopSignalWatch watch([this] { OnStop(); });
                if (sender == Sender::Process) {
                    ASSERT_EQ(kill(getpid(), signal), 0);
                }
                if (sender == Sender::OtherThread) {
                    ASSERT_TRUE(other.Take(signal));
                }
                ASSERT_TRUE(WaitForStops(before + 1)) << "onStop never ran";
            }
            EXPECT_EQ(Stops(), before + 1);
        }
    }
}

TEST_F(StopSignalWatchTest, TheDeadlineCallsOnStop) {
    {
        const sys::StopSignalWatch watch([this] { OnStop(); }, std::chrono::steady_clock::now());
        ASSERT_TRUE(WaitForStops(1));
    }
    EXPECT_EQ(Stops(), 1);
}

TEST_F(StopSignalWatchTest, AWatchThatEndsWithoutASignalNeverCallsOnStop) {
    for (int i = 0; i < 3; ++i) {
        const sys::StopSignalWatch watch([this] { OnStop(); });
    }
    EXPECT_EQ(Stops(), 0);
}

}  // namespace
