/*
 * Checks the small box that shows an animation's name, category and length beside a row of slots.
 * The fixture creates the row, which brings the box with it, and plays the parts of the movie
 * controller and the category logic by answering the box's questions through payload pointers. The
 * tests then show the box directly or through the row and read its lines, its place and its
 * visibility back from the window system. The box is hidden and shown again rather than rebuilt,
 * so the same window has to survive each closing.
 */
#include "library/client/studio/movie/AnimationInfoDlg.h"

#include <memory>
#include <optional>
#include <string>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/window/ItemEditWnd.h"
#include "library/common/UEC.h"
#include "platform/win/Constants.h"
#include "tests/library/client/studio/movie/MovieTestSupport.h"

namespace tavlin {
namespace {

// The animation row at (100, 100) with the information box the movie windows register, and the
// answers of the movie controller (length) and the category logic (category name) when a test sets them.
class AnimationInfoDlgTest : public test::MovieFixture {
protected:
    void SetUp() override {
        MovieFixture::SetUp();
        mOnEvent = [this](Event* event) {
            if (event->GetType() != EventType::UserInterface) return;
            if (event->GetCode() == UEC::GetAnimationLength && length) {
                const int32_t* index = PointerParam<int32_t>(event->GetUserData());
                // The index is added to the length, so the answer depends on the slot asked for:
                // 4800 stays 4800 for index 0 and becomes 4802 for index 2.
                if (int32_t* out = PointerParam<int32_t>(event->GetPayload3())) *out = *length + (index ? *index : 0);
            } else if (event->GetCode() == UEC::GetAnimationCategoryName && !category.empty()) {
                const int32_t* id = PointerParam<int32_t>(event->GetUserData());
                std::string* out = PointerParam<std::string>(event->GetPayload3());
                // Appending the id shows which category was asked for: "舞蹈" with id 7 gives "舞蹈7".
                if (out && id) *out = category + std::to_string(*id);
            }
        };
        mRow = std::make_unique<ItemEditWnd>();
        ASSERT_TRUE(mRow->Create({0, 0, 761, 77}, &mHost, &mManager));
        mItem.name = "dance";
        mItem.itemType = 3;
        // This is the category id the box sends in its question, the 7 at the end of the expected
        // category line.
        mItem.number2 = 7;
    }
    void TearDown() override {
        // The row is a child of mHost and holds the drag manager, so it is destroyed while both
        // still exist.
        mRow.reset();
        MovieFixture::TearDown();
    }
    // The box is a top-level window and not a child of the row, so it is searched for among those.
    // Returns null when there is none; Line and most tests use the result unchecked and so need
    // the row alive.
    AnimationInfoDlg* mBox() const {
        for (win::HWND hwnd : win::GetTopLevelWindows()) {
            if (auto* box = dynamic_cast<AnimationInfoDlg*>(ui::Wnd::FromHandlePermanent(hwnd))) return box;
        }
        return nullptr;
    }
    std::string Line(int id) const { return win::GetWindowText(mBox()->GetDlgItem(id)); }

    ItemDragManager mManager{nullptr};
    std::unique_ptr<ItemEditWnd> mRow;
    ItemInfo mItem;
    // While this is unset, or category is empty, the matching question goes unanswered and the box
    // falls back to its own defaults.
    std::optional<int32_t> length;
    std::string category;
};

TEST_F(AnimationInfoDlgTest, TheRowOwnsOneHiddenBoxOfTheLayoutsSize) {
    AnimationInfoDlg* box = mBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsWindowVisible());
    EXPECT_EQ(box->GetWindowRect().Width(), 108);
    EXPECT_EQ(box->GetWindowRect().Height(), 100);
    EXPECT_EQ(win::GetAncestorRoot(box->GetSafeHwnd()), box->GetSafeHwnd()) << "a popup of its own";
}

TEST_F(AnimationInfoDlgTest, TheLinesShowNameCategoryAndSecondsOrWhatNobodyAnswered) {
    struct Case {
        std::optional<int32_t> length;
        const char* category;
        const char* lengthLine;
        const char* categoryLine;
    };
    // Lengths are in milliseconds and shown as seconds with two decimals: 65432 gives 65.43.
    // Without an answer the length reads 0.00 and the category line is empty.
    const Case cases[] = {{4800, "舞蹈", "4.80秒", "舞蹈7"}, {std::nullopt, "", "0.00秒", ""}, {65432, "", "65.43秒", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthLine);
        length = c.length;
        category = c.category;
        mBox()->ShowInfo(0, &mItem);
        EXPECT_TRUE(mBox()->IsWindowVisible());
        EXPECT_EQ(Line(AnimationInfoDlg::kNameId), "dance");
        EXPECT_EQ(Line(AnimationInfoDlg::kCategoryId), c.categoryLine);
        EXPECT_EQ(Line(AnimationInfoDlg::kLengthId), c.lengthLine);
    }
}

TEST_F(AnimationInfoDlgTest, EnterAndEscapeHideTheBoxAndTheNextShowingPlacesItAgain) {
    length = 1000;
    ItemEditCtrl* slot = mRow->GetSlot(2);
    ASSERT_NE(slot, nullptr);
    for (win::UINT key : {win::VK_RETURN, win::VK_ESCAPE}) {
        SCOPED_TRACE(key);
        mRow->ShowItemInfo(300, 400, slot);
        AnimationInfoDlg* box = mBox();
        ASSERT_TRUE(box->IsWindowVisible());
        // The box is 108 by 100 and starts at the point's x: 300 + 108 = 408 on the right, 400 - 2
        // = 398 at the bottom and 398 - 100 = 298 at the top.
        EXPECT_EQ(box->GetWindowRect(), (win::RECT{300, 298, 408, 398})) << "its bottom 2 pixels above the point";
        EXPECT_EQ(Line(AnimationInfoDlg::kLengthId), "1.00秒") << "asked for the slot's index";
        Press(key);
        EXPECT_FALSE(box->IsWindowVisible());
        EXPECT_EQ(mBox(), box) << "hidden, not destroyed";
    }
    // A different point proves that the place is worked out at each showing: the bottom is 200 - 2
    // = 198 and the top 98.
    mRow->ShowItemInfo(500, 200, slot);
    EXPECT_TRUE(mBox()->IsWindowVisible());
    EXPECT_EQ(mBox()->GetWindowRect(), (win::RECT{500, 98, 608, 198}));
}

TEST_F(AnimationInfoDlgTest, TheCloseButtonAndLosingTheActivationHideIt) {
    mBox()->ShowInfo(0, &mItem);
    win::RECT close{};
    ASSERT_TRUE(win::GetWindowRect(mBox()->GetDlgItem(AnimationInfoDlg::kCloseId), &close));
    EXPECT_EQ(close.Width(), 16);
    // Clicks the middle of the button in screen coordinates, as GetWindowRect returns them.
    Click({(close.left + close.right) / 2, (close.top + close.bottom) / 2});
    EXPECT_FALSE(mBox()->IsWindowVisible());
    mBox()->ShowInfo(0, &mItem);
    ASSERT_TRUE(mBox()->IsWindowVisible());
    // Activating the host takes the activation from the box. The messages are pumped before the
    // check so that the box can react.
    win::SetActiveWindow(mHost.GetSafeHwnd());
    test::PumpMessages();
    EXPECT_FALSE(mBox()->IsWindowVisible());
}

}  // namespace
}  // namespace tavlin
