/*
 * Exercises a horizontal row of animation slots: filling, selecting, reordering by drag, deleting,
 * scrolling and following playback. The row does not add animations on its own; a drop only raises
 * a request event, and the tests play the controller by sending AnimationAdded back. Input comes
 * as simulated mouse and keys at screen positions, or as direct calls to the drag broker, and the
 * row's own events are logged as text in seen, in order. Slot order is checked by comparing slot
 * pointers, and what is visible by window positions or screen pixels. Pictures load only while the
 * test services tick.
 */
#include "library/client/studio/window/ItemEditWnd.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/client/export/MovieControlInfo.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/resource/Model2dLoader.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/window/ItemEditParts.h"
#include "library/client/studio/window/ThumbnailWnd.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/UEC.h"
#include "platform/gdi/Image.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/studio/window/PanelTestSupport.h"

namespace tavlin {
namespace {

// Opaque red; pixel checks mask off the top byte and compare with 0xFF0000.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr int32_t kRowLeft = 100, kRowTop = 100;  // the row on the screen
constexpr int32_t kSlotWidth = 102;                // gap 0 in a row of 761

// The animation row at (100, 100) on the screen (761 x 77, the default layout: slot i at client x
// 25 + 102 i, y 14), the studio's drag broker, a resource manager with motion pictures in the
// program folder, and a log of the row's events with their payloads.
class ItemEditWndTest : public test::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mServices = std::make_unique<test::TestServices>(mHome);
        mResources = ResourceManager::Create(*mServices, ResourceSettings{false, false, 5, 40});
        mResources->SetLoader(LoaderKind::Image, std::make_unique<ImageLoader>(mResources->GetPromisee(), *mResources));
        mResources->Init();
        mApp.resources = mResources.get();
        std::filesystem::create_directories(mHome + "res/image");
        gdi::Image picture;
        picture.Create(100, -75, 32);
        for (int32_t y = 0; y < 75; ++y) {
            for (int32_t x = 0; x < 100; ++x) picture.GetBitmap()->SetPixel(x, y, kRed);
        }
        ASSERT_TRUE(picture.Save(mHome + "res/image/motion.png"));
        // Turns the row's events into short strings, so that one comparison checks kind, payload
        // and order. An added or moved event without its payload leaves no entry, which then shows
        // up as a missing string.
        mOnEvent = [this](Event* event) {
            const UserData& p1 = event->GetUserData();
            if (event->GetType() != EventType::UserInterface) return;
            switch (event->GetCode()) {
                case UEC::ItemEditCtrlPositionChanged:
                    if (auto* moved = PointerParam<std::pair<int32_t, int32_t>>(p1)) seen.push_back("moved " + Pair(*moved));
                    break;
                case UEC::ItemEditCtrlItemAdded:
                    if (auto* added = PointerParam<std::pair<int32_t, ItemInfo*>>(p1)) {
                        seen.push_back("added " + std::to_string(added->first));
                    }
                    break;
                case UEC::ItemEditCtrlDeleted: seen.push_back("deleted " + std::to_string(*p1.Get<int32_t>())); break;
                case UEC::ItemEditCtrlSelected: seen.push_back("selected " + std::to_string(*p1.Get<int32_t>())); break;
                default: break;
            }
        };
    }
    void TearDown() override {
        // The row goes first, and the tick lets deferred deletions run while the resource manager
        // still exists. The application's pointer is cleared before the manager shuts down, and
        // the services go after the manager that was created from them.
        mRow.reset();
        mApp.Tick(40);
        mApp.resources = nullptr;
        mResources->Exit();
        mResources.reset();
        mServices.reset();
        PanelFixture::TearDown();
    }
    static std::string Pair(const std::pair<int32_t, int32_t>& p) {
        return std::to_string(p.first) + "," + std::to_string(p.second);
    }
    // Call it with no row open: the assignment would build the new row while the old one still
    // exists. Tests that open a second row therefore reset mRow first.
    void Open(const ItemEditLayout& layout = ItemEditLayout()) {
        mRow = std::make_unique<ItemEditWnd>(layout);
        ASSERT_TRUE(mRow->Create({0, 0, 761, 77}, &mHost, &mManager));
        test::PumpMessages();
    }
    // The controller's answer to an added animation; waits until its picture is in.
    void Add(int32_t index, bool wait = true) {
        ItemInfo item;
        // Type 3 marks a motion, the kind the row takes; the thumbnail test uses type 1 for one
        // that it refuses.
        item.itemType = 3;
        item.name = "motion " + std::to_string(index);
        item.imagePath = "/res/image/motion.png";
        std::pair<int32_t, ItemInfo*> added(index, &item);
        Send(EventType::Logic, LEC::AnimationAdded, &added);
        if (!wait) return;
        ItemEditCtrl* slot = mRow->GetSlot(index);
        // Ticks the services up to 50 times and stops as soon as the slot has its picture, so a
        // picture that does not load fails the assertion below instead of looping forever.
        for (int tick = 0; tick < 50 && slot && !slot->HoldsAnimation(); ++tick) mServices->Tick();
        ASSERT_TRUE(slot && slot->HoldsAnimation());
    }
    // Appends count animations in order, which leaves the last one selected, and clears the log,
    // so the tests start without the selection events of the filling.
    void AddAnimations(int32_t count) {
        for (int32_t i = 0; i < count; ++i) Add(i);
        seen.clear();
    }
    // Screen point of the middle of a visible place's picture.
    static win::POINT Place(int32_t place) { return {kRowLeft + 25 + place * kSlotWidth + 51, kRowTop + 14 + 23}; }
    // Where each slot stands in the row (client x), by index.
    std::vector<int32_t> SlotXs() const {
        std::vector<int32_t> xs;
        for (int32_t i = 0; i < mRow->GetSlotCount(); ++i) xs.push_back(mRow->GetSlot(i)->GetWindowRect().left - kRowLeft);
        return xs;
    }
    // Returns with the left button still down, so the caller can look at the insertion cursor or
    // let time pass before it releases the button. The pointer is first put on the source, because
    // the press has to land there.
    void Drag(win::POINT from, win::POINT to) {
        MoveTo(from);
        Button(win::MouseButton::Left, true);
        MoveTo({from.x + 10, from.y});
        MoveTo(to);
    }

    std::unique_ptr<test::TestServices> mServices;
    std::shared_ptr<ResourceManager> mResources;
    ItemDragManager mManager{nullptr};
    std::unique_ptr<ItemEditWnd> mRow;
    std::vector<std::string> seen;
};

TEST_F(ItemEditWndTest, TheRowStartsWithItsEmptySlotsInPlaceAndTakesBothDragTypes) {
    Open();
    EXPECT_EQ(mRow->GetSlotCount(), 7);
    EXPECT_EQ(SlotXs(), (std::vector<int32_t>{25, 127, 229, 331, 433, 535, 637}));
    // Centres are in client x, half a slot to the right of each left edge: 25 + 51 = 76, then
    // steps of 102. The drag tests below pick their drop points between them.
    EXPECT_EQ(mRow->GetCentres(), (std::vector<int32_t>{76, 178, 280, 382, 484, 586, 688}));
    EXPECT_EQ(mManager.TargetCount(0), 1u);
    EXPECT_EQ(mManager.TargetCount(1), 1u);
    mRow->DestroyWindow();
    // Destroying the window has to take the row off the broker's lists for both types, or the
    // broker would keep a target that is gone.
    EXPECT_EQ(mManager.TargetCount(0), 0u);
    EXPECT_EQ(mManager.TargetCount(1), 0u);
}

TEST_F(ItemEditWndTest, ACountOfOneOrLessLaysOutWithoutDividingByZero) {
    struct Case {
        const char* store;
        int32_t slots;
        std::vector<int32_t> xs;
    };
    // A count of 1 is used as it stands and gives one slot at x 25, while 0 and -3 fall back to
    // the default seven.
    const Case cases[] = {{"ItemEditCtrlCount=1\n", 1, {25}},
                          {"ItemEditCtrlCount=0\n", 7, {25, 127, 229, 331, 433, 535, 637}},
                          {"ItemEditCtrlCount=-3\n", 7, {25, 127, 229, 331, 433, 535, 637}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before IniConfig reads the file.
        std::ofstream(mHome + "keys.ini") << "[UIDebug]\n" << c.store;
        const IniConfig store(mHome + "keys.ini");
        Open(ItemEditLayout::FromKeys(LayoutKeys(store)));
        EXPECT_EQ(mRow->GetSlotCount(), c.slots);
        EXPECT_EQ(SlotXs(), c.xs);
        Add(0);
        // With a count of 1 this second animation exceeds the visible places, and the row must
        // still take it.
        Add(1);
        EXPECT_EQ(mRow->GetItemCount(), 2);
        mRow.reset();
    }
}

TEST_F(ItemEditWndTest, AddedAnimationsFillTheFirstSlotsAndTheLastAddedIsSelected) {
    Open();
    AddAnimations(3);
    EXPECT_EQ(mRow->GetItemCount(), 3);
    EXPECT_EQ(mRow->GetSelected(), 2);
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(mRow->GetSlot(i)->HoldsAnimation(), i < 3) << i;
    EXPECT_TRUE(mRow->GetSlot(2)->IsSelected());
    // One in the middle moves the ones after it to the right.
    ItemEditCtrl* second = mRow->GetSlot(1);
    Add(1);
    // The same slot object now stands at index 2, so slots are shifted as a whole and their
    // contents are not copied between them.
    EXPECT_EQ(mRow->GetSlot(2), second);
    EXPECT_EQ(second->GetIndex(), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"selected 1"}));
}

TEST_F(ItemEditWndTest, MovingSlotOneToDropIndexFourLandsAtPlaceThreeAndKeepsTheSelection) {
    Open();
    AddAnimations(6);
    MoveTo(Place(4));
    Button(win::MouseButton::Left, true);
    Button(win::MouseButton::Left, false);
    EXPECT_EQ(mRow->GetSelected(), 4);
    seen.clear();
    ItemEditCtrl* moved = mRow->GetSlot(1);
    ItemEditCtrl* selected = mRow->GetSlot(4);
    // The broker's phases of a drag of slot 1, dropped between the fourth and fifth places.
    const win::POINT drop{kRowLeft + 430, Place(1).y};
    // The broker is called directly because a mouse press would select slot 1, and the test needs
    // the selection to stay on slot 4.
    ASSERT_TRUE(mManager.BeginDrag(moved, ItemEditCtrl::kDragType));
    mManager.DragMove(moved, drop.x, drop.y, ItemEditCtrl::kDragType);
    EXPECT_TRUE(mRow->GetIndicator().IsWindowVisible());
    mManager.Drop(moved, drop.x, drop.y, ItemEditCtrl::kDragType);
    EXPECT_EQ(seen, (std::vector<std::string>{"moved 1,4"}));
    // A drop index counts gaps while the dragged slot is still in the row. Taking out slot 1 moves
    // the later gaps down by one, so gap 4 becomes place 3; slots 2 and 3 shift left and slot 4
    // stays where it is.
    EXPECT_EQ(mRow->GetSlot(3), moved);
    EXPECT_EQ(moved->GetIndex(), 3);
    EXPECT_EQ(mRow->GetSelected(), 4);
    EXPECT_EQ(mRow->GetSlot(4), selected);
    EXPECT_TRUE(selected->IsSelected());
    EXPECT_FALSE(mRow->GetIndicator().IsWindowVisible());
    EXPECT_EQ(SlotXs(), (std::vector<int32_t>{25, 127, 229, 331, 433, 535, 637}));
}

// With the mouse: pressing the slot selects it, and the selection moves with it.
TEST_F(ItemEditWndTest, ADraggedSlotTakesItsSelectionAlong) {
    Open();
    AddAnimations(6);
    seen.clear();
    ItemEditCtrl* moved = mRow->GetSlot(4);
    // Client x 150 has only the centre 76 to its left. Slot 4 comes from the right of that gap, so
    // removing it shifts nothing before the gap and the slot lands at place 1 itself.
    Drag(Place(4), {kRowLeft + 150, Place(4).y});  // drop index 1
    EXPECT_TRUE(mRow->GetIndicator().IsWindowVisible());
    Button(win::MouseButton::Left, false);
    EXPECT_EQ(seen, (std::vector<std::string>{"selected 4", "moved 4,1", "selected 1"}));
    EXPECT_EQ(mRow->GetSlot(1), moved);
    EXPECT_EQ(mRow->GetSelected(), 1);
    EXPECT_TRUE(moved->IsSelected());
}

TEST_F(ItemEditWndTest, DroppingASlotJustBeforeOrAfterItselfSendsNothing) {
    Open();
    AddAnimations(4);
    // Gap 2 is the left edge of slot 2 and gap 3 its right edge; with the slot taken out, 3
    // becomes 2, so both would put it back where it was. The row must then show no insertion
    // cursor and raise no moved event.
    for (int32_t x : {200, 300}) {  // drop indices 2 and 3 for slot 2
        SCOPED_TRACE(x);
        ItemEditCtrl* slot = mRow->GetSlot(2);
        Drag(Place(2), {kRowLeft + x, Place(2).y});
        EXPECT_FALSE(mRow->GetIndicator().IsWindowVisible());
        Button(win::MouseButton::Left, false);
        EXPECT_EQ(mRow->GetSlot(2), slot);
    }
    // The first press selected it; nothing moved.
    EXPECT_EQ(seen, (std::vector<std::string>{"selected 2"}));
}

TEST_F(ItemEditWndTest, DeletingTheSelectedLastAnimationSelectsTheOneBeforeAndTheOnlyOneLeavesNone) {
    Open();
    AddAnimations(3);
    ASSERT_EQ(mRow->GetSelected(), 2);
    ItemEditCtrl* last = mRow->GetSlot(2);
    // The key goes to the window with the focus, so the slot needs it before the key is injected,
    // and the messages have to be pumped before the result is read.
    last->SetFocus();
    win::InjectKey(win::VK_DELETE, true);
    win::InjectKey(win::VK_DELETE, false);
    test::PumpMessages();
    // The deletion is reported before the new selection. Index 2 no longer holds an animation, so
    // the selection falls back to 1.
    EXPECT_EQ(seen, (std::vector<std::string>{"deleted 2", "selected 1"}));
    EXPECT_EQ(mRow->GetItemCount(), 2);
    EXPECT_EQ(mRow->GetSelected(), 1);
    // The emptied slot went to the end.
    EXPECT_EQ(mRow->GetSlot(6), last);
    EXPECT_FALSE(last->HoldsAnimation());

    mRow.reset();
    seen.clear();
    Open();
    AddAnimations(1);
    mRow->GetSlot(0)->SetFocus();
    win::InjectKey(win::VK_DELETE, true);
    win::InjectKey(win::VK_DELETE, false);
    test::PumpMessages();
    // With no animation left there is nothing to select, so no selected event follows and the
    // selection becomes -1.
    EXPECT_EQ(seen, (std::vector<std::string>{"deleted 0"}));
    EXPECT_EQ(mRow->GetSelected(), -1);
    EXPECT_EQ(mRow->GetItemCount(), 0);
}

TEST_F(ItemEditWndTest, TheDeleteKeyOnAnUnselectedOrEmptySlotSendsNothing) {
    Open();
    AddAnimations(3);
    // Slot 0 is filled but not selected, since the selection is on 2, and slot 4 is empty. Giving
    // a slot the focus does not select it, or the log would not stay empty.
    for (int32_t index : {0, 4}) {
        SCOPED_TRACE(index);
        mRow->GetSlot(index)->SetFocus();
        win::InjectKey(win::VK_DELETE, true);
        win::InjectKey(win::VK_DELETE, false);
        test::PumpMessages();
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(mRow->GetItemCount(), 3);
}

TEST_F(ItemEditWndTest, WithTenAnimationsAndFirstFourADeleteSetsFirstToThree) {
    Open();
    AddAnimations(10);
    // Ten animations and one empty slot after them make 11 slots; with seven visible, the last
    // possible first slot is 11 - 7 = 4.
    ASSERT_EQ(mRow->GetFirst(), 4);
    ASSERT_EQ(mRow->GetSlotCount(), 11);
    mRow->GetSlot(9)->SetFocus();
    win::InjectKey(win::VK_DELETE, true);
    win::InjectKey(win::VK_DELETE, false);
    test::PumpMessages();
    EXPECT_EQ(mRow->GetFirst(), 3);
    EXPECT_EQ(mRow->GetItemCount(), 9);
    // Beyond seven slots the row shrinks with a delete: 9 animations and one empty slot make 10,
    // so the first slot has to go back to 10 - 7 = 3.
    EXPECT_EQ(mRow->GetSlotCount(), 10);
    // Places 0 to 6 show the animations numbered 4 to 9 and the empty slot after them.
    const std::vector<int32_t> xs = SlotXs();
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(xs[static_cast<size_t>(i)], i < 3 ? -1000 : 25 + (i - 3) * 102) << i;
    EXPECT_FALSE(mRow->GetSlot(9)->HoldsAnimation());
    EXPECT_EQ(mRow->GetSelected(), 8);
}

// Slots moving without repainting the whole row: each place shows the slot that stands there.
TEST_F(ItemEditWndTest, AfterScrollsAndADeleteEachPlaceShowsItsOwnSlot) {
    Open();
    AddAnimations(10);
    ASSERT_EQ(mRow->GetFirst(), 4);
    // Gives one letter per visible place, A where the middle of the place is red and a dash
    // elsewhere. All pictures are the same red, so this tells filled from empty but not which
    // animation is shown; GetFirst covers that.
    auto pictures = [this] {
        test::PumpMessages();
        win::WindowImage screen;
        EXPECT_TRUE(win::GetWindowImage(mHost.GetSafeHwnd(), &screen));
        std::string shown;
        for (int32_t place = 0; place < 7; ++place) {
            const win::POINT at = Place(place);
            const size_t pixel = static_cast<size_t>((at.y - kRowTop) * screen.screenRect.Width() + at.x - kRowLeft);
            shown += (screen.pixels[pixel] & 0xFFFFFF) == 0xFF0000u ? 'A' : '-';
        }
        return shown;
    };
    // Animations 4 to 9, then the empty slot.
    EXPECT_EQ(pictures(), "AAAAAA-");
    mRow->ScrollTo(0);
    EXPECT_EQ(pictures(), "AAAAAAA");
    // A target past the end is cut to 4, the last position that still fills all seven places.
    mRow->ScrollTo(10);
    EXPECT_EQ(mRow->GetFirst(), 4);
    EXPECT_EQ(pictures(), "AAAAAA-");
    mRow->GetSlot(9)->SetFocus();
    // The messages are pumped inside pictures(), so GetFirst may be read only after that call.
    win::InjectKey(win::VK_DELETE, true);
    win::InjectKey(win::VK_DELETE, false);
    // Animations 3 to 8, then the emptied slot.
    EXPECT_EQ(pictures(), "AAAAAA-");
    EXPECT_EQ(mRow->GetFirst(), 3);
}

TEST_F(ItemEditWndTest, ASlotDeletingItselfFromItsCloseButtonIsGoneInTheNextTick) {
    Open();
    AddAnimations(8);
    const int32_t living = ItemEditCtrl::LivingWindows();
    ItemEditCtrl* slot = mRow->GetSlot(5);
    // Eight animations make nine slots with the first at 2, so slot 5 stands at place 5 - 2 = 3.
    const win::POINT place = Place(slot->GetIndex() - mRow->GetFirst());
    MoveTo(place);
    ASSERT_TRUE(slot->GetCloseButton().IsWindowVisible());
    const win::RECT close = slot->GetCloseButton().GetWindowRect();
    MoveTo({(close.left + close.right) / 2, (close.top + close.bottom) / 2});
    Button(win::MouseButton::Left, true);
    Button(win::MouseButton::Left, false);
    // The animation after the deleted one moves up to index 5 and becomes the selected one.
    // Pressing the close button does not select the slot beforehand, as no selected event comes
    // before the deletion.
    EXPECT_EQ(seen, (std::vector<std::string>{"deleted 5", "selected 5"}));
    EXPECT_EQ(mRow->GetSlotCount(), 8);
    // The slot has left the row, but its window still lives, because its own button is still
    // handling the click when the deletion is asked for. Do not use the slot pointer after the
    // ticks below.
    EXPECT_EQ(ItemEditCtrl::LivingWindows(), living);
    mApp.Tick(40);
    mApp.Tick(40);
    EXPECT_EQ(ItemEditCtrl::LivingWindows(), living - 1);
}

TEST_F(ItemEditWndTest, ASlotGoneBeforeItsPictureLoadedIsNeverCalled) {
    Open();
    AddAnimations(7);
    Add(7, false);
    ASSERT_FALSE(mRow->GetSlot(7)->HoldsAnimation());  // its picture not in yet
    // Clearing the row deletes the slots beyond the seven visible ones.
    Send(EventType::Logic, LEC::AnimationCleared);
    EXPECT_EQ(mRow->GetSlotCount(), 7);
    // Covers the second way to lose a slot: here the whole row is destroyed while a picture is
    // still loading.
    Add(0, false);
    mRow.reset();
    // Lets the pending loads finish with their slots gone. No expectation follows; a call into a
    // destroyed slot would show as a crash.
    for (int tick = 0; tick < 20; ++tick) mServices->Tick();
    mApp.Tick(40);
}

// Holding a drag over the right scroll area scrolls four slots after 200 ms and every 200 ms
// after; elsewhere in the row it stops, and a cancelled drag stops it too.
TEST_F(ItemEditWndTest, HoldingADragOverTheScrollAreaScrollsAfterTheDelayAndAtEveryInterval) {
    Open();
    AddAnimations(20);
    mRow->ScrollTo(0);
    // Client x 748 lies to the right of the last slot, which ends at 637 + 102 = 739; the x of 10
    // used further down lies to the left of the first slot at 25.
    Drag(Place(0), {kRowLeft + 748, Place(0).y});
    // Time is the fixture's mNow, so the helper moves the clock by hand and pumps messages to let
    // due timers fire, without really waiting.
    auto after = [this](win::DWORD ms) {
        mNow += ms;
        test::PumpMessages();
        return mRow->GetFirst();
    };
    EXPECT_EQ(after(199), 0);
    // At 199 ms nothing has moved; the one millisecond more completes the delay, and the row goes
    // from 0 to 4.
    EXPECT_EQ(after(1), 4);
    EXPECT_EQ(after(200), 8);
    MoveTo({kRowLeft + 400, Place(0).y});
    EXPECT_EQ(after(400), 8);
    MoveTo({kRowLeft + 10, Place(0).y});
    EXPECT_EQ(after(200), 4);
    EXPECT_TRUE(mRow->IsAutoScrolling());
    // Slot 0 is scrolled out of sight by now but is still the source of the drag, so the cancel
    // message goes to it.
    mRow->GetSlot(0)->SendMessage(win::WM_CANCELMODE);
    EXPECT_FALSE(mRow->IsAutoScrolling());
    EXPECT_EQ(after(600), 4);
    // The cancelled drag left the simulated button down; it is released so that the mouse state is
    // clean at the end.
    Button(win::MouseButton::Left, false);
}

TEST_F(ItemEditWndTest, PlayingFollowsTheAnimationAsTheFourthSlotAndReturnsAtTheStop) {
    Open();
    AddAnimations(20);
    // A starting position other than 0 shows that the stop returns to where the user was and not
    // to the beginning.
    mRow->ScrollTo(2);
    int32_t start = 0;
    Send(EventType::Logic, LEC::StartPlaying, &start, {}, PlayStatus::Normal);
    EXPECT_FALSE(win::IsWindowEnabled(mRow->GetSlot(0)->GetSafeHwnd()));
    EXPECT_TRUE(mRow->GetSlot(0)->IsPlaying());
    const struct {
        int32_t index, first;
    } steps[] = {{1, 2}, {3, 2}, {5, 2}, {6, 3}, {10, 7}, {16, 13}, {17, 14}, {19, 14}};
    MovieControlInfo info;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.index);
        info.currIndex = step.index;
        Send(EventType::Logic, LEC::Playing, &info, {}, PlayStatus::Normal);
        EXPECT_EQ(mRow->GetFirst(), step.first);
        EXPECT_EQ(mRow->GetPlaying(), step.index);
        EXPECT_TRUE(mRow->GetSlot(step.index)->IsPlaying());
    }
    // The slots that left the visible range are out of sight.
    const std::vector<int32_t> xs = SlotXs();
    for (int32_t i = 0; i < 21; ++i) EXPECT_EQ(xs[static_cast<size_t>(i)], i < 14 ? -1000 : 25 + (i - 14) * 102) << i;
    Send(EventType::Logic, LEC::StopPlaying, 0, {}, PlayStatus::Normal);
    EXPECT_EQ(mRow->GetFirst(), 2);
    EXPECT_EQ(mRow->GetPlaying(), -1);
    EXPECT_TRUE(win::IsWindowEnabled(mRow->GetSlot(0)->GetSafeHwnd()));
    for (int32_t i = 0; i < 21; ++i) EXPECT_FALSE(mRow->GetSlot(i)->IsPlaying()) << i;
}

TEST_F(ItemEditWndTest, PlayEventsOfAPreviewChangeNothing) {
    Open();
    AddAnimations(20);
    mRow->ScrollTo(0);
    int32_t start = 0;
    MovieControlInfo info;
    // Index 12 would scroll the row to 12 - 3 = 9 if it were followed, as the recording below
    // shows, so a first slot of 0 proves that the preview was ignored.
    info.currIndex = 12;
    for (PlayStatus::Enum status : {PlayStatus::Preview, PlayStatus::MaterialPreview}) {
        Send(EventType::Logic, LEC::StartPlaying, &start, {}, status);
        Send(EventType::Logic, LEC::Playing, &info, {}, status);
        Send(EventType::Logic, LEC::StopPlaying, 0, {}, status);
    }
    EXPECT_EQ(mRow->GetFirst(), 0);
    EXPECT_EQ(mRow->GetPlaying(), -1);
    EXPECT_TRUE(win::IsWindowEnabled(mRow->GetSlot(0)->GetSafeHwnd()));
    // Recording follows whatever the status.
    Send(EventType::Logic, LEC::StartRecording, &start);
    Send(EventType::Logic, LEC::Recording, &info);
    EXPECT_EQ(mRow->GetFirst(), 9);
    Send(EventType::Logic, LEC::StopRecording);
    EXPECT_EQ(mRow->GetFirst(), 0);
}

// The number sits in the picture's corner in grey: the first slot's ink is that of "1".
TEST_F(ItemEditWndTest, TheFirstSlotIsNumberedOne) {
    Open();
    test::PumpMessages();
    win::WindowImage screen;
    ASSERT_TRUE(win::GetWindowImage(mHost.GetSafeHwnd(), &screen));
    const int32_t width = screen.screenRect.Width();
    // Slot 0 at (25, 14) in the row, its number at (7, 7) in the slot, 24 x 12.
    auto shown = [&](int32_t x, int32_t y) { return screen.pixels[static_cast<size_t>((21 + y) * width + 32 + x)] & 0xFFFFFF; };
    // Draws the reference number on white with the slot's own font and colour, so it matches the
    // screen on machines with different font rendering too.
    auto drawn = [](const std::string& number) {
        auto bitmap = gdi::Bitmap::Create(24, 12, true);
        gdi::Dc dc(bitmap);
        dc.FillSolidRect(gdi::Rect{0, 0, 24, 12}, 0x00FFFFFF);
        gdi::Font font;
        font.CreatePointFont(ItemEditCtrl::kFontPointTenths, Helper::LoadResourceString(ItemEditCtrl::kFontFaceStringId));
        dc.SelectFont(font);
        dc.SetBkMode(gdi::TRANSPARENT);
        dc.SetTextColor(ItemEditCtrl::kNumberColor);
        dc.DrawText(number, gdi::Rect{0, 0, 24, 12}, gdi::DT_SINGLELINE);
        return bitmap;
    };
    for (const char* number : {"1", "2"}) {
        const auto reference = drawn(number);
        int32_t ink = 0, differ = 0;
        for (int32_t y = 0; y < 12; ++y) {
            for (int32_t x = 0; x < 24; ++x) {
                // Any colour other than white counts as ink on both sides, so the shapes are
                // compared and not the exact grey.
                const bool inked = (reference->Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
                ink += inked;
                differ += inked != (shown(x, y) != 0xFFFFFF);
            }
        }
        // Guards against an empty reference, which would match an empty corner. The number 2 is
        // the counter-check: it has to differ, or the comparison could not tell numbers apart.
        EXPECT_GT(ink, 6) << number;
        if (std::string(number) == "1") {
            EXPECT_EQ(differ, 0);
        } else {
            EXPECT_GT(differ, 0);
        }
    }
}

// A motion thumbnail dragged over the row shows the insertion cursor; dropped on slot 6 of a row of
// three animations it asks for animation 4 (index 3); a thumbnail of another kind is refused.
TEST_F(ItemEditWndTest, AMotionDroppedOnSlotSixIsAskedForAsIndexThree) {
    Open();
    AddAnimations(3);
    ThumbnailWnd cell(&mManager);
    ASSERT_TRUE(cell.CreateAnimation({0, 200, 116, 300}, &mHost, 1, 0));
    cell.ShowWindow(win::SW_SHOW);
    ItemInfo motion, background;
    motion.itemType = 3;
    background.itemType = 1;
    gdi::Image picture;
    picture.Create(100, -75, 32);
    // The refused kind goes first, so anything it added would stand in the log before the motion's
    // entry.
    for (ItemInfo* item : {&background, &motion}) {
        SCOPED_TRACE(item->itemType);
        cell.SetItem(item);
        cell.GetStrategy()->SetImage(&picture);
        const win::RECT source = cell.GetPicture()->GetWindowRect();
        const win::POINT from{(source.left + source.right) / 2, (source.top + source.bottom) / 2};
        MoveTo({from.x - 1, from.y});
        // Client x 650 is inside slot 6, which starts at 637. Five empty slots could not be
        // skipped, so the request names the first free index, 3.
        Drag(from, {kRowLeft + 650, Place(0).y});
        EXPECT_EQ(mRow->GetIndicator().IsWindowVisible(), item == &motion);
        Button(win::MouseButton::Left, false);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"added 3"}));
    EXPECT_FALSE(mRow->GetIndicator().IsWindowVisible());
    EXPECT_EQ(mRow->GetItemCount(), 3);  // until the movie controller answers
}

// The close and info buttons show while the mouse is over a filled slot, stay while it moves from the
// picture onto a button and back, and go when it leaves the slot; an empty slot shows none.
TEST_F(ItemEditWndTest, TheButtonsShowOnlyWhileTheMouseIsOverAFilledSlot) {
    Open();
    AddAnimations(2);
    ItemEditCtrl* slot = mRow->GetSlot(0);
    MoveTo(Place(0));
    EXPECT_TRUE(slot->GetCloseButton().IsWindowVisible());
    EXPECT_TRUE(slot->GetInfoButton().IsWindowVisible());
    const win::RECT close = slot->GetCloseButton().GetWindowRect();
    // The button covers part of the slot, so moving onto it takes the mouse off the picture; that
    // must not count as leaving the slot, or the button would vanish before it could be clicked.
    MoveTo({(close.left + close.right) / 2, (close.top + close.bottom) / 2});
    EXPECT_TRUE(slot->GetCloseButton().IsWindowVisible());
    MoveTo(Place(0));
    EXPECT_TRUE(slot->GetCloseButton().IsWindowVisible());
    MoveTo({Place(0).x, kRowTop + 5});  // the row above the slot
    EXPECT_FALSE(slot->GetCloseButton().IsWindowVisible());
    EXPECT_FALSE(slot->GetInfoButton().IsWindowVisible());
    MoveTo(Place(4));
    EXPECT_FALSE(mRow->GetSlot(4)->GetCloseButton().IsWindowVisible());
}

// The info button shows the registered information box of the slot's animation, its bottom 2 pixels
// above the button.
TEST_F(ItemEditWndTest, TheInfoButtonShowsTheRegisteredBoxAboveIt) {
    struct Box : IAnimationInfoBox {
        bool Create(ui::Wnd*) override {
            return window.CreateEx(0, "", "info", win::WS_POPUP, {0, 0, 120, 60}, nullptr, 0);
        }
        void Show(int32_t index, const ItemInfo* item) override {
            shown.push_back(std::to_string(index) + " " + (item ? item->name : "-"));
        }
        ui::Wnd& Window() override { return window; }
        ui::Wnd window;
        std::vector<std::string> shown;
    };
    Box* box = nullptr;
    GetItemEditParts().makeInfoBox = [&box] {
        auto made = std::make_unique<Box>();
        // The row owns the box; this plain pointer is for looking at it and is valid only while
        // the row keeps it.
        box = made.get();
        return made;
    };
    Open();
    // The factory is shared by the whole program and its lambda refers to the local variable box,
    // so it is removed as soon as the row has been opened.
    GetItemEditParts().makeInfoBox = nullptr;
    ASSERT_NE(box, nullptr);
    AddAnimations(2);
    ItemEditCtrl* slot = mRow->GetSlot(1);
    MoveTo(Place(1));
    const win::RECT info = slot->GetInfoButton().GetWindowRect();
    Click({(info.left + info.right) / 2, (info.top + info.bottom) / 2});
    EXPECT_EQ(box->shown, std::vector<std::string>{"1 motion 1"});
    const win::RECT placed = box->window.GetWindowRect();
    EXPECT_EQ(placed.left, info.left);
    EXPECT_EQ(placed.bottom, info.top - 2);
}

// While the movie plays the slots take no input and show their pictures in grey.
TEST_F(ItemEditWndTest, WhilePlayingTheSlotsShowTheirPicturesInGrey) {
    Open();
    AddAnimations(1);
    auto pictureColour = [this] {
        test::PumpMessages();
        win::WindowImage screen;
        EXPECT_TRUE(win::GetWindowImage(mHost.GetSafeHwnd(), &screen));
        // The middle of slot 0's picture: (25 + 51, 14 + 23) in the host.
        return screen.pixels[static_cast<size_t>(37 * screen.screenRect.Width() + 76)] & 0xFFFFFF;
    };
    EXPECT_EQ(pictureColour(), 0xFF0000u);
    int32_t start = 0;
    Send(EventType::Logic, LEC::StartRecording, &start);
    const uint32_t grey = pictureColour();
    // The value is masked to 24 bits, so equal low, middle and high bytes mean a true grey.
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF) << std::hex << grey;
    EXPECT_EQ(grey & 0xFF, grey >> 16) << std::hex << grey;
    // Pure red turns into grey with the usual brightness weight of 0.299: 0.299 x 255 is about 76.
    // The tolerance of 2 allows for rounding.
    EXPECT_NEAR(static_cast<int32_t>(grey & 0xFF), 76, 2);
    Send(EventType::Logic, LEC::StopRecording);
    EXPECT_EQ(pictureColour(), 0xFF0000u);
}

// The slot's picture: a 100 x 75 source centred in a 186 x 75 strip of the letterbox colour,
// shrunk to 92 x 37.
TEST(ItemEditCtrlPicture, APictureIsLetterboxedToItsHeightThenShrunk) {
    gdi::Image source;
    ASSERT_TRUE(source.Create(100, -75, 32));
    for (int32_t y = 0; y < 75; ++y) {
        for (int32_t x = 0; x < 100; ++x) source.GetBitmap()->SetPixel(x, y, kRed);
    }
    gdi::Image target;
    // The strip is as high as the source and has the target's proportions: 75 x 92 / 37 gives 186.
    ItemEditCtrl::MakeImage(target, source, gdi::Rgb(0, 0, 255), 92, 37);
    ASSERT_EQ(target.GetWidth(), 92);
    ASSERT_EQ(target.GetHeight(), 37);
    auto red = [&](int32_t x) { return (target.GetBitmap()->Pixel(x, 18) & 0xFFFFFF) == 0xFF0000; };
    auto blue = [&](int32_t x) { return (target.GetBitmap()->Pixel(x, 18) & 0xFFFFFF) == 0x0000FF; };
    // Red from 43 to 143 of 186, that is 21.3 to 70.7 of 92.
    for (int32_t x = 0; x <= 20; ++x) EXPECT_TRUE(blue(x)) << x;
    for (int32_t x = 22; x <= 69; ++x) EXPECT_TRUE(red(x)) << x;
    for (int32_t x = 72; x < 92; ++x) EXPECT_TRUE(blue(x)) << x;
}

}  // namespace
}  // namespace tavlin
