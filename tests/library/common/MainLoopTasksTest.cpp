/*
 * Checks the tasks that drive the main loop: WinMsgTask hands window messages to its listeners,
 * InputManager is such a listener and keeps input state, and UpdateTask calls its objects once per
 * pass. Most message tests feed Pump by hand; the quit test uses Execute with a real window and
 * queue. Several tests change the list of listeners or objects in the middle of a pass, which both
 * tasks must survive.
 */
#include <gtest/gtest.h>

#include <vector>

#include "library/common/Helper.h"
#include "library/common/InputManager.h"
#include "library/common/UpdateTask.h"
#include "library/common/WinMsgTask.h"
#include "platform/win/Window.h"
#include "tests/library/common/TestApplication.h"

namespace tavlin {
namespace {

win::MSG Message(uint32_t id, win::WPARAM wParam = 0, win::LPARAM lParam = 0) {
    win::MSG message;
    message.message = id;
    message.wParam = wParam;
    message.lParam = lParam;
    return message;
}

std::vector<uint32_t> Ids(const std::deque<win::MSG>& messages) {
    std::vector<uint32_t> ids;
    for (const win::MSG& message : messages) ids.push_back(message.message);
    return ids;
}

TEST(InputManager, RecordsEveryInputMessageOnce) {
    WinMsgTask pump;
    InputManager input;
    pump.AddListener(&input);
    pump.Pump(Message(win::WM_KEYDOWN, 'A'));
    pump.Pump(Message(win::WM_CHAR, 'a'));
    // The low word of lParam is x and the high word is y, both signed 16-bit values: 0x0005 is 5
    // and 0xFFFE is -2.
    pump.Pump(Message(win::WM_LBUTTONDOWN, 0, 0xFFFE0005));  // x 5, y -2
    pump.Pump(Message(win::WM_MOUSELEAVE));
    pump.Pump(Message(win::WM_TIMER));
    // A listener has one hook before translation and one before dispatch, so recording in both
    // would list a message twice. The timer message is not input and is left out.
    EXPECT_EQ(Ids(input.GetMessages()), (std::vector<uint32_t>{win::WM_KEYDOWN, win::WM_CHAR,
                                                               win::WM_LBUTTONDOWN, win::WM_MOUSELEAVE}));
    EXPECT_TRUE(input.IsKeyDown('A'));
    EXPECT_TRUE(input.IsLeftButtonDown());
    EXPECT_EQ(input.GetMouseX(), 5);
    EXPECT_EQ(input.GetMouseY(), -2);
}

TEST(InputManager, ButtonAndKeyStates) {
    InputManager input;
    // The state carries over from row to row, so the order matters: the middle button is still
    // held while the system key goes down and up.
    const struct {
        uint32_t message;
        bool left, right, middle, key;
    } steps[] = {
        {win::WM_RBUTTONDOWN, false, true, false, false}, {win::WM_MBUTTONDOWN, false, true, true, false},
        {win::WM_RBUTTONUP, false, false, true, false},   {win::WM_SYSKEYDOWN, false, false, true, true},
        {win::WM_SYSKEYUP, false, false, true, false},    {win::WM_MBUTTONUP, false, false, false, false},
    };
    for (const auto& step : steps) {
        const win::MSG message = Message(step.message, 'K');
        // Both hooks are called by hand, in the order of their names, so the result does not
        // depend on which of them updates the state.
        input.PreTranslateMsg(message);
        input.PreDispatchMsg(message);
        EXPECT_EQ(input.IsLeftButtonDown(), step.left);
        EXPECT_EQ(input.IsRightButtonDown(), step.right);
        EXPECT_EQ(input.IsMiddleButtonDown(), step.middle);
        EXPECT_EQ(input.IsKeyDown('K'), step.key);
    }
}

TEST(WinMsgTask, BareAltNeverReachesTheListeners) {
    WinMsgTask pump;
    InputManager input;
    pump.AddListener(&input);
    pump.Pump(Message(win::WM_SYSKEYDOWN, win::VK_MENU));
    pump.Pump(Message(win::WM_SYSKEYUP, win::VK_MENU));
    pump.Pump(Message(win::WM_SYSKEYDOWN, 'F'));
    // Only the F message is left: the pump drops both the press and the release of Alt alone,
    // while other system keys pass.
    EXPECT_EQ(Ids(input.GetMessages()), (std::vector<uint32_t>{win::WM_SYSKEYDOWN}));
}

TEST(WinMsgTask, AListenerThatRemovesAnotherDoesNotDisturbThePass) {
    struct Remover : IWinMsgListener {
        bool PreTranslateMsg(const win::MSG&) override {
            // Runs while the pump is going through its listeners, and again for the second
            // message, when the other one is already removed.
            pump->RemoveListener(other);
            return true;
        }
        WinMsgTask* pump = nullptr;
        IWinMsgListener* other = nullptr;
    };
    WinMsgTask pump;
    InputManager input;
    Remover remover;
    remover.pump = &pump;
    remover.other = &input;
    pump.AddListener(&input);
    pump.AddListener(&remover);
    pump.Pump(Message(win::WM_KEYDOWN, 'B'));
    pump.Pump(Message(win::WM_KEYDOWN, 'C'));
    // The test does not assume which listener is called first. If it is the input manager, it
    // records the first message; the second must never reach it, so the count is 0 or 1.
    EXPECT_LE(input.GetMessages().size(), 1u);
}

// A window procedure is a plain function without a context argument, so the count is a global. The
// test resets it before posting.
int gDispatched = 0;
win::LRESULT CountingProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_USER + 5) ++gDispatched;
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(WinMsgTask, QuitStopsTheApplicationAndTheRestOfTheQueueIsStillHandled) {
    test::TestApplication app;
    win::WNDCLASS windowClass;
    windowClass.lpfnWndProc = &CountingProc;
    windowClass.lpszClassName = "pump test";
    win::RegisterClass(windowClass);
    const win::HWND hwnd =
        win::CreateWindowEx(0, "pump test", "pump", win::WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr);
    ASSERT_NE(hwnd, nullptr);
    gDispatched = 0;
    win::PostQuitMessage(0);
    win::PostMessage(hwnd, win::WM_USER + 5, 0, 0);
    WinMsgTask pump;
    // The quit request was made before the message was posted. One call must both stop the
    // application and still dispatch the message.
    pump.Execute(0, 0, 0, 0);
    EXPECT_EQ(app.stops, 1);
    EXPECT_EQ(gDispatched, 1);
    win::DestroyWindow(hwnd);
}

TEST(UpdateTask, UpdatesWhileRunningAndSkipsRemovedObjects) {
    test::TestApplication app;
    UpdateTask task;
    struct Item : IUpdatable {
        void Update(uint32_t time, uint32_t frames) override {
            seen.push_back(time + frames);
            // Removes the other object while the task is in its pass. Each of the two items names
            // the other as victim, so whichever runs first keeps the other from running: one
            // update in total.
            if (victim) task->Remove(victim);
            if (stop) Helper::StopApp();
        }
        std::vector<uint32_t> seen;
        UpdateTask* task = nullptr;
        IUpdatable* victim = nullptr;
        bool stop = false;
    };
    Item items[2];
    items[0].task = items[1].task = &task;
    items[0].victim = &items[1];
    items[1].victim = &items[0];
    task.Add(&items[0]);
    task.Add(&items[1]);
    task.Execute(0, 10, 2, 0);
    EXPECT_EQ(items[0].seen.size() + items[1].seen.size(), 1u);

    Item stopper;
    stopper.stop = true;
    Item after;
    UpdateTask second;
    second.Add(&stopper);
    second.Add(&after);
    // The locals may lie in either order in memory, and the test takes the lower address as the
    // one updated first. Only if that is the stopper must the other see nothing; otherwise it may
    // have run before the stop.
    IUpdatable* first = &stopper < &after ? static_cast<IUpdatable*>(&stopper) : &after;
    second.Execute(0, 1, 1, 0);
    if (first == &stopper) {
        EXPECT_TRUE(after.seen.empty());
    }
    // With the application not running, a pass updates nothing, so the stopper keeps its single
    // entry from the pass before.
    app.running = false;
    second.Execute(0, 1, 1, 0);
    EXPECT_EQ(stopper.seen.size(), 1u);
}

}  // namespace
}  // namespace tavlin
