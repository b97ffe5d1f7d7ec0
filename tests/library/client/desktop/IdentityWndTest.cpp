/*
 * Runs the identity window on its own thread and checks what it shows and what it reports to the
 * main window. The fixture creates that main window on the test thread, and its window procedure
 * stores each event message in one static list. Start() launches the window thread and pumps until
 * a handle appears. After that the tests send system commands or call the thread object, pump
 * until the list has grown, and compare the codes. The screen is headless except in the last test,
 * which swaps in a real X server and puts the headless one back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "library/client/desktop/IdentityWnd.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/UEC.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/common/TestApplication.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/MessagePump.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace tavlin::test {
namespace {

constexpr win::UINT kPostEvent = win::WM_USER + 101;

// Static because MainProc is a plain function pointer and can't capture a fixture. The list
// therefore outlives a test, and SetUp clears it.
std::vector<std::pair<win::WPARAM, win::LPARAM>>& Posted() {
    static std::vector<std::pair<win::WPARAM, win::LPARAM>> posted;
    return posted;
}

win::LRESULT MainProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == kPostEvent) Posted().emplace_back(wParam, lParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// A headless 1024 x 768 screen, the Chinese strings and a stand-in main window that records what
// reaches it as message 1125.
class IdentityWndTest : public ::testing::Test {
protected:
    // The display backend comes first because the windows are created on it, and the Chinese
    // strings must be in place before Start(), since the window takes its title and menu texts
    // from them.
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        win::WNDCLASS main;
        main.lpszClassName = "identity_test_main";
        main.lpfnWndProc = &MainProc;
        win::RegisterClass(main);
        mainWindow = win::CreateWindowEx(0, "identity_test_main", "main", win::WS_POPUP, 0, 0, 8, 8, nullptr, 0, nullptr);
        Posted().clear();
    }
    // Ends the window thread before destroying the main window it posts to, then pumps what is
    // still queued. Both steps cope with a test that has already ended the thread or set
    // mainWindow to null.
    void TearDown() override {
        thread.reset();
        if (mainWindow) win::DestroyWindow(mainWindow);
        PumpMessages();
        Helper::SetStringResourceSource(nullptr);
    }
    // The handle appears only once the new thread has made its window, so this pumps while it
    // waits. On a timeout it returns null after a non-fatal failure, which is why callers assert
    // on the result.
    win::HWND Start() {
        thread = std::make_unique<IdentityWndThread>(mainWindow);
        EXPECT_TRUE(thread->CreateThread());
        EXPECT_TRUE(PumpUntil([&] { return thread->GetWindowHandle() != nullptr; }));
        return thread->GetWindowHandle();
    }
    // The codes posted to the main window (all on channel 5).
    static std::vector<win::LPARAM> Codes() {
        std::vector<win::LPARAM> codes;
        for (const auto& [channel, code] : Posted()) {
            // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can't be used in a
            // function that returns a value.
            EXPECT_EQ(channel, static_cast<win::WPARAM>(EventType::UserInterface));
            codes.push_back(code);
        }
        return codes;
    }

    TestApplication app;
    win::HWND mainWindow = nullptr;
    // Empty until Start(). Held by pointer so that a test can end the thread before TearDown does.
    std::unique_ptr<IdentityWndThread> thread;
};

TEST_F(IdentityWndTest, StandsOnTheScreenShapedEmptyWithItsTitleAndThreeMenuItems) {
    const win::HWND hwnd = Start();
    ASSERT_NE(hwnd, nullptr);
    win::RECT rect;
    ASSERT_TRUE(win::GetWindowRect(hwnd, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_LE(rect.right, 1024);
    EXPECT_LE(rect.bottom, 768);
    // Starts with one rectangle so that an empty result proves the call replaced the contents. The
    // window counts as visible although its region is empty.
    std::vector<win::RECT> region{win::RECT{0, 0, 1, 1}};
    EXPECT_TRUE(win::GetWindowRgn(hwnd, &region));
    EXPECT_TRUE(region.empty());
    EXPECT_EQ(win::GetWindowText(hwnd), "桌面聊天");
    EXPECT_TRUE(win::IsWindowVisible(hwnd));
    ui::Menu* menu = ui::GetSystemMenu(hwnd, false);
    ASSERT_NE(menu, nullptr);
    // Fatal, because the loop below reads exactly three positions.
    ASSERT_EQ(menu->GetMenuItemCount(), 3);
    const std::pair<win::UINT, const char*> items[] = {
        {win::SC_MINIMIZE, "隐藏"}, {win::SC_RESTORE, "还原"}, {IdentityWnd::kLeaveCommand, "退出聊天"}};
    for (int i = 0; i < 3; ++i) {
        char text[32] = {};
        menu->GetMenuString(static_cast<win::UINT>(i), text, sizeof(text), ui::MF_BYPOSITION);
        EXPECT_EQ(menu->GetMenuItemID(i), items[i].first);
        EXPECT_STREQ(text, items[i].second);
    }
}

TEST_F(IdentityWndTest, SystemCommandsReachTheMainThreadAsEventsAndACloseIsSwallowed) {
    const win::HWND hwnd = Start();
    ASSERT_NE(hwnd, nullptr);
    // Each command is waited for before the next, so that the iconic state is checked between the
    // two and the order of the codes is fixed.
    win::PostMessage(hwnd, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
    ASSERT_TRUE(PumpUntil([] { return Posted().size() == 1; }));
    EXPECT_TRUE(win::IsIconic(hwnd));
    win::PostMessage(hwnd, win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    ASSERT_TRUE(PumpUntil([] { return Posted().size() == 2; }));
    EXPECT_FALSE(win::IsIconic(hwnd));
    // A close posts nothing and leaves the window; the leave command after it is the next post.
    win::PostMessage(hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    win::PostMessage(hwnd, win::WM_SYSCOMMAND, IdentityWnd::kLeaveCommand, 0);
    ASSERT_TRUE(PumpUntil([] { return Posted().size() == 3; }));
    EXPECT_TRUE(win::IsWindow(hwnd));
    // The direct call has to give the same HideDesktop code as the minimise command did.
    thread->MinimizeWindow();
    ASSERT_TRUE(PumpUntil([] { return Posted().size() == 4; }));
    EXPECT_EQ(Codes(), (std::vector<win::LPARAM>{UEC::HideDesktop, UEC::ShowDesktop, UEC::LogoutChat, UEC::HideDesktop}));
}

TEST_F(IdentityWndTest, FlashesItsButtonAndDoesNothingWithoutAWindow) {
    IdentityWndThread idle(mainWindow);
    idle.FlashWindow();
    idle.MinimizeWindow();
    EXPECT_EQ(idle.GetWindowHandle(), nullptr);
    // A wrongly posted event would reach the list only when dispatched, so the queue is pumped
    // before the list is checked.
    PumpMessages();
    EXPECT_TRUE(Posted().empty());

    const win::HWND hwnd = Start();
    ASSERT_NE(hwnd, nullptr);
    thread->FlashWindow();
    EXPECT_TRUE(win::IsWindowFlashing(hwnd));
}

TEST_F(IdentityWndTest, QuitEndsTheThreadAndItsWindowBeforeItReturns) {
    const win::HWND hwnd = Start();
    ASSERT_NE(hwnd, nullptr);
    // The main thread keeps flashing and minimising while the thread ends.
    std::atomic<bool> done{false};
    // Calls the thread object from a second thread so that the calls overlap Quit() and go on
    // after it. The checks before join() are non-fatal on purpose: leaving the test early would
    // destroy a joinable std::thread, which terminates the program.
    std::thread caller([&] {
        while (!done) {
            thread->FlashWindow();
            thread->MinimizeWindow();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    thread->Quit();
    EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_EQ(thread->GetWindowHandle(), nullptr);
    // Set only after Quit() has returned, so some calls can also meet a thread that has already
    // ended.
    done = true;
    caller.join();
}

// The identity window on an X server without a window manager: its title, its flash and a
// minimise that the test makes as a manager would (WM_STATE).
TEST_F(IdentityWndTest, OnAnXServerItsTitleFlashAndTheManagersMinimiseReachTheChat) {
    Xvfb server("1024x768x24");
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    // The main window was made on the headless backend, so it goes before the switch and is
    // created again on the X server. The window class from SetUp is used again.
    win::DestroyWindow(mainWindow);
    ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(server.Name())));
    mainWindow = win::CreateWindowEx(0, "identity_test_main", "main", win::WS_POPUP, 0, 0, 8, 8, nullptr, 0, nullptr);
    ::Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    const win::HWND hwnd = Start();
    ASSERT_NE(hwnd, nullptr);
    // The X window named "桌面聊天".
    ::Window window = 0;
    ASSERT_TRUE(PumpUntil([&] {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // Without a window manager nothing reparents the window, so it is a direct child of the
        // root. The search repeats until the title has been set.
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
        for (unsigned int i = 0; i < count && !window; ++i) {
            char* title = nullptr;
            if (XFetchName(display, children[i], &title) && title) {
                if (std::string(title) == "桌面聊天") window = children[i];
                XFree(title);
            }
        }
        if (children) XFree(children);
        return window != 0;
    }));
    // On the screen, and nothing of it shows: no bounding shape and no frame decorations.
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_GE(attributes.x, 0);
    EXPECT_GE(attributes.y, 0);
    EXPECT_LE(attributes.x + attributes.width, 1024);
    EXPECT_LE(attributes.y + attributes.height, 768);
    // Starts at -1 so that a count of 0 can only have been written by the call.
    int count = -1, ordering = 0;
    XRectangle* shape = XShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
    if (shape) XFree(shape);
    EXPECT_EQ(count, 0);
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* hints = nullptr;
    ASSERT_EQ(XGetWindowProperty(display, window, motif, 0, 5, False, motif, &type, &format, &items, &after,
                                 &hints),
              Success);
    ASSERT_EQ(items, 5U);
    // Xlib hands back format 32 data as an array of long, even where long has 64 bits.
    const long* values = reinterpret_cast<const long*>(hints);
    EXPECT_EQ(values[0] & 2, 2);  // decorations given
    EXPECT_EQ(values[2], 0);      // none
    XFree(hints);
    thread->FlashWindow();
    EXPECT_TRUE(PumpUntil([&] {
        // Null as long as the window has no hints, and polled because the flash arrives over
        // another connection than this one.
        XWMHints* hints = XGetWMHints(display, window);
        const bool urgent = hints && (hints->flags & XUrgencyHint);
        if (hints) XFree(hints);
        return urgent;
    }));
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long iconic[2] = {IconicState, 0};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(iconic), 2);
    // Nothing after this reads from the test's own connection, so without the flush the change
    // could stay in Xlib's buffer and the wait would time out.
    XFlush(display);
    EXPECT_TRUE(PumpUntil([] { return !Posted().empty(); }));
    EXPECT_EQ(Codes(), std::vector<win::LPARAM>{UEC::HideDesktop});
    EXPECT_TRUE(win::IsIconic(hwnd));
    // Everything on the X server goes before the backend changes back: the window thread, the
    // test's connection, then the main window. The null handle keeps TearDown from destroying it
    // twice. The server itself is a local and outlives all of these steps.
    thread.reset();
    XCloseDisplay(display);
    win::DestroyWindow(mainWindow);
    mainWindow = nullptr;
    PumpMessages();
    win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
}

}  // namespace
}  // namespace tavlin::test
