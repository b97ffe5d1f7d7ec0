#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Process.h"
#include "tests/tavlin_client/Road.h"
#include "tests/tavlin_client/TestHome.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include "tests/platform/web/webkit/ScreenCapture.h"
#include "tests/tavlin_client/XDesktop.h"

namespace tavlin::test {
namespace {

// Layout widths and places of the program's windows (client areas).
constexpr int kMasterWidth = 282, kStudioWidth = 767, kInvitationWidth = 400;
constexpr win::POINT kBagButton{229, 191};         // the master window's "背包"
constexpr win::POINT kAcceptButton{183, 114};      // the invitation's "好啊"
constexpr win::POINT kRevertButton{545, 218};      // the studio's revert button: it asks in a box
constexpr win::POINT kStudioBlank{60, 400};        // a place of the studio that does nothing
constexpr win::RECT kPageButtons{140, 500, 505, 526};  // the studio's page buttons
constexpr win::POINT kHatItem{436, 83};            // the backpack's hat: a click takes it off or puts it on
constexpr win::POINT kSaveOutfit{707, 218};        // "保存换装"

// What one look at the screen found of the figures.
struct FigureLook {
    int figures = 0;
    int emptyOutlines = 0;
    int loading = 0;      // figures loading: they show the loading ring, 128 pixels square
    double blackest = 0;  // the largest share of black pixels inside a figure's outline
    // Figures with an empty outline that showed themselves at an earlier look, as "size at place".
    std::vector<std::string> vanished;
    std::set<::Window> undrawn;  // figures with an empty outline that never showed themselves yet
};

// The demo on an X desktop with a window manager (openbox) and a tray, as a member has it: the
// member's windows and the desktop figures, bubbles and chat box of the program.
class StackingOnXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mDesk.Problem().empty()) GTEST_SKIP() << mDesk.Problem();
        if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
        if (const std::string why = mDesk.RunWindowManager(); !why.empty()) GTEST_SKIP() << why;
    }
    void TearDown() override {
        if (mDemo > 0) {
            ::kill(-mDemo, SIGTERM);
            if (sys::WaitProcess(mDemo, 60000) == -1) ::kill(-mDemo, SIGKILL);
        }
    }

    void StartDemo() {
        const std::string home = MakeProgramFolder("stacking-x11", "");
        mOutput = home + "/demo.out";
        mLog = home + "/client.log";
        mDemo = mDesk.StartDemo(home, mOutput, {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
        ASSERT_GT(mDemo, 0);
    }

    std::string Output() { return ReadFile(mOutput) + "\n" + ReadFile(mLog); }

    // The program's shown window of the client width (inside its frame), or 0.
    ::Window OfWidth(int width, int height = 0) {
        for (const ::Window window : mDesk.Shown()) {
            const ::Window client = mDesk.ClientIn(window);
            const win::RECT place = mDesk.Place(client);
            if (place.Width() == width && (!height || place.Height() == height)) return client;
        }
        return 0;
    }

    ::Window WaitFor(int width, int height = 0) {
        ::Window window = 0;
        WaitUntil(120, [&] { return (window = OfWidth(width, height)) != 0; });
        return window;
    }

    // The studio opened by the master window's "背包" (clicked again when a click went astray), or 0.
    ::Window OpenStudio(::Window master) {
        ::Window studio = 0;
        int looks = 0;
        WaitUntil(120, [&] {
            if (looks++ % 200 == 0) ClickAt(master, kBagButton);
            return (studio = OfWidth(kStudioWidth)) != 0;
        });
        return studio;
    }

    bool ClickAt(::Window client, win::POINT at) {
        const win::RECT place = mDesk.Place(client);
        return mDesk.Xdotool({"mousemove", std::to_string(place.left + at.x), std::to_string(place.top + at.y), "click",
                              "1"});
    }

    ::Window Focus() {
        ::Window window = 0;
        int revert = 0;
        XGetInputFocus(mDesk.Display(), &window, &revert);
        return window;
    }

    // The window with the focus, for a failure's message: its title, size and place.
    std::string FocusName() {
        const ::Window focus = Focus();
        std::string name = mDesk.Title(focus);
        name.insert(name.begin(), '"');
        return name + "\" " + SizeAt(mDesk.Place(focus));
    }

    // The program's desktop windows: shown popups on the root of the connection that made `ours`
    // (figures, their names, bubbles, the chat box).
    std::vector<::Window> DesktopWindows(::Window ours) {
        std::vector<::Window> windows;
        for (const ::Window window : mDesk.Stack()) {
            XWindowAttributes attributes{};
            if ((window >> 21) == (ours >> 21) && XGetWindowAttributes(mDesk.Display(), window, &attributes) &&
                attributes.map_state == IsViewable && attributes.override_redirect)
                windows.push_back(window);
        }
        return windows;
    }

    // The desktop windows that stand above any of the frames of the windows; empty when none does.
    std::vector<::Window> AboveAny(::Window ours, const std::vector<::Window>& windows) {
        const std::vector<::Window> stack = mDesk.Stack();  // bottom first
        size_t lowest = stack.size();
        for (const ::Window window : windows) {
            const auto at = std::find(stack.begin(), stack.end(), mDesk.TopOf(window));
            lowest = std::min(lowest, static_cast<size_t>(at - stack.begin()));
        }
        std::vector<::Window> above;
        for (const ::Window desktop : DesktopWindows(ours)) {
            const auto at = std::find(stack.begin(), stack.end(), desktop);
            if (static_cast<size_t>(at - stack.begin()) > lowest) above.push_back(desktop);
        }
        return above;
    }

    // The desktop windows' rectangles' share of the area.
    double Covered(::Window ours, const win::RECT& area) {
        int covered = 0;
        std::vector<win::RECT> rects;
        for (const ::Window window : DesktopWindows(ours)) rects.push_back(mDesk.Place(window));
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                covered += std::any_of(rects.begin(), rects.end(), [&](const win::RECT& r) { return r.Contains({x, y}); });
        return static_cast<double>(covered) / (area.Width() * area.Height());
    }

    // The figures' windows of the connection that made `ours` (shown popups of a figure's height) as
    // the screen shows them, looked at while the server does nothing else: the share of black pixels
    // inside each one's outline (its bounding shape), and the outlines that are empty. Only the screen
    // under each figure is read: the whole screen takes the server long enough to hold up the program.
    // A figure's window shows an empty picture until its loading ring has come; one that has shown
    // itself (the ring or the figure) never shows nothing again.
    FigureLook LookAtFigures(::Window ours) {
        ::Display* display = mDesk.Display();
        const ::Window root = DefaultRootWindow(display);
        FigureLook look;
        std::vector<::Window> drawn;
        XGrabServer(display);
        const std::vector<::Window> windows = DesktopWindows(ours);
        XWindowAttributes screen{};
        XGetWindowAttributes(display, root, &screen);
        for (const ::Window window : windows) {
            const win::RECT place = mDesk.Place(window);
            if (place.Height() < 100 || place.right <= 0 || place.bottom <= 0) continue;
            ++look.figures;
            look.loading += place.Width() == 128 && place.Height() == 128;
            const win::RECT shown{std::max(place.left, 0), std::max(place.top, 0),
                                  std::min(place.right, screen.width), std::min(place.bottom, screen.height)};
            XImage* image =
                shown.IsEmpty()
                    ? nullptr
                    : XGetImage(display, root, shown.left, shown.top, static_cast<unsigned>(shown.Width()),
                                static_cast<unsigned>(shown.Height()), AllPlanes, ZPixmap);
            int count = 0, ordering = 0;
            XRectangle* outline = XShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
            int inside = 0, black = 0;
            for (int i = 0; i < count && image; ++i) {
                for (int y = outline[i].y; y < outline[i].y + outline[i].height; ++y) {
                    for (int x = outline[i].x; x < outline[i].x + outline[i].width; ++x) {
                        const int sx = place.left + x, sy = place.top + y;
                        if (!shown.Contains({sx, sy})) continue;
                        ++inside;
                        black += (XGetPixel(image, sx - shown.left, sy - shown.top) & 0xF8F8F8) == 0;
                    }
                }
            }
            if (outline) XFree(outline);
            if (image) XDestroyImage(image);
            if (inside == 0) {
                ++look.emptyOutlines;
                if (mDrawn.contains(window))
                    look.vanished.push_back(SizeAt(place));
                else
                    look.undrawn.insert(window);
            } else {
                look.blackest = std::max(look.blackest, static_cast<double>(black) / inside);
                drawn.push_back(window);
            }
        }
        mDrawn.insert(drawn.begin(), drawn.end());
        XUngrabServer(display);
        XSync(display, 0);
        return look;
    }

    // 100 looks 30 ms apart: no figure black in more than a fifth of its outline, none that showed
    // itself with an empty outline, and each figure shows itself by the last look.
    void WatchTheFigures(::Window ours, const std::string& when) {
        int black = 0, empty = 0, figures = 0;
        double blackest = 0;
        std::string vanished;
        FigureLook look;
        for (int i = 0; i < 100; ++i) {
            look = LookAtFigures(ours);
            // Without a compositing manager one push is an outline, then its picture: a look that the
            // server takes between the two (a loaded server may) shows the screen under the new
            // outline. A black picture is still there a moment later.
            if (look.blackest > 0.2) look = LookAtFigures(ours);
            figures = std::max(figures, look.figures);
            black += look.blackest > 0.2;
            empty += !look.vanished.empty();
            if (vanished.empty() && !look.vanished.empty()) vanished = look.vanished.front();
            blackest = std::max(blackest, look.blackest);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        EXPECT_GE(figures, 1) << when;
        EXPECT_EQ(black, 0) << when << ": looks with a black figure (at most " << blackest * 100 << " % black)";
        EXPECT_EQ(empty, 0) << when << ": looks where a figure that had shown itself shows nothing (first "
                            << vanished << ")";
        EXPECT_TRUE(look.undrawn.empty())
            << when << ": " << look.undrawn.size() << " figures never showed themselves";
    }

    std::vector<uint32_t> Pixels(web::Screen& screen, const win::RECT& area) {
        screen.Capture();
        std::vector<uint32_t> pixels;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) pixels.push_back(screen.At(x, y) & 0xFFFFFF);
        return pixels;
    }

    XDesktop mDesk;
    pid_t mDemo = -1;
    std::string mOutput;
    std::string mLog;
    std::set<::Window> mDrawn;  // the figures' windows that showed themselves at a look
};

win::RECT Shifted(const win::RECT& rect, const win::RECT& by) {
    return win::RECT{rect.left + by.left, rect.top + by.top, rect.right + by.left, rect.bottom + by.top};
}

TEST_F(StackingOnXvfbTest, TheActiveStudioItsBoxAndChooserStandAboveTheFiguresBubblesAndChatBox) {
    StartDemo();
    ASSERT_NE(mDesk.Dock(), 0u) << Output();
    const ::Window master = WaitFor(kMasterWidth);
    ASSERT_NE(master, 0u) << Output();
    // The member's own figure starts at the screen's bottom right, before any other comes. It acts out
    // its idle motions there, and one of them walks it elsewhere: it is followed by its window.
    ::Window ownFigure = 0;
    ASSERT_TRUE(WaitUntil(60, [&] {
        for (const ::Window window : DesktopWindows(master)) {
            const win::RECT place = mDesk.Place(window);
            if (place.Height() >= 100 && place.Contains({864, 548})) ownFigure = window;
        }
        return ownFigure != 0;
    })) << "no own figure at the screen's bottom right\n" << Output();

    // ana's invitation, taken: ana and bo come onto the desktop and talk in bubbles; the chat box opens.
    const ::Window invitation = WaitFor(kInvitationWidth, 180);
    ASSERT_NE(invitation, 0u) << Output();
    ASSERT_TRUE(WaitUntil(60, [&] { return AboveAny(invitation, {invitation}).empty(); }))
        << "the figures stand over the invitation";
    const auto viewable = [&](::Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(mDesk.Display(), window, &attributes) && attributes.map_state == IsViewable;
    };
    const auto count = [&](int minWidth, int minHeight, int maxHeight) {
        int n = 0;
        for (const ::Window window : DesktopWindows(master)) {
            const win::RECT place = mDesk.Place(window);
            n += place.Width() >= minWidth && place.Height() >= minHeight && place.Height() <= maxHeight;
        }
        return n;
    };
    web::Screen screen(mDesk.Name());
    ASSERT_TRUE(screen.Open());
    bool bubble = false, chatBox = false;  // the chat box hides after a while unused
    int looks = 0;
    const bool chatting = WaitUntil(120, [&] {
        if (looks++ % 100 == 0 && viewable(invitation)) ClickAt(invitation, kAcceptButton);  // again if it missed
        bubble = bubble || count(50, 30, 99) >= 1;
        chatBox = chatBox || count(300, 60, 200) >= 1;
        return count(40, 100, 400) >= 4 && bubble && chatBox;
    });
    screen.Capture();
    screen.WritePng(PicturePath("x11_stacking_chat.png"));
    ASSERT_TRUE(chatting) << "figures " << count(40, 100, 400) << ", bubble " << bubble << ", chat box " << chatBox
                          << "\n" << Output();

    // The studio opened by the member, placed where no desktop window reaches its page buttons.
    const ::Window studio = OpenStudio(master);
    ASSERT_NE(studio, 0u) << Output();
    const auto placeStudio = [&](int x, int y) {
        EXPECT_TRUE(mDesk.Xdotool({"windowmove", "--sync", std::to_string(studio), std::to_string(x), std::to_string(y)}));
        win::RECT place{};
        const bool placed = WaitUntil(60, [&] {
            place = mDesk.Place(studio);
            return std::abs(place.left - x) <= 2 && std::abs(place.top - y) <= 30;
        });
        EXPECT_TRUE(placed) << "the studio stands at " << place.left << "," << place.top << ", not at " << x << "," << y;
        return placed;
    };
    ASSERT_TRUE(placeStudio(190, 140));
    // A new studio takes the focus; one that has not is activated through the manager, not clicked:
    // a desktop window that stands over the place clicked, as a figure coming in does until it is
    // stacked, takes the click (and a figure clicked opens the chat box, which takes the focus).
    if (!WaitUntil(10, [&] { return Focus() == studio; })) {
        EXPECT_TRUE(mDesk.Xdotool({"windowactivate", std::to_string(studio)}));
    }
    ASSERT_TRUE(WaitUntil(60, [&] { return Focus() == studio; })) << "the studio has no focus";
    // Other members' figures step aside from our windows; the member's own does not. The studio is moved
    // so that its page buttons reach the own figure where it stands at the time, once it stands (a
    // walking figure's window is too narrow): their right end at its right, their middle at its middle.
    const auto overOwn = [&] {
        WaitUntil(30, [&] { return mDesk.Place(ownFigure).Width() >= 100; });
        const win::RECT own = mDesk.Place(ownFigure);
        return win::POINT{own.right - kPageButtons.right, (own.top + own.bottom) / 2 - kPageButtons.top};
    };
    win::POINT over = overOwn();
    // Moved over the figure, the active studio stands above every desktop window.
    ASSERT_TRUE(placeStudio(over.x, over.y));
    std::vector<::Window> above;
    EXPECT_TRUE(WaitUntil(60, [&] { return (above = AboveAny(studio, {studio})).empty(); }))
        << above.size() << " desktop windows over the studio";

    // Over the figures, the page buttons show the studio's own picture: what they show where nothing
    // covers them. Each look waits until the studio is settled there (its page bar is drawn once its
    // list came, which takes a while on a loaded machine), and the two looks are taken again while
    // they differ: a studio still drawing differs from look to look, a figure above it in every one.
    const auto inked = [](const std::vector<uint32_t>& pixels) {  // the page bar's buttons and text drawn
        std::map<uint32_t, size_t> colours;
        for (const uint32_t pixel : pixels) ++colours[pixel];
        size_t ground = 0;
        for (const auto& [colour, n] : colours) ground = std::max(ground, n);
        return pixels.size() - ground > 300;
    };
    const auto settledLook = [&](int x, int y, std::vector<uint32_t>& pixels) {
        if (!placeStudio(x, y)) return false;
        const win::RECT place = mDesk.Place(studio);
        mDesk.Xdotool({"mousemove", std::to_string(place.left + kStudioBlank.x), std::to_string(place.top + kStudioBlank.y)});
        std::vector<uint32_t> last;
        return WaitUntil(30, [&] {
            pixels = Pixels(screen, Shifted(kPageButtons, mDesk.Place(studio)));
            const bool same = pixels == last && inked(pixels);
            last = pixels;
            return same;
        });
    };
    std::vector<uint32_t> clear, covered;
    size_t differ = 0;
    double reach = 0;
    bool agree = false;
    for (int round = 0; round < 4 && !agree; ++round) {
        const bool settled = settledLook(190, 140, clear);
        over = overOwn();
        const bool settledOver = settledLook(over.x, over.y, covered);
        reach = Covered(master, Shifted(kPageButtons, mDesk.Place(studio)));
        differ = 0;
        for (size_t i = 0; i < covered.size() && i < clear.size(); ++i) differ += !Near(covered[i], clear[i], 8);
        agree = settled && settledOver && clear.size() == covered.size() && differ * 100 < covered.size() && reach > 0.2;
    }
    screen.Capture();
    screen.WritePng(PicturePath("x11_stacking_studio.png"));
    EXPECT_TRUE(agree) << differ << " of " << covered.size() << " pixels of the page buttons differ from where nothing "
                       << "covers them; desktop windows reach " << reach * 100 << " % of them; "
                       << AboveAny(studio, {studio}).size() << " desktop windows stand over the studio, which "
                       << (Focus() == studio ? "has the focus" : "does not have the focus, " + FocusName() + " has");

    // The studio's box stands above them too. The revert button shows once the studio has chosen its
    // first list, which takes a while on a loaded machine: clicked again while no new framed window shows.
    const std::set<::Window> before = mDesk.Shown();
    ::Window box = 0;
    looks = 0;
    bool opened = false;
    const bool boxed = WaitUntil(120, [&] {
        const std::set<::Window> shown = mDesk.Shown();
        opened = std::any_of(shown.begin(), shown.end(), [&](::Window w) {
            return !before.contains(w) && mDesk.ClientIn(w) != w;  // a new framed window
        });
        if (looks++ % 100 == 0 && !opened) ClickAt(studio, kRevertButton);
        const ::Window focus = Focus();
        box = focus != studio && mDesk.Place(focus).Width() > 100 && (focus >> 21) == (studio >> 21) ? focus : 0;
        return box != 0;
    });
    if (!boxed) {
        screen.Capture();
        screen.WritePng(PicturePath("x11_stacking_no_box.png"));
    }
    ASSERT_TRUE(boxed) << (opened ? "a box shows without the focus" : "no box shows") << ", the demo "
                       << (::kill(mDemo, 0) == 0 ? "runs" : "ended") << "\n" << Output();
    EXPECT_TRUE(WaitUntil(60, [&] { return (above = AboveAny(studio, {studio, box})).empty(); }))
        << above.size() << " desktop windows over the studio or its box";
    screen.Capture();
    screen.WritePng(PicturePath("x11_stacking_box.png"));
    ASSERT_TRUE(mDesk.Xdotool({"key", "Escape"}));
    ASSERT_TRUE(WaitUntil(60, [&] { return Focus() == studio; })) << "the box stays";

    // Another program's window made transient for the studio (as a chooser is) takes the focus: it and
    // the studio stay above them.
    ::Display* display = mDesk.Display();
    const ::Window chooser = XCreateSimpleWindow(display, DefaultRootWindow(display), 300, 200, 300, 200, 0, 0, 0x40C080);
    XSetTransientForHint(display, chooser, studio);
    XMapWindow(display, chooser);
    XSync(display, 0);
    ASSERT_TRUE(WaitUntil(60, [&] { return mDesk.TopOf(chooser) != chooser; })) << "the manager frames no chooser";
    ASSERT_TRUE(mDesk.Xdotool({"windowactivate", "--sync", std::to_string(chooser)}));
    EXPECT_TRUE(WaitUntil(60, [&] { return (above = AboveAny(studio, {studio, chooser})).empty(); }))
        << above.size() << " desktop windows over the studio or the chooser";
    XDestroyWindow(display, chooser);
    XSync(display, 0);

    // Another program's own window active: the figures stand above it again.
    const ::Window other = mDesk.MakeWindow(win::RECT{300, 300, 900, 700}, 0x4080C0);
    ASSERT_TRUE(mDesk.Xdotool({"windowactivate", "--sync", std::to_string(other)}));
    EXPECT_TRUE(WaitUntil(60, [&] {
        const std::vector<::Window> stack = mDesk.Stack();
        const auto frame = std::find(stack.begin(), stack.end(), mDesk.TopOf(other));
        const std::vector<::Window> desktop = DesktopWindows(studio);
        return !desktop.empty() && std::all_of(desktop.begin(), desktop.end(), [&](::Window window) {
            return std::find(stack.begin(), stack.end(), window) > frame;
        });
    })) << "the figures stand below another program's window";
    EXPECT_EQ(::kill(mDemo, 0), 0) << "the demo ended\n" << Output();
}

// A window the program opens by itself leaves the focus where the member has it; one the member
// opens with a click takes it.
TEST_F(StackingOnXvfbTest, TheMasterWindowTakesNoFocusFromAnotherProgramButTheStudioOpenedByAClickDoes) {
    const ::Window other = mDesk.MakeWindow(win::RECT{20, 300, 300, 500}, 0x4080C0);
    ASSERT_TRUE(mDesk.Xdotool({"windowactivate", "--sync", std::to_string(other)}));
    ASSERT_TRUE(WaitUntil(60, [&] { return Focus() == other; }));
    StartDemo();
    ASSERT_NE(mDesk.Dock(), 0u) << Output();
    const ::Window master = WaitFor(kMasterWidth);
    ASSERT_NE(master, 0u) << Output();
    web::Screen screen(mDesk.Name());
    ASSERT_TRUE(screen.Open());
    std::vector<uint32_t> last;
    ASSERT_TRUE(WaitUntil(60, [&] {  // the master window is painted: its opening is over
        const std::vector<uint32_t> now = Pixels(screen, mDesk.Place(master));
        const bool same = Settled(now, last) && screen.Share(mDesk.Place(master), 0x000000, 8) < 0.02;
        last = now;
        return same;
    })) << Output();
    EXPECT_EQ(Focus(), other) << "the master window took the focus";

    const ::Window studio = OpenStudio(master);
    ASSERT_NE(studio, 0u) << Output();
    EXPECT_TRUE(WaitUntil(60, [&] { return Focus() == studio; })) << "the studio opened by a click has no focus";
}

}  // namespace
}  // namespace tavlin::test

namespace tavlin::test {
namespace {

// The figures never show black or empty: while they idle, and while the own figure is dressed anew
// after an outfit save.
TEST_F(StackingOnXvfbTest, FiguresShowNeitherBlackNorEmptyWhileIdleAndAfterAnOutfitSave) {
    const ::Window other = mDesk.MakeWindow(win::RECT{0, 740, 20, 760}, 0x4080C0);
    StartDemo();
    ASSERT_NE(mDesk.Dock(), 0u) << Output();
    const ::Window master = WaitFor(kMasterWidth);
    ASSERT_NE(master, 0u) << Output();
    // Idle once the figures have loaded: a figure shows an empty picture, then the loading ring, and
    // then itself, which takes a while on a loaded machine. The ring comes back whenever a figure
    // starts an animation it has not loaded yet (the first idle animations soon after).
    int loaded = 0;
    ASSERT_TRUE(WaitUntil(300, [&] {
        const FigureLook look = LookAtFigures(master);
        loaded = look.figures >= 3 && look.emptyOutlines == 0 && look.loading == 0 ? loaded + 1 : 0;
        return loaded >= 10;
    })) << Output();
    WatchTheFigures(master, "idle");

    const ::Window studio = OpenStudio(master);
    ASSERT_NE(studio, 0u) << Output();
    web::Screen screen(mDesk.Name());
    ASSERT_TRUE(screen.Open());
    std::vector<uint32_t> last;
    ASSERT_TRUE(WaitUntil(60, [&] {  // the backpack is shown
        const std::vector<uint32_t> now = Pixels(screen, mDesk.Place(studio));
        const bool same = Settled(now, last);
        last = now;
        return same;
    }));
    ASSERT_TRUE(ClickAt(studio, kHatItem));
    ASSERT_TRUE(ClickAt(studio, kSaveOutfit));
    ASSERT_TRUE(mDesk.Xdotool({"windowactivate", std::to_string(other)}));  // the figures in front again
    WatchTheFigures(master, "after the outfit save");
}

}  // namespace
}  // namespace tavlin::test
