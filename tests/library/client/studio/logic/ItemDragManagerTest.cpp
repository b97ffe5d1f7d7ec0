/*
 * Checks how ItemDragManager passes the begin, move, drop and cancel of a drag to the windows
 * registered for the drag's type. The strategy can refuse a begin or a move before a target hears
 * of it. The targets write into one shared list, which a test takes and compares after each step,
 * so the order between targets is checked as well.
 */
#include "library/client/studio/logic/ItemDragManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/common/HelperHooks.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/common/TestApplication.h"

namespace tavlin {
namespace {

// One list for all targets keeps the order of calls across windows. It outlives the fixture, so
// SetUp empties it.
std::vector<std::string> gCalls;

// Allows everything until a test turns one of the two answers off.
class Strategy : public IItemDragStrategy {
public:
    bool CanBeginDrag(DragableWnd*, int32_t) override { return begin; }
    bool CanDragMove(DragableWnd*, int32_t, int32_t, int32_t) override { return move; }
    bool begin = true;
    bool move = true;
};

class Source : public DragableWnd {
public:
    Source() : DragableWnd(nullptr) {}
    ui::Wnd* CreateDragImage() override { return nullptr; }
};

// A drop target window that writes down what it is told; a test may give it something to do on a drop.
class Target : public DropableWnd {
public:
    Target(std::string name, win::RECT rect) : mName(std::move(name)) {
        CreateEx(0, "", mName, win::WS_POPUP | win::WS_VISIBLE, rect, nullptr, 0);
    }
    ~Target() override { DestroyWindow(); }
    void OnDragBegin(DragableWnd*, int32_t type) override { Note("begin", type); }
    void OnDragOver(DragableWnd*, int32_t x, int32_t y, int32_t type) override {
        Note("over " + std::to_string(x) + "," + std::to_string(y), type);
    }
    void OnDragCancel(DragableWnd*, int32_t type) override { Note("cancel", type); }
    void OnDrop(DragableWnd*, int32_t, int32_t, int32_t type) override {
        // The note comes before the callback, so a target that unregisters itself during the drop
        // has still recorded it.
        Note("drop", type);
        if (onDrop) onDrop();
    }
    std::function<void()> onDrop;

private:
    void Note(const std::string& what, int32_t type) { gCalls.push_back(mName + " " + what + " " + std::to_string(type)); }
    std::string mName;
};

class ItemDragManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        gCalls.clear();
        // Makes the cursor handle equal to the requested id, so the tests can compare cursors as
        // plain numbers.
        Helper::Hooks().cursor = [](uint32_t id) { return static_cast<win::HCURSOR>(id); };
    }
    void TearDown() override { Helper::Hooks().cursor = nullptr; }
    // Hands over the list and leaves it empty, so each check covers only the calls since the one
    // before.
    std::vector<std::string> Take() { return std::exchange(gCalls, {}); }

    test::TestApplication mApp;
    Strategy mStrategy;
    // The manager is given the strategy's address, so the strategy is declared ahead of it and
    // outlives it.
    ItemDragManager mManager{&mStrategy};
    Source mSource;
    // The two windows leave a gap from x 100 to 200, so a point at 150 lies outside both.
    Target mLeft{"left", {0, 0, 100, 100}};
    Target mRight{"right", {200, 0, 300, 100}};
};

TEST_F(ItemDragManagerTest, ABeginTheStrategyRefusesTellsNobody) {
    mManager.AddDropTarget(&mLeft, 0);
    mStrategy.begin = false;
    EXPECT_FALSE(mManager.BeginDrag(&mSource, 0));
    mStrategy.move = false;
    EXPECT_FALSE(mManager.DragMove(&mSource, 5, 5, 0));
    // Checked once for both refusals: neither the begin nor the move may have reached the
    // registered target.
    EXPECT_TRUE(Take().empty());
    mStrategy.begin = true;
    EXPECT_TRUE(mManager.BeginDrag(&mSource, 0));
    EXPECT_EQ(Take(), std::vector<std::string>{"left begin 0"});
}

TEST_F(ItemDragManagerTest, EveryTargetOfTheTypeHearsEveryMoveAndOutsideAllTheCursorIsTheArrow) {
    mManager.AddDropTarget(&mLeft, 0);
    mManager.AddDropTarget(&mRight, 0);
    // Registered for type 1 only, so it must stay silent during the type 0 moves.
    Target movieRow("row", {0, 200, 300, 260});
    mManager.AddDropTarget(&movieRow, 1);
    // Cursor 7 is a marker: over a target the manager leaves it alone, and in the gap it sets the
    // arrow.
    win::SetCursor(7);
    EXPECT_TRUE(mManager.DragMove(&mSource, 50, 50, 0));
    EXPECT_EQ(Take(), (std::vector<std::string>{"left over 50,50 0", "right over 50,50 0"}));
    EXPECT_EQ(win::GetCursor(), 7u);
    EXPECT_TRUE(mManager.DragMove(&mSource, 150, 50, 0));
    EXPECT_EQ(Take(), (std::vector<std::string>{"left over 150,50 0", "right over 150,50 0"}));
    EXPECT_EQ(win::GetCursor(), ItemDragManager::kArrowCursor);
    // A drop is not tested against the windows' areas either: at 150 it is outside both, and both
    // are told.
    mManager.Drop(&mSource, 150, 50, 0);
    mManager.CancelDrag(&mSource, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"left drop 0", "right drop 0", "row cancel 1"}));
}

TEST_F(ItemDragManagerTest, TwoRegistrationsAreToldTwiceAndOneRemovalTakesOne) {
    mManager.AddDropTarget(&mLeft, 0);
    mManager.AddDropTarget(&mLeft, 0);
    // Registrations are kept per type, so this one survives both removals for type 0 below and
    // still hears a cancel of type 1.
    mManager.AddDropTarget(&mLeft, 1);
    mManager.CancelDrag(&mSource, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"left cancel 0", "left cancel 0"}));
    mManager.RemoveDropTarget(&mLeft, 0);
    mManager.CancelDrag(&mSource, 0);
    EXPECT_EQ(Take(), std::vector<std::string>{"left cancel 0"});
    mManager.RemoveDropTarget(&mLeft, 0);
    mManager.CancelDrag(&mSource, 0);
    mManager.CancelDrag(&mSource, 1);
    EXPECT_EQ(Take(), std::vector<std::string>{"left cancel 1"});
    EXPECT_EQ(mManager.TargetCount(0), 0u);
    EXPECT_EQ(mManager.TargetCount(1), 1u);
}

TEST_F(ItemDragManagerTest, TargetsThatLeaveDuringADropAreSkippedAndTheRestAreToldOnce) {
    // Held by pointer so that the callback can destroy the window while the drop is still being
    // passed round.
    auto gone = std::make_unique<Target>("gone", win::RECT{400, 0, 450, 50});
    mManager.AddDropTarget(&mLeft, 0);
    mManager.AddDropTarget(gone.get(), 0);
    mManager.AddDropTarget(&mRight, 0);
    // The left one leaves and destroys the one after it, which removes its registration.
    mLeft.onDrop = [&] {
        mManager.RemoveDropTarget(&mLeft, 0);
        mManager.RemoveDropTarget(gone.get(), 0);
        gone.reset();
    };
    // The list shrinks from three entries to one while it is being walked. The middle target must
    // not be called after its destruction, and the right one must be neither missed nor told
    // twice.
    mManager.Drop(&mSource, 10, 10, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"left drop 0", "right drop 0"}));
    // A second drop shows that the removals lasted and the remaining registration is intact.
    mManager.Drop(&mSource, 10, 10, 0);
    EXPECT_EQ(Take(), std::vector<std::string>{"right drop 0"});
}

}  // namespace
}  // namespace tavlin
