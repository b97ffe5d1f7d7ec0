#include "library/client/ui/HtmlView.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "library/common/ConfigInstance.h"
#include "library/common/HelperHooks.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/sys/Process.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/common/LogCapture.h"
#include "tests/platform/web/webkit/WebKitTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tools/testservice/web/WebHost.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include "tests/platform/web/webkit/ScreenCapture.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempFolder.h"

namespace {

using com::Variant;
using tavlin::HtmlView;
using tavlin::test::LogCapture;
using tavlin::test::PumpMessages;
using tavlin::test::PumpUntil;
using Lines = std::vector<std::string>;

// The program folder serves as the web host's page folder; the options of the process name the
// host, so both hosts live as long as the process.
struct Hosts {
    tavlin::test::TempFolder temp{"tavlin-htmlview"};
    std::string folder = temp.Dir();
    tavlin::testservice::WebHost web{""}, foreign{""};

    Hosts() : web(folder), foreign(folder) {
        web.Start();
        foreign.Start();
        std::filesystem::create_directories(folder + "/common");
        std::ofstream(folder + "/common/system.ini") << "[ServerOption]\nWebHost=" << web.GetHostOption() << "\n";
        ::setenv("TAVLIN_HOME", folder.c_str(), 1);
        tavlin::ConfigInstance::DestroyInstance();
    }
};

Hosts& TheHosts() {
    static Hosts hosts;
    return hosts;
}

class RecordingStrategy : public tavlin::NavigateStrategyBase {
public:
    Lines lines;
    bool allow = true;
    bool OnBeforeNavigate(const std::string& url) override {
        lines.push_back("before " + url);
        return allow;
    }
    void OnNavigateComplete(const std::string& url) override { lines.push_back("navigate " + url); }
    void OnShowContextMenu(uint32_t menuId, win::POINT point) override {
        lines.push_back("menu " + std::to_string(menuId) + " " + std::to_string(point.x));
    }
    void OnDocumentComplete(const std::string& url) override { lines.push_back("document " + url); }
    void OnNavigateError(const std::string& url) override { lines.push_back("error " + url); }
};

// A feature page with one method for `window.external`.
class TestView : public HtmlView {
public:
    std::vector<Variant> received;
    int calls = 0;
    TestView() {
        AddExternalMethod("Take", {com::VarType::String, com::VarType::Int, com::VarType::Bool}, com::VarType::Empty,
                          [this](const std::vector<Variant>& args, Variant*) {
                              received = args;
                              ++calls;
                              return com::S_OK;
                          });
    }
};

class HtmlViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));
        Hosts& hosts = TheHosts();
        // Other tests of the process point the program folder elsewhere; this one names the web host.
        ::setenv("TAVLIN_HOME", hosts.folder.c_str(), 1);
        tavlin::ConfigInstance::DestroyInstance();
        std::ofstream(hosts.folder + "/page.html") << "page";
        tavlin::UserInfo::GetInstance().mSessionId = "abc";
        tavlin::Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t ms) {
            mPrompts.push_back(text + " " + std::to_string(ms));
        };
    }
    void TearDown() override {
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        PumpMessages();
        tavlin::Helper::Hooks().promptBox = {};
        tavlin::UserInfo::GetInstance().mSessionId.clear();
        ::unsetenv("TAVLIN_HOME");
        tavlin::ConfigInstance::DestroyInstance();
    }
    // A view filling a fresh top-level window at the screen's corner; it frees itself with its window.
    template <class View = HtmlView>
    View* MakeView(tavlin::NavigateStrategyBase* strategy, win::SIZE size = {200, 100}) {
        win::HWND parent = win::CreateWindowEx(0, ui::AfxRegisterWndClass(0), "parent", win::WS_POPUP | win::WS_VISIBLE,
                                               0, 0, size.cx, size.cy, nullptr, 0, nullptr);
        mParent.Attach(parent);
        auto* view = new View();
        EXPECT_TRUE(view->Create({0, 0, size.cx, size.cy}, &mParent, strategy));
        mParent.Detach();
        return view;
    }
    // The member's browser as the view opens it: the addresses, in order.
    static void RecordOpens(HtmlView& view, Lines& opened) {
        view.SetLinkOpener([&opened](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    static web::HeadlessEngine& EngineOf(HtmlView& view) { return dynamic_cast<web::HeadlessEngine&>(*view.GetEngine()); }
    static void Open(HtmlView& view, const std::string& url) {
        view.Navigate2(url);
        Settle(view);
    }
    static void Settle(HtmlView& view) {
        if (!PumpUntil([&] { return !EngineOf(view).IsBusy(); })) ADD_FAILURE() << "the page did not settle";
    }
    static std::string WebUrl(const std::string& name) { return "http://" + TheHosts().web.GetHostOption() + "/" + name; }
    static std::string ForeignUrl(const std::string& name) {
        return "http://" + TheHosts().foreign.GetHostOption() + "/" + name;
    }

    ui::Wnd mParent;
    Lines mPrompts;
};

TEST_F(HtmlViewTest, PolicyAnswers) {
    RecordingStrategy strategy;
    HtmlView* view = MakeView(&strategy);
    tavlin::CDocHostSite& site = *view->GetSite();

    EXPECT_EQ(site.ShowContextMenu(7, {30, 40}), com::S_OK);
    EXPECT_EQ(strategy.lines, (Lines{"menu 7 30"}));

    tavlin::DOCHOSTUIINFO info;
    info.dwFlags = 0x10;
    EXPECT_EQ(site.GetHostInfo(&info), com::S_OK);
    EXPECT_EQ(info.dwFlags, 0x14u);
    EXPECT_EQ(site.GetHostInfo(nullptr), com::S_OK);

    void* object = &info;
    EXPECT_EQ(site.QueryService(com::IID_IDispatch, com::IID_IDispatch, &object), com::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(site.QueryService(tavlin::IID_IInternetSecurityManager, tavlin::IID_IInternetSecurityManager, &object),
              com::S_OK);
    EXPECT_EQ(object, &site);
    EXPECT_EQ(site.TranslateAccelerator(), com::E_NOTIMPL);
    EXPECT_EQ(site.ShowHelp(), com::E_NOTIMPL);
    EXPECT_EQ(site.GetOverrideKeyPath(), com::S_OK);

    struct Case {
        uint32_t action;
        uint32_t size;
        com::HRESULT answer;
    };
    const Case cases[] = {
        {0x1200, 4, com::S_OK},   {0x13FF, 4, com::S_OK},   {0x1400, 4, com::S_OK},
        {0x15FF, 8, com::S_OK},   {0x11FF, 4, tavlin::INET_E_DEFAULT_ACTION},
        {0x1600, 4, tavlin::INET_E_DEFAULT_ACTION},          {0x1400, 3, com::S_FALSE},
    };
    for (const Case& c : cases) {
        uint8_t policy[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(site.ProcessUrlAction(c.action, policy, c.size), c.answer) << std::hex << c.action;
        const uint8_t expected = c.answer == com::S_OK ? 0 : 0xAA;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(policy[i], expected) << std::hex << c.action;
        EXPECT_EQ(policy[4], 0xAA);
    }

    com::Dispatch* external = nullptr;
    EXPECT_EQ(site.GetExternal(&external), com::S_OK);
    ASSERT_NE(external, nullptr);
    external->Release();

    Open(*view, WebUrl("page.html"));
    EngineOf(*view).AlertFromPage("hello");
    EXPECT_TRUE(mPrompts.empty());
}

TEST_F(HtmlViewTest, HiddenUntilTheFirstDocumentAndTheStrategyDecides) {
    RecordingStrategy strategy;
    HtmlView* view = MakeView(&strategy);
    EXPECT_FALSE(view->IsWindowVisible());
    const std::string url = WebUrl("page.html");

    strategy.allow = false;
    Open(*view, url);
    EXPECT_EQ(strategy.lines, (Lines{"before " + url}));
    EXPECT_FALSE(view->IsWindowVisible());

    strategy.allow = true;
    strategy.lines.clear();
    Open(*view, url);
    EXPECT_EQ(strategy.lines, (Lines{"before " + url, "navigate " + url, "document " + url}));
    EXPECT_TRUE(view->IsWindowVisible());
}

TEST_F(HtmlViewTest, AFailedFirstNavigation) {
    LogCapture log;
    HtmlView* alone = MakeView(nullptr);
    Open(*alone, WebUrl("missing.html"));
    EXPECT_TRUE(alone->IsWindowVisible());
    EXPECT_TRUE(log.Has(tavlin::LogLevel::Error, "dwError=404"));

    RecordingStrategy strategy;
    HtmlView* steered = MakeView(&strategy);
    Open(*steered, WebUrl("missing.html"));
    EXPECT_EQ(strategy.lines.back(), "error " + WebUrl("missing.html"));
    EXPECT_TRUE(steered->IsWindowVisible()) << "the view shows what failed";
}

// A page that fails shows the view's own page of what failed, the strategy told only of the failure;
// its "重试" loads the page again, which then shows.
TEST_F(HtmlViewTest, AFailedPageShowsWhatFailedAndItsRetryLoadsItAgain) {
    std::filesystem::remove(TheHosts().folder + "/later.html");
    RecordingStrategy strategy;
    HtmlView* view = MakeView(&strategy);
    const std::string url = WebUrl("later.html");
    Open(*view, url);
    EXPECT_EQ(strategy.lines, (Lines{"before " + url, "error " + url}));
    EXPECT_TRUE(view->IsWindowVisible());
    const web::PageLayout* page = EngineOf(*view).GetLayout(200);
    ASSERT_NE(page, nullptr);
    std::string text;
    for (const auto& run : page->runs) text += run.text;
    EXPECT_NE(text.find("404"), std::string::npos) << text;
    const auto retry = std::find_if(page->runs.begin(), page->runs.end(), [](const auto& run) { return !run.style.href.empty(); });
    ASSERT_NE(retry, page->runs.end());
    EXPECT_NE(retry->text.find("重试"), std::string::npos) << retry->text;

    std::ofstream(TheHosts().folder + "/later.html") << "later";
    strategy.lines.clear();
    win::SendMessage(view->GetSafeHwnd(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(retry->x + 1, retry->y + 1));
    Settle(*view);
    EXPECT_EQ(strategy.lines, (Lines{"before " + url, "navigate " + url, "document " + url}));
    EXPECT_FALSE(view->GetEngine()->GetDocument()->IsInMemory());
}

// A strategy that shows something else on a failure keeps it: the view's own page does not replace it.
TEST_F(HtmlViewTest, AStrategyThatLoadsAnotherPageOnAFailureKeepsIt) {
    class Elsewhere : public RecordingStrategy {
    public:
        HtmlView* view = nullptr;
        void OnNavigateError(const std::string& url) override {
            RecordingStrategy::OnNavigateError(url);
            view->LoadHtml("instead", "about:instead");
        }
    } strategy;
    HtmlView* view = MakeView(&strategy);
    strategy.view = view;
    Open(*view, WebUrl("missing.html"));
    EXPECT_EQ(view->GetEngine()->GetDocument()->GetUrl(), "about:instead");
    EXPECT_EQ(strategy.lines.back(), "document about:instead");
}

TEST_F(HtmlViewTest, TheSessionCookieGoesOnlyToTheWebHost) {
    LogCapture log;
    HtmlView* view = MakeView(nullptr);
    Open(*view, WebUrl("page.html?session=abc"));
    EXPECT_EQ(view->GetEngine()->GetDocument()->GetCookie(), "_TavlinWeb_session=abc");
    const size_t before = TheHosts().web.GetRequests().size();
    Open(*view, WebUrl("page.html"));
    const auto requests = TheHosts().web.GetRequests();
    ASSERT_EQ(requests.size(), before + 1);
    const auto cookie = requests.back().headers.find("Cookie");
    ASSERT_NE(cookie, requests.back().headers.end());
    EXPECT_EQ(cookie->second, "_TavlinWeb_session=abc");

    HtmlView* foreign = MakeView(nullptr);
    Open(*foreign, ForeignUrl("page.html"));
    EXPECT_EQ(foreign->GetEngine()->GetDocument()->GetCookie(), "");
    Open(*foreign, ForeignUrl("page.html"));
    for (const auto& request : TheHosts().foreign.GetRequests()) EXPECT_FALSE(request.headers.contains("Cookie"));

    view->LoadHtml("notice", WebUrl("page.html"));
    Open(*view, "about:x");
    ASSERT_FALSE(log.Lines().empty());
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("abc"), std::string::npos) << line.text;
}

// Set from a page in a folder, the session goes with every page of the web host, and never to
// another port of its name.
TEST_F(HtmlViewTest, TheSessionIsTheWebHostsWholeAndOnlyItsPort) {
    std::filesystem::create_directories(TheHosts().folder + "/sub");
    std::ofstream(TheHosts().folder + "/sub/page.html") << "page";
    HtmlView* view = MakeView(nullptr);
    Open(*view, WebUrl("sub/page.html"));
    tavlin::UserInfo::GetInstance().mSessionId.clear();  // the client sets no other cookie after
    Open(*view, WebUrl("page.html?top"));
    const auto requests = TheHosts().web.GetRequests();
    ASSERT_FALSE(requests.empty());
    const auto cookie = requests.back().headers.find("Cookie");
    ASSERT_NE(cookie, requests.back().headers.end());
    EXPECT_EQ(cookie->second, "_TavlinWeb_session=abc");
    EXPECT_EQ(view->GetEngine()->GetDocument()->GetCookie(), "_TavlinWeb_session=abc");

    const size_t before = TheHosts().foreign.GetRequests().size();
    Open(*view, ForeignUrl("page.html?other"));
    EXPECT_EQ(view->GetEngine()->GetDocument()->GetCookie(), "");
    const auto foreign = TheHosts().foreign.GetRequests();
    ASSERT_EQ(foreign.size(), before + 1);
    EXPECT_FALSE(foreign.back().headers.contains("Cookie"));
}

TEST_F(HtmlViewTest, WindowExternalFromTrustedPagesOnly) {
    TestView* view = MakeView<TestView>(nullptr);
    const std::vector<Variant> args{"x", int32_t{7}, true};
    Open(*view, WebUrl("page.html"));
    EXPECT_EQ(EngineOf(*view).CallExternalFromPage("take", args, nullptr), com::S_OK);
    EXPECT_EQ(view->received, args);
    EXPECT_EQ(EngineOf(*view).CallExternalFromPage("Missing", {}, nullptr), com::DISP_E_UNKNOWNNAME);

    Open(*view, "file://" + TheHosts().folder + "/page.html");
    EXPECT_EQ(EngineOf(*view).CallExternalFromPage("Take", args, nullptr), com::S_OK);
    EXPECT_EQ(view->calls, 2);

    for (const std::string& url : {ForeignUrl("page.html"), std::string("about:page")}) {
        Open(*view, url);
        EXPECT_EQ(EngineOf(*view).CallExternalFromPage("Take", args, nullptr), com::E_ACCESSDENIED) << url;
    }
    EXPECT_EQ(view->calls, 2);
}

TEST_F(HtmlViewTest, CallJScript) {
    LogCapture log;
    HtmlView* view = MakeView(nullptr);
    EXPECT_FALSE(view->CallJScript("f", "a"));
    EXPECT_TRUE(log.Has(tavlin::LogLevel::Error, "函数GetJScrip调用失败！"));
    EXPECT_TRUE(mPrompts.empty());

    Open(*view, WebUrl("page.html"));
    EXPECT_FALSE(view->CallJScript("f", "a"));  // the headless engine's pages have no script object

    std::vector<Variant> received;
    com::Ref<web::External> script(web::External::Create());
    const auto record = [&received](const std::vector<Variant>& args, Variant* result) {
        received = args;
        *result = Variant("done");
        return com::S_OK;
    };
    script->AddMethod("three", {com::VarType::String, com::VarType::String, com::VarType::String},
                      com::VarType::String, record);
    script->AddMethod("setAutoLogin", {com::VarType::Int}, com::VarType::Empty, record);
    script->AddMethod("broken", {}, com::VarType::Empty, [](const auto&, Variant*) { return com::E_FAIL; });
    EngineOf(*view).SetScriptForTests(script.Get());

    Variant result;
    EXPECT_TRUE(view->CallJScript("three", {"1", "2", "3"}, &result));
    EXPECT_EQ(received, (std::vector<Variant>{"1", "2", "3"}));
    EXPECT_EQ(result, Variant("done"));
    // The flag form passes 1 or 0, where automation's boolean true would read as -1.
    EXPECT_TRUE(view->CallJScript("setAutoLogin", true));
    EXPECT_EQ(received, (std::vector<Variant>{int32_t{1}}));
    EXPECT_TRUE(view->CallJScript("setAutoLogin", false));
    EXPECT_EQ(received, (std::vector<Variant>{int32_t{0}}));
    Variant automationTrue;
    ASSERT_EQ(com::ChangeType(Variant(true), com::VarType::Int, automationTrue), com::S_OK);
    EXPECT_EQ(automationTrue, Variant(int32_t{-1}));

    log.Clear();
    EXPECT_FALSE(view->CallJScript("nothing"));
    EXPECT_TRUE(log.Has(tavlin::LogLevel::Error, "errMsg=Unknown name."));
    EXPECT_TRUE(mPrompts.empty());
    EXPECT_FALSE(view->CallJScript("broken"));
    EXPECT_EQ(mPrompts, (Lines{"Unspecified error 1000"}));

    // A text that is not UTF-8 never reaches the page.
    received.clear();
    EXPECT_FALSE(view->CallJScript("three", {"1", "\xC3\x28", "3"}));
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(mPrompts.size(), 2u);
}

TEST_F(HtmlViewTest, ScriptAddressesAreNotNavigated) {
    LogCapture log;
    RecordingStrategy strategy;
    HtmlView* view = MakeView(&strategy);
    Open(*view, WebUrl("page.html"));
    strategy.lines.clear();
    for (const char* url : {"javascript:alert(1)", " JavaScript:void(0)", "vbscript:x"}) {
        view->Navigate2(url);
        Settle(*view);
        EXPECT_TRUE(strategy.lines.empty()) << url;
        EXPECT_EQ(view->GetEngine()->GetDocument()->GetUrl(), WebUrl("page.html")) << url;
    }
    EXPECT_TRUE(log.Has(tavlin::LogLevel::Error, "refused"));
}

TEST_F(HtmlViewTest, DrawsThePageInItsWindowAndFollowsLinks) {
    std::ofstream(TheHosts().folder + "/red.html")
        << "<font color=#FF0000><b>Loading</b> 积分不足</font><br><a href='page.html'>next</a>"
           "<div style='width:40px'>a text longer than forty pixels</div>";
    RecordingStrategy strategy;
    HtmlView* view = MakeView(&strategy);
    Open(*view, WebUrl("red.html"));
    win::UpdateWindow(view->GetSafeHwnd());
    win::SurfaceView surface;
    ASSERT_TRUE(win::GetWindowSurface(view->GetSafeHwnd(), &surface));
    int red = 0;
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 120; ++x) {
            const uint32_t pixel = surface.pixels[(surface.origin.y + y) * surface.stride + surface.origin.x + x];
            const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            if (r > 180 && g < 90 && b < 90) ++red;
        }
    }
    EXPECT_GT(red, 30);

    const web::PageLayout* page = EngineOf(*view).GetLayout(200);
    ASSERT_NE(page, nullptr);
    std::set<int32_t> wrappedLines;
    for (const web::TextRun& run : page->runs) {
        if (run.x < 40 && run.text.find_first_of("aglnopxt") != std::string::npos && run.style.href.empty() &&
            run.style.color == 0)
            wrappedLines.insert(run.y);
    }
    EXPECT_GE(wrappedLines.size(), 2u);

    const auto link = std::find_if(page->runs.begin(), page->runs.end(), [](const auto& run) { return !run.style.href.empty(); });
    ASSERT_NE(link, page->runs.end());
    strategy.lines.clear();
    win::SendMessage(view->GetSafeHwnd(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(link->x + 1, link->y + 1));
    Settle(*view);
    const std::string next = WebUrl("page.html");
    EXPECT_EQ(strategy.lines, (Lines{"before " + next, "navigate " + next, "document " + next}));

    strategy.lines.clear();
    win::SendMessage(view->GetSafeHwnd(), win::WM_RBUTTONUP, 0, win::MAKELPARAM(5, 5));
    EXPECT_EQ(strategy.lines, (Lines{"menu 0 5"}));
}

// The member's clicks on a link to another host open the browser at most once a second.
TEST_F(HtmlViewTest, ClicksOnForeignLinksOpenTheBrowserAtMostOnceASecond) {
    static int64_t now = 5000;
    HtmlView::SetBrowserOpenClock([] { return now; });
    std::ofstream(TheHosts().folder + "/away.html") << "<a href='http://elsewhere.example/x'>away</a>";
    RecordingStrategy strategy;
    HtmlView* view = MakeView(&strategy);
    std::vector<std::string> opened;
    RecordOpens(*view, opened);
    Open(*view, WebUrl("away.html"));
    const web::PageLayout* page = EngineOf(*view).GetLayout(200);
    ASSERT_NE(page, nullptr);
    const auto link = std::find_if(page->runs.begin(), page->runs.end(), [](const auto& run) { return !run.style.href.empty(); });
    ASSERT_NE(link, page->runs.end());
    const auto click = [&] {
        win::SendMessage(view->GetSafeHwnd(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(link->x + 1, link->y + 1));
        Settle(*view);
    };
    click();
    click();
    now += 999;
    click();
    EXPECT_EQ(opened, (Lines{"http://elsewhere.example/x"}));
    now += 1;
    click();
    EXPECT_EQ(opened, (Lines{"http://elsewhere.example/x", "http://elsewhere.example/x"}));
    EXPECT_EQ(EngineOf(*view).GetDocument()->GetUrl(), WebUrl("away.html"));
    HtmlView::SetBrowserOpenClock(nullptr);
}

TEST_F(HtmlViewTest, WithoutADisplayTheEngineIsNotWarmedUp) {
    web::UseWebKitEngine();
    EXPECT_FALSE(HtmlView::WarmUpEngine());
    EXPECT_EQ(sys::GetForeignLoop(), nullptr);
    web::SetScriptEngineMaker(nullptr);
    web::SetScriptEngineWarmUp(nullptr);
}

TEST_F(HtmlViewTest, MadeByClassName) {
    HtmlView::RegisterRuntimeClass();
    std::unique_ptr<HtmlView> view(HtmlView::CreateByRuntimeClass());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetRuntimeClassName(), "HtmlView");
}

// Rounds of closing views at each delay in one run (the program run with --gtest_repeat gives more).
constexpr int kClosingRounds = 5;

// The page view on an X display: the script-capable engine, shown in the view's window.
class HtmlViewOnDisplayTest : public HtmlViewTest {
protected:
    void SetUp() override {
        HtmlViewTest::SetUp();
        if (const std::string why = web::WhyNoEngine(); !why.empty()) GTEST_SKIP() << why;
        ::setenv("DISPLAY", web::SharedDisplay().c_str(), 1);
        ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(web::SharedDisplay())));
        web::UseWebKitEngine();
    }
    void TearDown() override {
        HtmlViewTest::TearDown();
        web::SetScriptEngineMaker(nullptr);
        EXPECT_TRUE(web::PumpEngineUntil([] { return web::EngineProcessCount() == 0; }));
        win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));  // the X server may end first
    }
    static bool LoopUntil(const std::function<bool()>& done) {
        return web::PumpEngineUntil([&] {
            PumpMessages();
            return done();
        });
    }
    // Waits until the view is on the screen with text in it.
    static ::testing::AssertionResult WaitUntilShown(HtmlView& view, web::Screen& screen) {
        if (LoopUntil([&] {
                screen.Capture();
                return view.IsWindowVisible() && screen.ShowsText({0, 0, 200, 100});
            })) {
            return ::testing::AssertionSuccess();
        }
        const std::string picture = tavlin::test::PicturePath("htmlview-not-shown.png");
        screen.WritePng(picture);
        return ::testing::AssertionFailure()
               << "visible " << view.IsWindowVisible() << ", white " << screen.Share({0, 0, 200, 100}, 0xFFFFFF)
               << ", dark " << screen.Share({0, 0, 200, 100}, 0x000000, 96) << ", windows shown "
               << screen.ShownWindows().size() << ", document "
               << (view.GetEngine()->GetDocument() ? view.GetEngine()->GetDocument()->GetUrl() : "none")
               << ", screen in " << picture;
    }
    // A click of the pointer's button at a point of the screen, as the display delivers a member's.
    static void ClickAt(int x, int y, int button) {
        const pid_t clicker = sys::StartProcess({"/usr/bin/env", "DISPLAY=" + web::SharedDisplay(), "/usr/bin/xdotool",
                                                 "mousemove", std::to_string(x), std::to_string(y), "click",
                                                 std::to_string(button)});
        ASSERT_GT(clicker, 0);
        ASSERT_EQ(sys::WaitProcess(clicker), 0);
    }
    // A call waits a moment for its answer: on a loaded machine it is asked again until the page
    // answers in time ("?" when it never does).
    static std::string Call(HtmlView& view, const std::string& function) {
        Variant result;
        const bool called = LoopUntil([&] { return view.CallJScript(function, &result); });
        return called && result.Type() == com::VarType::String ? result.String() : "?";
    }
};

TEST_F(HtmlViewOnDisplayTest, ThePageCallsTheClientAndItsForeignLinksOpenInTheBrowser) {
    // Another host by name: cookies are kept per host name whatever the port.
    const std::string elsewhere = "http://localhost:" + std::to_string(TheHosts().foreign.GetPort()) + "/";
    std::ofstream(TheHosts().folder + "/script.html")
        << "<p>text</p><a id='l' href='" << elsewhere << "page.html'>elsewhere</a><script>"
           "var answer = 'none';"
           "(window.external ? window.external.Foo(1, 'x') : Promise.reject()).then(v => { answer = v; },"
           " () => { answer = 'refused'; });"
           "function Answer() { return answer; }"
           "function Cookie() { return document.cookie; }"
           "function Has() { return typeof (window.external || {}).Foo; }"
           "var went = false;"
           "function Go() { if (!went) setTimeout(() => document.getElementById('l').click(), 0); went = true; return 'ok'; }"
           "</script>";
    class FooView : public HtmlView {
    public:
        std::vector<Variant> received;
        FooView() {
            AddExternalMethod("Foo", {com::VarType::Int, com::VarType::String}, com::VarType::String,
                              [this](const std::vector<Variant>& args, Variant* result) {
                                  received = args;
                                  *result = Variant("got " + std::to_string(args[0].Int()) + " " + args[1].String());
                                  return com::S_OK;
                              });
        }
    };
    RecordingStrategy strategy;
    FooView* view = MakeView<FooView>(&strategy);
    ASSERT_EQ(dynamic_cast<web::HeadlessEngine*>(view->GetEngine()), nullptr);
    std::vector<std::string> opened;
    RecordOpens(*view, opened);
    const std::string page = WebUrl("script.html");
    view->Navigate2(page);
    ASSERT_TRUE(LoopUntil([&] { return Call(*view, "Answer") != "none" && Call(*view, "Answer") != "?"; }));
    EXPECT_EQ(Call(*view, "Answer"), "got 1 x");
    EXPECT_EQ(view->received, (std::vector<Variant>{int32_t{1}, "x"}));
    EXPECT_TRUE(LoopUntil([&] { return Call(*view, "Cookie") == "_TavlinWeb_session=abc"; }));
    EXPECT_EQ(strategy.lines, (Lines{"before " + page, "navigate " + page, "document " + page}));

    // A click of the page's own script is no member's click: no browser opens.
    strategy.lines.clear();
    EXPECT_EQ(Call(*view, "Go"), "ok");
    ASSERT_TRUE(LoopUntil([&] { return !strategy.lines.empty(); }));
    EXPECT_EQ(strategy.lines, (Lines{"before " + elsewhere + "page.html"}));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(view->GetEngine()->GetDocument()->GetUrl(), page);

    // A page that clicks its own links, or goes elsewhere by itself, opens no browser.
    std::ofstream(TheHosts().folder + "/auto.html")
        << "<a id=l href='" << elsewhere << "a.html'>a</a><iframe src='" << elsewhere << "frame.html'></iframe>"
        << "<script>setTimeout(() => { document.getElementById('l').click(); window.open('" << elsewhere
        << "b.html'); }, 0); setTimeout(() => { location = '" << elsewhere << "c.html'; }, 50);</script>";
    HtmlView::SetBrowserOpenClock([] { return int64_t{1} << 40; });  // long after the open above
    opened.clear();
    strategy.lines.clear();
    const std::string automatic = WebUrl("auto.html");
    view->Navigate2(automatic);
    ASSERT_TRUE(LoopUntil([&] {
        return std::count(strategy.lines.begin(), strategy.lines.end(), "before " + elsewhere + "c.html") == 1;
    }));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(view->GetEngine()->GetDocument()->GetUrl(), automatic);
    HtmlView::SetBrowserOpenClock(nullptr);

    const std::string foreign = elsewhere + "script.html";
    view->Navigate2(foreign);
    ASSERT_TRUE(LoopUntil([&] { return !strategy.lines.empty() && strategy.lines.back() == "document " + foreign; }));
    EXPECT_EQ(Call(*view, "Has"), "undefined");
    EXPECT_EQ(Call(*view, "Cookie"), "");
    EXPECT_TRUE(LoopUntil([&] { return Call(*view, "Answer") == "refused"; }));
    EXPECT_EQ(view->received.size(), 2u) << "a page of another host reaches nothing";
}

// Started ahead, as after sign-in, the engine shows the first view's page of the web host, which
// calls the client.
TEST_F(HtmlViewOnDisplayTest, AfterAWarmUpTheFirstViewsPageCallsTheClient) {
    bool warm = false;
    ASSERT_TRUE(LoopUntil([&] { return warm = warm || !HtmlView::WarmUpEngine(); })) << "the warm-up does not end";
    std::ofstream(TheHosts().folder + "/warm.html")
        << "<p>text</p><script>var answer = 'none';"
           "window.external.Foo(2).then(v => { answer = v; }, () => { answer = 'refused'; });"
           "function Answer() { return answer; }</script>";
    class FooView : public HtmlView {
    public:
        FooView() {
            AddExternalMethod("Foo", {com::VarType::Int}, com::VarType::String,
                              [](const std::vector<Variant>& args, Variant* result) {
                                  *result = Variant("got " + std::to_string(args[0].Int()));
                                  return com::S_OK;
                              });
        }
    };
    RecordingStrategy strategy;
    FooView* view = MakeView<FooView>(&strategy);
    ASSERT_EQ(dynamic_cast<web::HeadlessEngine*>(view->GetEngine()), nullptr);
    view->Navigate2(WebUrl("warm.html"));
    EXPECT_TRUE(LoopUntil([&] { return Call(*view, "Answer") == "got 2"; })) << Call(*view, "Answer");
}

TEST_F(HtmlViewOnDisplayTest, ARightClickReachesTheStrategyAndShowsNoMenuOfTheEngine) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    std::ofstream(TheHosts().folder + "/menu.html")
        << "<p>Right button here</p><script>function Ready() { return 'yes'; }</script>";
    RecordingStrategy strategy;
    HtmlView* view = MakeView(&strategy);
    view->Navigate2(WebUrl("menu.html"));
    web::Screen screen(web::SharedDisplay());
    ASSERT_TRUE(screen.Open());
    // The page is on screen, so the pointer reaches the engine's view.
    ASSERT_TRUE(WaitUntilShown(*view, screen));
    const std::set<unsigned long> before = screen.ShownWindows();
    strategy.lines.clear();

    ClickAt(120, 60, 3);
    ASSERT_TRUE(LoopUntil([&] { return !strategy.lines.empty(); }));
    EXPECT_EQ(strategy.lines, (Lines{"menu 0 120"}));
    // A round trip through the page: a menu the engine showed would have arrived by now.
    EXPECT_EQ(Call(*view, "Ready"), "yes");
    EXPECT_EQ(screen.ShownWindows(), before);
}

// The client calls a page's function with a flag, as the pet card asks its page for the pet's
// status: the page gets a boolean, and its answer comes back.
TEST_F(HtmlViewOnDisplayTest, AFlagReachesThePagesFunctionAsABoolean) {
    std::ofstream(TheHosts().folder + "/flag.html")
        << "<p>Flags</p><script>function Status(detail) { return typeof detail + ' ' + detail; }</script>";
    RecordingStrategy strategy;
    HtmlView* view = MakeView(&strategy);
    view->Navigate2(WebUrl("flag.html"));
    ASSERT_TRUE(LoopUntil([&] { return !strategy.lines.empty() && strategy.lines.back() == "document " + WebUrl("flag.html"); }));
    for (const bool flag : {true, false}) {
        Variant result;
        ASSERT_TRUE(LoopUntil([&] { return view->CallJScript("Status", flag, &result); }));
        ASSERT_EQ(result.Type(), com::VarType::String);
        EXPECT_EQ(result.String(), flag ? "boolean true" : "boolean false");
    }
    // A text beside it still travels as a value.
    Variant result;
    ASSERT_TRUE(LoopUntil([&] { return view->CallJScript("Status", std::string("x'); alert('y"), &result); }));
    EXPECT_EQ(result.String(), "string x'); alert('y");
}

// A page that opens windows without end from a click: one browser open for a member's click the
// display delivered, none for a click of a script the client called.
TEST_F(HtmlViewOnDisplayTest, OnlyAMembersClickOpensTheBrowserOnce) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    const std::string elsewhere = "http://localhost:" + std::to_string(TheHosts().foreign.GetPort()) + "/";
    std::ofstream(TheHosts().folder + "/flood.html")
        << "<a id=l href='" << elsewhere << "link.html' onclick='Flood()' style='display:block;height:100px;color:black'>"
        << "Click here</a><script>var opens = 0;"
           "function Flood() { for (let i = 0; i < 1000; ++i) { window.open('" << elsewhere << "w' + i + '.html'); ++opens; }"
           " setTimeout(() => window.external.Take(String(opens), 0, false), 0); }"
           "function Go() { setTimeout(() => document.getElementById('l').click(), 0); }"
           "function Opens() { return String(opens); }</script>";
    HtmlView::SetBrowserOpenClock(nullptr);
    RecordingStrategy strategy;
    TestView* view = MakeView<TestView>(&strategy);
    std::vector<std::string> opened;
    RecordOpens(*view, opened);
    view->Navigate2(WebUrl("flood.html"));
    web::Screen screen(web::SharedDisplay());
    ASSERT_TRUE(screen.Open());
    ASSERT_TRUE(WaitUntilShown(*view, screen));

    // Nothing waits on the page while it floods: on a loaded machine a call left unanswered through
    // the flood would find it hung. The page tells the count in a task after the click's, so the
    // link's own navigation has been asked by then and cannot take the member's click below.
    ASSERT_TRUE(view->CallJScript("Go"));
    ASSERT_TRUE(LoopUntil([&] { return view->calls == 1; }));
    EXPECT_EQ(view->received.at(0), Variant(std::string("1000")));
    EXPECT_EQ(strategy.lines.back(), "before " + elsewhere + "link.html");
    EXPECT_TRUE(opened.empty());

    ClickAt(100, 50, 1);
    ASSERT_TRUE(LoopUntil([&] { return view->calls == 2; }));
    EXPECT_EQ(view->received.at(0), Variant(std::string("2000")));
    // The link's own navigation follows the opens: a round trip through the page after it.
    ASSERT_TRUE(LoopUntil([&] { return !strategy.lines.empty() && strategy.lines.back() == "before " + elsewhere + "link.html"; }));
    std::string opens;
    ASSERT_TRUE(LoopUntil([&] { return (opens = Call(*view, "Opens")) != "?"; }));
    EXPECT_EQ(opens, "2000");
    EXPECT_EQ(opened, (Lines{elsewhere + "w0.html"}));
    HtmlView::SetBrowserOpenClock(nullptr);
}

// Set from a page in a folder, the member's session goes with every page of the web host; a page of
// another port of the same host name neither reads it nor gets it.
TEST_F(HtmlViewOnDisplayTest, TheSessionIsTheWebHostsWholeAndOnlyItsPort) {
    std::filesystem::create_directories(TheHosts().folder + "/sub");
    const std::string script = "<p>text</p><script>function Cookie() { return document.cookie; }</script>";
    std::ofstream(TheHosts().folder + "/sub/page.html") << script;
    std::ofstream(TheHosts().folder + "/top.html") << script;
    RecordingStrategy strategy;
    HtmlView* view = MakeView(&strategy);
    const auto open = [&](const std::string& url) {
        strategy.lines.clear();
        view->Navigate2(url);
        return LoopUntil([&] { return !strategy.lines.empty() && strategy.lines.back() == "document " + url; });
    };
    ASSERT_TRUE(open(WebUrl("sub/page.html")));
    // The engine adds the cookie in the background; once the page reads it, the client sets no other.
    ASSERT_TRUE(LoopUntil([&] { return Call(*view, "Cookie") == "_TavlinWeb_session=abc"; }));
    tavlin::UserInfo::GetInstance().mSessionId.clear();
    ASSERT_TRUE(open(WebUrl("top.html")));
    EXPECT_EQ(web::CookieSentTo(TheHosts().web, "/top.html"), "_TavlinWeb_session=abc");
    EXPECT_EQ(Call(*view, "Cookie"), "_TavlinWeb_session=abc");

    const std::string otherPort = ForeignUrl("top.html");
    ASSERT_TRUE(open(otherPort));
    EXPECT_EQ(Call(*view, "Cookie"), "");
    EXPECT_EQ(web::CookieSentTo(TheHosts().foreign, "/top.html"), "none");
}

// Sends a signal to the engine's network process (stopped, it stands for a machine too loaded to
// answer at once).
void SignalNetworkProcess(int signal) {
    for (const auto& [pid, name] : web::Descendants()) {
        if (name.rfind("WebKitNetwork", 0) == 0) ::kill(std::stoi(pid), signal);
    }
}

// Closes the view from within its document's event when told to, the network process held meanwhile
// when told to.
class ClosingStrategy : public RecordingStrategy {
public:
    win::HWND parent = nullptr;
    bool holdNetwork = false;
    void OnDocumentComplete(const std::string& url) override {
        RecordingStrategy::OnDocumentComplete(url);
        if (holdNetwork) SignalNetworkProcess(SIGSTOP);
        if (parent) win::DestroyWindow(std::exchange(parent, nullptr));
    }
};

// A view of the web host with the member's session, closed at several moments after its page
// completed (within its event, and with the network process held while it closes), then the loop
// runs on: the engine's work after it ends without a crash and its processes end. The same without a
// session, where it never crashed.
TEST_F(HtmlViewOnDisplayTest, AViewClosedSoonAfterItsPageCompletedLeavesTheEngineSound) {
    std::ofstream(TheHosts().folder + "/closing.html") << "<p>closing</p>";
    const std::string page = WebUrl("closing.html");
    const auto waitFor = [](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        LoopUntil([&] { return std::chrono::steady_clock::now() >= until; });
    };
    const struct {
        int delayMs;  // -1: within the document's event
        bool holdNetwork;
    } cases[] = {{-1, false}, {-1, true}, {0, false}, {0, true}, {50, false}, {200, false}, {1500, false}};
    for (const std::string session : {"abc", ""}) {
        tavlin::UserInfo::GetInstance().mSessionId = session;
        for (int round = 0; round < (session.empty() ? 1 : kClosingRounds); ++round) {
            for (const auto& c : cases) {
                SCOPED_TRACE("session '" + session + "', round " + std::to_string(round) + " at " +
                             std::to_string(c.delayMs) + " ms" + (c.holdNetwork ? ", network held" : ""));
                ClosingStrategy strategy;
                HtmlView* view = MakeView(&strategy);
                win::HWND parent = win::GetParent(view->GetSafeHwnd());
                strategy.holdNetwork = c.holdNetwork;
                if (c.delayMs < 0) strategy.parent = parent;
                view->Navigate2(page);
                ASSERT_TRUE(LoopUntil([&] { return !strategy.lines.empty() && strategy.lines.back() == "document " + page; }));
                if (c.delayMs >= 0) {
                    waitFor(c.delayMs);
                    win::DestroyWindow(parent);
                }
                if (c.holdNetwork) {
                    waitFor(100);
                    SignalNetworkProcess(SIGCONT);
                }
            }
        }
        waitFor(2000);
        EXPECT_TRUE(LoopUntil([] { return web::EngineProcessCount() == 0; }));
    }
}

// A view whose host is gone shows its own page of what failed, not an empty window, and its "重试"
// shows the page once the host is back.
TEST_F(HtmlViewOnDisplayTest, AViewOfAGoneHostShowsWhatFailedAndRetriesWhenBack) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    tavlin::testservice::WebHost gone(TheHosts().folder);
    ASSERT_TRUE(gone.Start());
    const int port = gone.GetPort();
    gone.Stop();
    std::ofstream(TheHosts().folder + "/back.html") << "<p style='font-size:40px'>Back again</p>";
    RecordingStrategy strategy;
    HtmlView* view = MakeView(&strategy);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/back.html";
    view->Navigate2(url);
    web::Screen screen(web::SharedDisplay());
    ASSERT_TRUE(screen.Open());
    ASSERT_TRUE(WaitUntilShown(*view, screen)) << "the page of what failed did not show";
    screen.WritePng(tavlin::test::PicturePath("htmlview-failed.png"));
    EXPECT_EQ(strategy.lines, (Lines{"before " + url, "error " + url}));

    tavlin::testservice::WebHost back(TheHosts().folder);
    ASSERT_TRUE(back.Start(port));
    strategy.lines.clear();
    // "重试" runs along the bottom of the view.
    ClickAt(100, 90, 1);
    ASSERT_TRUE(LoopUntil([&] { return !strategy.lines.empty() && strategy.lines.back() == "document " + url; }));
    EXPECT_FALSE(view->GetEngine()->GetDocument()->IsInMemory());
    back.Stop();
}

// The colour of the band of "重试" of the page of what failed.
constexpr uint32_t kBandColour = 0xF0F0F0;

// A port that takes connections and never answers; closed with the holder (the engine's processes
// do not inherit it).
class SilentServer {
public:
    SilentServer() {
        mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (mFd < 0 || ::bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(mFd, 16) != 0 || ::getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        mPort = ntohs(address.sin_port);
    }
    ~SilentServer() { Close(); }
    void Close() {
        if (mFd >= 0) ::close(std::exchange(mFd, -1));
    }
    int Port() const { return mPort; }

private:
    int mFd = -1;
    int mPort = 0;
};

// The program's options with one more key of the constant section, until the end of the test.
class ScopedConstOption {
public:
    ScopedConstOption(const std::string& key, const std::string& value) {
        mPath = TheHosts().folder + "/common/system.ini";
        std::ifstream in(mPath);
        mKept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::ofstream(mPath) << mKept << "\n[ConstOption]\n" << key << "=" << value << "\n";
        tavlin::ConfigInstance::DestroyInstance();
    }
    ~ScopedConstOption() {
        std::ofstream(mPath) << mKept;
        tavlin::ConfigInstance::DestroyInstance();
    }

private:
    std::string mPath;
    std::string mKept;
};

// A page whose picture's server takes the request and never answers: once the wait for the page's
// end is over, the view shows the page as it is when it drew its text, else the page of what
// failed, whose "重试" shows the page once the server answers.
TEST_F(HtmlViewOnDisplayTest, APageThatNeverFinishesIsShownAsItIsOrAsFailed) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    ScopedConstOption wait("PAGE_FINISH_TIMEOUT", "1500");
    SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    const std::string picture = "<img src='http://127.0.0.1:" + std::to_string(silent.Port()) + "/held.png'>";
    std::ofstream(TheHosts().folder + "/held-text.html") << "<p style='font-size:40px'>Some text</p>" << picture;
    std::ofstream(TheHosts().folder + "/held-blank.html") << picture;
    web::Screen screen(web::SharedDisplay());
    ASSERT_TRUE(screen.Open());

    RecordingStrategy textStrategy;
    HtmlView* text = MakeView(&textStrategy);
    const std::string textUrl = WebUrl("held-text.html");
    text->Navigate2(textUrl);
    ASSERT_TRUE(WaitUntilShown(*text, screen)) << "the page with its text did not show";
    screen.WritePng(tavlin::test::PicturePath("htmlview-unfinished-text.png"));
    EXPECT_EQ(textStrategy.lines, (Lines{"before " + textUrl, "navigate " + textUrl, "document " + textUrl}));
    EXPECT_FALSE(text->GetEngine()->GetDocument()->IsInMemory());
    win::DestroyWindow(win::GetParent(text->GetSafeHwnd()));

    RecordingStrategy blankStrategy;
    HtmlView* blank = MakeView(&blankStrategy);
    const std::string blankUrl = WebUrl("held-blank.html");
    blank->Navigate2(blankUrl);
    ASSERT_TRUE(LoopUntil([&] {
        screen.Capture();
        return blank->IsWindowVisible() && screen.ShowsText({0, 0, 200, 100}) && screen.At(2, 99) == kBandColour;
    })) << "the page of what failed did not show";
    screen.WritePng(tavlin::test::PicturePath("htmlview-unfinished-blank.png"));
    EXPECT_EQ(blankStrategy.lines, (Lines{"before " + blankUrl, "error " + blankUrl}));

    // The picture's server answers now: "重试" shows the page, which finishes.
    silent.Close();
    std::ofstream(TheHosts().folder + "/held.png") << "not a picture";
    tavlin::testservice::WebHost pictures(TheHosts().folder);
    ASSERT_TRUE(pictures.Start(silent.Port()));
    blankStrategy.lines.clear();
    ClickAt(100, 90, 1);
    ASSERT_TRUE(LoopUntil([&] { return !blankStrategy.lines.empty() && blankStrategy.lines.back() == "document " + blankUrl; }))
        << (blankStrategy.lines.empty() ? "" : blankStrategy.lines.back());
    EXPECT_FALSE(blank->GetEngine()->GetDocument()->IsInMemory());
    EXPECT_NE(web::CookieSentTo(pictures, "/held.png"), "");
    pictures.Stop();
}

// The pid of the one page process of the engine ("" when there is not exactly one).
std::string OnlyPageProcess() {
    std::vector<std::string> found;
    for (const auto& [pid, name] : web::Descendants()) {
        if (name.rfind("WebKitWebProc", 0) == 0) found.push_back(pid);
    }
    return found.size() == 1 ? found.front() : std::string();
}

// Whether a process of ours still runs (a zombie does not).
bool Runs(const std::string& pid) {
    for (const auto& [child, name] : web::Descendants()) {
        if (child != pid) continue;
        std::ifstream stat("/proc/" + pid + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t end = text.rfind(')');
        return end == std::string::npos || end + 2 >= text.size() || text[end + 2] != 'Z';
    }
    return false;
}

// A page that spins in a script for good: the client's calls into it hold no tick (the first waits
// a moment, the next are refused at once), its window shows the page of what failed, and closing a
// view of such a page ends its process at once. Calls are timed against a bound far above a tick's
// budget and far below the seconds they took, so that a loaded machine does not fail the test.
TEST_F(HtmlViewOnDisplayTest, ASpinningPageHoldsNoTickAndEndsWithItsView) {
    std::ofstream(TheHosts().folder + "/spin.html")
        << "<p style='font-size:40px'>Spinning</p><script>function Spin() { for (;;) {} }"
           "function Answer() { return 'answer'; }</script>";
    const std::string url = WebUrl("spin.html");
    constexpr auto kLongestCall = std::chrono::milliseconds(1000);
    web::Screen screen(web::SharedDisplay());
    ASSERT_TRUE(screen.Open());
    for (const bool closeAtOnce : {false, true}) {
        SCOPED_TRACE(closeAtOnce ? "closed at once" : "left open");
        RecordingStrategy strategy;
        HtmlView* view = MakeView(&strategy);
        view->Navigate2(url);
        ASSERT_TRUE(WaitUntilShown(*view, screen));
        ASSERT_EQ(Call(*view, "Answer"), "answer");
        const std::string spinning = OnlyPageProcess();
        ASSERT_FALSE(spinning.empty());
        std::chrono::steady_clock::duration longest{};
        for (const char* function : {"Spin", "Answer", "Answer", "Answer", "Answer"}) {
            const auto start = std::chrono::steady_clock::now();
            Variant result;
            EXPECT_FALSE(view->CallJScript(function, &result)) << function;
            longest = std::max(longest, std::chrono::steady_clock::now() - start);
        }
        EXPECT_LT(longest, kLongestCall);
        if (closeAtOnce) {
            const auto start = std::chrono::steady_clock::now();
            win::DestroyWindow(win::GetParent(view->GetSafeHwnd()));
            EXPECT_LT(std::chrono::steady_clock::now() - start, kLongestCall);
            EXPECT_TRUE(LoopUntil([&] { return !Runs(spinning); })) << "the spinning page's process still runs";
            continue;
        }
        ASSERT_TRUE(LoopUntil([&] {
            screen.Capture();
            return view->IsWindowVisible() && screen.ShowsText({0, 0, 200, 100}) && screen.At(2, 99) == kBandColour;
        })) << "the page of what failed did not show";
        screen.WritePng(tavlin::test::PicturePath("htmlview-spinning.png"));
        EXPECT_EQ(strategy.lines, (Lines{"before " + url, "navigate " + url, "document " + url, "error " + url}));
        EXPECT_TRUE(LoopUntil([&] { return !Runs(spinning); })) << "the spinning page's process still runs";
        win::DestroyWindow(win::GetParent(view->GetSafeHwnd()));
    }
}

// A page that shows alerts without end: navigating away shows the page of what failed once the next
// page does not arrive, not the looping page.
TEST_F(HtmlViewOnDisplayTest, LeavingAPageOfEndlessAlertsShowsWhatFailed) {
    std::ofstream(TheHosts().folder + "/alerts.html")
        << "<p style='font-size:40px'>Alerts</p><script>addEventListener('load', () => setTimeout(() => {"
           " for (;;) alert('x'); }, 100));</script>";
    std::ofstream(TheHosts().folder + "/after.html") << "<p style='font-size:40px'>After</p>";
    class AlertView : public HtmlView {
    public:
        int alerts = 0;
        com::HRESULT OnShowMessage(win::HWND, const std::string&, const std::string&, uint32_t, const std::string&,
                                   uint32_t, int32_t*) override {
            ++alerts;
            return com::S_OK;
        }
    };
    RecordingStrategy strategy;
    AlertView* view = MakeView<AlertView>(&strategy);
    view->Navigate2(WebUrl("alerts.html"));
    ASSERT_TRUE(LoopUntil([&] { return view->alerts > 10; }));
    const std::string next = WebUrl("after.html");
    strategy.lines.clear();
    view->Navigate2(next);
    web::Screen screen(web::SharedDisplay());
    ASSERT_TRUE(screen.Open());
    ASSERT_TRUE(LoopUntil([&] {
        screen.Capture();
        return screen.ShowsText({0, 0, 200, 100}) && screen.At(2, 99) == kBandColour;
    })) << "the page of what failed did not show";
    screen.WritePng(tavlin::test::PicturePath("htmlview-alerts-left.png"));
    EXPECT_EQ(strategy.lines, (Lines{"before " + next, "error " + next}));
}

// The page of what failed in views as low as a pet's message (80 pixels) and a pet's card (124), and
// in a usual one: its text stands whole above its "重试" band, which runs along the view's bottom. The
// page runs no script: its layout is read from the screen. Strokes cut by the band would reach its
// top edge; text over the band would darken it beside its label.
TEST_F(HtmlViewOnDisplayTest, ThePageOfWhatFailedFitsShortViews) {
    tavlin::testservice::WebHost gone(TheHosts().folder);
    ASSERT_TRUE(gone.Start());
    gone.Stop();
    const struct {
        std::string name;
        win::SIZE size;
        std::string url;
    } cases[] = {
        {"message_gone", {242, 80}, "http://" + gone.GetHostOption() + "/page.html"},
        {"message_missing", {242, 80}, WebUrl("missing.html")},
        {"card_missing", {222, 124}, WebUrl("missing.html")},
        {"usual_missing", {300, 200}, WebUrl("missing.html")},
    };
    const auto dark = [](uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 0x90;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStrategy strategy;
        HtmlView* view = MakeView(&strategy, c.size);
        view->Navigate2(c.url);
        web::Screen screen(web::SharedDisplay());
        ASSERT_TRUE(screen.Open());
        const int width = c.size.cx, height = c.size.cy;
        ASSERT_TRUE(LoopUntil([&] {
            screen.Capture();
            return view->IsWindowVisible() && screen.ShowsText({0, 0, width, height}) &&
                   screen.At(2, height - 1) == kBandColour;
        })) << "the page of what failed did not show";
        std::vector<uint32_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(screen.At(x, y) | 0xFF000000u);
        gdi::WritePixelsPng(tavlin::test::PicturePath("htmlview-failed-" + c.name + ".png"), pixels, c.size);

        // The band: the rows of its colour at the left edge, up from the bottom.
        int bandTop = height;
        while (bandTop > 0 && screen.At(2, bandTop - 1) == kBandColour) --bandTop;
        EXPECT_GE(height - bandTop, 20) << "the band is too low to hit";
        int textBottom = -1;
        for (int y = 0; y < bandTop; ++y)
            for (int x = 0; x < width; ++x)
                if (dark(screen.At(x, y))) textBottom = y;
        EXPECT_GE(textBottom, 0) << "no text above the band";
        EXPECT_LT(textBottom, bandTop - 2) << "the band cuts the text";
        int overBand = 0;
        for (int y = bandTop; y < height; ++y)
            for (int x = 0; x < width; ++x)
                overBand += (x < width / 2 - 30 || x >= width / 2 + 30) && screen.At(x, y) != kBandColour;
        EXPECT_EQ(overBand, 0) << "text over the band";
        win::DestroyWindow(win::GetParent(view->GetSafeHwnd()));
    }
}

TEST_F(HtmlViewOnDisplayTest, AViewWithoutAStrategyShowsTheEnginesErrorPage) {
    tavlin::testservice::WebHost gone(TheHosts().folder);
    ASSERT_TRUE(gone.Start());
    gone.Stop();
    HtmlView* view = MakeView(nullptr);
    view->Navigate2("http://" + gone.GetHostOption() + "/page.html");
    web::Screen screen(web::SharedDisplay());
    ASSERT_TRUE(screen.Open());
    EXPECT_TRUE(WaitUntilShown(*view, screen)) << "the engine's error page did not show";
}

}  // namespace
