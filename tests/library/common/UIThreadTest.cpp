/*
 * Runs threads that have a message loop of their own and ends them with Quit. InitInstance and
 * ExitInstance are the hooks at the two ends of such a thread, and the tests read what the hooks
 * left behind only after Quit has returned.
 */
#include "library/common/UIThread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/win/Window.h"

namespace tavlin {
namespace {

class CountingThread : public UIThread {
public:
    // The hooks count on the new thread while the test reads on its own, hence the atomics.
    std::atomic<int> started{0};
    std::atomic<int> ended{0};

protected:
    bool InitInstance() override {
        ++started;
        return true;
    }
    void ExitInstance() override { ++ended; }
};

TEST(UIThread, RunsItsOwnLoopUntilQuit) {
    CountingThread thread;
    ASSERT_TRUE(thread.CreateThread());
    EXPECT_NE(thread.GetThreadId(), 0u);
    EXPECT_NE(thread.GetThreadId(), win::GetCurrentThreadId());
    // Posting must work as soon as CreateThread has returned, so the new thread needs its message
    // queue by then.
    EXPECT_TRUE(win::PostThreadMessage(thread.GetThreadId(), win::WM_USER + 1, 0, 0));
    thread.Quit();
    EXPECT_EQ(thread.started, 1);
    EXPECT_EQ(thread.ended, 1);
}

// The ending thread sends to a window of the thread that quits it (as activation does when its window
// goes): Quit answers instead of waiting for a thread that waits for it.
class SendingThread : public UIThread {
public:
    explicit SendingThread(win::HWND target) : mTarget(target) {}
    // Not atomic, so it may be read only after Quit has returned.
    win::LRESULT answer = 0;

protected:
    void ExitInstance() override { answer = win::SendMessage(mTarget, win::WM_USER + 7, 0, 0); }

private:
    win::HWND mTarget;
};

win::LRESULT AnsweringProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // 42 differs from the initial 0 of answer, so a message that was never answered is noticed.
    if (message == win::WM_USER + 7) return 42;
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(UIThread, QuitAnswersWhatTheEndingThreadSends) {
    win::WNDCLASS windowClass;
    windowClass.lpfnWndProc = &AnsweringProc;
    windowClass.lpszClassName = "ui thread test";
    win::RegisterClass(windowClass);
    const win::HWND hwnd =
        win::CreateWindowEx(0, "ui thread test", "answer", win::WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The window belongs to the test's thread, so the message sent to it can only be answered
    // while that thread is inside Quit.
    SendingThread thread(hwnd);
    ASSERT_TRUE(thread.CreateThread());
    thread.Quit();
    EXPECT_EQ(thread.answer, 42);
    win::DestroyWindow(hwnd);
}

}  // namespace
}  // namespace tavlin
