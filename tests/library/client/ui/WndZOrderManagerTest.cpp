/*
 * Checks how grouped windows are stacked, using real window handles on a headless display. Each
 * test creates popups, adds them to named groups with a level, disturbs the screen order with
 * SetWindowPos and then lets the manager repair it through OnWndActive or SetTopmost. The outcome
 * is read back from the list of top-level windows and the topmost style bit. New windows start
 * above earlier ones of the same kind, so the creation order decides the stack each test begins
 * with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "library/client/ui/WndZOrderManager.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"

namespace {

using tavlin::WndZOrderManager;

class WndZOrderManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(400, 300));
        win::WNDCLASS plain;
        plain.lpszClassName = "zorder";
        plain.lpfnWndProc = &win::DefWindowProc;
        win::RegisterClass(plain);
    }
    void TearDown() override {
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
    }
    // Grouped windows are topmost windows.
    win::HWND Create(win::DWORD exStyle = win::WS_EX_TOPMOST) {
        return win::CreateWindowEx(exStyle, "zorder", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 10, 10, nullptr, 0, nullptr);
    }
    // The listed windows in screen order, top first.
    static std::vector<win::HWND> Stack(const std::vector<win::HWND>& of) {
        std::vector<win::HWND> out;
        // Walks the screen order and keeps only the wanted handles, so the order of the argument
        // has no effect on the result.
        for (win::HWND hwnd : win::GetTopLevelWindows())
            if (std::find(of.begin(), of.end(), hwnd) != of.end()) out.push_back(hwnd);
        return out;
    }
    static bool Topmost(win::HWND hwnd) { return win::GetWindowLongPtr(hwnd, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST; }

    // gtest builds a new fixture for each test, so groups never carry over. The manager outlives
    // TearDown and still exists while the windows are destroyed.
    WndZOrderManager manager;
};

TEST_F(WndZOrderManagerTest, GroupsSortByLevelAndActivationRestacksThemInOrder) {
    // Added below as 3, 0, 4 to show that the group sorts by level and not by arrival. The last
    // window is not topmost and belongs to no group.
    win::HWND level3 = Create(), level0 = Create(), level4 = Create(), other = Create(0);
    manager.AddWnd(level3, "figure", 3, 1);
    manager.AddWnd(level0, "figure", 0, 1);
    manager.AddWnd(level4, "figure", 4, 1);
    const WndZOrderManager::Group* group = manager.FindGroup(level4);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->size(), 3U);
    EXPECT_EQ((*group)[0].window, level0);
    EXPECT_EQ((*group)[1].window, level3);
    EXPECT_EQ((*group)[2].window, level4);

    win::SetWindowPos(level4, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);  // activated
    // Level4 was just raised above the rest, but its activation puts it back to the bottom of the
    // group.
    manager.OnWndActive(level4, true);
    EXPECT_EQ(Stack({level0, level3, level4, other}), (std::vector<win::HWND>{level0, level3, level4, other}));
    EXPECT_TRUE(Topmost(level0) && Topmost(level3) && Topmost(level4));

    // Activating the first window keeps it on top and stacks the others below it in order.
    win::SetWindowPos(level4, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    // The two raises leave level0, level4, level3, so the last two are out of order before the
    // activation.
    win::SetWindowPos(level0, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    manager.OnWndActive(level0, true);
    EXPECT_EQ(Stack({level0, level3, level4}), (std::vector<win::HWND>{level0, level3, level4}));

    // Deactivation changes nothing.
    win::SetWindowPos(level4, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    manager.OnWndActive(level0, false);
    EXPECT_EQ(Stack({level0, level3, level4}), (std::vector<win::HWND>{level4, level0, level3}));
}

// Activation neither raises a lone window nor makes it topmost; only the explicit SetTopmost does.
TEST_F(WndZOrderManagerTest, OneWindowGroupGoesTopmostAndIgnoresActivation) {
    win::HWND alone = Create(0), other = Create(0);
    manager.AddWnd(alone, "chat", 0, 1);
    manager.OnWndActive(alone, true);
    EXPECT_FALSE(Topmost(alone));
    EXPECT_EQ(Stack({alone, other}), (std::vector<win::HWND>{other, alone}));
    manager.SetTopmost(alone, true);
    EXPECT_TRUE(Topmost(alone));
    EXPECT_EQ(Stack({alone, other}), (std::vector<win::HWND>{alone, other}));
}

TEST_F(WndZOrderManagerTest, SetTopmostPlacesAWindowAtItsGroupPlace) {
    win::HWND first = Create(), second = Create(), third = Create();
    manager.AddWnd(first, "names", 0, 1);
    manager.AddWnd(second, "names", 1, 1);
    manager.AddWnd(third, "names", 2, 1);
    // The windows were created in the order first, second, third and so lie upside down. This call
    // brings them into group order before the test disturbs it.
    manager.OnWndActive(first, true);
    win::SetWindowPos(third, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    manager.SetTopmost(third, true);  // directly below its predecessor
    EXPECT_EQ(Stack({first, second, third}), (std::vector<win::HWND>{first, second, third}));
    // As on Windows, HWND_BOTTOM also takes the topmost style away, so SetTopmost has to restore
    // both the style and the place. With no predecessor, the window is placed by its successor.
    win::SetWindowPos(first, win::HWND_BOTTOM, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    manager.SetTopmost(first, true);  // directly above the second
    EXPECT_EQ(Stack({first, second, third}), (std::vector<win::HWND>{first, second, third}));
    EXPECT_TRUE(Topmost(first));
}

TEST_F(WndZOrderManagerTest, RemovedWindowsLeaveEveryGroupAndEmptyGroupsAreReused) {
    win::HWND a = Create(), b = Create();
    manager.AddWnd(a, "alpha", 0, 1);
    manager.AddWnd(a, "beta", 0, 1);
    manager.AddWnd(b, "beta", 1, 1);
    manager.RemoveWnd(a);
    EXPECT_FALSE(manager.IsManaged(a));
    // One entry is left in "beta", which is b itself.
    EXPECT_EQ(manager.FindGroup(b)->size(), 1U);  // "alpha" is empty, "beta" lost a as well
    manager.AddWnd(a, "alpha", 5, 1);
    // A size of 1 shows that a came back alone, with no entry left over from before its removal.
    EXPECT_EQ(manager.FindGroup(a)->size(), 1U);
    win::HWND unmanaged = Create(0);
    manager.SetTopmost(unmanaged, true);  // logs, changes nothing
    EXPECT_FALSE(Topmost(unmanaged));
}

}  // namespace
