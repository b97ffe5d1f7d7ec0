/*
 * Checks the message queue: order of posts and sends within and between threads, what becomes of a
 * thread's windows when it ends, timers, the time until the next message, and quitting. A window's
 * messages are handled by the thread that created it, so the threaded tests create windows on
 * threads of their own and hand the handles over through atomics. Window procedures write to the
 * shared Recorder, which is read back once those threads are joined. The timer tests advance mNow
 * instead of sleeping.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/platform/win/WindowTestSupport.h"

namespace {

constexpr win::UINT kNumbered = win::WM_USER + 1;
constexpr win::UINT kAskBack = win::WM_USER + 2;
constexpr win::UINT kAnswer = win::WM_USER + 3;

// Set before the worker thread starts, then read on that thread inside WorkerProc.
std::atomic<win::HWND> gCallerWindow{nullptr};

// Runs on the worker thread. kAskBack makes a nested send to the caller's window before it
// answers: for wParam 9, CallerProc returns 90 and the outer send gets 91. WM_CLOSE destroys the
// window and ends the thread's loop with code 7.
win::LRESULT WorkerProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    Recorder::Get().Add({hwnd, message, wParam, lParam});
    if (message == kAskBack) return win::SendMessage(gCallerWindow, kAnswer, wParam, 0) + 1;
    if (message == win::WM_CLOSE) {
        win::DestroyWindow(hwnd);
        win::PostQuitMessage(7);
        return 0;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs on the test's thread, which is itself blocked in SendMessage when kAnswer comes, so a
// waiting send must still serve incoming sends.
win::LRESULT CallerProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == kAnswer) return static_cast<win::LRESULT>(wParam * 10);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, PostedAndSentMessagesKeepOrderAcrossThreads) {
    win::WNDCLASS worker;
    worker.lpszClassName = "worker";
    worker.lpfnWndProc = &WorkerProc;
    win::RegisterClass(worker);
    win::WNDCLASS caller;
    caller.lpszClassName = "caller";
    caller.lpfnWndProc = &CallerProc;
    win::RegisterClass(caller);
    gCallerWindow = Create("caller", 0, {0, 0, 1, 1}, win::WS_POPUP);

    std::atomic<win::HWND> workerWindow{nullptr};
    std::atomic<int> quitCode{-1};
    std::thread thread([&] {
        workerWindow = win::CreateWindowEx(0, "worker", "w", win::WS_POPUP, 0, 0, 1, 1, nullptr, 0, nullptr);
        win::MSG msg;
        int rc;
        while ((rc = win::GetMessage(&msg, nullptr, 0, 0)) > 0) win::DispatchMessage(&msg);
        // The loop stops at WM_QUIT, whose wParam carries the code given to PostQuitMessage.
        quitCode = static_cast<int>(msg.wParam);
    });
    while (!workerWindow) std::this_thread::yield();
    // Drops what the worker's window recorded while it was being created, so only the numbered
    // traffic is left to check.
    Recorder::Get().Take();

    for (win::WPARAM i = 0; i < 50; ++i) {
        ASSERT_TRUE(win::PostMessage(workerWindow, kNumbered, i, 0));
        // After every tenth post, at i = 9, 19, 29, 39 and 49, one send is mixed in.
        if (i % 10 == 9) {
            // The worker's handler sends back to this thread while this thread waits: no deadlock.
            EXPECT_EQ(win::SendMessage(workerWindow, kAskBack, i, 0), static_cast<win::LRESULT>(i * 10 + 1));
        }
    }
    win::PostMessage(workerWindow, win::WM_CLOSE, 0, 0);
    // The close is queued behind all posts, so once the thread has ended, the records and quitCode
    // are final.
    thread.join();
    EXPECT_EQ(quitCode, 7);

    std::vector<win::WPARAM> posted;
    std::vector<win::WPARAM> sent;
    for (const Recorded& r : Recorder::Get().Take()) {
        if (r.message == kNumbered) {
            posted.push_back(r.wParam);
            // Every send returned only after its posts before it were queued; a send never overtakes a later post.
        } else if (r.message == kAskBack) {
            sent.push_back(r.wParam);
            // When the send with wParam 9 is made, posts 0 to 9 are queued, so at most 10 can be
            // on record before it. Fewer also pass, because a send may be handled ahead of posts
            // still waiting.
            EXPECT_LE(posted.size(), r.wParam + 1);
        }
    }
    ASSERT_EQ(posted.size(), 50u);
    for (win::WPARAM i = 0; i < 50; ++i) EXPECT_EQ(posted[i], i);
    EXPECT_EQ(sent, (std::vector<win::WPARAM>{9, 19, 29, 39, 49}));
}

// A thread that ends takes its windows (and their children) with it; a send still waiting for it returns 0.
TEST_F(WindowTest, AnEndedThreadsWindowsGoAndItsPendingSendsReturnZero) {
    std::atomic<win::HWND> top{nullptr};
    std::atomic<win::HWND> child{nullptr};
    std::atomic<bool> sending{false};
    std::thread owner([&] {
        const win::HWND hwnd = win::CreateWindowEx(0, "rec", "t", win::WS_POPUP, 0, 0, 4, 4, nullptr, 0, nullptr);
        child = win::CreateWindowEx(0, "rec", "c", win::WS_CHILD, 0, 0, 2, 2, hwnd, 0, nullptr);
        // Stored after child, because the test waits for top alone and may then use both handles.
        top = hwnd;
        while (!sending) std::this_thread::yield();
        // The pause gives the sender time to get into its send. Should it come later still, the
        // window is already gone and the send returns 0 as well, so the result does not hang on
        // the timing.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the send is queued; it is never pumped
    });
    while (!top) std::this_thread::yield();
    // Starts at -1 so that the 0 checked below can only come from SendMessage.
    std::atomic<win::LRESULT> result{-1};
    std::thread sender([&] {
        sending = true;
        result = win::SendMessage(top, kNumbered, 0, 0);
    });
    owner.join();
    sender.join();
    EXPECT_EQ(result, 0);
    win::RECT rect;
    EXPECT_FALSE(win::GetWindowRect(top, &rect));
    EXPECT_FALSE(win::GetWindowRect(child, &rect));
    EXPECT_EQ(win::SendMessage(top, kNumbered, 0, 0), 0);
    const std::vector<win::HWND> windows = win::GetTopLevelWindows();
    EXPECT_EQ(std::count(windows.begin(), windows.end(), top.load()), 0);
    // The sends returned 0 because nobody handled them, not because the procedure ran and answered
    // 0.
    EXPECT_TRUE(Take({kNumbered}).empty());
}

TEST_F(WindowTest, SendOnOwnThreadCallsTheProcedureDirectly) {
    win::HWND w = Create("rec", 0, {0, 0, 10, 10});
    Recorder::Get().Take();
    // Nothing is pumped before the records are taken, so the procedure must have run inside this
    // call, and just once.
    win::SendMessage(w, kNumbered, 5, 6);
    auto got = Recorder::Get().Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, kNumbered);
    EXPECT_EQ(got[0].wParam, 5u);
}

TEST_F(WindowTest, TimersFollowTheInjectedClockWithoutCatchingUp) {
    win::HWND w = Create("rec", 0, {0, 0, 10, 10}, win::WS_POPUP);
    tavlin::test::PumpMessages();
    ASSERT_EQ(win::SetTimer(w, 42, 100, nullptr), 42u);
    win::MSG msg;
    mNow += 99;
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE));
    mNow += 1;
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.wParam, 42u);
    mNow += 350;  // three periods late: one WM_TIMER, then the next one period later
    EXPECT_TRUE(win::PeekMessage(&msg, nullptr, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE));
    // At 450 ms the timer has missed its times at 200, 300 and 400, yet only one message comes.
    // The next is due at 550, a full period after this one was taken.
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE));
    mNow += 100;
    EXPECT_TRUE(win::PeekMessage(&msg, nullptr, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE));
    EXPECT_TRUE(win::KillTimer(w, 42));
    mNow += 1000;
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE));
}

// What an idle loop may sleep: until the next timer or hover, nothing when none is set, not at all
// while a message waits.
TEST_F(WindowTest, MessageDueInTellsTheWaitUntilTheNextMessage) {
    win::HWND w = Create("rec", 0, {0, 0, 10, 10});
    tavlin::test::PumpMessages();
    // No value means that nothing is scheduled at all, which differs from 0, where a message is
    // due now.
    EXPECT_EQ(win::MessageDueIn(), std::nullopt);
    ASSERT_EQ(win::SetTimer(w, 7, 100, nullptr), 7u);
    ASSERT_EQ(win::SetTimer(w, 8, 250, nullptr), 8u);
    // The nearest of the timers counts: 100 ms for timer 7 against 250 for timer 8.
    EXPECT_EQ(win::MessageDueIn(), std::optional<win::DWORD>(100));
    mNow += 60;
    EXPECT_EQ(win::MessageDueIn(), std::optional<win::DWORD>(40));
    mNow += 70;  // late: due now
    EXPECT_EQ(win::MessageDueIn(), std::optional<win::DWORD>(0));
    tavlin::test::PumpMessages();
    EXPECT_EQ(win::MessageDueIn(), std::optional<win::DWORD>(100));  // the next period from its run
    EXPECT_TRUE(win::KillTimer(w, 7));
    // 130 ms have passed since timer 8 was set, which leaves 120 of its 250. Running and removing
    // timer 7 did not shift it.
    EXPECT_EQ(win::MessageDueIn(), std::optional<win::DWORD>(120));

    win::TRACKMOUSEEVENT track{win::TME_HOVER, w, 50};
    win::InjectMouseMove({5, 5});
    tavlin::test::PumpMessages();
    ASSERT_TRUE(win::TrackMouseEvent(&track));
    mNow += 20;
    // 20 of the hover's 50 ms are gone, and the remaining 30 are less than the 100 still left on
    // timer 8.
    EXPECT_EQ(win::MessageDueIn(), std::optional<win::DWORD>(30));

    EXPECT_TRUE(win::PostMessage(w, win::WM_USER, 0, 0));
    EXPECT_EQ(win::MessageDueIn(), std::optional<win::DWORD>(0));
    tavlin::test::PumpMessages();
    win::InvalidateRect(w, nullptr, false);
    EXPECT_EQ(win::MessageDueIn(), std::optional<win::DWORD>(0));  // a paint waits
    tavlin::test::PumpMessages();
    // The paint is done, but the hover and timer 8 are still to come, so the check only rules out
    // a message due at once.
    EXPECT_NE(win::MessageDueIn(), std::optional<win::DWORD>(0));
}

TEST_F(WindowTest, QuitComesAfterPostedMessages) {
    win::HWND w = Create("rec", 0, {0, 0, 10, 10}, win::WS_POPUP);
    tavlin::test::PumpMessages();
    // Called before the post, yet WM_QUIT is held back until the queue is empty. GetMessage then
    // returns 0 for it, which is what ends a message loop, with the exit code in wParam.
    win::PostQuitMessage(3);
    win::PostMessage(w, kNumbered, 1, 0);
    win::MSG msg;
    ASSERT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, kNumbered);
    ASSERT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, win::WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
