/*
 * Drives the sprite manager with injected mouse input and checks which sprites are notified, in
 * what order, and who holds the capture. The fixture sets up a headless display of 200 by 100 with
 * three windows 50 pixels wide: A at 0 and B at 60 carry a scene sprite, the third at 120 carries
 * none. A test injects input, calls Pump to run one tick, then calls Take to compare the notices
 * and empty the list. Time comes from a field of the fixture, so resting the cursor is a matter of
 * raising that field.
 */
#include <gtest/gtest.h>

#include "library/client/render/RenderWrapper.h"
#include "library/client/scene/SceneSprite.h"
#include "library/common/InputManager.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/library/common/LogCapture.h"
#include "tests/support/MessagePump.h"

namespace tavlin::test {
namespace {

using Notices = std::vector<RecordingSpriteListener::Notice>;

class SpriteManagerTest : public ::testing::Test {
protected:
    SpriteManagerTest() {
        win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
        win::WNDCLASS windowClass;
        windowClass.lpszClassName = "sprite_test";
        windowClass.style = win::CS_DBLCLKS;
        windowClass.lpfnWndProc = &win::DefWindowProc;
        win::RegisterClass(windowClass);
        // The clock reads mNow on each call, so a test lets time pass by adding to the field and
        // nothing has to wait.
        win::SetTimeSource([this] { return mNow; });
        windowA = Window(0);
        windowB = Window(60);
        foreign = Window(120);
        a = Scene(windowA, "a");
        b = Scene(windowB, "b");
        // One tick is run and its notices are dropped, so a test begins with an empty list.
        Pump();
        listener.notices.clear();
    }
    ~SpriteManagerTest() override {
        // The sprites go first, while their windows still exist. The time source captures this
        // fixture and has to be taken back before the fixture is gone.
        app.manager->DeleteAllSprites();
        for (win::HWND window : {windowA, windowB, foreign}) win::DestroyWindow(window);
        win::SetTimeSource(nullptr);
    }

    win::HWND Window(int32_t left) {
        return win::CreateWindowEx(0, "sprite_test", "", win::WS_POPUP | win::WS_VISIBLE, left, 0, 50, 50, nullptr, 0,
                                   nullptr);
    }
    // Builds a scene sprite whose target covers the whole window. Attaching it hands it to the
    // manager's list, so a test that deletes one by itself detaches it first.
    SceneSprite* Scene(win::HWND window, const std::string& name) {
        auto* scene = new SceneSprite(nullptr);
        scene->SetName(name);
        scene->SetRenderWrapper(new FixedTarget({50, 50}, window));
        scene->Attach();
        scene->AttachListener(&listener);
        return scene;
    }
    // The message pump of a tick, then the manager's update.
    void Pump() {
        // Messages must reach the input manager before Update, because Update is what empties its
        // queue. In the other order a test would see its notices one tick late.
        PumpMessages([this](win::MSG* msg) { return !input.PreDispatchMsg(*msg); });
        app.manager->Update(16);
    }
    // Returns the list and leaves an empty one behind, so a comparison covers just what happened
    // since the last Take.
    Notices Take() { return std::exchange(listener.notices, {}); }

    // Declared before the application, which is given its address, and therefore destroyed after
    // it.
    InputManager input;
    SceneApplication app{&input};
    RecordingSpriteListener listener;
    win::DWORD mNow = 1000;
    win::HWND windowA = nullptr, windowB = nullptr, foreign = nullptr;
    SceneSprite* a = nullptr;
    SceneSprite* b = nullptr;
};

// The x values pick the window: 10 lies in A (0 to 49), 70 in B (60 to 109) and 130 in the window
// without a sprite. Entering gives an enter notice with no move notice beside it; 75 stays within
// B and so gives a move. On a change of sprite the leave comes before the enter.
TEST_F(SpriteManagerTest, MovingAcrossTargetsLeavesAndEnters) {
    win::InjectMouseMove({10, 10});
    Pump();
    EXPECT_EQ(Take(), (Notices{{a, SpriteEvent::MouseEnter}}));
    win::InjectMouseMove({70, 10});
    Pump();
    EXPECT_EQ(Take(), (Notices{{a, SpriteEvent::MouseLeave}, {b, SpriteEvent::MouseEnter}}));
    win::InjectMouseMove({75, 12});
    Pump();
    EXPECT_EQ(Take(), (Notices{{b, SpriteEvent::MouseMove}}));
    win::InjectMouseMove({130, 10});
    Pump();
    EXPECT_EQ(Take(), (Notices{{b, SpriteEvent::MouseLeave}}));
}

// The button goes down at (10, 10) with the sprite at (0, 0), so the grab offset is (10, 10).
// Moving to (15, 13) must then put the sprite at (5, 3) and not at the cursor.
TEST_F(SpriteManagerTest, DraggingFollowsAtTheGrabOffsetWithCapture) {
    a->SetPosition(0, 0);
    win::InjectMouseMove({10, 10});
    Pump();
    Take();
    win::InjectMouseButton(win::MouseButton::Left, true);
    Pump();
    EXPECT_EQ(Take(), (Notices{{a, SpriteEvent::LeftBtnDown}}));
    EXPECT_TRUE(app.manager->IsCaptured());
    EXPECT_EQ(win::GetCapture(), windowA);
    win::InjectMouseMove({15, 13});
    Pump();
    EXPECT_EQ(Take(), (Notices{{a, SpriteEvent::MouseMove}}));
    EXPECT_FLOAT_EQ(a->GetPositionX(), 5);
    EXPECT_FLOAT_EQ(a->GetPositionY(), 3);
    win::InjectMouseButton(win::MouseButton::Left, false);
    Pump();
    EXPECT_EQ(Take(), (Notices{{a, SpriteEvent::LeftBtnUp}}));
    EXPECT_FALSE(app.manager->IsCaptured());
    EXPECT_EQ(win::GetCapture(), nullptr);
}

// The clock is moved on by 1000 with no new input, and each such rest gives one more hover. With
// the left button held, two rests of the same length give none.
TEST_F(SpriteManagerTest, HoverRepeatsWhileRestingAndIsDroppedWhileTheButtonIsHeld) {
    win::InjectMouseMove({10, 10});
    Pump();
    Take();
    for (int rest = 0; rest < 2; ++rest) {
        mNow += 1000;
        Pump();
        EXPECT_EQ(Take(), (Notices{{a, SpriteEvent::MouseHover}})) << rest;
    }
    win::InjectMouseButton(win::MouseButton::Left, true);
    Pump();
    // Removes the button-down notice, so that the empty list below speaks for the time the button
    // was held.
    Take();
    mNow += 1000;
    Pump();
    mNow += 1000;
    Pump();
    EXPECT_EQ(Take(), Notices{});
}

TEST_F(SpriteManagerTest, WheelAndMiddleButtonNotifyNoSprite) {
    // The cursor is put over A first, so the empty list can't be explained by there being no
    // sprite under it.
    win::InjectMouseMove({10, 10});
    Pump();
    Take();
    win::InjectMouseWheel(120);
    win::InjectMouseButton(win::MouseButton::Middle, true);
    win::InjectMouseButton(win::MouseButton::Middle, false);
    Pump();
    EXPECT_EQ(Take(), Notices{});
}

TEST_F(SpriteManagerTest, RemovingTheHoveredSpriteClearsIt) {
    win::InjectMouseMove({10, 10});
    Pump();
    EXPECT_EQ(app.manager->GetHover(), a);
    // Detaching has to clear the hover pointer at once, since the sprite is deleted right after
    // and the next move would otherwise send a leave to freed memory.
    a->Detach();
    EXPECT_EQ(app.manager->GetHover(), nullptr);
    delete a;
    listener.notices.clear();
    win::InjectMouseMove({70, 10});
    Pump();
    EXPECT_EQ(Take(), (Notices{{b, SpriteEvent::MouseEnter}}));
}

TEST_F(SpriteManagerTest, DragSpriteFollowsTheCursorAndHearsWhatTheSpriteUnderItHears) {
    a->SetPosition(0, 0);
    // The positions match the windows' left edges, so sprite and window coordinates agree before
    // the drag begins.
    b->SetPosition(60, 0);
    win::InjectMouseMove({10, 10});
    Pump();
    Take();
    // The sprite is placed at once from the current cursor position, without waiting for a mouse
    // move.
    app.manager->SetDragSprite(b);
    EXPECT_FLOAT_EQ(b->GetPositionX(), -15);  // centred: 10 - 50 / 2
    EXPECT_FLOAT_EQ(b->GetPositionY(), -15);
    EXPECT_EQ(win::GetCapture(), windowB);
    win::InjectMouseMove({20, 30});
    Pump();
    EXPECT_FLOAT_EQ(b->GetPositionX(), -5);
    EXPECT_FLOAT_EQ(b->GetPositionY(), 5);
    // The capture moved to B's window: A's window reported the leave; the move enters A again.
    EXPECT_EQ(Take(), (Notices{{a, SpriteEvent::MouseLeave}, {a, SpriteEvent::MouseEnter}, {b, SpriteEvent::MouseEnter}}));
    // The cursor rests over A at (20, 30), so A hears each button notice first and the dragged B
    // hears the same one after it.
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
    Pump();
    EXPECT_EQ(Take(), (Notices{{a, SpriteEvent::LeftBtnDown},
                               {b, SpriteEvent::LeftBtnDown},
                               {a, SpriteEvent::LeftBtnUp},
                               {b, SpriteEvent::LeftBtnUp}}));
    EXPECT_EQ(win::GetCapture(), windowB);  // kept over the button-up
    // The windows are 50 high, so y = 90 lies below them. A gets its leave, while the dragged
    // sprite is still notified with an enter.
    win::InjectMouseMove({100, 90});  // over no sprite
    Pump();
    EXPECT_EQ(Take(), (Notices{{a, SpriteEvent::MouseLeave}, {b, SpriteEvent::MouseEnter}}));
    app.manager->SetDragSprite(nullptr);
    EXPECT_FALSE(app.manager->IsCaptured());
    // The drag is started again so that the detach below meets a sprite being dragged; the manager
    // must let go of the pointer before the delete.
    app.manager->SetDragSprite(b);
    b->Detach();
    EXPECT_EQ(app.manager->GetDragSprite(), nullptr);
    delete b;
}

TEST_F(SpriteManagerTest, UnexpectedMessageIsLoggedAndDropped) {
    LogCapture log;
    win::MSG odd;
    odd.hwnd = windowA;
    odd.message = win::WM_USER;
    // Put straight into the queue, past the pump and PreDispatchMsg, so the manager's update meets
    // a message it has no case for. The update must still remove it, or it would come up again on
    // the next tick.
    input.GetMessages().push_back(odd);
    app.manager->Update(16);
    EXPECT_TRUE(input.GetMessages().empty());
    EXPECT_TRUE(log.Has(LogLevel::Error, "unexpected message"));
}

}  // namespace
}  // namespace tavlin::test
