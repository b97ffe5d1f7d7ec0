#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <poll.h>

#include "platform/sys/ForeignLoop.h"
#include "platform/sys/PeriodicTimer.h"
#include "tests/platform/win/WindowTestSupport.h"

namespace {

// Records what the program's loop asks of it; a wait ends at Wake or after its timeout.
class FakeLoop : public sys::ForeignLoop {
public:
    int pumps = 0;
    std::vector<std::pair<int, int>> waits;  // (fd, timeout)
    std::atomic<int> wakes{0};
    std::atomic<bool> waited{false};

    void Pump() override { ++pumps; }
    void WaitFor(int fd, int timeoutMs) override {
        waits.emplace_back(fd, timeoutMs);
        waited = true;
        std::unique_lock<std::mutex> lock(mMutex);
        if (timeoutMs >= 0) mWake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mWoken; });
        mWoken = false;
    }
    void Wake() override {
        ++wakes;
        std::lock_guard<std::mutex> lock(mMutex);
        mWoken = true;
        mWake.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mWoken = false;
};

TEST_F(WindowTest, TheThreadsForeignLoopRunsInItsMessageLoop) {
    FakeLoop loop;
    sys::SetForeignLoop(&loop);
    sys::ForeignLoop* seenElsewhere = &loop;
    std::thread([&] { seenElsewhere = sys::GetForeignLoop(); }).join();
    EXPECT_EQ(seenElsewhere, nullptr) << "only the thread that set it runs it";

    win::MSG msg;
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE));
    EXPECT_EQ(loop.pumps, 1);

    // An idle GetMessage waits in the loop; a post from another thread ends the wait.
    const win::DWORD self = win::GetCurrentThreadId();
    std::thread poster([&] {
        while (!loop.waited) std::this_thread::yield();
        win::PostThreadMessage(self, win::WM_USER, 5, 0);
    });
    ASSERT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);
    poster.join();
    EXPECT_EQ(msg.wParam, 5u);
    ASSERT_FALSE(loop.waits.empty());
    EXPECT_EQ(loop.waits.front(), (std::pair{-1, 10}));
    EXPECT_GE(loop.wakes, 1);

    // The tick's wait for its timer runs in the loop until the timer's descriptor is readable.
    loop.waits.clear();
    sys::PeriodicTimer timer;
    ASSERT_TRUE(timer.Set(0, 3600000));
    EXPECT_TRUE(timer.Wait());
    ASSERT_EQ(loop.waits.size(), 1u);
    EXPECT_GE(loop.waits[0].first, 0);
    EXPECT_EQ(loop.waits[0].second, -1);

    const int pumped = loop.pumps;
    sys::SetForeignLoop(nullptr);
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE));
    EXPECT_EQ(loop.pumps, pumped) << "no pumping once it is gone";
}

// Its first wait ends at once, as a wake from another thread ends it; later ones wait for the
// descriptor.
class WokenLoop : public sys::ForeignLoop {
public:
    int waits = 0;
    bool wokenBeforeTick = false;
    void Pump() override {}
    void WaitFor(int fd, int) override {
        pollfd ready{fd, POLLIN, 0};
        if (waits++ == 0) {
            wokenBeforeTick = poll(&ready, 1, 0) == 0;
            return;
        }
        poll(&ready, 1, 10000);
    }
    void Wake() override {}
};

TEST(ForeignLoopTest, ATickWaitWokenEarlyGoesOnRunningTheLoopUntilTheTick) {
    WokenLoop loop;
    sys::SetForeignLoop(&loop);
    sys::PeriodicTimer timer;
    ASSERT_TRUE(timer.Set(200, 0));
    EXPECT_TRUE(timer.Wait());
    sys::SetForeignLoop(nullptr);
    if (!loop.wokenBeforeTick) GTEST_SKIP() << "the machine was too slow to wake the wait before its tick";
    EXPECT_EQ(loop.waits, 2);
}

}  // namespace
