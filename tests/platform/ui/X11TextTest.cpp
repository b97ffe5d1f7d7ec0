#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/sys/Process.h"
#include "platform/ui/Controls.h"
#include "platform/win/Clipboard.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/platform/win/Xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Two edits in a window of a private X server.
class X11TextTest : public UiTest {
protected:
    void SetUp() override {
        if (mServer.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
        UiTest::SetUp();
        auto backend = win::CreateX11Backend(mServer.Name());
        ASSERT_TRUE(backend);
        ASSERT_TRUE(win::UseDisplayBackend(std::move(backend)));
        mFrame = win::CreateWindowEx(0, ui::AfxRegisterWndClass(0, win::IDC_ARROW, true, 0xFFF0F0F0), "x11 text",
                                     win::WS_POPUP | win::WS_VISIBLE, 10, 10, 240, 100, nullptr, 0, nullptr);
        mFirst = win::CreateWindowEx(0, "Edit", "", win::WS_CHILD | win::WS_VISIBLE | ui::ES_AUTOHSCROLL, 10, 10, 200,
                                     24, mFrame, 1, nullptr);
        mSecond = win::CreateWindowEx(0, "Edit", "", win::WS_CHILD | win::WS_VISIBLE | ui::ES_AUTOHSCROLL, 10, 50, 200,
                                      24, mFrame, 2, nullptr);
        win::SetActiveWindow(mFrame);
        win::SetFocus(mFirst);
        PumpFor(std::chrono::milliseconds(100));
    }
    void TearDown() override {
        if (mServer.Name().empty()) return;
        UiTest::TearDown();
        win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));
    }
    template <class Condition>
    bool PumpUntil(Condition condition) {
        for (int i = 0; i < 300; ++i) {
            Pump();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void PumpFor(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    Xvfb mServer;
    win::HWND mFrame = nullptr;
    win::HWND mFirst = nullptr;
    win::HWND mSecond = nullptr;
};

TEST_F(X11TextTest, TypedTextReachesTheFocusedEditThroughTheInputMethod) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    const std::string display = "DISPLAY=" + mServer.Name();
    // The typing tool maps a spare key to 积 only for a moment: a slow pace lets the layer read it;
    // it reads its argument as UTF-8 only in a UTF-8 locale.
    const pid_t typist = sys::StartProcess({"/usr/bin/env", display, "LC_ALL=C.UTF-8", "/usr/bin/xdotool", "type", "--delay", "150", "ab积c"});
    ASSERT_GT(typist, 0);
    const bool typed = PumpUntil([&] { return win::GetWindowText(mFirst) == "ab积c"; });
    sys::WaitProcess(typist);
    EXPECT_TRUE(typed) << win::GetWindowText(mFirst);
}

TEST_F(X11TextTest, CopiedTextPastesThroughTheXClipboard) {
    win::SetWindowText(mFirst, "copied 文字");
    win::SendMessage(mFirst, ui::EM_SETSEL, 0, -1);
    win::SendMessage(mFirst, ui::WM_COPY, 0, 0);
    // Another client reads the CLIPBOARD selection while the layer answers.
    ::Display* other = XOpenDisplay(mServer.Name().c_str());
    ASSERT_NE(other, nullptr);
    const ::Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
    const Atom property = XInternAtom(other, "TEST_PASTE", False);
    XConvertSelection(other, clipboard, utf8, property, window, CurrentTime);
    XFlush(other);
    XEvent event;
    ASSERT_TRUE(PumpUntil([&] { return XCheckTypedWindowEvent(other, window, SelectionNotify, &event) != 0; }));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(other, window, property, 0, 1024, True, AnyPropertyType, &type, &format, &count, &after,
                                 &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count), "copied 文字");
    XFree(data);

    // Now the other client owns the clipboard; the paste asks it.
    std::atomic<bool> serving{true};
    XSetSelectionOwner(other, clipboard, window, CurrentTime);
    XSync(other, False);  // the server has the new owner before the paste asks
    std::thread server([&] {
        while (serving) {
            while (XPending(other)) {
                XEvent request;
                XNextEvent(other, &request);
                if (request.type != SelectionRequest) continue;
                const std::string text = "from X 积分";
                XChangeProperty(other, request.xselectionrequest.requestor, request.xselectionrequest.property, utf8, 8,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.xselectionrequest.requestor;
                reply.xselection.selection = request.xselectionrequest.selection;
                reply.xselection.target = request.xselectionrequest.target;
                reply.xselection.property = request.xselectionrequest.property;
                reply.xselection.time = request.xselectionrequest.time;
                XSendEvent(other, request.xselectionrequest.requestor, False, NoEventMask, &reply);
                XFlush(other);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    win::SendMessage(mSecond, ui::WM_PASTE, 0, 0);
    serving = false;
    server.join();
    XCloseDisplay(other);
    EXPECT_EQ(win::GetWindowText(mSecond), "from X 积分");
}

}  // namespace
