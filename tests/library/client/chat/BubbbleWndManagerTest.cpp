/*
 * Checks the manager that supplies chat bubbles: it picks a size row for a text length, repairs
 * bad indices, recolours frames, caches the built images and lends out windows from a pool. An
 * index holds size, shape and colour in that order, and it selects both the layout and the cached
 * image. Images are counted by their users and unused ones can be trimmed, so what is taken with
 * GetBubbleImage or GetBubbleWnd has to be returned with the matching recycle call. The last tests
 * load odd glyph strips for private chat and expect the bare frame.
 */
#include "library/client/chat/BubbbleWndManager.h"

#include "library/client/scene/BehaveBubbles.h"
#include "tests/library/client/chat/BubbleTestSupport.h"

namespace tavlin {
namespace {

class BubbbleWndManagerTest : public test::BubbleFixture {};

// 0xAARRGGBB of a one-pixel image after recolouring with colour id c.
uint32_t Recoloured(uint32_t pixel, float offset) {
    gdi::Image image;
    image.Create(1, 1, 32, gdi::Image::createAlphaChannel);
    image.GetBitmap()->SetPixel(0, 0, pixel);
    // The offset is a turn of the hue in degrees.
    BubbbleWndManager::Recolor(image, offset);
    return image.GetBitmap()->Pixel(0, 0);
}

// For shape 0 the rows end at 6, then at each even length up to 20, then at 40, 60 and 80, which
// makes rows 0 to 10. A longer text stays in the last row and logs a notice. Shape 2 has a single
// row that ends at 40.
TEST_F(BubbbleWndManagerTest, TextLengthsChooseTheRow) {
    struct Case {
        int32_t shape;
        int32_t length;
        int32_t id;
        bool tooLong;
    } cases[] = {
        {0, 0, 0, false},  {0, 6, 0, false},  {0, 7, 1, false},  {0, 20, 7, false}, {0, 21, 8, false},
        {0, 80, 10, false}, {0, 81, 10, true}, {2, 0, 0, false},  {2, 40, 0, false}, {2, 41, 0, true},
        {1, 8, 1, false},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps an earlier notice from counting here.
        test::LogCapture log;
        EXPECT_EQ(Bubbles().GetIdFromTextLength(c.shape, c.length), c.id) << c.shape << " " << c.length;
        EXPECT_EQ(log.Has(LogLevel::Notice, "too long"), c.tooLong) << c.shape << " " << c.length;
    }
}

TEST_F(BubbbleWndManagerTest, LayoutsSheetsAndGlyphs) {
    const BubbleWndIndex index{1, 0, 0};
    const win::RECT frame = Bubbles().GetBubbleWndRect(0).GetFrameRect(1);
    EXPECT_EQ(frame, (win::RECT{0, 48, 76, 96}));
    // The text area is relative to its frame and not to the sheet: its top is 19 although the
    // frame begins at 48.
    EXPECT_EQ(Bubbles().GetTextRect(index), (win::RECT{14, 19, 62, 31}));
    const int32_t sizes[][2] = {{170, 687}, {175, 687}, {160, 69}};
    for (int32_t shape = 0; shape < 3; ++shape) {
        ASSERT_NE(Bubbles().GetShapeImage(shape), nullptr);
        EXPECT_EQ(Bubbles().GetShapeImage(shape)->GetWidth(), sizes[shape][0]);
        EXPECT_EQ(Bubbles().GetShapeImage(shape)->GetHeight(), sizes[shape][1]);
    }
    EXPECT_EQ(Bubbles().GetPrivateChatImageCount(), 10u);
    const gdi::Image* glyph = Bubbles().GetRandomPrivateChatImage();
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->GetWidth(), 12);
    EXPECT_EQ(glyph->GetHeight(), 12);
    // The sample frames are drawn where the layout says: opaque at a frame's text centre.
    const gdi::Image* sheet = Bubbles().GetShapeImage(0);
    // The middle of the text area is (14 + 62) / 2 = 38 across and (19 + 31) / 2 = 25 down, and 48
    // is the top of row 1 on the sheet.
    EXPECT_EQ(sheet->GetBitmap()->Pixel(38, 48 + 25) >> 24, 0xFFu);
    EXPECT_EQ(sheet->GetBitmap()->Pixel(0, 48) >> 24, 0u);
}

// The shape has to be repaired before the size, because the size is judged by the shape's own
// rows. Size 10 stays once shape 3 has become 0, which has eleven rows, but size 1 is out of range
// for shape 2, which has one.
TEST_F(BubbbleWndManagerTest, OutOfRangeIndexFieldsBecomeZero) {
    struct Case {
        BubbleWndIndex in;
        BubbleWndIndex out;
        const char* item;
    } cases[] = {
        {{10, 3, 0}, {10, 0, 0}, "index.shapeId=3 "},
        {{11, 3, 0}, {0, 0, 0}, "index.sizeId=11 "},
        {{0, 1, 7}, {0, 1, 0}, "index.colorId=7 "},
        {{11, 0, 1}, {0, 0, 1}, "index.sizeId=11 "},
        {{1, 2, 0}, {0, 2, 0}, "index.sizeId=1 "},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        // The check changes its argument in place, so it works on a copy.
        BubbleWndIndex index = c.in;
        Bubbles().CheckBubbleWndIndex(index);
        EXPECT_EQ(index, c.out) << c.item;
        EXPECT_TRUE(log.Has(LogLevel::Error, c.item)) << c.item;
    }
}

TEST_F(BubbbleWndManagerTest, ColoursTurnTheHueAndKeepAlpha) {
    EXPECT_EQ(Recoloured(0xFFFF0000u, -180.0f), 0xFF00FFFFu);
    // Turning red by -33 degrees gives a hue of 327: red stays full and blue rises to 33 / 60 of
    // 255, which is 140 or 0x8C.
    EXPECT_EQ(Recoloured(0xFFFF0000u, -33.0f), 0xFFFF008Cu);
    EXPECT_EQ(Recoloured(0x80FF0000u, -33.0f), 0x80FF008Cu);
    // Grey and black have no hue to turn, so they come out unchanged.
    EXPECT_EQ(Recoloured(0xFF808080u, -33.0f), 0xFF808080u);
    EXPECT_EQ(Recoloured(0xFF000000u, 135.0f), 0xFF000000u);
    EXPECT_EQ(Recoloured(0x00000000u, -92.0f), 0x00000000u);
    EXPECT_EQ(Recoloured(0xFF336699u, 0.0f), 0xFF336699u);
}

TEST_F(BubbbleWndManagerTest, OneIndexBuildsOnceAndCountsItsUsers) {
    const BubbleWndIndex index{3, 0, 2};
    gdi::Image* first = Bubbles().GetBubbleImage(index);
    gdi::Image* second = Bubbles().GetBubbleImage(index);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Bubbles().GetImageCache().GetSize(), 1u);
    // Both calls share one image, and each of them counts as a user.
    EXPECT_EQ(Bubbles().GetImageCache().GetRef(index), 2);
    EXPECT_EQ(first->GetWidth(), 97);
    EXPECT_EQ(first->GetHeight(), 48);
    Bubbles().RecycleImage(first);
    // RecycleImage takes the pointer by reference and clears it, so the caller cannot use or
    // return it again by mistake.
    EXPECT_EQ(first, nullptr);
    Bubbles().RecycleImage(second);
    EXPECT_EQ(Bubbles().GetImageCache().GetRef(index), 0);
}

TEST_F(BubbbleWndManagerTest, ATrimRemovesOnlyTheOldestUnusedImages) {
    for (bool oldestInUse : {false, true}) {
        SCOPED_TRACE(oldestInUse);
        // The framework runs these two once for the whole test, so they are called by hand to give
        // each pass an empty cache.
        TearDown();
        SetUp();
        gdi::Image* held = nullptr;
        for (uint8_t size = 0; size < 11; ++size) {
            const BubbleWndIndex index{size, 0, 0};
            // GetBubbleImage makes the test a user of the image, while BuildImage just puts it
            // into the cache.
            if (size == 0 && oldestInUse)
                held = Bubbles().GetBubbleImage(index);
            else
                Bubbles().BuildImage(index);
        }
        // Eleven images of shape 0, these four and the one taken next make 16.
        for (uint8_t size = 0; size < 4; ++size) Bubbles().BuildImage(BubbleWndIndex{size, 1, 0});
        gdi::Image* last = Bubbles().GetBubbleImage(BubbleWndIndex{4, 1, 0});
        ASSERT_EQ(Bubbles().GetImageCache().GetSize(), 16u);
        test::LogCapture log;
        // Returning an image starts the trim, which goes down to 15 by dropping the oldest image
        // without a user. That is size 0, or size 1 when size 0 is still held.
        Bubbles().RecycleImage(last);
        EXPECT_TRUE(log.Has(LogLevel::Debug, "after clear mImageCacheItems.size()=15 "));
        EXPECT_EQ(Bubbles().GetImageCache().HasImage(BubbleWndIndex{0, 0, 0}), oldestInUse);
        EXPECT_EQ(Bubbles().GetImageCache().HasImage(BubbleWndIndex{1, 0, 0}), !oldestInUse);
        EXPECT_TRUE(Bubbles().GetImageCache().HasImage(BubbleWndIndex{4, 1, 0}));
        if (held) Bubbles().RecycleImage(held);
    }
}

TEST_F(BubbbleWndManagerTest, ThePoolGrowsOnDemandAndRefusesASecondReturn) {
    EXPECT_EQ(Bubbles().GetFreeCount(), 5u);
    std::vector<BubbleFrameWnd*> windows;
    // The pool starts with five windows, so the sixth has to be made on demand.
    for (int i = 0; i < 6; ++i) windows.push_back(Bubbles().GetBubbleWnd(BubbleWndIndex{0, 0, 0}));
    for (BubbleFrameWnd* window : windows) ASSERT_NE(window, nullptr);
    EXPECT_EQ(Bubbles().GetFreeCount(), 0u);
    EXPECT_EQ(Bubbles().GetUsedCount(), 6u);
    test::LogCapture log;
    Bubbles().RecycleBubbleWnd(windows[0]);
    // The second return of one window must log a single error and leave the counts alone, or the
    // pool could lend the same window twice.
    Bubbles().RecycleBubbleWnd(windows[0]);
    int wrong = 0;
    for (const auto& line : log.Lines()) wrong += line.level == LogLevel::Error && line.text == "sth wrong";
    EXPECT_EQ(wrong, 1);
    EXPECT_EQ(Bubbles().GetFreeCount(), 1u);
    EXPECT_EQ(Bubbles().GetUsedCount(), 5u);
    for (size_t i = 1; i < windows.size(); ++i) Bubbles().RecycleBubbleWnd(windows[i]);
}

TEST_F(BubbbleWndManagerTest, BehaviourTextsTakeBubblesThroughTheHook) {
    BehaveBubbles* hook = BehaveBubbles::Get();
    ASSERT_NE(hook, nullptr);
    BubbleFrameWnd* bubble = hook->Take(2, 0, 0);
    ASSERT_NE(bubble, nullptr);
    // The hook takes the shape as its first argument, whereas the index has the size first.
    EXPECT_EQ(bubble->GetIndex(), (BubbleWndIndex{0, 2, 0}));
    hook->SetText(bubble, "hello");
    hook->Redraw(bubble);
    hook->Show(bubble, true);
    EXPECT_TRUE(win::IsWindowVisible(bubble->GetSafeHwnd()));
    EXPECT_EQ(bubble->GetClientRect().right, 160);
    hook->Recycle(bubble);
    EXPECT_FALSE(win::IsWindowVisible(bubble->GetSafeHwnd()));
    EXPECT_EQ(Bubbles().GetUsedCount(), 0u);
}

TEST_F(BubbbleWndManagerTest, ANarrowGlyphStripGivesNoGlyphs) {
    // Nine pixels cannot give ten glyphs even one pixel each. The load fails, and the glyphs
    // loaded before are gone too.
    EXPECT_FALSE(Bubbles().LoadPrivateChatImages(win::RECT{0, 0, 9, 12}));
    EXPECT_EQ(Bubbles().GetPrivateChatImageCount(), 0u);
    EXPECT_EQ(Bubbles().GetRandomPrivateChatImage(), nullptr);
    BubbleFrameWnd* bubble = Bubbles().GetBubbleWnd(BubbleWndIndex{2, 1, 0});
    ASSERT_NE(bubble, nullptr);
    bubble->SetPrivate(10);
    bubble->Redraw(255);
    bubble->Redraw(255);
    // The bare frame shows.
    const gdi::Image* composed = bubble->GetComposedImage();
    ASSERT_NE(composed, nullptr);
    // The pixel lies where glyphs would be drawn, so equality with the frame shows that none were.
    EXPECT_EQ(composed->GetBitmap()->Pixel(40, 25), bubble->GetFrameImage()->GetBitmap()->Pixel(40, 25));
    EXPECT_EQ(bubble->GetClientRect().right, composed->GetWidth());
    Bubbles().RecycleBubbleWnd(bubble);
}

TEST_F(BubbbleWndManagerTest, GlyphsWiderThanTheTextAreaLeaveTheBareFrame) {
    ASSERT_TRUE(Bubbles().LoadPrivateChatImages(win::RECT{0, 0, 4000, 12}));
    BubbleFrameWnd* bubble = Bubbles().GetBubbleWnd(BubbleWndIndex{2, 1, 0});
    ASSERT_NE(bubble, nullptr);
    const win::RECT area = Bubbles().GetTextRect(BubbleWndIndex{2, 1, 0});
    // Makes sure that the wide strip really produced glyphs too wide for the area, since the test
    // would prove nothing otherwise.
    ASSERT_GT(Bubbles().GetRandomPrivateChatImage()->GetWidth(), area.right - area.left);
    bubble->SetPrivate(10);
    bubble->Redraw(255);
    const gdi::Image* composed = bubble->GetComposedImage();
    ASSERT_NE(composed, nullptr);
    EXPECT_EQ(composed->GetBitmap()->Pixel(40, 25), bubble->GetFrameImage()->GetBitmap()->Pixel(40, 25));
    Bubbles().RecycleBubbleWnd(bubble);
}

}  // namespace
}  // namespace tavlin
