/*
 * Clicks and selects rows of a real CategoryTree on a headless display and checks which rows open,
 * which stay selected and which selection events go out. A probe plays the tab logic: it says
 * whether unsaved work needs confirming, names the current kind and records announced selections.
 * When confirming is needed and a hook is set, the tree hands the hook the selection event instead
 * of sending it, and the test then dispatches or cancels it.
 */
#include "library/client/studio/logic/CategoryTree.h"

#include <gtest/gtest.h>

#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/logic/StudioTestSupport.h"

namespace tavlin::test {
namespace {

// The tree sends this control id along with its selection events, which lets a listener tell which
// control spoke.
constexpr int32_t kTreeId = 21;
constexpr win::RECT kTreeRect{10, 10, 210, 250};  // in the parent, which is at (100, 100)

// The category tree in a headless window, with a stand-in for the tab logic's answers and the
// confirm box.
class CategoryTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The display backend has to be in place before the two windows are created on it.
        win::UseDisplayBackend(win::CreateHeadlessBackend(400, 400));
        Helper::SetStringResourceSource([](int32_t id) { return id == 250 ? std::string("我的物品") : "string " + std::to_string(id); });
        ASSERT_TRUE(mParent.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {100, 100, 350, 380}, nullptr, 0));
        ASSERT_TRUE(mTree.Create(kTreeRect, &mParent, kTreeId, 0));
        // Parents come before their children, because AddTree refuses a category whose parent is
        // not in the tree yet.
        for (const CategoryData& category : {Category(1, 0, "HAT"), Category(11, 1, "CAP"), Category(12, 1, "BERET"),
                                             Category(2, 0, "TOP"), Category(21, 2, "TEE")}) {
            ASSERT_TRUE(mTree.AddTree(category)) << category.name;
        }
        // The hooks are shared by the whole process, so one left by another test would hold this
        // test's events; TearDown clears it for the same reason.
        GetCategoryTreeHooks().confirmChange = nullptr;
    }
    void TearDown() override {
        GetCategoryTreeHooks().confirmChange = nullptr;
        mTree.DestroyWindow();
        mParent.DestroyWindow();
        Helper::SetStringResourceSource(nullptr);
    }

    // The row of an item in the tree's client area (its middle, 30 pixels in).
    win::POINT RowPoint(int32_t id) {
        // The whole row is asked for rather than the text alone, so the point does not depend on
        // the caption's width. Tests open a category before they click one of its children.
        win::RECT rect;
        EXPECT_TRUE(mTree.GetItemRect(mTree.GetTree(id, ui::TVI_ROOT), &rect, false));
        return {30, (rect.top + rect.bottom) / 2};
    }
    void Click(int32_t id, win::UINT message = win::WM_LBUTTONDOWN) {
        const win::POINT at = RowPoint(id);
        mTree.SendMessage(message, 0, win::MAKELPARAM(at.x, at.y));
        // The button is released at the same point, so the pair is a click and not a drag.
        mTree.SendMessage(win::WM_LBUTTONUP, 0, win::MAKELPARAM(at.x, at.y));
    }
    bool IsOpen(int32_t id) {
        ui::TVITEM state;
        state.hItem = mTree.GetTree(id, ui::TVI_ROOT);
        state.mask = ui::TVIF_STATE;
        mTree.SendMessage(ui::TVM_GETITEM, 0, reinterpret_cast<win::LPARAM>(&state));
        return (state.state & ui::TVIS_EXPANDED) != 0;
    }
    // Gives -1 when no row is selected, which is no id used in this tree.
    int32_t SelectedId() {
        const TreeItemInfo* info = mTree.GetItemInfo(mTree.GetSelectedItem());
        return info ? info->categoryData.id : -1;
    }

    TestApplication mApp;
    ui::Wnd mParent;
    CategoryTree mTree;
    bool mNeedConfirm = false;
    std::vector<std::pair<int32_t, int32_t>> mAnnounced;  // category, sub-category
    std::vector<int32_t> mControlIds;
    // Answers are written through the pointers in the event, so the tree can read them as soon as
    // its send returns. Pack is reported as the current kind, which decides the confirm caption
    // expected below.
    EventProbe mTabLogic{mApp.dispatcher, EventType::UserInterface, [this](Event* e) {
                             if (e->GetCode() == UEC::NeedConfirmSelectItem) {
                                 *PointerParam<bool>(e->GetUserData()) = mNeedConfirm;
                             } else if (e->GetCode() == UEC::GetCurrCategoryProproies) {
                                 *PointerParam<int32_t>(e->GetUserData()) = CategoryType::Pack;
                             } else if (e->GetCode() == UEC::SelectCategoryItem) {
                                 const TreeItemInfo* info = PointerParam<TreeItemInfo>(e->GetUserData());
                                 mAnnounced.emplace_back(info->categoryId, info->subCategoryId);
                                 int32_t id = 0;
                                 e->GetPayload3().Get(id);
                                 mControlIds.push_back(id);
                             }
                         }};
};

// A repeated id counts as success but adds no row and keeps the first name, so callers may add the
// same list again.
TEST_F(CategoryTreeTest, ACategoryWithoutItsParentIsRefusedAndAnIdTwiceKeptOnce) {
    const int32_t count = mTree.GetCount();
    EXPECT_FALSE(mTree.AddTree(Category(31, 3, "orphan")));
    EXPECT_EQ(mTree.GetCount(), count);
    EXPECT_TRUE(mTree.AddTree(Category(11, 1, "CAP again")));
    EXPECT_EQ(mTree.GetCount(), count);
    EXPECT_EQ(mTree.GetItemInfo(mTree.GetTree(11, ui::TVI_ROOT))->categoryData.name, "CAP");
}

TEST_F(CategoryTreeTest, AThirdLevelAndASubCategoryWithIdZeroAreRefusedAndTheRestStillAdded) {
    const int32_t count = mTree.GetCount();
    // Category 11 already lies below 1, so a child of it would be on a third level.
    EXPECT_FALSE(mTree.AddTree(Category(111, 11, "third level")));
    EXPECT_FALSE(mTree.AddTree(Category(0, 1, "no id")));
    EXPECT_TRUE(mTree.AddTree(Category(1, 0, "HAT again")));
    EXPECT_EQ(mTree.GetCount(), count);
    EXPECT_TRUE(mTree.AddTree(Category(11, 2, "CAP under TOP")));  // sub-category ids repeat under parents
    EXPECT_EQ(mTree.GetCount(), count + 1);
}

TEST_F(CategoryTreeTest, ThousandsOfCategoriesAreAddedOnceEach) {
    const int32_t count = mTree.GetCount();
    for (int32_t top = 100; top < 200; ++top) {
        ASSERT_TRUE(mTree.AddTree(Category(top, 0, "top")));
        // Sub-category ids run from 10001 to 19930 and so cannot meet the top-level ids 100 to
        // 199.
        for (int32_t sub = 1; sub <= 30; ++sub) ASSERT_TRUE(mTree.AddTree(Category(top * 100 + sub, top, "sub")));
        ASSERT_TRUE(mTree.AddTree(Category(top * 100 + 1, top, "sub again")));
    }
    // 100 top-level categories and 100 times 30 sub-categories make 3100 new rows; the 100 repeats
    // add nothing.
    EXPECT_EQ(mTree.GetCount(), count + 3100);
}

TEST_F(CategoryTreeTest, OpeningATopLevelCategoryClosesTheOtherAndASubCategoryChangesNone) {
    Click(1);
    EXPECT_TRUE(IsOpen(1));
    Click(2);
    EXPECT_TRUE(IsOpen(2));
    EXPECT_FALSE(IsOpen(1));
    Click(21);
    EXPECT_TRUE(IsOpen(2));
    // A second click on an open category closes it but is still announced, which gives the last
    // {2, 0} in the list below.
    Click(2);
    EXPECT_FALSE(IsOpen(2));
    EXPECT_EQ(mAnnounced, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 0}, {2, 21}, {2, 0}}));
    EXPECT_EQ(mControlIds.back(), kTreeId);
}

TEST_F(CategoryTreeTest, ADoubleClickChangesNothing) {
    Click(1, win::WM_LBUTTONDBLCLK);
    EXPECT_FALSE(IsOpen(1));
    EXPECT_TRUE(mAnnounced.empty());
}

TEST_F(CategoryTreeTest, TextStartsOneIndentInPerLevel) {
    Click(1);
    // The click left row 1 selected; without a selection both rows are measured in the same state.
    mTree.SelectItem(nullptr);
    win::UpdateWindow(mTree.GetSafeHwnd());
    const auto screen = win::ComposeScreen({400, 400});
    auto firstInk = [&](int32_t id) {
        const win::POINT row = RowPoint(id);
        const int32_t y0 = 100 + kTreeRect.top + row.y - 8;
        for (int32_t x = 0; x < 150; ++x) {
            for (int32_t y = y0; y < y0 + 16; ++y) {
                // The screen is one array of rows 400 pixels wide. A low colour byte under 128
                // counts as ink, and a row without ink gives -1, which fails the bounds below.
                const uint32_t pixel = screen[static_cast<size_t>(y) * 400 + static_cast<size_t>(100 + kTreeRect.left + x)];
                if ((pixel & 0xFF) < 128) return x;
            }
        }
        return -1;
    };
    const int32_t top = firstInk(1);
    const int32_t sub = firstInk(11);
    // The indent is 20 pixels per level, so text starts near 20 and 40, with up to two pixels more
    // before the first dark one.
    EXPECT_GE(top, 20);
    EXPECT_LE(top, 22);
    EXPECT_GE(sub, 40);
    EXPECT_LE(sub, 42);
}

TEST_F(CategoryTreeTest, UnsavedWorkAsksWithTheKindsCaptionAndAnnouncesOnlyTheHeldEvent) {
    std::string caption;
    Event* held = nullptr;
    GetCategoryTreeHooks().confirmChange = [&](const std::string& text, Event* event) {
        caption = text;
        held = event;
    };
    mNeedConfirm = true;
    Click(2);
    EXPECT_EQ(caption, "我的物品");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(mAnnounced.empty());
    // Sending the held event is what confirming amounts to, and only now does the selection reach
    // the listeners.
    Helper::DispatchEvent(held);
    EXPECT_EQ(mAnnounced, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
}

TEST_F(CategoryTreeTest, CancelLeavesTheAnnouncedRowSelected) {
    Click(1);
    Event* held = nullptr;
    GetCategoryTreeHooks().confirmChange = [&](const std::string&, Event* event) { held = event; };
    mNeedConfirm = true;
    Click(2);
    ASSERT_NE(held, nullptr);
    Event* cancel = Event::Acquire();
    cancel->SetType(EventType::UserInterface);
    cancel->SetCode(UEC::CancelConfirmBox);
    // The cancel event names the held one through its user data, which is how the tree knows the
    // change it has to take back.
    cancel->SetUserData(held);
    cancel->SetPayload2(int32_t{0});
    cancel->SetPayload3(int32_t{0});
    Helper::DispatchEvent(cancel);
    // The held event was not dispatched on this path, so the test gives it back itself, after the
    // cancel that refers to it.
    held->Release();
    EXPECT_EQ(SelectedId(), 1);
    EXPECT_EQ(mAnnounced, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
}

TEST_F(CategoryTreeTest, WithoutAConfirmBoxTheClickIsAnnouncedAtOnceAndNoEventIsKept) {
    mNeedConfirm = true;
    // The same number of free events before and after shows that the one made for the click went
    // back to the pool.
    const int32_t free = Event::FreeCount();
    Click(2);
    EXPECT_EQ(mAnnounced, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
    EXPECT_EQ(Event::FreeCount(), free);
}

TEST_F(CategoryTreeTest, SelectingByIdAnnouncesThatCategory) {
    // Only the sub-category's id is given; the tree finds its parent 1 and announces both, without
    // a click on the parent first.
    mTree.SelectCategoryById(12);
    EXPECT_EQ(mAnnounced, (std::vector<std::pair<int32_t, int32_t>>{{1, 12}}));
    EXPECT_EQ(SelectedId(), 12);
}

}  // namespace
}  // namespace tavlin::test
