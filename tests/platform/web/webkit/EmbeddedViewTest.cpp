#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/Log.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/platform/web/WebTestSupport.h"
#include "tests/platform/web/webkit/KeptContexts.h"
#include "tests/platform/web/webkit/WebKitTestSupport.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>
#include <X11/keysym.h>

#include "tests/platform/web/webkit/ScreenCapture.h"
#include "tests/support/Pictures.h"

namespace web {
namespace {

constexpr uint32_t kRed = 0xFF0000;

class EmbeddedViewTest : public WebTest {
protected:
    void SetUp() override {
        WebTest::SetUp();
        if (const std::string why = WhyNoEngine(); !why.empty()) GTEST_SKIP() << why;
        ::setenv("DISPLAY", SharedDisplay().c_str(), 1);
        ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(SharedDisplay())));
        UseWebKitEngine();
        KeepEngineContexts();
        win::WNDCLASS plain;
        plain.lpszClassName = "page";
        plain.lpfnWndProc = &win::DefWindowProc;
        win::RegisterClass(plain);
    }
    void TearDown() override {
        ui::SetLogSink({});
        SetSandboxCheck({});
        SetScriptEngineMaker(nullptr);
        mEngine.reset();
        EXPECT_TRUE(EndTestPages());
        WebTest::TearDown();
        win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));  // the X server may end first
    }
    static void TearDownTestSuite() { EXPECT_TRUE(EndKeptContexts()); }

    // Calls the warm-up, running the loop between calls, until it is done; the calls it took, 0 when
    // it did not end.
    static int WarmUp(const EngineSettings& settings) {
        int calls = 0;
        bool done = false;
        return LoopUntil([&] {
                   if (!done) ++calls, done = !WarmUpEngine(settings);
                   return done;
               })
                   ? calls
                   : 0;
    }

    // Runs the program's message loop (which runs the engine's) until `done`.
    static bool LoopUntil(const std::function<bool()>& done) {
        return PumpEngineUntil([&] {
            tavlin::test::PumpMessages();
            return done();
        });
    }

    struct PageWindows {
        win::HWND top;
        win::HWND view;
    };
    // A top-level window at `place` (screen) with a page view at `view` (its client area), both
    // shown or both hidden, and a new engine attached to the view.
    PageWindows OpenView(const win::RECT& place, const win::RECT& view, bool shown = true) {
        const win::DWORD visible = shown ? win::WS_VISIBLE : 0;
        PageWindows windows;
        windows.top = win::CreateWindowEx(0, "page", "page", win::WS_POPUP | visible, place.left, place.top,
                                          place.Width(), place.Height(), nullptr, 0, nullptr);
        windows.view = win::CreateWindowEx(0, "page", "", win::WS_CHILD | visible, view.left, view.top, view.Width(),
                                           view.Height(), windows.top, 1, nullptr);
        mEngine = CreateEngine(EngineSettings{});
        mEngine->SetEvents(&mEvents);
        mEngine->AttachWindow(windows.view);
        return windows;
    }

    RecordingEvents mEvents;
    std::unique_ptr<Engine> mEngine;
};

TEST_F(EmbeddedViewTest, PageViewShowsThePageInItsWindowAndFollowsIt) {
    // The box starts blue; the page's script turns it red.
    WritePage("box.html",
              "<body style='margin:0;background:#ffffff'>"
              "<div id='box' style='width:100px;height:60px;background:#0000ff'></div>"
              "<p style='font-size:20px'>text on the page</p>"
              "<script>document.getElementById('box').style.background = '#ff0000';</script></body>");
    const auto [top, view] = OpenView(win::RECT{10, 10, 310, 230}, win::RECT{20, 20, 260, 180});
    ASSERT_EQ(dynamic_cast<HeadlessEngine*>(mEngine.get()), nullptr) << "the engine of an X display";
    mEngine->Navigate(PageUrl("box.html"));

    Screen screen(SharedDisplay());
    ASSERT_TRUE(screen.Open());
    // The box at the view's place (screen 30,30) and, after a move and a resize, at its new place.
    const win::RECT box{32, 32, 128, 88};
    ASSERT_TRUE(LoopUntil([&] {
        screen.Capture();
        return screen.Share(box, kRed) > 0.95;
    })) << "the page's box did not appear red in the view";
    EXPECT_EQ(mEvents.lines.back(), "document " + PageUrl("box.html"));
    EXPECT_LT(screen.Share(win::RECT{30, 95, 250, 120}, 0xFFFFFF), 0.97) << "no text below the box";
    screen.WritePng(tavlin::test::PicturePath("tavlin-embedded-view.png"));

    win::SetWindowPos(view, nullptr, 150, 100, 140, 100, win::SWP_NOZORDER);
    const win::RECT moved{162, 112, 258, 168};
    EXPECT_TRUE(LoopUntil([&] {
        screen.Capture();
        return screen.Share(moved, kRed) > 0.95 && screen.Share(box, kRed) < 0.05;
    })) << "the view did not follow its window";

    win::ShowWindow(view, win::SW_HIDE);
    EXPECT_TRUE(LoopUntil([&] {
        screen.Capture();
        return screen.Share(moved, kRed) < 0.05;
    })) << "the hidden view still shows";
    win::DestroyWindow(top);
}

// A view lower than a window's usual least height: the page is laid out to the view's own height,
// so what stands at its bottom (a page's band fixed there) shows in it.
TEST_F(EmbeddedViewTest, AShortViewShowsTheBottomOfItsPage) {
    WritePage("band.html", "<body style='margin:0;background:#ffffff'><div style='position:fixed;left:0;right:0;"
                           "bottom:0;height:30px;background:#ff0000'></div></body>");
    const auto [top, view] = OpenView(win::RECT{10, 10, 252, 122}, win::RECT{0, 0, 242, 80});
    mEngine->Navigate(PageUrl("band.html"));
    Screen screen(SharedDisplay());
    ASSERT_TRUE(screen.Open());
    const win::RECT band{12, 62, 248, 88};
    EXPECT_TRUE(LoopUntil([&] {
        screen.Capture();
        return screen.Share(band, kRed) > 0.95;
    })) << "the page's bottom band did not show at the view's bottom";
    screen.WritePng(tavlin::test::PicturePath("tavlin-short-view.png"));
    win::DestroyWindow(top);
}

// Presses and releases the key of `keysym` as the X server would give it to `window`.
void SendKey(::Display* display, ::Window window, KeySym keysym) {
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = 1;
        event.xkey.keycode = XKeysymToKeycode(display, keysym);
        XSendEvent(display, window, 1, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

// The window gaining or losing the keyboard focus, as the X server would tell it.
void SendFocus(::Display* display, ::Window window, int type) {
    XEvent event{};
    event.xfocus.type = type;
    event.xfocus.display = display;
    event.xfocus.window = window;
    event.xfocus.mode = NotifyNormal;
    event.xfocus.detail = NotifyNonlinear;
    XSendEvent(display, window, 0, FocusChangeMask, &event);
    XFlush(display);
}

TEST_F(EmbeddedViewTest, KeysOfItsWindowReachTheFocusedPageOutsideThePointer) {
    WritePage("field.html",
              "<body><input id='field' autofocus>"
              "<script>function Focused() { return document.hasFocus() && document.activeElement.id; }"
              "function Value() { return document.getElementById('field').value; }</script></body>");
    const win::HWND top = OpenView(win::RECT{10, 10, 310, 230}, win::RECT{0, 60, 300, 220}).top;
    mEngine->Navigate(PageUrl("field.html"));
    ASSERT_TRUE(LoopUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back().starts_with("document"); }));
    const auto call = [&](const std::string& name) {
        com::Dispatch* script = mEngine->GetDocument()->GetScript();
        com::DISPID id = 0;
        com::Variant result;
        if (script->GetIDsOfNames(name, &id) == com::S_OK) script->Invoke(id, {}, &result);
        return result;
    };
    ASSERT_TRUE(LoopUntil([&] { return call("Focused") == com::Variant("field"); })) << "the field has no focus: " << call("Focused").ToText();

    // The pointer rests outside the page, above it in the window; the keys go to the window.
    ::Display* typist = XOpenDisplay(SharedDisplay().c_str());
    ASSERT_NE(typist, nullptr);
    XWarpPointer(typist, 0, DefaultRootWindow(typist), 0, 0, 0, 0, 100, 30);
    ::Window window = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(typist, DefaultRootWindow(typist), DefaultRootWindow(typist), 100, 30, &x, &y, &window);
    ASSERT_NE(window, 0u) << "no window under the pointer";
    for (const KeySym key : {XK_a, XK_b, XK_c}) SendKey(typist, window, key);
    EXPECT_TRUE(LoopUntil([&] { return call("Value") == com::Variant("abc"); }))
        << "typed: " << call("Value").ToText();

    // Without the window's focus the page gets no keys; with it back, it does again.
    SendFocus(typist, window, FocusOut);
    SendKey(typist, window, XK_d);
    SendFocus(typist, window, FocusIn);
    SendKey(typist, window, XK_e);
    EXPECT_TRUE(LoopUntil([&] { return call("Value") == com::Variant("abce"); }))
        << "typed: " << call("Value").ToText();
    XCloseDisplay(typist);
    win::DestroyWindow(top);
}

TEST_F(EmbeddedViewTest, WithoutItsSandboxAPageViewGetsTheHeadlessEngine) {
    ASSERT_TRUE(EndKeptContexts());
    std::vector<std::string> log;
    ui::SetLogSink([&](ui::LogLevel, const std::string& text) { log.push_back(text); });
    static int run = 0;  // a reason of its own each run: each reason is told once a process
    const std::string reason = "no namespaces here (" + std::to_string(++run) + ")";
    SetSandboxCheck([reason] { return reason; });
    mEngine = CreateEngine(EngineSettings{});
    EXPECT_NE(dynamic_cast<HeadlessEngine*>(mEngine.get()), nullptr);
    mEngine = CreateEngine(EngineSettings{});
    EXPECT_EQ(log, (std::vector<std::string>{"pages are shown without script: the engine's sandbox cannot start: " + reason}));
    EXPECT_EQ(EngineProcessCount(), 0);
}

TEST_F(EmbeddedViewTest, AHiddenViewDrawsItsPageIntoAPicture) {
    const win::HWND top = OpenView(win::RECT{0, 0, 200, 100}, win::RECT{0, 0, 120, 80}, false).top;
    mEngine->LoadHtml("<body style='margin:0'><div style='width:60px;height:40px;background:#ff0000'></div></body>",
                      "http://127.0.0.1:9/picture");
    ASSERT_TRUE(LoopUntil([&] { return mEvents.lines.size() == 2; }));
    auto picture = gdi::Bitmap::Create(120, 80, true);
    gdi::Dc dc(picture);
    mEngine->Paint(dc, win::RECT{0, 0, 120, 80});
    EXPECT_EQ(picture->Pixel(10, 10), 0xFFFF0000u) << "the page's box, opaque";
    EXPECT_EQ(picture->Pixel(100, 70) >> 24, 0u) << "transparent where the page has no background";
    win::DestroyWindow(top);
}

// Whether the engine's web view (the child of its plug) is loading a page.
bool EngineViewIsLoading() {
    bool loading = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window; window = window->next) {
        if (GTK_IS_PLUG(window->data))
            loading = loading ||
                      webkit_web_view_is_loading(WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window->data))));
    }
    g_list_free(windows);
    return loading;
}

TEST_F(EmbeddedViewTest, AFailedLoadShowsTheEnginesErrorPageUnlessCancelled) {
    Screen screen(SharedDisplay());
    ASSERT_TRUE(screen.Open());
    const win::RECT shown{10, 10, 310, 230};
    for (const bool cancel : {false, true}) {
        mEvents.lines.clear();
        mEvents.cancelErrorPage = cancel;
        const win::HWND top = OpenView(shown, win::RECT{0, 0, shown.Width(), shown.Height()}).top;
        const std::string page = UnreachablePage();
        mEngine->Navigate(page);
        ASSERT_TRUE(LoopUntil([&] { return mEvents.lines.size() == 2; }));
        EXPECT_EQ(mEvents.lines.back(), "error " + page + " " + std::to_string(INET_E_CANNOT_CONNECT));
        if (cancel) {
            EXPECT_FALSE(EngineViewIsLoading()) << "an error page on its way";
            screen.Capture();
            EXPECT_FALSE(screen.ShowsText(shown)) << "the view shows a page";
        } else {
            // The engine's page says why, in dark text on white.
            EXPECT_TRUE(LoopUntil([&] {
                screen.Capture();
                return screen.ShowsText(shown);
            })) << "no error page in the view";
            screen.WritePng(tavlin::test::PicturePath("tavlin-error-page.png"));
            EXPECT_EQ(mEvents.lines.size(), 2u) << "the error page raises no events";
        }
        win::DestroyWindow(top);
        mEngine.reset();
    }
}

// Pages that call window.external.Foo and tell how it went.
class CallingEvents : public RecordingEvents {
public:
    int calls = 0;
    com::HRESULT OnExternalCall(const std::string& name, const std::vector<com::Variant>&, com::Variant*) override {
        if (name == "Foo") ++calls;
        return com::S_OK;
    }
};

std::string Answer(Engine& engine) {
    com::Dispatch* script = engine.GetDocument() ? engine.GetDocument()->GetScript() : nullptr;
    com::DISPID id = 0;
    com::Variant result;
    if (!script || script->GetIDsOfNames("Answer", &id) != com::S_OK || script->Invoke(id, {}, &result) != com::S_OK)
        return "?";
    return result.ToText();
}

// Started ahead, the engine shows the first view's page of the web host, which calls the client;
// closing the view ends every process of the engine.
TEST_F(EmbeddedViewTest, AfterAWarmUpTheFirstViewShowsItsPageAndClosingEndsTheEngine) {
    ASSERT_TRUE(EndKeptContexts());
    EngineSettings settings;
    settings.webHost = mHost->GetHostOption();
    EXPECT_GT(WarmUp(settings), 3) << "the warm-up goes a step a call and ends";
    WritePage("call.html",
              "<p>call</p><script>var answer = 'waiting';"
              "window.external.Foo().then(() => { answer = 'called'; }, () => { answer = 'refused'; });"
              "function Answer() { return answer; }</script>");
    const std::string page = PageUrl("call.html");
    CallingEvents events;
    std::unique_ptr<Engine> view = CreateEngine(settings);
    ASSERT_EQ(dynamic_cast<HeadlessEngine*>(view.get()), nullptr);
    view->SetEvents(&events);
    view->AttachWindow(nullptr);
    view->Navigate(page);
    ASSERT_TRUE(LoopUntil([&] { return !events.lines.empty() && events.lines.back() == "document " + page; }));
    EXPECT_TRUE(LoopUntil([&] { return Answer(*view) == "called"; })) << Answer(*view);
    EXPECT_EQ(events.calls, 1);
    view.reset();
    EXPECT_TRUE(LoopUntil([] { return EngineProcessCount() == 0; }));
    EXPECT_GT(WarmUp(settings), 0) << "a second warm-up";
    // The context it made lives until the next view has come and gone.
    view = CreateEngine(settings);
    view->SetEvents(&events);
    view->AttachWindow(nullptr);
    events.lines.clear();
    view->Navigate(page);
    ASSERT_TRUE(LoopUntil([&] { return !events.lines.empty() && events.lines.back() == "document " + page; }));
    view.reset();
    EXPECT_TRUE(LoopUntil([] { return EngineProcessCount() == 0; }));
}

// Without a display the warm-up does nothing: no toolkit loop, no process, and pages still show.
class HeadlessWarmUpTest : public WebTest {
protected:
    void TearDown() override {
        SetScriptEngineMaker(nullptr);
        SetScriptEngineWarmUp(nullptr);
        WebTest::TearDown();
    }
};

TEST_F(HeadlessWarmUpTest, DoesNothingAndPagesStillShow) {
    UseWebKitEngine();
    EngineSettings settings;
    settings.webHost = mHost->GetHostOption();
    WritePage("p.html", "<p>page</p>");
    EXPECT_FALSE(WarmUpEngine(settings));
    EXPECT_EQ(sys::GetForeignLoop(), nullptr);
    EXPECT_EQ(EngineProcessCount(), 0);
    std::unique_ptr<Engine> engine = CreateEngine(settings);
    auto* headless = dynamic_cast<HeadlessEngine*>(engine.get());
    ASSERT_NE(headless, nullptr);
    RecordingEvents events;
    engine->SetEvents(&events);
    engine->Navigate(PageUrl("p.html"));
    Settle(*headless);
    EXPECT_EQ(events.lines.back(), "document " + PageUrl("p.html"));
}

}  // namespace
}  // namespace web
