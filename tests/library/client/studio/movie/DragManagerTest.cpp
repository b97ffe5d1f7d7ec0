/*
 * Drives a DragManager window with mouse input and checks the begin, move and end calls its
 * listener gets. The fixture makes the manager a child of the host and registers a Recorder, which
 * turns each call into a line of text. A test moves and presses, then compares the lines, the
 * manager's state and the holder of the mouse capture. The mouse helpers take screen points, while
 * the lines hold client points, 100 less on both axes.
 */
#include "library/client/studio/movie/DragManager.h"

#include <string>
#include <vector>

#include "tests/library/client/studio/movie/MovieTestSupport.h"

namespace tavlin {
namespace {

// Writes down every call it hears.
class Recorder : public DragListener {
public:
    void DragBegin(win::POINT p) override { calls.push_back("begin " + Point(p)); }
    void DragEnd(win::POINT p) override { calls.push_back("end " + Point(p)); }
    // The distance goes through Point too, so a move reads like a position: (5, 0) gives "move
    // 5,0", relative to the last point.
    void DragMove(int32_t dx, int32_t dy) override { calls.push_back("move " + Point({dx, dy})); }
    static std::string Point(win::POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    std::vector<std::string> calls;
};

// A manager window at (100, 100) on the screen (client 200 x 20 at (0, 0) of the host), with a
// recording listener.
class DragManagerTest : public test::MovieFixture {
protected:
    void SetUp() override {
        MovieFixture::SetUp();
        ASSERT_TRUE(mManager.Create("track wnd", win::WS_CHILD | win::WS_VISIBLE, {0, 0, 200, 20}, &mHost, 0xFFFF));
        mManager.AddListener(&mRecorder);
        // Were the listener held twice, the expected lines below would come out doubled.
        mManager.AddListener(&mRecorder);  // held once
    }
    void TearDown() override {
        mManager.DestroyWindow();
        MovieFixture::TearDown();
    }
    DragManager mManager;
    Recorder mRecorder;
};

constexpr win::POINT kPress{150, 110};  // client (50, 10)

TEST_F(DragManagerTest, TheStatesTurnMouseMessagesIntoDragCalls) {
    // A script of the mouse: 'd' press, 'u' release, 'm' a move by (dx, dy) from the last point.
    struct Step {
        char what;
        int32_t dx = 0;
        int32_t dy = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> calls;
    };
    // In the third case the first pixel takes client x from 50 to 51 and only begins the drag; it
    // is not reported as a move. The next two moves are reported as distances, and the release is
    // at 51 + 5 + 3 = 59.
    const Case cases[] = {
        {"a plain click", {{'d'}, {'u'}}, {}},
        {"one pixel", {{'d'}, {'m', 1}, {'u'}}, {"begin 51,10", "end 51,10"}},
        {"1, 5 and 3 pixels", {{'d'}, {'m', 1}, {'m', 5}, {'m', 3}, {'u'}},
         {"begin 51,10", "move 5,0", "move 3,0", "end 59,10"}},
        {"a move back to the press point", {{'d'}, {'m', 0, 0}, {'u'}}, {}},
        {"moves without a press", {{'m', 4}, {'m', 6, 2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one manager and one recorder, so the lines are emptied and the pointer
        // goes back to the press point with no button down.
        mRecorder.calls.clear();
        win::POINT at = kPress;
        MoveTo(at);
        for (const Step& step : c.steps) {
            if (step.what == 'd') Button(win::MouseButton::Left, true);
            if (step.what == 'u') Button(win::MouseButton::Left, false);
            if (step.what == 'm') {
                at = {at.x + step.dx, at.y + step.dy};
                MoveTo(at);
            }
        }
        EXPECT_EQ(mRecorder.calls, c.calls);
        EXPECT_EQ(mManager.GetState()->GetType(), DragManager::NoDragging);
        EXPECT_EQ(win::GetCapture(), nullptr) << "the capture is released";
    }
}

TEST_F(DragManagerTest, APressCapturesTheMouseUntilTheRelease) {
    MoveTo(kPress);
    Button(win::MouseButton::Left, true);
    EXPECT_EQ(win::GetCapture(), mManager.GetSafeHwnd());
    EXPECT_EQ(mManager.GetState()->GetType(), DragManager::PrepareForDragging);
    // Outside the window the capture keeps the moves coming.
    MoveTo({kPress.x, kPress.y + 100});
    // The jump down to client y 110, far below the window's 20 pixels, already began the drag
    // there; this second move is the first one reported.
    MoveTo({kPress.x + 20, kPress.y + 100});
    Button(win::MouseButton::Left, false);
    EXPECT_EQ(mRecorder.calls, (std::vector<std::string>{"begin 50,110", "move 20,0", "end 70,110"}));
    EXPECT_EQ(win::GetCapture(), nullptr);
}

TEST_F(DragManagerTest, ChangingToAnUnknownStateEntersTheCurrentOneAgain) {
    MoveTo(kPress);
    Button(win::MouseButton::Left, true);
    MoveTo({kPress.x + 1, kPress.y});
    ASSERT_EQ(mRecorder.calls, std::vector<std::string>{"begin 51,10"});
    // No state has the number 7, so the manager stays in Dragging but enters it anew, which
    // reports the begin a second time at the same point.
    mManager.ChangeState(7);
    EXPECT_EQ(mManager.GetState()->GetType(), DragManager::Dragging);
    EXPECT_EQ(mRecorder.calls, (std::vector<std::string>{"begin 51,10", "begin 51,10"}));
    Button(win::MouseButton::Left, false);
}

TEST_F(DragManagerTest, TheDragFlagIsOnAfterConstructionAndOnlyKept) {
    EXPECT_TRUE(mManager.IsDragEnabled());
    mManager.SetDragEnabled(false);
    MoveTo(kPress);
    Button(win::MouseButton::Left, true);
    MoveTo({kPress.x + 3, kPress.y});
    Button(win::MouseButton::Left, false);
    // The two lines are the begin and the end: the single move only starts the drag.
    EXPECT_EQ(mRecorder.calls.size(), 2u) << "the manager reports drags whatever the flag";
}

}  // namespace
}  // namespace tavlin
