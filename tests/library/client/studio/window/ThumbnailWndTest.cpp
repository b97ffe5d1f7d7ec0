/*
 * Drives a material cell with button commands, mouse input and picture announcements, then checks
 * the events it sends, its drags and the pixels on the screen. Cell() makes the window, fills it
 * from mItem or mScript and by default delivers the picture, so it has to run before Picture(),
 * Press() or ClickPicture(). Events gather in sent and token requests in tokenRequests. Two clocks
 * are moved by hand: mApp.Tick() runs the cell's timed tasks, while mNow is raised between mouse
 * gestures so that two presses do not count as a double click.
 */
#include "library/client/studio/window/ThumbnailWnd.h"

#include <gtest/gtest.h>

#include "library/client/items/BuyItemProcessor.h"
#include "library/client/studio/window/MaterialSource.h"
#include "library/common/ClientOptions.h"
#include "library/common/NEC.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/Constants.h"
#include "tests/library/client/studio/window/MaterialTestSupport.h"

namespace tavlin::test {
namespace {

// The cell is 116 by 105 pixels. The tests use these numbers both as its place in the parent and
// as screen coordinates, so they rely on the parent's client area starting at the screen's origin.
constexpr win::RECT kCellRect{10, 10, 126, 115};
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr uint32_t kHighLightColor = 0xFF3366CC;

// One cell in the parent window; its pictures come as the thumbnail logic announces them.
class ThumbnailWndTest : public MaterialFixture {
protected:
    void SetUp() override {
        MaterialFixture::SetUp();
        ASSERT_TRUE(mApp.clock.Start());
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t) {
            prompts.push_back(text);
        };
        // Each skin picture is one flat colour, so a single pixel tells whether the highlight or
        // the white background was drawn there.
        LoadSkin({{ThumbnailWnd::kHighLightSkinId, kHighLightColor}, {22, 0xFFFFFFFF}, {69, 0xFFFFFFFF}});
        // The 30 here and the script's 40 come back as the hover texts 30点 and 40点; string2 is the
        // hover text of the two backpack kinds.
        mItem = Item(7, "红帽子", "/thumb/hat.png", 30);
        mItem.string2 = "已穿戴";
        mScript.mediaId = 9;
        mScript.value2 = 40;
        mScript.title = "海边";
        mScript.text1 = "/thumb/sea.png";
        Fill(mPicture, 100, 75, kGreen);
    }
    void TearDown() override {
        mApp.Tick(static_cast<uint32_t>(gClientConst.BUY_TOKEN_TIMEOUT));  // ends a purchase still waiting
        // Comes after the tick, so that a purchase ended by the timeout is already finished, and
        // before the cell is destroyed.
        BuyItemProcessor::FreeFinished();
        mCell.reset();
        // The hook holds a pointer to this fixture, so it must go before the fixture does.
        Helper::Hooks().promptBox = nullptr;
        MaterialFixture::TearDown();
    }
    // The cell made (or made again) for a kind and filled with the item or the script.
    ThumbnailWnd& Cell(int32_t kind, bool load = true) {
        // The same object is kept when a test asks for a second kind; Create() then runs again on
        // it, which also covers switching a cell between kinds.
        if (!mCell) mCell = std::make_unique<ThumbnailWnd>(&mDragManager);
        EXPECT_TRUE(mCell->Create(kind, kCellRect, &mParent, 1, 22));
        mCell->ShowWindow(win::SW_SHOW);
        // Removes what an earlier call left behind, such as the old record or the disabled state,
        // before the new record goes in.
        mCell->Clear();
        if (kind == ThumbnailWnd::Script) {
            mCell->SetScriptItem(&mScript);
        } else {
            mCell->SetItem(&mItem);
        }
        // The records name their picture with a leading slash, but it is requested and announced
        // without one: "/thumb/hat.png" becomes "thumb/hat.png". An announcement with the slash
        // would not be the path the cell asked for.
        if (load) SendPicture(kind == ThumbnailWnd::Script ? "thumb/sea.png" : "thumb/hat.png", mPicture);
        return *mCell;
    }
    // Needs a cell made by Cell() first; the pointer is not checked.
    ThumbnailImage& Picture() { return *mCell->GetPicture(); }
    // The picture's middle on the screen.
    win::POINT PictureMiddle() {
        const win::RECT rect = Picture().GetWindowRect();
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    void Press(win::UINT id) {
        // Button ids start at 4096, so id minus 4096 is the slot. The command goes straight to the
        // picture window, which means no mouse position or hover is needed for a press.
        Picture().SendMessage(win::WM_COMMAND, Command(id, ui::BN_CLICKED),
                              reinterpret_cast<win::LPARAM>(Picture().GetButton(static_cast<int32_t>(id - 4096))
                                                                ->GetSafeHwnd()));
    }
    void ClickPicture() {
        // Down and up arrive at the same point of the picture, so the pair stays a click and
        // cannot grow into a drag.
        Picture().SendMessage(win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(50, 40));
        Picture().SendMessage(win::WM_LBUTTONUP, 0, win::MAKELPARAM(50, 40));
    }
    // Answers the purchase step's token request.
    void AnswerToken() {
        // A failed ASSERT leaves this helper but not the calling test, so the caller still has to
        // check that the event came.
        ASSERT_FALSE(tokenRequests.empty());
        // The reply must carry the sequence id of the latest request to be matched with it. The
        // event points at locals, which is enough because the reply is handled before Send()
        // returns.
        int32_t seqId = tokenRequests.back();
        int32_t result = 0;
        TokenRsp reply{seqId, 0, 500};
        mApp.dispatcher.Send(MakeNetworkEvent(NEC::TokenInfo, &reply, &seqId, &result));
    }
    uint32_t ScreenPixel(int32_t x, int32_t y) {
        // Pending erases and paints have to run first, or the pixel would show the state before
        // the last change.
        PumpMessages();
        return PixelAt(Look(mParent.GetSafeHwnd()), x, y);
    }

    // The cell is given the address of this record and of mScript, and the events are compared by
    // that address. Both are declared before mCell and so outlive it.
    ItemInfo mItem;
    ScriptItemInfo mScript;
    // Tests that need other colours or sizes refill this before calling Cell(), since that is when
    // it is delivered.
    gdi::Image mPicture;
    std::unique_ptr<ThumbnailWnd> mCell;
    std::vector<std::string> prompts;
};

// Takes one cell through nine kinds and checks for each the hover text, the visible buttons and
// their places, the event of a click on the picture and the event of each button.
TEST_F(ThumbnailWndTest, EachKindHasItsButtonsEventsAndHoverText) {
    using T = ThumbnailImage;
    struct ButtonCase {
        win::UINT id;
        // Relative to the picture's top left corner; the test compares left and top and expects a
        // width of 14 throughout.
        win::RECT place;
        int32_t code;  // the event the press sends (buy buttons: after the token step)
    };
    const struct {
        int32_t kind;
        std::vector<ButtonCase> buttons;
        // The event sent by a click on the picture itself. In this table it equals the event of
        // the first button listed.
        int32_t click;
        // Empty means that the hover label must stay hidden, not that it shows an empty box.
        std::string hover;
    } cases[] = {
        {ThumbnailWnd::Script, {{T::kPreviewId, T::kPlaceB, UEC::PreviewScriptItem}, {T::kUseId, T::kPlaceA, UEC::AddScriptItem}},
         UEC::PreviewScriptItem, "40点"},
        {ThumbnailWnd::Animation, {{T::kPreviewId, T::kPlaceB, UEC::PreviewAnimationItem}, {T::kAddId, T::kPlaceA, UEC::AddAnimationItem}},
         UEC::PreviewAnimationItem, ""},
        {ThumbnailWnd::Background, {{T::kAddId, T::kPlaceA, UEC::AddBgItem}}, UEC::AddBgItem, ""},
        {ThumbnailWnd::ShopAspect, {{T::kPreviewId, T::kPlaceB, UEC::AddAspectItem}, {T::kBuyId, T::kPlaceA, UEC::BuyAspectItem}},
         UEC::AddAspectItem, "30点"},
        {ThumbnailWnd::ShopBodycard,
         {{T::kPreviewId, T::kPlaceB, UEC::AddBodycardItem}, {T::kBuyId, T::kPlaceA, UEC::BuyBodyCardItem}},
         UEC::AddBodycardItem, "30点"},
        {ThumbnailWnd::PackAspect, {{T::kPreviewId, T::kPlaceA, UEC::AddPackItem}}, UEC::AddPackItem, "已穿戴"},
        {ThumbnailWnd::PackBodycard, {{T::kPreviewId, T::kPlaceA, UEC::AddPackItem}}, UEC::AddPackItem, "已穿戴"},
        {ThumbnailWnd::Face, {{T::kPreviewId, T::kPlaceA, UEC::AddFaceItem}}, UEC::AddFaceItem, "30点"},
        {ThumbnailWnd::Expression, {{T::kPreviewId, T::kPlaceA, UEC::AddAnimationItem}}, UEC::AddAnimationItem, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        ThumbnailWnd& cell = Cell(c.kind);
        const void* record = c.kind == ThumbnailWnd::Script ? static_cast<const void*>(&mScript) : &mItem;
        // Called directly instead of moving the mouse, because the buttons and the hover text
        // appear with the hover.
        Picture().OnMouseEnter();
        EXPECT_TRUE(cell.IsHovered());
        EXPECT_EQ(Picture().GetHoverText().GetWindowText(), c.hover);
        EXPECT_EQ(Picture().GetHoverText().IsWindowVisible(), !c.hover.empty());
        // Goes through the unused slots as well, so a button left visible from the previous kind
        // fails the test.
        for (int32_t slot = 0; slot < ThumbnailImage::kButtonCount; ++slot) {
            const win::UINT id = 4096 + static_cast<win::UINT>(slot);
            const auto used = std::find_if(c.buttons.begin(), c.buttons.end(), [&](const ButtonCase& b) { return b.id == id; });
            ThumbnailButton* button = Picture().GetButton(slot);
            // A slot without a button object counts the same as a hidden button.
            EXPECT_EQ(button && button->IsWindowVisible(), used != c.buttons.end()) << id;
            if (used == c.buttons.end() || !button) continue;
            win::RECT place = button->GetWindowRect();
            const win::RECT picture = Picture().GetWindowRect();
            EXPECT_EQ(place.left - picture.left, used->place.left) << id;
            EXPECT_EQ(place.top - picture.top, used->place.top) << id;
            EXPECT_EQ(place.Width(), 14) << id;
        }
        sent.clear();
        ClickPicture();
        // Comparing the whole list also proves that the click sent nothing besides this event.
        EXPECT_EQ(sent, (std::vector<Sent>{{c.click, record}}));
        for (const ButtonCase& button : c.buttons) {
            sent.clear();
            Press(button.id);
            // A buy button first asks for a token, so nothing may be sent until the answer
            // arrives. The record is then compared by name, which does not require it to be mItem
            // itself.
            if (button.code == UEC::BuyAspectItem || button.code == UEC::BuyBodyCardItem) {
                EXPECT_TRUE(sent.empty());
                AnswerToken();
                ASSERT_EQ(sent.size(), 1u);
                EXPECT_EQ(sent[0].code, button.code);
                EXPECT_EQ(static_cast<const ItemInfo*>(sent[0].record)->GetName(), mItem.GetName());
            } else {
                EXPECT_EQ(sent, (std::vector<Sent>{{button.code, record}})) << button.id;
            }
            // Lets the block that follows a press run out; without this the next button of the
            // same kind would be ignored.
            mApp.Tick(ThumbnailImage::kButtonBlockMs + 1);
        }
        cell.CheckMouseLeave();
    }
}

// Announcements are matched by path, so one delivery fills both cells. Once a cell has moved on to
// another record, a repeat of the old path must leave it empty.
TEST_F(ThumbnailWndTest, TwoCellsOfOneMaterialBothTakeThePictureAndARefilledCellIgnoresALateOne) {
    ThumbnailWnd other(&mDragManager);
    ASSERT_TRUE(other.Create(ThumbnailWnd::ShopAspect, {150, 10, 266, 115}, &mParent, 2, 22));
    other.ShowWindow(win::SW_SHOW);
    other.SetItem(&mItem);
    Cell(ThumbnailWnd::ShopAspect);
    EXPECT_TRUE(other.GetStrategy()->HasImage());
    EXPECT_TRUE(other.GetPicture()->IsWindowVisible());
    EXPECT_TRUE(mCell->GetStrategy()->HasImage());
    ItemInfo shoe = Item(8, "鞋", "/thumb/shoe.png");
    // Puts a different record in the cell while the hat's path can still be announced, which is
    // the case a late download produces.
    other.Clear();
    other.SetItem(&shoe);
    SendPicture("thumb/hat.png", mPicture);
    EXPECT_FALSE(other.GetStrategy()->HasImage());
    EXPECT_FALSE(other.GetPicture()->IsWindowVisible());
    // Locals die in reverse order, shoe before other, so the window is closed while its record
    // still exists.
    other.DestroyWindow();
}

TEST_F(ThumbnailWndTest, ARecordWithoutPictureAsksForNoneAndShowsNoEarlierOne) {
    // The hat's picture is requested but held back, so that it can arrive after the cell has
    // changed its record.
    Cell(ThumbnailWnd::ShopAspect, false);
    ItemInfo plain = Item(8, "无图", "");
    mCell->Clear();
    mCell->SetItem(&plain);
    // Still one request: the empty path of the second record has added none.
    EXPECT_EQ(loads, std::vector<std::string>{"thumb/hat.png"});
    SendPicture("thumb/hat.png", mPicture);
    EXPECT_FALSE(mCell->GetStrategy()->HasImage());
    EXPECT_EQ(mCell->GetCaption().GetWindowText(), "无图");
}

// With a block of 500 ms the second press comes at 400 and is dropped, and the third at 600 is
// taken. The third is only 200 ms after the dropped one, so an ignored press must not start the
// block again.
TEST_F(ThumbnailWndTest, APressWithin500MsOfTheLastIsIgnored) {
    Cell(ThumbnailWnd::Background);
    Press(ThumbnailImage::kAddId);
    mApp.Tick(ThumbnailImage::kButtonBlockMs - 100);
    Press(ThumbnailImage::kAddId);
    EXPECT_EQ(SentOf(UEC::AddBgItem).size(), 1u);
    mApp.Tick(200);
    Press(ThumbnailImage::kAddId);
    EXPECT_EQ(SentOf(UEC::AddBgItem).size(), 2u);
}

TEST_F(ThumbnailWndTest, TheBlockAndHoverTasksEndWithTheirWindows) {
    Cell(ThumbnailWnd::Background);
    Picture().OnMouseEnter();
    Press(ThumbnailImage::kAddId);
    // Proves that a block task is really waiting; otherwise the ticks below would test nothing.
    ASSERT_NE(Picture().GetBlockTaskId(), 0);
    mCell->DestroyWindow();
    mCell.reset();
    mApp.Tick(ThumbnailImage::kButtonBlockMs + 1);  // neither task may reach the freed objects
    mApp.Tick(40);
    // There is nothing left to compare: the test passes if the ticks ran without touching the
    // destroyed cell.
    SUCCEED();
}

// Fixes the drag threshold from both sides: four pixels still send the click event, five start a
// drag that carries an image.
TEST_F(ThumbnailWndTest, AMoveOfFourPixelsIsAClickAndOfFiveADrag) {
    Cell(ThumbnailWnd::ShopAspect);
    const win::POINT middle = PictureMiddle();
    MouseTo(middle);
    ASSERT_TRUE(mCell->IsHovered());
    Button(true);
    MouseTo({middle.x + 4, middle.y});
    Button(false);
    EXPECT_EQ(SentOf(UEC::AddAspectItem).size(), 1u);
    mNow += 1000;
    MouseTo(middle);
    Button(true);
    MouseTo({middle.x + 5, middle.y});
    EXPECT_EQ(Picture().GetDragState(), DragableWnd::Dragging);
    EXPECT_NE(Picture().GetDragImage(), nullptr);
    Button(false);
    // The count stays at one because a release that ends a drag does not also count as a click.
    EXPECT_EQ(SentOf(UEC::AddAspectItem).size(), 1u);
    EXPECT_EQ(Picture().GetDragImage(), nullptr);
}

// What the drag manager tells a drop target of the material drags.
class RecordingTarget : public DropableWnd {
public:
    void OnDragCancel(DragableWnd*, int32_t) override { ++cancels; }
    void OnDrop(DragableWnd* window, int32_t, int32_t, int32_t) override {
        // The name is copied out during the drop, so the check does not depend on the record
        // living on. A drop without an item is kept as an empty string and is therefore still
        // noticed.
        const ItemInfo* item = ReadMaterialSource(window).item;
        dropped.push_back(item ? item->GetName() : std::string());
    }
    int32_t cancels = 0;
    std::vector<std::string> dropped;
};

// Runs once with Refill() and once with Clear(). Either must end the drag at once, since the cell
// no longer holds the record the user picked up.
TEST_F(ThumbnailWndTest, ANewRecordInACellBeingDraggedCancelsTheDragAndDropsNothing) {
    RecordingTarget target;
    mDragManager.AddDropTarget(&target, 0);
    for (const bool refill : {true, false}) {
        Cell(ThumbnailWnd::PackAspect);
        const win::POINT middle = PictureMiddle();
        MouseTo(middle);
        Button(true);
        MouseTo({middle.x + 10, middle.y});
        ASSERT_EQ(Picture().GetDragState(), DragableWnd::Dragging);
        // Shares the hat's picture path, so the record alone differs and a comparison of pictures
        // would miss the change.
        ItemInfo next = Item(101, "item 101", "/thumb/hat.png");
        if (refill) {
            mCell->Refill(&next);
        } else {
            mCell->Clear();
        }
        EXPECT_EQ(Picture().GetDragState(), DragableWnd::Idle);
        EXPECT_EQ(Picture().GetDragImage(), nullptr);
        MouseTo({middle.x + 20, middle.y});
        // The release after the cancelled drag must not reach the target as a drop.
        Button(false);
        mNow += 1000;
        // Moves off the cell so that the next round enters it afresh.
        MouseTo({400, 400});
    }
    // One cancel for each of the two rounds.
    EXPECT_EQ(target.cancels, 2);
    EXPECT_TRUE(target.dropped.empty());
    mDragManager.RemoveDropTarget(&target, 0);
}

// The counterpart of the cancelled drag: it shows that this target does receive drops, which gives
// the empty list in that test its meaning.
TEST_F(ThumbnailWndTest, ADropWithoutANewRecordAddsTheRecordTheDragBeganWith) {
    RecordingTarget target;
    mDragManager.AddDropTarget(&target, 0);
    Cell(ThumbnailWnd::PackAspect);
    const win::POINT middle = PictureMiddle();
    MouseTo(middle);
    Button(true);
    MouseTo({middle.x + 10, middle.y});
    Button(false);
    EXPECT_EQ(target.dropped, std::vector<std::string>{"红帽子"});
    mDragManager.RemoveDropTarget(&target, 0);
}

TEST_F(ThumbnailWndTest, TheHoverLastsInsideTheHighlightAndEndsOneFrameAfterLeavingIt) {
    Cell(ThumbnailWnd::ShopAspect);
    MouseTo(PictureMiddle());
    ASSERT_TRUE(mCell->IsHovered());
    EXPECT_TRUE(mCell->GetHighLight()->IsWindowVisible());
    // The picture starts 8 pixels from the cell's left edge, so at 5 pixels the highlight is what
    // shows.
    EXPECT_EQ(ScreenPixel(kCellRect.left + 5, kCellRect.top + 50), kHighLightColor);  // drawn on erase
    EXPECT_EQ(ScreenPixel(PictureMiddle().x, PictureMiddle().y), kGreen);  // the picture stays above it
    // Onto the buy button and the caption: still inside.
    const win::RECT buy = Picture().GetButton(3)->GetWindowRect();
    MouseTo({buy.left + 3, buy.top + 3});
    mApp.Tick(40);
    EXPECT_TRUE(mCell->IsHovered());
    // 90 pixels down is below the picture, which ends at 4 + 75 = 79.
    MouseTo({kCellRect.left + 60, kCellRect.top + 90});
    mApp.Tick(40);
    EXPECT_TRUE(mCell->IsHovered());
    // One pixel right of the highlight, still over the cell: the frame's check ends it.
    MouseTo({kCellRect.left + ThumbnailWnd::kHighLightRect.right, kCellRect.top + 50});
    // The hover ends in a timed check and not necessarily with the mouse move, so time has to pass
    // before the result is read.
    mApp.Tick(40);
    EXPECT_FALSE(mCell->IsHovered());
    EXPECT_FALSE(mCell->GetHighLight()->IsWindowVisible());
    EXPECT_FALSE(Picture().GetButton(3)->IsWindowVisible());
}

TEST_F(ThumbnailWndTest, ScriptsAreScaledAndOtherKindsShowThePicturesMiddle) {
    // Red frame round a green middle of the picture's size.
    Fill(mPicture, 300, 225, kRed);
    // Green covers columns 100 to 199 and rows 75 to 149, exactly the middle 100 by 75 pixels.
    for (int32_t y = 75; y < 150; ++y)
        for (int32_t x = 100; x < 200; ++x) mPicture.GetBitmap()->SetPixel(x, y, kGreen);
    const win::POINT picture{kCellRect.left + 8, kCellRect.top + 4};
    Cell(ThumbnailWnd::Animation);
    // Cut from the middle, the view is green right up to its corners. The mask drops the alpha
    // byte, so the colours alone are compared.
    EXPECT_EQ(ScreenPixel(picture.x + 1, picture.y + 1) & 0xFFFFFF, kGreen & 0xFFFFFF);
    EXPECT_EQ(ScreenPixel(picture.x + 98, picture.y + 73) & 0xFFFFFF, kGreen & 0xFFFFFF);
    Cell(ThumbnailWnd::Script);
    // Scaled to a third, the red frame is visible again: pixel 1,1 comes from about 3,3 in the
    // red, and 50,37 from about 150,111 in the green.
    EXPECT_EQ(ScreenPixel(picture.x + 1, picture.y + 1) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(ScreenPixel(picture.x + 50, picture.y + 37) & 0xFFFFFF, kGreen & 0xFFFFFF);
    Fill(mPicture, 200, 75, kBlue);
    for (int32_t y = 0; y < 75; ++y)
        for (int32_t x = 0; x < 100; ++x) mPicture.GetBitmap()->SetPixel(x, y, kRed);
    Cell(ThumbnailWnd::Script);
    // The width is halved here: column 20 comes from about 40 in the red half and column 80 from
    // about 160 in the blue half.
    EXPECT_EQ(ScreenPixel(picture.x + 20, picture.y + 37) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(ScreenPixel(picture.x + 80, picture.y + 37) & 0xFFFFFF, kBlue & 0xFFFFFF);
}

TEST_F(ThumbnailWndTest, AnItemInUseShowsTheUseItMaskUntilTheCellIsCleared) {
    // Looks the mask up by window text among the cell's children on each call, and returns null if
    // there is none.
    auto mask = [&]() -> ui::Wnd* {
        for (win::HWND child = win::GetWindow(mCell->GetSafeHwnd(), win::GW_CHILD); child;
             child = win::GetWindow(child, win::GW_HWNDNEXT)) {
            if (win::GetWindowText(child) == "ThumbnailUseItMask") return ui::Wnd::FromHandlePermanent(child);
        }
        return nullptr;
    };
    // Has to be set before Cell(), because the mask is decided when the record goes in.
    mItem.number4 = 1;
    Cell(ThumbnailWnd::PackAspect);
    ASSERT_NE(mask(), nullptr);
    EXPECT_TRUE(mask()->IsWindowVisible());
    EXPECT_EQ(mask()->GetWindowRect().Width(), 108);
    mCell->Clear();
    // The mask is hidden, not destroyed: the lookup must still find it here.
    EXPECT_FALSE(mask()->IsWindowVisible());
}

TEST_F(ThumbnailWndTest, ADisabledBackpackCellIsGreyInertAndUndraggableUntilCleared) {
    Fill(mPicture, 100, 75, kRed);
    Cell(ThumbnailWnd::PackAspect);
    mCell->Disable();
    const win::POINT picture{kCellRect.left + 8, kCellRect.top + 4};
    const uint32_t grey = ScreenPixel(picture.x + 50, picture.y + 37);
    // Equal red, green and blue make a grey. The picture is pure red, whose channels differ, so an
    // unchanged picture fails.
    EXPECT_EQ((grey >> 16) & 0xFF, grey & 0xFF);
    EXPECT_EQ((grey >> 8) & 0xFF, grey & 0xFF);
    const win::POINT middle = PictureMiddle();
    MouseTo(middle);
    EXPECT_FALSE(mCell->IsHovered());
    Button(true);
    // Ten pixels is past the drag threshold, so an enabled cell would be dragging here.
    MouseTo({middle.x + 10, middle.y});
    Button(false);
    EXPECT_NE(Picture().GetDragState(), DragableWnd::Dragging);
    EXPECT_TRUE(sent.empty());
    mNow += 1000;
    MouseTo({400, 400});
    // The Clear() inside Cell() lifts the disabled state, which brings back both colour and hover.
    Cell(ThumbnailWnd::PackAspect);
    EXPECT_EQ(ScreenPixel(picture.x + 50, picture.y + 37) & 0xFFFFFF, kRed & 0xFFFFFF);
    MouseTo(middle);
    EXPECT_TRUE(mCell->IsHovered());
}

TEST_F(ThumbnailWndTest, TheSkinBackgroundIsScaledOnceAndKeptForTheCellsLife) {
    Cell(ThumbnailWnd::ShopAspect, false);  // no picture: the cell's background shows
    const win::POINT inside{kCellRect.left + 3, kCellRect.top + 40};  // left of the picture
    // This first look also gets the cell drawn, so the scaled background exists before the skin
    // picture changes.
    EXPECT_EQ(ScreenPixel(inside.x, inside.y), 0xFFFFFFFF);
    // The skin's picture changes under the cell: an erase draws what was scaled the first time.
    gdi::BitmapPtr skinPicture = skin::SkinLibrary::Instance().ControlPicture(MaterialItemsPanel::kCellSkinId);
    ASSERT_TRUE(skinPicture);
    // Paints over the library's own bitmap in place, so whoever scales it from now on gets the new
    // colour.
    skinPicture->Fill(0xFF123456);
    mCell->Invalidate(true);
    EXPECT_EQ(ScreenPixel(inside.x, inside.y), 0xFFFFFFFF);
    // A new cell scales the picture as it is now.
    ThumbnailWnd other(&mDragManager);
    ASSERT_TRUE(other.Create(ThumbnailWnd::ShopAspect, {150, 10, 266, 115}, &mParent, 2, MaterialItemsPanel::kCellSkinId));
    other.ShowWindow(win::SW_SHOW);
    EXPECT_EQ(ScreenPixel(150 + 3, 10 + 40), 0xFF123456);
    other.DestroyWindow();
    // Gives the shared skin picture its white back.
    skinPicture->Fill(0xFFFFFFFF);
}

// Here the picture is already on screen when the cell is disabled, and no new delivery follows the
// refill. The colour must therefore come from a picture the cell has kept.
TEST_F(ThumbnailWndTest, ACellDisabledAfterItsPictureWasShownTurnsGreyAndARefillInColourAgain) {
    Fill(mPicture, 100, 75, kRed);
    Cell(ThumbnailWnd::PackAspect);
    const win::POINT middle = PictureMiddle();
    EXPECT_EQ(ScreenPixel(middle.x, middle.y), kRed);
    mCell->Disable();
    const uint32_t grey = ScreenPixel(middle.x, middle.y);
    EXPECT_NE(grey, kRed);
    // Red and blue are FF and 00 in the original picture, so their being equal shows that the
    // colour is gone.
    EXPECT_EQ((grey >> 16) & 0xFF, grey & 0xFF);
    // The same record again keeps the picture and shows it in colour.
    mCell->Refill(&mItem);
    EXPECT_TRUE(Picture().IsWindowVisible());
    EXPECT_EQ(ScreenPixel(middle.x, middle.y), kRed);
}

}  // namespace
}  // namespace tavlin::test
