/*
 * Checks what the window layer shows without a display server: blending, colour keys, regions,
 * resizing, painting of children, stacking order and destruction. The tests create windows through
 * the WindowTest fixture, write to their surfaces or push bitmaps, and read the outcome from
 * ComposeScreen, GetWindowImage or the recorded messages. LayeredPushTest puts a backend in place
 * that notes each presented rectangle, so that the amount of redrawing can be checked as well as
 * the picture.
 */
#include "platform/win/detail/State.h"
#include "tests/platform/win/WindowTestSupport.h"

namespace {

using win::HWND;

// The row width is fixed at 200, so this fits only screens composed as {200, 100}; (11, 11) is
// element 11 * 200 + 11 = 2211.
uint32_t At(const std::vector<uint32_t>& screen, int x, int y) { return screen[static_cast<size_t>(y) * 200 + x]; }

TEST_F(WindowTest, LayeredWindowPixelsAreBlendedOnTheScreen) {
    HWND below = Create("plain", 0, {0, 0, 40, 40});
    HWND layered = Create("rec", win::WS_EX_LAYERED | win::WS_EX_TOPMOST, {10, 10, 14, 12});
    tavlin::test::PumpMessages();
    // Nothing is shown for a layered window before its first push.
    EXPECT_EQ(At(win::ComposeScreen({200, 100}), 11, 11), 0xFF000000u);

    // Premultiplied ARGB, two equal rows: half-transparent red, opaque blue, clear, and a
    // quarter-strength grey. Over black the colour bytes come out unchanged, as 0x80800000 gives
    // 0xFF800000.
    std::vector<uint32_t> pixels = {0x80800000, 0xFF0000FF, 0x00000000, 0x40404040,
                                    0x80800000, 0xFF0000FF, 0x00000000, 0x40404040};
    win::BitmapBits bits{pixels.data(), 4, 2, 4};
    win::POINT to{20, 30};
    win::SIZE size{4, 2};
    win::POINT from{0, 0};
    win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
    ASSERT_TRUE(win::UpdateLayeredWindow(layered, &to, &size, &bits, &from, 0, &blend, win::ULW_ALPHA));
    auto screen = win::ComposeScreen({200, 100});
    EXPECT_EQ(At(screen, 20, 30), 0xFF800000u);  // half red over black
    EXPECT_EQ(At(screen, 21, 30), 0xFF0000FFu);
    EXPECT_EQ(At(screen, 22, 30), 0xFF000000u);  // fully transparent
    EXPECT_EQ(At(screen, 23, 31), 0xFF404040u);
    // Over the plain window (opaque black surface) the same; the constant alpha halves everything.
    blend.SourceConstantAlpha = 128;
    // The null arguments keep the place, size and pixels of the last push, so only the blend
    // changes. Blue becomes 255 * 128 / 255 = 128, which is 0x80.
    ASSERT_TRUE(win::UpdateLayeredWindow(layered, nullptr, nullptr, nullptr, nullptr, 0, &blend, win::ULW_ALPHA));
    EXPECT_EQ(At(win::ComposeScreen({200, 100}), 21, 30), 0xFF000080u);

    // The mouse passes through transparent pixels to the window below.
    EXPECT_EQ(win::WindowFromPoint({21, 30}), layered);
    EXPECT_EQ(win::WindowFromPoint({22, 30}), below);

    // A source smaller than the requested size is refused.
    win::SIZE tooBig{5, 2};
    // The bitmap is 4 wide and 5 columns are asked for, which would read past the end of a row.
    EXPECT_FALSE(win::UpdateLayeredWindow(layered, nullptr, &tooBig, &bits, &from, 0, &blend, win::ULW_ALPHA));
}

// An area of a window's picture holds what the whole picture holds there, its region and colour key
// applied; pixels of the buffer outside the area are left as they were.
TEST_F(WindowTest, AnAreaOfAWindowsPictureIsThatPartOfTheWholePicture) {
    // Both windows are 12 x 8, hence the 96 pixels below.
    HWND plain = Create("plain", 0, {0, 0, 12, 8});
    HWND keyed = Create("plain", win::WS_EX_LAYERED, {20, 0, 32, 8});
    tavlin::test::PumpMessages();
    for (HWND hwnd : {plain, keyed}) {
        win::SurfaceView view;
        ASSERT_TRUE(win::GetWindowSurface(hwnd, &view));
        // 16 leaves 1 when divided by 3, so the key colour lands where x + y is a multiple of 3.
        // That mixes keyed and kept pixels in every row.
        for (int32_t y = 0; y < view.height; ++y)
            for (int32_t x = 0; x < view.width; ++x)
                view.pixels[y * view.stride + x] = static_cast<uint32_t>((x * 16 + y) % 3 ? 0x102030 * (x + 1) + y : 0x00FF00);
    }
    // Only LWA_COLORKEY is set, so the alpha of 0 is not applied and the unkeyed pixels stay
    // visible.
    ASSERT_TRUE(win::SetLayeredWindowAttributes(keyed, 0x00FF00, 0, win::LWA_COLORKEY));
    // Overlapping rectangles, one beyond the window.
    ASSERT_TRUE(win::SetWindowRgn(plain, {{1, 1, 6, 5}, {4, 2, 10, 7}, {8, 6, 20, 20}}, false, false));
    ASSERT_TRUE(win::SetWindowRgn(keyed, {{0, 0, 12, 4}, {2, 3, 5, 8}}, false, false));
    // In turn: the whole window, a part inside it, a single pixel, two that stick out at opposite
    // corners, an empty one, and one wholly outside. The last two must leave the buffer untouched.
    const std::vector<win::RECT> areas = {{0, 0, 12, 8}, {3, 1, 9, 6}, {5, 5, 6, 6}, {-4, -4, 3, 3},
                                          {10, 6, 40, 40}, {6, 6, 6, 6}, {20, 20, 30, 30}};
    for (HWND hwnd : {plain, keyed}) {
        win::WindowImage whole;
        ASSERT_TRUE(win::GetWindowImage(hwnd, &whole));
        ASSERT_EQ(whole.pixels.size(), 96u);
        // In the plain window (0, 0) is in none of the region's rectangles. In the keyed window it
        // is inside the region but holds the key colour, which also gives 0.
        EXPECT_EQ(whole.pixels[0], 0u) << "outside the region";
        // (3, 2) is inside both regions, and 3 + 2 is no multiple of 3, so it is not keyed. This
        // guards against a picture that is clear everywhere, which would make the comparison below
        // worthless.
        EXPECT_NE(whole.pixels[2 * 12 + 3], 0u);
        for (const win::RECT& area : areas) {
            win::WindowImage part;
            // The buffer already has the full size and a marker value, so a pixel wrongly cleared
            // outside the area differs from one left alone.
            part.pixels.assign(96, 0xDEADBEEFu);
            ASSERT_TRUE(win::detail::GetWindowImageArea(hwnd, area, &part));
            ASSERT_EQ(part.pixels.size(), 96u);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 12; ++x) {
                    const size_t at = static_cast<size_t>(y) * 12 + x;
                    const bool inside = area.Contains(win::POINT{x, y});
                    EXPECT_EQ(part.pixels[at], inside ? whole.pixels[at] : 0xDEADBEEFu)
                        << x << ',' << y << " of area " << area.left << ',' << area.top;
                }
        }
    }
}

// A window resized keeps its pixels where they were from its top left, and what the new size adds is
// clear: wider and narrower, taller and shorter, one way and the other, as a figure's window goes.
TEST_F(WindowTest, AResizedWindowKeepsItsPixelsAtTheirPlace) {
    HWND window = Create("plain", 0, {0, 0, 6, 5});
    // Each size is applied to the one before it, starting from 6 x 5. The repeated 3 x 2 checks a
    // resize that changes nothing.
    const std::pair<int32_t, int32_t> sizes[] = {{9, 3}, {4, 7}, {4, 9}, {7, 9}, {3, 2}, {3, 2}, {10, 8}, {5, 8}, {6, 12}};
    int32_t width = 6, height = 5;
    uint32_t stamp = 0;
    // Round, row and column are packed into one value, so a pixel that moved or survived from an
    // earlier round is noticed: round 2 at (3, 1) gives 0x020103.
    const auto value = [&](int32_t x, int32_t y) { return stamp << 16 | static_cast<uint32_t>(y) << 8 | x; };
    for (const auto& [newWidth, newHeight] : sizes) {
        win::SurfaceView view;
        ASSERT_TRUE(win::GetWindowSurface(window, &view));
        ASSERT_EQ(view.width, width);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) view.pixels[y * view.stride + x] = value(x, y);
        // SWP_NOREDRAW asks for no repaint, so what the surface holds afterwards comes from the
        // resize alone.
        ASSERT_TRUE(win::SetWindowPos(window, nullptr, 0, 0, newWidth, newHeight,
                                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOREDRAW));
        // The view's pointer and stride describe the surface before the resize, so it has to be
        // fetched again before reading.
        ASSERT_TRUE(win::GetWindowSurface(window, &view));
        ASSERT_EQ(view.width, newWidth);
        ASSERT_EQ(view.height, newHeight);
        int wrong = 0;
        // Only the part common to both sizes keeps its values. From 6 x 5 to 9 x 3, columns 0 to 5
        // of the three rows are kept and columns 6 to 8 must be 0.
        for (int32_t y = 0; y < newHeight; ++y)
            for (int32_t x = 0; x < newWidth; ++x)
                wrong += view.pixels[y * view.stride + x] != (x < width && y < height ? value(x, y) : 0u);
        EXPECT_EQ(wrong, 0) << width << 'x' << height << " to " << newWidth << 'x' << newHeight;
        width = newWidth;
        height = newHeight;
        ++stamp;
    }
    win::DestroyWindow(window);
}

// Careless sizes are held to the largest window instead of allocating gigabytes.
TEST_F(WindowTest, WindowAndLayeredSizesAreClamped) {
    HWND big = Create("plain", win::WS_EX_LAYERED, {0, 0, 200000, 200000});
    win::RECT rect;
    ASSERT_TRUE(win::GetWindowRect(big, &rect));
    EXPECT_EQ(rect.Width(), 8192);
    EXPECT_EQ(rect.Height(), 8192);
    // The far left place is limited too, to -(1 << 24) = -16777216. The next call has SWP_NOMOVE,
    // so the limited place must still be there when the width is checked.
    ASSERT_TRUE(win::SetWindowPos(big, nullptr, -2000000000, 0, 1, 1, win::SWP_NOZORDER));
    ASSERT_TRUE(win::SetWindowPos(big, nullptr, 0, 0, 300000, 2, win::SWP_NOZORDER | win::SWP_NOMOVE));
    ASSERT_TRUE(win::GetWindowRect(big, &rect));
    EXPECT_EQ(rect.left, -(1 << 24));
    EXPECT_EQ(rect.Width(), 8192);
    std::vector<uint32_t> pixels(4, 0xFF00FF00);
    win::BitmapBits bits{pixels.data(), 2, 2, 2};
    // This is 16 below 2^31, so adding the width would overflow a 32-bit sum. The push has to fail
    // rather than wrap round to a place inside the 2 x 2 bitmap.
    win::POINT from{0x7FFFFFF0, 0};
    win::SIZE size{200000, 200000};
    win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
    EXPECT_FALSE(win::UpdateLayeredWindow(big, nullptr, &size, &bits, &from, 0, &blend, win::ULW_ALPHA));
    win::SIZE two{2, 2};
    win::POINT origin{0, 0};
    // After the refused push a proper one still works, and it sets the window's size to that of
    // the picture.
    ASSERT_TRUE(win::UpdateLayeredWindow(big, nullptr, &two, &bits, &origin, 0, &blend, win::ULW_ALPHA));
    ASSERT_TRUE(win::GetWindowRect(big, &rect));
    EXPECT_EQ(rect.Width(), 2);
}

TEST_F(WindowTest, AttributesGiveColourKeyAndConstantAlpha) {
    HWND w = Create("plain", win::WS_EX_LAYERED, {0, 0, 2, 1});
    tavlin::test::PumpMessages();
    win::SurfaceView view;
    ASSERT_TRUE(win::GetWindowSurface(w, &view));
    view.pixels[0] = 0xFFFF00FF;  // magenta: the key
    view.pixels[1] = 0xFF0000FF;
    ASSERT_TRUE(win::SetLayeredWindowAttributes(w, win::RGB(255, 0, 255), 255, win::LWA_COLORKEY));
    auto screen = win::ComposeScreen({200, 100});
    // The keyed pixel lets the empty black screen through.
    EXPECT_EQ(At(screen, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(screen, 1, 0), 0xFF0000FFu);
    // With LWA_ALPHA the constant alpha of 0 makes the whole window vanish, so the blue pixel
    // turns black as well.
    ASSERT_TRUE(win::SetLayeredWindowAttributes(w, 0, 0, win::LWA_ALPHA));
    EXPECT_EQ(At(win::ComposeScreen({200, 100}), 1, 0), 0xFF000000u);
}

// The classes "filled" (green background) and "redchild" (red background).
void RegisterGreenAndRed() {
    win::WNDCLASS filled;
    filled.lpszClassName = "filled";
    filled.lpfnWndProc = &RecordingProc;
    filled.hasBackground = true;
    filled.background = 0xFF00FF00;
    win::RegisterClass(filled);
    // The copy keeps the recording procedure and the background flag, so the classes differ in
    // name and colour alone.
    win::WNDCLASS red = filled;
    red.lpszClassName = "redchild";
    red.background = 0xFFFF0000;
    win::RegisterClass(red);
}

TEST_F(WindowTest, PaintErasesAndDrawsChildrenOverParents) {
    RegisterGreenAndRed();
    HWND parent = Create("filled", 0, {0, 0, 20, 20});
    HWND child = win::CreateWindowEx(0, "redchild", "", win::WS_CHILD | win::WS_VISIBLE, 5, 5, 4, 4, parent, 1, nullptr);
    ASSERT_TRUE(child);
    tavlin::test::PumpMessages();
    // At least four, since parent and child each get a paint and an erase. The erase is sent while
    // the paint is handled, so the parent's WM_PAINT is logged first; the parent must go before
    // the child or it would cover it.
    auto order = Take({win::WM_ERASEBKGND, win::WM_PAINT});
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], std::make_pair(parent, win::WM_PAINT));
    auto screen = win::ComposeScreen({200, 100});
    EXPECT_EQ(At(screen, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(At(screen, 6, 6), 0xFFFF0000u);
    win::RECT update;
    EXPECT_FALSE(win::GetUpdateRect(parent, &update));

    // The part ends at (2, 2) and the child starts at (5, 5), so the child must have nothing to
    // update. Pumping has validated the parent before, which is why its update rectangle equals
    // the part exactly.
    win::RECT part{0, 0, 2, 2};
    win::InvalidateRect(parent, &part, false);
    EXPECT_TRUE(win::GetUpdateRect(parent, &update));
    EXPECT_EQ(update, part);
    EXPECT_FALSE(win::GetUpdateRect(child, &update));
}

// A hidden child made to paint (an update, a fill by hand) leaves its parent's pixels alone.
TEST_F(WindowTest, AHiddenChildPaintsNothingOverItsParent) {
    RegisterGreenAndRed();
    HWND parent = Create("filled", 0, {0, 0, 20, 20});
    HWND hidden = win::CreateWindowEx(0, "redchild", "", win::WS_CHILD, 5, 5, 4, 4, parent, 1, nullptr);
    // This one has the visible style itself and is unseen only because its parent is hidden, so a
    // check of the window's own style would not be enough.
    HWND inner = win::CreateWindowEx(0, "redchild", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 2, 2, hidden, 2, nullptr);
    ASSERT_TRUE(hidden && inner);
    tavlin::test::PumpMessages();
    for (HWND window : {hidden, inner}) {
        win::InvalidateRect(window, nullptr, true);
        win::UpdateWindow(window);
        // Sent by hand, the erase does not pass through the paint logic, so it has to respect the
        // hidden state on its own.
        win::SendMessage(window, win::WM_ERASEBKGND, 0, 0);
    }
    tavlin::test::PumpMessages();
    auto screen = win::ComposeScreen({200, 100});
    // (5, 5) lies under both children and (8, 8) under the outer one alone, so the two points tell
    // which of them painted.
    EXPECT_EQ(At(screen, 5, 5), 0xFF00FF00u);
    EXPECT_EQ(At(screen, 8, 8), 0xFF00FF00u);
    win::ShowWindow(hidden, win::SW_SHOW);
    tavlin::test::PumpMessages();
    screen = win::ComposeScreen({200, 100});
    EXPECT_EQ(At(screen, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(At(screen, 8, 8), 0xFFFF0000u);
}

TEST_F(WindowTest, ZOrderKeepsTopmostBand) {
    HWND a = Create("plain", 0, {0, 0, 5, 5});
    HWND b = Create("plain", win::WS_EX_TOPMOST, {0, 0, 5, 5});
    HWND c = Create("plain", 0, {0, 0, 5, 5});
    using V = std::vector<HWND>;
    // The list runs from top to bottom. The topmost window leads although c was created later, and
    // among ordinary windows the newer one is higher.
    EXPECT_EQ(win::GetTopLevelWindows(), (V{b, c, a}));
    // With these flags the zeros passed for place and size are ignored and only the order changes.
    constexpr win::UINT kKeep = win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE;
    // HWND_TOP lifts an ordinary window to the top of its own band, still below b.
    win::SetWindowPos(a, win::HWND_TOP, 0, 0, 0, 0, kKeep);
    EXPECT_EQ(win::GetTopLevelWindows(), (V{b, a, c}));
    win::SetWindowPos(c, win::HWND_TOPMOST, 0, 0, 0, 0, kKeep);
    EXPECT_EQ(win::GetTopLevelWindows(), (V{c, b, a}));
    EXPECT_TRUE(win::GetWindowLongPtr(c, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
    // Leaving the topmost band puts c above the other ordinary windows, not back at its former
    // place under a.
    win::SetWindowPos(c, win::HWND_NOTOPMOST, 0, 0, 0, 0, kKeep);
    EXPECT_EQ(win::GetTopLevelWindows(), (V{b, c, a}));
    win::SetWindowPos(a, win::HWND_NOTOPMOST, 0, 0, 0, 0, kKeep);  // not topmost: no change
    EXPECT_EQ(win::GetTopLevelWindows(), (V{b, c, a}));
    win::SetWindowPos(a, b, 0, 0, 0, 0, kKeep);  // after a topmost window: joins the band
    EXPECT_EQ(win::GetTopLevelWindows(), (V{b, a, c}));
    EXPECT_TRUE(win::GetWindowLongPtr(a, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
    // The previous window is the one above and the next is the one below.
    EXPECT_EQ(win::GetWindow(a, win::GW_HWNDPREV), b);
    EXPECT_EQ(win::GetWindow(a, win::GW_HWNDNEXT), c);
    EXPECT_EQ(win::WindowFromPoint({1, 1}), b);
}

TEST_F(WindowTest, FindWindowByTitleAndDestroyOrder) {
    HWND main = win::CreateWindowEx(0, "rec", "tavlin client", win::WS_POPUP, 0, 0, 1, 1, nullptr, 0, nullptr);
    HWND child = win::CreateWindowEx(0, "rec", "", win::WS_CHILD, 0, 0, 1, 1, main, 2, nullptr);
    EXPECT_EQ(win::FindWindow(nullptr, "tavlin client"), main);
    // Class names are matched without regard to case. The next line shows that a matching title is
    // not enough when the class differs.
    EXPECT_EQ(win::FindWindow("REC", "tavlin client"), main);
    EXPECT_EQ(win::FindWindow("plain", "tavlin client"), nullptr);
    // Drops the messages of creation, so that only those of the destruction are compared.
    Recorder::Get().Take();
    // The parent hears WM_DESTROY before its child but WM_NCDESTROY after it, so the parent's
    // handle outlasts the child's.
    win::DestroyWindow(main);
    EXPECT_EQ(Take({win::WM_DESTROY, win::WM_NCDESTROY}),
              (std::vector<std::pair<HWND, win::UINT>>{{main, win::WM_DESTROY}, {child, win::WM_DESTROY},
                                                       {child, win::WM_NCDESTROY}, {main, win::WM_NCDESTROY}}));
    EXPECT_FALSE(win::IsWindow(child));
}

// The headless screen, keeping the rectangles presented.
class PresentingScreen : public win::DisplayBackend {
public:
    explicit PresentingScreen(std::vector<win::RECT>* presents) : mPresents(presents) {}
    std::string Name() const override { return "headless"; }
    win::SIZE ScreenSize() const override { return {200, 100}; }
    void Present(HWND, const win::RECT& dirty) override { mPresents->push_back(dirty); }

private:
    std::vector<win::RECT>* mPresents;
};

class LayeredPushTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The base SetUp installs the ordinary headless backend, so this replacement has to come
        // after it.
        win::UseDisplayBackend(std::make_unique<PresentingScreen>(&mPresents));
    }
    std::vector<win::RECT> mPresents;
};

// The picture's alpha serial stays while pushes change colours only, and changes with the alpha, the
// blend, the size and the region, so the outline made of it is made again exactly then.
TEST_F(LayeredPushTest, TheAlphaSerialChangesExactlyWhenTheAlphaMay) {
    HWND layered = Create("plain", win::WS_EX_LAYERED | win::WS_EX_TOPMOST, {10, 10, 18, 16});
    tavlin::test::PumpMessages();
    std::vector<uint32_t> pixels(8 * 6, 0x80402010);
    win::BitmapBits bits{pixels.data(), 8, 6, 8};
    win::POINT from{0, 0};
    win::SIZE size{8, 6};
    win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
    // Read through GetWindowImage, so the serial is the one that comes with the whole picture.
    const auto serial = [&] {
        win::WindowImage image;
        EXPECT_TRUE(win::GetWindowImage(layered, &image));
        return image.alphaSerial;
    };
    // Changes are pairs of pixel index and new value, and they stay in the bitmap for later
    // pushes. Size and blend are captured by reference, so altering them outside affects the next
    // push.
    const auto push = [&](std::vector<std::pair<int, uint32_t>> changes) {
        for (auto [index, value] : changes) pixels[static_cast<size_t>(index)] = value;
        EXPECT_TRUE(win::UpdateLayeredWindow(layered, nullptr, &size, &bits, &from, 0, &blend, win::ULW_ALPHA));
        return serial();
    };
    const uint64_t first = push({});
    // 0 means that the alpha is not known, so a plain push must never give it.
    EXPECT_NE(first, 0u);
    EXPECT_EQ(push({}), first);                                      // the same pixels
    EXPECT_EQ(push({{5, 0x80FF0000}, {40, 0x80000000}}), first);     // colours only
    const uint64_t second = push({{5, 0x81FF0000}});                 // one alpha
    EXPECT_NE(second, first);
    EXPECT_EQ(push({{6, 0x80FFFFFF}}), second);
    blend.SourceConstantAlpha = 200;
    const uint64_t third = push({});
    EXPECT_EQ(third, 0u);  // blended: not the pushed alpha, never taken as known
    blend.SourceConstantAlpha = 255;
    // The alpha values equal those behind the second serial, yet a new one is due, because the
    // blended picture in between was not known.
    const uint64_t fourth = push({});
    EXPECT_NE(fourth, 0u);
    EXPECT_NE(fourth, second);
    // The narrower picture takes the left 4 columns of the same bitmap, whose rows remain 8 pixels
    // long.
    size = {4, 6};
    const uint64_t fifth = push({});
    EXPECT_NE(fifth, fourth);
    win::SetWindowRgn(layered, {{0, 0, 2, 2}}, false, true);
    EXPECT_EQ(serial(), 0u);  // a region's picture: not known
    // The empty list with true removes the region, whereas with false it would be a region that
    // contains nothing and hides the window.
    win::SetWindowRgn(layered, {}, true, true);
    const uint64_t sixth = serial();
    EXPECT_NE(sixth, 0u);
    EXPECT_NE(sixth, fifth);
}

// A push presents only the rectangle of pixels that differ from the last one, and nothing when none do.
TEST_F(LayeredPushTest, APushPresentsOnlyTheChangedRectangle) {
    HWND layered = Create("plain", win::WS_EX_LAYERED | win::WS_EX_TOPMOST, {10, 10, 18, 16});
    tavlin::test::PumpMessages();
    std::vector<uint32_t> pixels(8 * 6, 0x80402010);
    win::BitmapBits bits{pixels.data(), 8, 6, 8};
    win::POINT from{0, 0};
    win::SIZE size{8, 6};
    win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
    const auto push = [&](std::vector<std::pair<int, uint32_t>> changes, uint8_t constantAlpha = 255) {
        for (auto [index, value] : changes) pixels[static_cast<size_t>(index)] = value;
        blend.SourceConstantAlpha = constantAlpha;
        // Cleared just before the push, so the returned list holds this push's rectangles alone.
        // They are in window coordinates: the window is at (10, 10), yet its rectangles start from
        // 0.
        mPresents.clear();
        EXPECT_TRUE(win::UpdateLayeredWindow(layered, nullptr, &size, &bits, &from, 0, &blend, win::ULW_ALPHA));
        return mPresents;
    };
    using Rects = std::vector<win::RECT>;
    EXPECT_EQ(push({}), (Rects{{0, 0, 8, 6}}));                                        // the first push
    EXPECT_EQ(push({}), Rects{});                                                      // the same pixels
    EXPECT_EQ(push({{8 * 2 + 3, 0xFF0000FF}}), (Rects{{3, 2, 4, 3}}));                 // one pixel
    // The pixels are (6, 1) and (1, 4). Right and bottom are exclusive, so their common bounds are
    // 1, 1 to 7, 5.
    EXPECT_EQ(push({{8 * 1 + 6, 0}, {8 * 4 + 1, 0x10101010}}), (Rects{{1, 1, 7, 5}}));  // their bounds
    EXPECT_EQ(push({}, 128), (Rects{{0, 0, 8, 6}}));                                   // the constant alpha
    // Without new pixels the same blend presents nothing; another presents the whole window.
    mPresents.clear();
    // The blend still has the constant alpha of 128 that the last push left in it.
    EXPECT_TRUE(win::UpdateLayeredWindow(layered, nullptr, nullptr, nullptr, nullptr, 0, &blend, win::ULW_ALPHA));
    EXPECT_EQ(mPresents, Rects{});
    blend.SourceConstantAlpha = 255;
    EXPECT_TRUE(win::UpdateLayeredWindow(layered, nullptr, nullptr, nullptr, nullptr, 0, &blend, win::ULW_ALPHA));
    EXPECT_EQ(mPresents, (Rects{{0, 0, 8, 6}}));
    // A new size presents the whole window.
    size = {4, 6};
    EXPECT_EQ(push({}), (Rects{{0, 0, 4, 6}}));

    // The screen shows what was pushed last.
    win::WindowImage image;
    ASSERT_TRUE(win::GetWindowImage(layered, &image));
    ASSERT_EQ(image.pixels.size(), 24u);
    // Rows are now 4 long. The changes at (3, 2) and (1, 4) are still within the width, while the
    // one at (6, 1) is cut off, so (1, 1) shows the original value.
    EXPECT_EQ(image.pixels[4 * 2 + 3], 0xFF0000FFu);
    EXPECT_EQ(image.pixels[4 * 1 + 1], 0x80402010u);
    EXPECT_EQ(image.pixels[4 * 4 + 1], 0x10101010u);
}

}  // namespace
