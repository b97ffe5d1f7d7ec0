#include "library/common/UIThread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/win/Window.h"

namespace tavlin {
namespace {

class CountingThread : public UIThread {
public:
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
    EXPECT_TRUE(win::PostThreadMessage(thread.GetThreadId(), win::WM_USER + 1, 0, 0));
    thread.Quit();
    EXPECT_EQ(thread.started, 1);
    EXPECT_EQ(thread.ended, 1);
}

}  // namespace
}  // namespace tavlin
