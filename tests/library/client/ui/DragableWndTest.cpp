/*
 * Drives a draggable child window with simulated mouse input and checks its state, its mouse
 * capture, its drag image and the calls its manager gets. The manager turns its calls into lines
 * of text and can refuse the begin or a move. The source sits at (10, 10) in a popup at (100,
 * 100), so it covers screen points 110 to 209 on both axes and a press at (150, 150) hits it. The
 * last two tests use the same parent for the thumbnail mask and highlight windows.
 */
#include "library/client/ui/DragableWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/client/ui/ImageWnd.h"
#include "library/client/ui/Thumbnail.h"
#include "platform/win/Constants.h"
#include "tests/library/client/ui/LayeredFixture.h"

namespace {

using tavlin::DragableWnd;

// Records the manager's calls; the drop also notes whether the drag image was still there.
class RecordingManager : public tavlin::IItemDragManager {
public:
    bool BeginDrag(DragableWnd*, int32_t type) override {
        calls.push_back("begin " + std::to_string(type));
        return allowBegin;
    }
    void CancelDrag(DragableWnd* window, int32_t) override {
        calls.push_back(std::string("cancel") + (window->GetDragImage() ? " with image" : ""));
    }
    bool DragMove(DragableWnd*, int32_t x, int32_t y, int32_t) override {
        calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        return allowMove;
    }
    void Drop(DragableWnd* window, int32_t x, int32_t y, int32_t) override {
        calls.push_back("drop " + std::to_string(x) + "," + std::to_string(y) + (window->GetDragImage() ? " with image" : ""));
    }
    // Hands over the lines and leaves the list empty, so the next comparison sees just the calls
    // made after this one.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    bool allowBegin = true;
    bool allowMove = true;
    std::vector<std::string> calls;
};

class TestDragable : public DragableWnd {
public:
    using DragableWnd::DragableWnd;
    bool CanDrag() override { return canDrag; }
    ui::Wnd* CreateDragImage() override {
        auto* image = new tavlin::ImageWnd;
        gdi::Image picture;
        picture.Create(30, 30, 32);
        image->Create(picture, {0, 0, 30, 30}, nullptr);
        return image;
    }
    bool canDrag = true;
};

class CountingThumbnail : public tavlin::IThumbnailWnd {
public:
    void CheckMouseLeave() override { ++checks; }
    int checks = 0;
};

class DragableWndTest : public tavlin::test::LayeredFixture {
protected:
    void SetUp() override {
        LayeredFixture::SetUp();
        const std::string white = ui::AfxRegisterWndClass(0, 0, true, 0x00FFFFFF);
        ASSERT_TRUE(mParent.CreateEx(0, white, "", win::WS_POPUP | win::WS_VISIBLE, {100, 100, 400, 400}, nullptr, 0));
        ASSERT_TRUE(mSource.Create("", "", win::WS_CHILD | win::WS_VISIBLE, {10, 10, 110, 110}, &mParent, 1));
    }
    void TearDown() override {
        // The child goes before its parent, and both go before the base fixture's own teardown.
        mSource.DestroyWindow();
        mParent.DestroyWindow();
        LayeredFixture::TearDown();
    }

    RecordingManager mManager;
    ui::Wnd mParent;
    // Holds a pointer to mManager, which is declared earlier and therefore built before the source
    // and destroyed after it.
    TestDragable mSource{&mManager};
};

// Each axis is judged alone against a limit of four: (4, 4) does not start a drag although both
// axes moved, while (-5, 2) does because of its x distance. The sign plays no part.
TEST_F(DragableWndTest, ADragStartsAfterMoreThanFourPixelsOnOneAxis) {
    const struct {
        int32_t dx, dy;
        bool starts;
    } cases[] = {{4, 0, false}, {0, -4, false}, {4, 4, false}, {5, 0, true}, {0, -5, true}, {-5, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        MouseTo({150, 150});
        Button(true);
        // The press itself takes the capture, before it is known whether a drag will follow.
        EXPECT_EQ(win::GetCapture(), mSource.GetSafeHwnd());
        MouseTo({150 + c.dx, 150 + c.dy});
        EXPECT_EQ(mSource.GetDragState(), c.starts ? DragableWnd::Dragging : DragableWnd::Pressed);
        Button(false);
        const auto calls = mManager.Take();
        // The emptiness check must come first, because front() on an empty vector is undefined and
        // a short move may leave no calls.
        EXPECT_EQ(!calls.empty() && calls.front() == "begin 1", c.starts);
        EXPECT_EQ(mSource.GetDragState(), DragableWnd::Idle);
        EXPECT_EQ(win::GetCapture(), nullptr);
        mNow += 1000;  // no double clicks
    }
}

TEST_F(DragableWndTest, TheDropComesAtTheReleasePointAfterTheImageIsGone) {
    MouseTo({150, 150});
    Button(true);
    MouseTo({160, 150});
    ui::Wnd* image = mSource.GetDragImage();
    ASSERT_NE(image, nullptr);
    // The image keeps the grab point (client point 50, 40 of the source) under the mouse.
    EXPECT_EQ(image->GetWindowRect().left, 160 - 50);
    // The grab point is taken where the drag starts, not where the button went down. The source
    // begins at x 110, so the start at 160 gives 50, while the press at 150 would give 40.
    EXPECT_EQ(image->GetWindowRect().top, 150 - 40);
    // A refused move hides the image but does not end the drag; the next accepted move shows it
    // again.
    mManager.allowMove = false;
    MouseTo({170, 175});
    EXPECT_FALSE(image->IsWindowVisible());
    mManager.allowMove = true;
    MouseTo({320, 330});
    EXPECT_TRUE(image->IsWindowVisible());
    Button(false);
    // The drop line carries no " with image", which proves the image was already gone when the
    // manager was called. The release adds no move of its own.
    EXPECT_EQ(mManager.Take(), (std::vector<std::string>{"begin 1", "move 160,150", "move 170,175", "move 320,330",
                                                         "drop 320,330"}));
    EXPECT_EQ(mSource.GetDragImage(), nullptr);
}

TEST_F(DragableWndTest, CancelModeCancelsARunningDrag) {
    MouseTo({150, 150});
    Button(true);
    MouseTo({160, 150});
    // Throws away the begin and move lines, so that the comparison below holds just what the
    // cancel adds.
    mManager.Take();
    mSource.SendMessage(win::WM_CANCELMODE);
    // Without " with image", as for a drop: the image is gone before the manager hears of the
    // cancel.
    EXPECT_EQ(mManager.Take(), std::vector<std::string>{"cancel"});
    EXPECT_EQ(mSource.GetDragImage(), nullptr);
    EXPECT_EQ(mSource.GetDragState(), DragableWnd::Idle);
    EXPECT_EQ(win::GetCapture(), nullptr);
}

TEST_F(DragableWndTest, ARefusedBeginEndsThePress) {
    mManager.allowBegin = false;
    MouseTo({150, 150});
    Button(true);
    MouseTo({160, 150});
    // The refusal resets the state and the capture at once, with the button still down. The later
    // release must therefore bring neither a drop nor a cancel.
    EXPECT_EQ(mSource.GetDragState(), DragableWnd::Idle);
    EXPECT_EQ(win::GetCapture(), nullptr);
    EXPECT_EQ(mSource.GetDragImage(), nullptr);
    Button(false);
    EXPECT_EQ(mManager.Take(), std::vector<std::string>{"begin 1"});
}

TEST_F(DragableWndTest, AnInertWindowNeverCapturesAndKeepsTheNormalCursor) {
    MouseTo({150, 150});
    EXPECT_EQ(win::GetCursor(), static_cast<win::HCURSOR>(DragableWnd::kHandCursor));
    // Leaves the source and comes back, so that the cursor is chosen afresh with canDrag now
    // false.
    MouseTo({50, 50});
    mSource.canDrag = false;
    MouseTo({150, 150});
    EXPECT_NE(win::GetCursor(), static_cast<win::HCURSOR>(DragableWnd::kHandCursor));
    Button(true);
    EXPECT_EQ(win::GetCapture(), nullptr);
    MouseTo({170, 150});
    Button(false);
    EXPECT_TRUE(mManager.Take().empty());
    EXPECT_EQ(mSource.GetDragState(), DragableWnd::Idle);
}

TEST_F(DragableWndTest, TheUseItMaskBlendsItsSkinAtHalfStrength) {
    LoadSkin({{tavlin::ThumbnailUseItMask::kSkinId, 0xFF000000}});
    tavlin::ThumbnailUseItMask mask;
    const win::RECT rect{150, 10, 190, 50};
    ASSERT_TRUE(mask.Create(&rect, &mParent));
    EXPECT_FALSE(mask.IsWindowVisible());
    mask.ShowWindow(win::SW_SHOW);
    tavlin::test::PumpMessages();
    // The point lies inside the mask, which covers x 150 to 189. Black at half strength over the
    // white parent gives about 255 / 2, hence 128 with a tolerance of 1 for rounding.
    const uint32_t pixel = PixelAt(Look(mParent.GetSafeHwnd()), 160, 20);
    EXPECT_EQ(pixel & 0xFF000000, 0xFF000000u);
    for (int shift = 0; shift < 24; shift += 8) EXPECT_NEAR(int((pixel >> shift) & 0xFF), 128, 1);
    // Ten pixels past the mask's right edge the parent keeps its plain white.
    EXPECT_EQ(PixelAt(Look(mParent.GetSafeHwnd()), 200, 20), 0xFFFFFFFFu);
}

TEST_F(DragableWndTest, TheHighlightAsksItsThumbnailWhenTheMouseLeaves) {
    CountingThumbnail thumbnail;
    tavlin::ThumbnailHighLight highlight(&thumbnail);
    const win::RECT rect{150, 150, 190, 190};
    ASSERT_TRUE(highlight.Create(&rect, &mParent, 0));
    EXPECT_FALSE(highlight.IsWindowVisible());
    // The message is sent straight to the hidden window, so this first check does not depend on
    // mouse tracking.
    EXPECT_EQ(highlight.SendMessage(win::WM_MOUSELEAVE), 1);
    EXPECT_EQ(thumbnail.checks, 1);
    // Shown, it asks for the next leave.
    MouseTo({260, 260});
    highlight.ShowWindow(win::SW_SHOW);
    tavlin::test::PumpMessages();
    EXPECT_EQ(thumbnail.checks, 2);
}

}  // namespace
