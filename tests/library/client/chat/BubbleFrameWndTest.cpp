/*
 * Checks a single bubble window: how its text wraps and is drawn onto the frame image, and how it
 * fades, bursts on a click and finishes. SetText or SetPrivate sets the content, and Redraw
 * composes it over a frame image shared through the manager's cache. The drawing tests compare the
 * composed image with the bare frame pixel by pixel, so they depend on the layout's text areas and
 * not on stored pictures. Bubbles belong to the manager, and each one taken has to be recycled
 * once.
 */
#include "library/client/chat/BubbleFrameWnd.h"

#include "library/client/desktop/MovementWndStateBuilder.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/IEventHandler.h"
#include "library/common/TextHelpers.h"
#include "library/common/UEC.h"
#include "platform/gdi/ScreenShot.h"
#include "tests/library/client/chat/BubbleTestSupport.h"
#include "tests/platform/sys/Utf8Cases.h"
#include "tests/support/Pictures.h"

namespace tavlin {
namespace {

// Records the bubbles that finished their movement.
struct FinishListener : IEventHandler {
    void Handle(Event* event) override {
        // Other events of the same type arrive here too, so both type and code are checked before
        // the user data is read.
        if (event->GetType() != EventType::UserInterface || event->GetCode() != UEC::MovementStateFinish) return;
        if (BubbleFrameWnd** window = event->GetUserData().Get<BubbleFrameWnd*>()) finished.push_back(*window);
    }
    std::vector<BubbleFrameWnd*> finished;
};

class BubbleFrameWndTest : public test::BubbleFixture {
protected:
    void TearDown() override {
        // The bubble goes back before the base fixture tears down. A test that returns it itself
        // must set mBubble to null, or this would be a second return, which the manager reports as
        // an error.
        if (mBubble) Bubbles().RecycleBubbleWnd(mBubble);
        BubbleFixture::TearDown();
    }
    // A bubble of the index with the text, drawn, at (100, 100) and shown.
    BubbleFrameWnd* Show(BubbleWndIndex index, const std::string& text) {
        mBubble = Bubbles().GetBubbleWnd(index);
        // ASSERT_NE cannot be used here, because it returns without a value and this method has to
        // return the bubble.
        EXPECT_NE(mBubble, nullptr);
        mBubble->SetText(text);
        mBubble->Redraw(0);
        mBubble->MoveTo({100, 100});
        mBubble->ShowWindow(win::SW_SHOWNOACTIVATE);
        return mBubble;
    }
    // An opaque pixel of the text's core: each channel within 0x60 of the colour's (0xRRGGBB).
    static bool Near(uint32_t pixel, uint32_t rgb) {
        if ((pixel >> 24) != 0xFF) return false;
        // Shifts 0, 8 and 16 pick blue, green and red; the alpha was checked above.
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                         static_cast<int>((rgb >> shift) & 0xFF)) > 0x60)
                return false;
        }
        return true;
    }
    // Pixels of the text's core in the colour inside the bubble's text area, as rows of x.
    std::vector<std::vector<int32_t>> TextPixels(uint32_t rgb) {
        const gdi::Image* image = mBubble->GetComposedImage();
        // There is one entry for each image line, empty ones included, so that y can be used as
        // the index.
        std::vector<std::vector<int32_t>> rows(static_cast<size_t>(image->GetHeight()));
        for (int32_t y = 0; y < image->GetHeight(); ++y) {
            for (int32_t x = 0; x < image->GetWidth(); ++x) {
                if (Near(image->GetBitmap()->Pixel(x, y), rgb)) rows[size_t(y)].push_back(x);
            }
        }
        return rows;
    }
    // Leftmost and rightmost text pixel of the rows from top to bottom; {-1, -1} when none.
    std::pair<int32_t, int32_t> Span(const std::vector<std::vector<int32_t>>& rows, int32_t top, int32_t bottom) {
        int32_t left = -1, right = -1;
        // The bottom line is not included, and lines past the end of the image are passed over.
        for (int32_t y = top; y < bottom && y < static_cast<int32_t>(rows.size()); ++y) {
            for (int32_t x : rows[size_t(y)]) {
                // A negative left means that no pixel has been found yet, so the first one is
                // taken as it is.
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
        }
        return {left, right};
    }

    // Null when there is no bubble for TearDown to return.
    BubbleFrameWnd* mBubble = nullptr;
};

TEST_F(BubbleFrameWndTest, TextWrapsAtTwentyColumnsWithoutSplittingACharacter) {
    const std::string twenty(20, 'a');
    EXPECT_EQ(BubbleFrameWnd::WrapText(20, twenty), twenty);
    EXPECT_EQ(BubbleFrameWnd::WrapText(20, twenty + "b"), twenty + "\nb");
    // The line breaks once it has reached 20 columns. The two-column character after 19 letters
    // takes it to 21 and stays whole on the first line.
    EXPECT_EQ(BubbleFrameWnd::WrapText(20, std::string(19, 'a') + "好c"), std::string(19, 'a') + "好\nc");
    EXPECT_EQ(BubbleFrameWnd::WrapText(20, "你好你好你好你好你好你好"), "你好你好你好你好你好\n你好");
    EXPECT_EQ(BubbleFrameWnd::WrapText(20, ""), "");
    // The bytes are a character cut short. Each one counts as a character of one column, so the
    // break may fall between them.
    EXPECT_EQ(BubbleFrameWnd::WrapText(2, "a\xE4\xBD"), "a\xE4\n\xBD");
}

TEST_F(BubbleFrameWndTest, AClosingMarkAtTheBreakStaysOnItsLine) {
    // Ten wide characters already fill the 20 columns, but the mark may not start a line and no
    // break follows it at the end of the text.
    EXPECT_EQ(BubbleFrameWnd::WrapText(20, "今天一起去公园散步吗?"), "今天一起去公园散步吗?");
    // The first line reaches 21 columns before the comma, which still joins it, and the break
    // comes after the comma.
    EXPECT_EQ(BubbleFrameWnd::WrapText(20, "好啊!我们三点在门口见,别忘了带上相机"), "好啊!我们三点在门口见,\n别忘了带上相机");
    EXPECT_EQ(BubbleFrameWnd::WrapText(20, "今天一起去公园散步吗。好"), "今天一起去公园散步吗。\n好");
    // A letter is not a closing mark, so the break comes before it as usual.
    EXPECT_EQ(BubbleFrameWnd::WrapText(20, std::string(20, 'a') + "bc"), std::string(20, 'a') + "\nbc");
}

// The size row is chosen by the text's bytes in the service's code page; the wrap reads the same
// characters with the same widths, malformed bytes included.
TEST_F(BubbleFrameWndTest, TheSizeRowAndTheWrapReadEveryTextAlike) {
    for (const ::test::Utf8Case& c : ::test::Utf8Cases()) {
        // Wrapping at one column puts each character on its own line, which shows where WrapText
        // sees one end and the next begin.
        std::string oneALine;
        size_t width = 0;
        for (const std::string& character : c.characters) {
            oneALine += (oneALine.empty() ? "" : "\n") + character;
            width += CountTextBytes(character);
        }
        EXPECT_EQ(BubbleFrameWnd::WrapText(1, c.bytes), oneALine) << c.name;
        EXPECT_EQ(CountTextBytes(c.bytes), width) << c.name;
        // A row as wide as the text's bytes holds it on one line.
        EXPECT_EQ(BubbleFrameWnd::WrapText(static_cast<int32_t>(width), c.bytes), c.bytes) << c.name;
    }
}

TEST_F(BubbleFrameWndTest, OneLineIsCentredAndSeveralAreLeftAligned) {
    // The row for 21 bytes is used for both texts below, so the area stays the same when the text
    // grows from one line to two.
    const BubbleWndIndex index{static_cast<uint8_t>(Bubbles().GetIdFromTextLength(0, 21)), 0, 0};
    const win::RECT area = Bubbles().GetTextRect(index);
    Show(index, std::string(20, 'W'));
    auto rows = TextPixels(0);
    auto [left, right] = Span(rows, area.top, area.top + 20);
    ASSERT_GE(left, 0);
    // The margins on the left and the right may differ by 2 pixels. The right edge of the area is
    // exclusive, hence the extra 1.
    EXPECT_LE(std::abs((left - area.left) - (area.right - 1 - right)), 2) << left << " " << right;
    // Lines of text are 20 pixels apart, and a value of -1 means that the second one is empty.
    EXPECT_EQ(Span(rows, area.top + 20, area.top + 40).first, -1);

    // The 21st letter goes onto a second line, and with two lines both start at the left edge.
    mBubble->SetText(std::string(21, 'W'));
    mBubble->Redraw(255);
    rows = TextPixels(0);
    EXPECT_LE(Span(rows, area.top, area.top + 20).first, area.left + 1);
    const auto second = Span(rows, area.top + 20, area.top + 40);
    EXPECT_GE(second.first, area.left);
    EXPECT_LE(second.first, area.left + 1);
    // The second line holds a single letter, so its pixels must end near the left edge.
    EXPECT_LT(second.second, area.left + 14);
}

TEST_F(BubbleFrameWndTest, TheComposedImageIsBuiltOnceAfterEachText) {
    Show(BubbleWndIndex{2, 0, 0}, "hi");
    const gdi::Image* composed = mBubble->GetComposedImage();
    ASSERT_NE(composed, nullptr);
    mBubble->SetAlpha(50);
    mBubble->Redraw(200);
    // Alpha and repeated redraws do not change the content, so the same image is kept.
    EXPECT_EQ(mBubble->GetComposedImage(), composed);
    mBubble->SetText("yo");
    // Between a new text and the next redraw there is still an image to show.
    EXPECT_NE(mBubble->GetComposedImage(), nullptr);
    mBubble->Redraw(10);
    EXPECT_NE(mBubble->GetComposedImage(), nullptr);
}

TEST_F(BubbleFrameWndTest, TheTextColourOptionGivesOpaqueTextOfThatColour) {
    // The option is written before the bubble is made and drawn.
    WriteOptions("BubbleFrameWndTextColor=255,0,0\n");
    Show(BubbleWndIndex{2, 0, 0}, "hello");
    const auto rows = TextPixels(0xFF0000);
    const win::RECT area = Bubbles().GetTextRect(BubbleWndIndex{2, 0, 0});
    // This also fails when no red pixel is found, since Span then gives -1.
    EXPECT_GE(Span(rows, area.top, area.bottom).first, area.left);
    // Red and blue are easily swapped in a pixel, and a search for blue would find the text if
    // they were.
    EXPECT_EQ(Span(TextPixels(0x0000FF), area.top, area.bottom).first, -1);
}

// The text is smoothed as in every other window: its edges are shades between the text and the
// body, as opaque as the body under them.
TEST_F(BubbleFrameWndTest, TheTextIsSmoothedAndItsEdgesKeepTheBodysOpacity) {
    Show(BubbleWndIndex{2, 0, 0}, "你好吗？")->Redraw(255);
    const gdi::Bitmap& frame = *mBubble->GetFrameImage()->GetBitmap();
    const gdi::Bitmap& composed = *mBubble->GetComposedImage()->GetBitmap();
    int32_t text = 0, shades = 0, holes = 0;
    for (int32_t y = 0; y < frame.Height(); ++y) {
        for (int32_t x = 0; x < frame.Width(); ++x) {
            const uint32_t below = frame.Pixel(x, y), pixel = composed.Pixel(x, y);
            // Pixels equal to the frame carry no text and are left out of the counts.
            if (pixel == below) continue;
            if (Near(pixel, 0))
                ++text;
            else
                ++shades;
            // A hole is a drawn pixel whose alpha differs from the frame's under it. Fully opaque
            // black is the text itself and is allowed anywhere.
            if ((pixel >> 24) != (below >> 24) && pixel != 0xFF000000u) ++holes;
        }
    }
    EXPECT_GT(text, 20);
    // Text without smoothing would have almost no shades, so they must number more than half of
    // the core pixels.
    EXPECT_GT(shades, text / 2);
    EXPECT_EQ(holes, 0);
    // Waiting messages are handled first, so that the bubble is painted when the screen is saved.
    test::PumpMessages();
    EXPECT_TRUE(gdi::WriteScreenPng(test::PicturePath("bubble_smoothed.png")));
}

// The longest text of every size row, in wide and in narrow characters, leaves the frame's edge as
// it was: text pixels fall only on the bubble's light body.
TEST_F(BubbleFrameWndTest, EveryRowsLongestTextStaysOffTheBorder) {
    // The bubbles stay out until the picture has been written, and they are returned at the end
    // because TearDown knows just mBubble.
    std::vector<BubbleFrameWnd*> shown;
    win::POINT at{8, 8};
    for (uint8_t shape : {0, 1}) {
        // These are the upper limits of the eleven size rows, so each text is the longest for its
        // row.
        for (int32_t length : {6, 8, 10, 12, 14, 16, 18, 20, 40, 60, 80}) {
            std::string wide;
            // A wide character counts as two bytes, so half as many of them have the same length
            // as the narrow text.
            for (int32_t i = 0; i < length / 2; ++i) wide += "好";
            for (const std::string& text : {wide, std::string(static_cast<size_t>(length), 'W')}) {
                const BubbleWndIndex index{static_cast<uint8_t>(Bubbles().GetIdFromTextLength(shape, length)), shape, 0};
                BubbleFrameWnd* bubble = Bubbles().GetBubbleWnd(index);
                ASSERT_NE(bubble, nullptr);
                shown.push_back(bubble);
                bubble->SetText(text);
                bubble->Redraw(255);
                const gdi::Bitmap& frame = *bubble->GetFrameImage()->GetBitmap();
                const gdi::Bitmap& composed = *bubble->GetComposedImage()->GetBitmap();
                int32_t onEdge = 0;
                for (int32_t y = 0; y < frame.Height(); ++y) {
                    for (int32_t x = 0; x < frame.Width(); ++x) {
                        const uint32_t below = frame.Pixel(x, y);
                        const uint32_t darkest = std::min({below & 0xFF, (below >> 8) & 0xFF, (below >> 16) & 0xFF});
                        // Where the darkest channel of the frame is below 0xD0 the pixel is border
                        // or lies outside the body, and text there counts as a fault. Transparent
                        // black pixels fall under this too.
                        if (composed.Pixel(x, y) != below && darkest < 0xD0) ++onEdge;
                    }
                }
                EXPECT_EQ(onEdge, 0) << int(shape) << " " << length << " " << text;
                // Bubbles are laid out from left to right, and one that would pass x = 1016 starts
                // a new row 130 pixels lower, so that none covers another in the picture.
                if (at.x + frame.Width() > 1016) at = win::POINT{8, at.y + 130};
                bubble->MoveTo(at);
                bubble->ShowWindow(win::SW_SHOWNOACTIVATE);
                at.x += frame.Width() + 6;
            }
        }
    }
    test::PumpMessages();
    EXPECT_TRUE(gdi::WriteScreenPng(test::PicturePath("bubble_rows.png")));
    for (BubbleFrameWnd* bubble : shown) Bubbles().RecycleBubbleWnd(bubble);
}

TEST_F(BubbleFrameWndTest, PrivateLengthsDrawOneGlyphPerTwoBytes) {
    const BubbleWndIndex index{8, 1, 0};
    const win::RECT area = Bubbles().GetTextRect(index);
    // Halving drops the remainder: 10 gives five glyphs, and both 0 and 1 give none.
    for (int32_t length : {10, 0, 1}) {
        SCOPED_TRACE(length);
        mBubble = Bubbles().GetBubbleWnd(index);
        mBubble->SetPrivate(length);
        mBubble->Redraw(0);
        const gdi::Image* composed = mBubble->GetComposedImage();
        ASSERT_NE(composed, nullptr);
        const gdi::Image* frame = mBubble->GetFrameImage();
        int32_t glyphs = 0;
        // A slot is 12 pixels wide, the width of a glyph. It counts as filled when at least one of
        // its pixels differs from the bare frame.
        for (int32_t slot = 0; slot < 12; ++slot) {
            bool changed = false;
            for (int32_t y = area.top; y < area.top + 12; ++y) {
                for (int32_t x = area.left + slot * 12; x < area.left + slot * 12 + 12 && x < area.right; ++x)
                    changed |= composed->GetBitmap()->Pixel(x, y) != frame->GetBitmap()->Pixel(x, y);
            }
            glyphs += changed;
        }
        EXPECT_EQ(glyphs, length / 2);
        Bubbles().RecycleBubbleWnd(mBubble);
        // The bubble has gone back already, so TearDown must not return it again.
        mBubble = nullptr;
    }
}

TEST_F(BubbleFrameWndTest, AClickBurstsTheBubbleOnce) {
    Show(BubbleWndIndex{2, 0, 0}, "hi");
    // The click comes once the bubble has faded in far enough to be clearly there.
    ASSERT_TRUE(TickUntil([&] { return mBubble->GetAlpha() >= 100; }));
    // The bubble stands at (100, 100), so this is 30 pixels across and 20 down, inside its frame.
    win::InjectMouseMove({130, 120});
    test::PumpMessages();
    EXPECT_EQ(win::GetCursor(), static_cast<win::HCURSOR>(BubbleFrameWnd::kCursor));
    test::LogCapture log;
    win::InjectMouseButton(win::MouseButton::Left, true);
    test::PumpMessages();
    win::InjectMouseButton(win::MouseButton::Left, false);
    test::PumpMessages();
    EXPECT_TRUE(mBubble->IsBurst());
    EXPECT_TRUE(log.Has(LogLevel::Debug, "name=BubbleBomb.wav "));
    // The cursor is chosen when the mouse moves, so one pixel of movement is needed to see the
    // burst cursor.
    win::InjectMouseMove({131, 120});
    test::PumpMessages();
    EXPECT_EQ(win::GetCursor(), static_cast<win::HCURSOR>(BubbleFrameWnd::kBurstCursor));
    ASSERT_TRUE(TickUntil([&] { return mBubble->GetAlpha() < 80; }, 200, 10));
    const float fading = mBubble->GetAlpha();
    // Asking for a fade while the burst is already fading must neither restart it nor make the
    // alpha jump, and the next tick goes on downwards.
    mBubble->FadeOut();
    EXPECT_EQ(mBubble->GetAlpha(), fading);
    mApp.Tick(10);
    EXPECT_LT(mBubble->GetAlpha(), fading);
}

TEST_F(BubbleFrameWndTest, AHiddenBubbleStillFinishes) {
    FinishListener listener;
    mApp.dispatcher.Register(EventType::UserInterface, &listener);
    Show(BubbleWndIndex{0, 0, 0}, "hi");
    // Hiding the window must not stop its movement, or its finish event would never come and its
    // owner would wait for it in vain.
    mBubble->ShowWindow(win::SW_HIDE);
    mBubble->SetHoldingTime(100);
    EXPECT_TRUE(TickUntil([&] { return !listener.finished.empty(); }));
    // The listener is a local object, so the dispatcher has to forget it before the test returns.
    mApp.dispatcher.UnregisterAll(&listener);
    EXPECT_EQ(listener.finished, (std::vector<BubbleFrameWnd*>{mBubble}));
    // A task id of 0 means that the bubble is no longer scheduled.
    EXPECT_EQ(mBubble->GetTaskId(), 0);
}

TEST_F(BubbleFrameWndTest, StopReturnsTheFrameImage) {
    const BubbleWndIndex index{4, 0, 3};
    Show(index, "hi");
    // The bubble is the one user of this frame image, so the count must fall to 0 when it is
    // returned.
    EXPECT_EQ(Bubbles().GetImageCache().GetRef(index), 1);
    EXPECT_NE(mBubble->GetTaskId(), 0);
    Bubbles().RecycleBubbleWnd(mBubble);
    EXPECT_EQ(Bubbles().GetImageCache().GetRef(index), 0);
    // A window in the pool keeps no task, builder or composed image, so its next user starts
    // without remains of this one.
    EXPECT_EQ(mBubble->GetTaskId(), 0);
    EXPECT_EQ(mBubble->GetBuilder(), nullptr);
    EXPECT_EQ(mBubble->GetComposedImage(), nullptr);
    mBubble = nullptr;
}

}  // namespace
}  // namespace tavlin
