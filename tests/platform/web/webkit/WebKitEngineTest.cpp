#include "platform/web/webkit/WebKitEngine.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <glib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Log.h"
#include "platform/web/HeadlessEngine.h"
#include "tests/platform/web/WebTestSupport.h"
#include "tests/platform/web/webkit/KeptContexts.h"
#include "tests/platform/web/webkit/WebKitTestSupport.h"
#include "tests/support/HeapInUse.h"
#include "tools/usage/ProcessUsage.h"

namespace web {
namespace {

// The program's data and cache folders, set before anything reads them (other programs of the same
// name, another build's, use the member's) and removed when the program ends.
struct PrivateFolders {
    tavlin::test::TempFolder temp{"tavlin-web-home"};
    std::string root = temp.Dir();
    PrivateFolders() {
        if (root.empty()) return;
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    }
} gPrivateFolders;

class ExternalEvents : public RecordingEvents {
public:
    std::vector<std::string> calls;
    std::vector<std::string> messages;  // type and text of the page's alerts and confirms
    int32_t answer = 0;                 // the client's answer to a confirm
    com::HRESULT OnShowMessage(const std::string& text, const std::string&, uint32_t type, int32_t* result) override {
        messages.push_back(std::to_string(type) + " " + text);
        *result = answer;
        return com::S_OK;
    }
    com::HRESULT OnExternalCall(const std::string& name, const std::vector<com::Variant>& args,
                                com::Variant* result) override {
        std::string line = name;
        for (const com::Variant& arg : args) {
            line += " " + (arg.Type() == com::VarType::Int ? std::to_string(arg.Int()) : arg.String());
        }
        calls.push_back(line);
        if (name != "Foo") return com::DISP_E_UNKNOWNNAME;
        *result = com::Variant(int32_t{7});
        return com::S_OK;
    }
};

class WebKitEngineTest : public WebTest {
protected:
    void SetUp() override {
        WebTest::SetUp();
        if (SharedDisplay().empty()) GTEST_SKIP() << "Xvfb is not available";
        ::setenv("DISPLAY", SharedDisplay().c_str(), 1);
        KeepEngineContexts();
        // The engine of the default settings goes from test to test; a test that needs its own
        // replaces it.
        if (!sDefaultEngine) {
            std::string why;
            sDefaultEngine = CreateWebKitEngine(EngineSettings{}, &why);
            if (!sDefaultEngine) GTEST_SKIP() << "the engine cannot start: " << why;
            sDefaultEngine->AttachWindow(nullptr);
        }
        mEngine = std::move(sDefaultEngine);
        mDefaultEngine = mEngine.get();
        mEngine->SetEvents(&mEvents);
        ui::SetLogSink([this](ui::LogLevel, const std::string& text) { mLog.push_back(text); });
    }

    void TearDown() override {
        ui::SetLogSink({});
        // The default engine leaves the test's page for the next test; the test's other pages end
        // before the host stops.
        if (mEngine && mEngine.get() == mDefaultEngine && SeveralTestsRun()) sDefaultEngine = std::move(mEngine);
        mEngine.reset();
        if (sDefaultEngine) {
            RecordingEvents blank;
            sDefaultEngine->SetEvents(&blank);
            sDefaultEngine->Navigate("about:blank");
            const bool left = PumpUntil([&] { return !blank.lines.empty() && blank.lines.back() == "document about:blank"; });
            sDefaultEngine->SetEvents(nullptr);
            if (!left) sDefaultEngine.reset();
        }
        EXPECT_TRUE(EndTestPages(sDefaultEngine ? 1 : 0));
        WebTest::TearDown();
    }
    static void TearDownTestSuite() {
        sDefaultEngine.reset();
        EXPECT_TRUE(EndKeptContexts());
    }

    static bool PumpUntil(const std::function<bool()>& done) { return PumpEngineUntil(done); }

    // Replaces the engine with one of these settings (the web host, when asked, is the stand-in's);
    // the default engine waits for the next test.
    void UseEngine(EngineSettings settings, bool webHost) {
        if (webHost) settings.webHost = mHost->GetHostOption();
        if (mEngine && mEngine.get() == mDefaultEngine && SeveralTestsRun()) {
            mEngine->SetEvents(nullptr);
            sDefaultEngine = std::move(mEngine);
        }
        std::string why;
        mEngine = CreateWebKitEngine(settings, &why);
        ASSERT_TRUE(mEngine) << why;
        mEngine->SetEvents(&mEvents);
        mEngine->AttachWindow(nullptr);
    }

    // A call waits a moment for its answer: on a loaded machine it is asked again until the page
    // answers in time.
    com::Variant CallPage(const std::string& name, const std::vector<com::Variant>& args) {
        com::Variant result;
        EXPECT_TRUE(PumpUntil([&] {
            Document* document = mEngine->GetDocument();
            if (!document) return false;
            com::Dispatch* script = document->GetScript();
            com::DISPID id = 0;
            return script->GetIDsOfNames(name, &id) == com::S_OK && script->Invoke(id, args, &result) == com::S_OK;
        })) << name;
        return result;
    }

    ExternalEvents mEvents;
    std::vector<std::string> mLog;
    std::unique_ptr<Engine> mEngine;
    const Engine* mDefaultEngine = nullptr;
    static inline std::unique_ptr<Engine> sDefaultEngine;
};

TEST_F(WebKitEngineTest, PageAndClientCallEachOther) {
    UseEngine({}, true);
    WritePage("page.html", R"(<p>text</p><script>
        var answer = '';
        function Twice(n, tail) { return String(n * 2) + tail; }
        window.external.Foo(1, 'x').then(v => { answer += 'foo ' + v; });
        window.external.Bar().catch(() => { answer += ' bar refused'; });
        function Answer() { return answer; }
        </script>)");
    const std::string page = PageUrl("page.html");
    mEngine->Navigate(page);
    ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.size() == 3; }));
    EXPECT_EQ(mEvents.lines, (std::vector<std::string>{"before " + page, "navigate " + page, "document " + page}));
    EXPECT_FALSE(mEngine->GetDocument()->IsInMemory());
    ASSERT_TRUE(PumpUntil([&] { return mEvents.calls.size() == 2; }));
    EXPECT_EQ(mEvents.calls, (std::vector<std::string>{"Foo 1 x", "Bar"}));
    EXPECT_EQ(mLog, (std::vector<std::string>{"window.external.Bar refused"}));
    EXPECT_EQ(CallPage("Twice", {int32_t{21}, "!"}), com::Variant("42!"));
    EXPECT_EQ(CallPage("Answer", {}), com::Variant("foo 7 bar refused"));
}

// Markup held in memory, as a notice of the service: its script does not run, its beacon to
// another host is not fetched and nothing navigates; its own picture loads.
TEST_F(WebKitEngineTest, MarkupInMemoryRunsNoScriptAndLoadsNothingFromOtherHosts) {
    UseEngine({}, true);
    tavlin::testservice::WebHost other(mFolder);
    ASSERT_TRUE(other.Start());
    const std::string away = "http://" + other.GetHostOption();
    WritePage("own.png", "not a picture");
    mEngine->LoadHtml("<p>notice</p><img src='" + away + "/beacon.png'><img src='/own.png'>"
                      "<script>window.external.Foo(1, 'x'); fetch('" + away + "/fetch'); location = '" + away +
                          "/moved'; window.open('" + away + "/opened');</script>"
                      "<iframe src='" + away + "/frame'></iframe>",
                      PageUrl("notice"));
    // The document completes after its pictures and frames, and after the page's calls and
    // navigations, which the engine would have reported first.
    ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.size() == 2; }));
    EXPECT_EQ(mEvents.lines, (std::vector<std::string>{"navigate " + PageUrl("notice"), "document " + PageUrl("notice")}));
    EXPECT_TRUE(mEvents.calls.empty());
    EXPECT_TRUE(other.GetRequests().empty());
    EXPECT_EQ(mEngine->GetDocument()->GetUrl(), PageUrl("notice"));
    // The page's own picture still loads.
    bool own = false;
    for (const auto& request : mHost->GetRequests()) own = own || request.path == "/own.png";
    EXPECT_TRUE(own);
}

// The namespace of a kind ("pid", "net") a process lives in.
std::string NamespaceOf(const std::string& pid, const std::string& kind) {
    char target[64] = {};
    const ssize_t length = ::readlink(("/proc/" + pid + "/ns/" + kind).c_str(), target, sizeof(target) - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

TEST_F(WebKitEngineTest, PagesRunInTheEngineSandbox) {
    mEngine->LoadHtml("<p>text</p>", "http://127.0.0.1:9/page");
    ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.size() == 2; }));
    int pageProcesses = 0;
    for (const auto& [pid, name] : Descendants()) {
        if (name.rfind("WebKitWebProc", 0) != 0) continue;
        ++pageProcesses;
        for (const char* kind : {"pid", "net"}) EXPECT_NE(NamespaceOf(pid, kind), NamespaceOf("self", kind)) << kind;
    }
    EXPECT_EQ(pageProcesses, 1);
}

TEST_F(WebKitEngineTest, NavigationsReportLikeTheHeadlessEngine) {
    WritePage("a.html", "<a id='l' href='http://localhost:" + std::to_string(mHost->GetPort()) + "/x'>x</a>"
                        "<script>var went = false; function Go() { if (!went) setTimeout(() => document.getElementById('l').click(), 0);"
                        " went = true; return 1; }</script>");
    const std::string page = PageUrl("a.html");
    mEngine->Navigate(page);
    ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.size() == 3; }));
    EXPECT_EQ(mEvents.lines, (std::vector<std::string>{"before " + page, "navigate " + page, "document " + page}));

    mEvents.allow = false;
    CallPage("Go", {});
    ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.size() == 4; }));
    EXPECT_EQ(mEvents.lines.back(), "before http://localhost:" + std::to_string(mHost->GetPort()) + "/x");
    EXPECT_EQ(mEngine->GetDocument()->GetUrl(), page);

    mEvents.allow = true;
    mEvents.lines.clear();
    const std::string missing = PageUrl("missing.html");
    mEngine->Navigate(missing);
    ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.size() == 2; }));
    EXPECT_EQ(mEvents.lines, (std::vector<std::string>{"before " + missing, "error " + missing + " 404"}));
}

TEST_F(WebKitEngineTest, AHandlerThatLoadsAnotherPageOnAnErrorGetsIt) {
    class Elsewhere : public RecordingEvents {
    public:
        Engine* engine = nullptr;
        void OnNavigateError(const std::string& url, const std::string& frame, int32_t code,
                             bool* cancel) override {
            RecordingEvents::OnNavigateError(url, frame, code, cancel);
            engine->LoadHtml("<p>instead</p>", "http://127.0.0.1:9/instead");
        }
    } events;
    events.engine = mEngine.get();
    mEngine->SetEvents(&events);
    const std::string page = UnreachablePage();
    mEngine->Navigate(page);
    ASSERT_TRUE(PumpUntil([&] { return events.lines.size() == 4; }));
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{
                  "before " + page, "error " + page + " " + std::to_string(INET_E_CANNOT_CONNECT),
                  "navigate http://127.0.0.1:9/instead", "document http://127.0.0.1:9/instead"}));
    EXPECT_EQ(mEngine->GetDocument()->GetUrl(), "http://127.0.0.1:9/instead");
}

TEST_F(WebKitEngineTest, OnlyPagesOfTheWebHostGetTheExternalObject) {
    WritePage("p.html", "<script>function Has() { return typeof (window.external || {}).Foo; }</script>");
    // Without a web host no page is one.
    const std::string page = PageUrl("p.html");
    mEngine->Navigate(page);
    ASSERT_TRUE(PumpUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back() == "document " + page; }));
    EXPECT_EQ(CallPage("Has", {}), com::Variant("undefined"));

    UseEngine({}, true);
    const std::string port = std::to_string(mHost->GetPort());
    for (const auto& [host, expected] : {std::pair{"127.0.0.1", "function"}, std::pair{"localhost", "undefined"}}) {
        const std::string url = std::string("http://") + host + ":" + port + "/p.html";
        mEngine->Navigate(url);
        ASSERT_TRUE(PumpUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back() == "document " + url; }));
        EXPECT_EQ(CallPage("Has", {}), com::Variant(expected)) << host;
    }
}

// A web-host page with a frame redirected to another host and a data: frame: posts to the handler
// and window.external calls from the frames never run a method and reject; the page's own call runs.
TEST_F(WebKitEngineTest, OnlyTheTopFrameOfAWebHostPageReachesTheClient) {
    UseEngine({}, true);
    const std::string port = std::to_string(mHost->GetPort());
    // Each frame tries the handler directly, its own window.external and its parent's.
    const std::string attempts =
        "<script>const report = (what) => parent.postMessage(what, '*');"
        "const tries = {post: () => window.webkit.messageHandlers.tavlinExternal.postMessage({name: 'Foo', args: [1, 'x']}),"
        " own: () => window.external.Foo(1, 'x'), parent: () => parent.external.Foo(1, 'x')};"
        "for (const name in tries) Promise.resolve().then(tries[name]).then("
        " () => report(TAG + ' ' + name + ' resolved'), () => report(TAG + ' ' + name + ' rejected'));</script>";
    auto tagged = [&](const std::string& tag) { return "<script>const TAG = '" + tag + "';</script>" + attempts; };
    WritePage("away.html", tagged("away"));
    mHost->SetFailure("/moved.html", {tavlin::testservice::Failure::Redirect, "http://localhost:" + port + "/away.html"});
    std::string data = tagged("data");
    for (char& c : data) c = c == '#' ? ' ' : c;
    WritePage("top.html",
              "<script>var results = []; addEventListener('message', (e) => results.push(e.data));"
              "var own = ''; window.external.Foo(2, 'top').then((v) => { own = 'resolved ' + v; });"
              "function Results() { return results.sort().join(','); } function Own() { return own; }</script>"
              "<iframe src='/moved.html'></iframe><iframe src=\"data:text/html," + data + "\"></iframe>");
    const std::string top = PageUrl("top.html");
    mEngine->Navigate(top);
    ASSERT_TRUE(PumpUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back() == "document " + top; }));
    std::string results;
    ASSERT_TRUE(PumpUntil([&] {
        results = CallPage("Results", {}).String();
        return std::count(results.begin(), results.end(), ',') == 5;
    })) << results;
    EXPECT_EQ(results,
              "away own rejected,away parent rejected,away post rejected,"
              "data own rejected,data parent rejected,data post rejected");
    ASSERT_TRUE(PumpUntil([&] { return CallPage("Own", {}).String() == "resolved 7"; }));
    EXPECT_EQ(mEvents.calls, (std::vector<std::string>{"Foo 2 top"}));
}

TEST_F(WebKitEngineTest, AlertsAndConfirmsGoToTheClientAndTheEngineShowsNoDialog) {
    for (const auto& [answer, confirmed] : {std::pair{1, "true"}, std::pair{2, "false"}}) {
        mEvents.lines.clear();
        mEvents.messages.clear();
        mEvents.answer = answer;
        WritePage("ask.html", "<script>alert('hi'); var ok = confirm('sure?'); function Ok() { return String(ok); }</script>");
        mEngine->Navigate(PageUrl("ask.html"));
        ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.size() == 3; }));
        EXPECT_EQ(mEvents.messages, (std::vector<std::string>{"48 hi", "33 sure?"}));
        EXPECT_EQ(CallPage("Ok", {}), com::Variant(confirmed)) << answer;
    }
}

// The client's own navigations keep the headless engine's rules: local pages only under the client's
// folders, and no address of another kind (javascript: included).
TEST_F(WebKitEngineTest, TheClientsOwnAddressesKeepTheHeadlessRules) {
    EngineSettings settings;
    settings.localFolders = {mFolder};
    UseEngine(settings, false);
    WritePage("local.html", "<p>local</p>");
    const struct {
        std::string url;
        std::string last;
    } cases[] = {
        {"file://" + mFolder + "/local.html", "document file://" + mFolder + "/local.html"},
        {"file:///etc/passwd", "error file:///etc/passwd " + std::to_string(INET_E_INVALID_URL)},
        {"file://" + mFolder + "/../../etc/passwd",
         "error file://" + mFolder + "/../../etc/passwd " + std::to_string(INET_E_INVALID_URL)},
        {"javascript:alert(1)", "error javascript:alert(1) " + std::to_string(INET_E_UNKNOWN_PROTOCOL)},
        {"ftp://127.0.0.1/x", "error ftp://127.0.0.1/x " + std::to_string(INET_E_UNKNOWN_PROTOCOL)},
    };
    for (const auto& c : cases) {
        mEvents.lines.clear();
        mEngine->Navigate(c.url);
        ASSERT_TRUE(PumpUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back() == c.last; }))
            << c.url << ": " << (mEvents.lines.empty() ? "" : mEvents.lines.back());
    }
    EXPECT_TRUE(mEvents.messages.empty());
}

TEST_F(WebKitEngineTest, APageProcessThatDiesIsAnErrorAndTheNextNavigationWorks) {
    WritePage("a.html", "<p>a</p>");
    const std::string page = PageUrl("a.html");
    mEngine->Navigate(page);
    ASSERT_TRUE(PumpUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back() == "document " + page; }));
    int killed = 0;
    for (const auto& [pid, name] : Descendants()) {
        if (name.rfind("WebKitWebProc", 0) == 0 && ::kill(std::stoi(pid), SIGKILL) == 0) ++killed;
    }
    ASSERT_EQ(killed, 1);
    const std::string error = "error " + page + " " + std::to_string(INET_E_DOWNLOAD_FAILURE);
    ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.back() == error; })) << mEvents.lines.back();
    EXPECT_EQ(std::count_if(mLog.begin(), mLog.end(),
                            [](const std::string& line) { return line.find("the page's process ended") != std::string::npos; }),
              1);
    mEngine->Navigate(page);
    ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.back() == "document " + page; })) << mEvents.lines.back();
}

// The main thread's processor time, which a loaded machine does not stretch as it stretches the clock.
std::chrono::nanoseconds ThreadCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A web-host page that calls a refused method without end: the engine's ticks go on returning while
// the page calls, each within a budget of the loop's time, and the log gets its few lines a minute,
// not one per call. Waits for calls in many ticks; asserts on the ticks that ran, not on their speed.
TEST_F(WebKitEngineTest, APageThatCallsWithoutEndHoldsNoTickAndFillsNoLog) {
    UseEngine({}, true);
    WritePage("spin.html", "<script>function Spin() { for (let i = 0; i < 100; ++i) window.external.Bar().catch(() => {});"
                           " setTimeout(Spin, 0); } Spin();</script>");
    const std::string page = PageUrl("spin.html");
    mEngine->Navigate(page);
    constexpr int kTicksWithCalls = 50;
    // The engine's share of a tick is 8 ms, though one step of its loop may take the calls that came
    // meanwhile; a tick of a second's work is a loop the member sees stand still.
    constexpr auto kTickBudget = std::chrono::seconds(1);
    int ticksWithCalls = 0;
    std::chrono::nanoseconds longest{0};
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::minutes(3);
    while (ticksWithCalls < kTicksWithCalls && std::chrono::steady_clock::now() < deadline) {
        const size_t before = mEvents.calls.size();
        const auto cpu = ThreadCpuTime();
        PumpWebKitEngine();
        if (mEvents.calls.size() == before) {
            if (sys::ForeignLoop* loop = sys::GetForeignLoop()) loop->WaitFor(-1, 5);
            continue;
        }
        ++ticksWithCalls;
        longest = std::max(longest, ThreadCpuTime() - cpu);
    }
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - start).count() + 1;
    ASSERT_EQ(ticksWithCalls, kTicksWithCalls) << mEvents.calls.size() << " calls";
    EXPECT_LE(longest, kTickBudget) << "a tick of the page's calls took "
                                    << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
    const auto refused = std::count(mLog.begin(), mLog.end(), "window.external.Bar refused");
    EXPECT_GE(refused, 1);
    EXPECT_LE(refused, 5 * minutes) << mEvents.calls.size() << " calls";
}

// A web-host page sends strings of 64 and 128 MB through window.external, and its frame of another
// origin tries every way it has: both are refused before they reach the client, which neither
// holds a tick for them nor takes their size in memory. The page's last call reports the refusals.
TEST_F(WebKitEngineTest, HugeStringsThroughTheBridgeAreRefusedBeforeTheClientReadsThem) {
    UseEngine({}, true);
    const std::string big = "const big = (mb) => 'x'.repeat(mb * 1024 * 1024);";
    WritePage("frame.html",
              "<script>" + big + "addEventListener('message', () => { for (const mb of [64, 128]) {"
              " try { window.webkit.messageHandlers.tavlinExternal.postMessage({name: 'Foo', args: [1, big(mb)],"
              " frame: 'http://" + mHost->GetHostOption() + "/huge.html'}); } catch (e) {}"
              " try { parent.external.Foo(1, big(mb)); } catch (e) {}"
              " document.dispatchEvent(new CustomEvent('tavlin-external-call',"
              " {detail: JSON.stringify({id: 1, name: 'Foo', args: [1, big(mb)]})})); }"
              " parent.postMessage('frame done', '*'); });</script>");
    WritePage("huge.html",
              "<script>" + big + "const results = [];"
              "const report = (line) => { results.push(line);"
              " if (results.length === 3) window.external.Foo(2, results.sort().join(',')); };"
              "addEventListener('message', (e) => report(e.data));"
              "const send = () => { frames[0].postMessage('go', '*');"
              " for (const mb of [64, 128]) window.external.Foo(1, big(mb)).then(() => report(mb + ' accepted'),"
              " () => report(mb + ' refused')); };"
              "var sent = false; function Send() { if (!sent) setTimeout(send, 0); sent = true; return 'sent'; }</script>"
              "<iframe src='http://localhost:" + std::to_string(mHost->GetPort()) + "/frame.html'></iframe>");
    const std::string page = PageUrl("huge.html");
    mEngine->Navigate(page);
    ASSERT_TRUE(PumpUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back() == "document " + page; }));
    // What the client holds: the checked build keeps freed blocks resident for a while (hundreds of
    // MB here, though none is held), so there it is the heap in use rather than resident memory.
    const auto held = [] {
#if defined(__SANITIZE_ADDRESS__)
        return static_cast<long>(tavlin::test::HeapInUse() / 1024);
#else
        return tavlin::tools::RssKiB(::getpid());
#endif
    };
    const long heldBefore = held();
    long heldMost = heldBefore;
    std::chrono::nanoseconds longest{0};
    // Sent without waiting for the answer: on a loaded machine a call asked again while the page
    // builds its strings would find the page late, and after a while hung.
    com::Dispatch* script = mEngine->GetDocument()->GetScript();
    com::DISPID send = 0;
    ASSERT_EQ(script->GetIDsOfNames("Send", &send), com::S_OK);
    ASSERT_EQ(script->Invoke(send, {}, nullptr), com::S_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (mEvents.calls.empty() && std::chrono::steady_clock::now() < deadline) {
        const auto cpu = ThreadCpuTime();
        PumpWebKitEngine();
        longest = std::max(longest, ThreadCpuTime() - cpu);
        heldMost = std::max(heldMost, held());
        if (sys::ForeignLoop* loop = sys::GetForeignLoop()) loop->WaitFor(-1, 5);
    }
    EXPECT_EQ(mEvents.calls, (std::vector<std::string>{"Foo 2 128 refused,64 refused,frame done"}));
    EXPECT_LT(longest, std::chrono::milliseconds(100))
        << "a tick took " << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
    EXPECT_LT(heldMost - heldBefore, 20 * 1024) << "KiB more memory held";
}

// A server that takes the connection and never answers: the load ends with the headless engine's
// time-out error instead of waiting for good.
TEST_F(WebKitEngineTest, ALoadWithoutCommitEndsWithTheTimeOutError) {
    EngineSettings settings;
    settings.timeouts = {2000, 2};
    UseEngine(settings, false);
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(holder, 4), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string page = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/held.html";
    mEngine->Navigate(page);
    const std::string error = "error " + page + " " + std::to_string(INET_E_CONNECTION_TIMEOUT);
    EXPECT_TRUE(PumpUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back() == error; }))
        << (mEvents.lines.empty() ? "" : mEvents.lines.back());
    // The view still loads the next page. On a loaded machine that page may not commit within the
    // short wait either: it is asked again, each time anew.
    WritePage("next.html", "<p>next</p>");
    const std::string next = PageUrl("next.html");
    const std::string late = "error " + next + " " + std::to_string(INET_E_CONNECTION_TIMEOUT);
    for (int attempt = 0; attempt < 10 && mEvents.lines.back() != "document " + next; ++attempt) {
        mEngine->Navigate(next);
        ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.back() == "document " + next || mEvents.lines.back() == late; }))
            << mEvents.lines.back();
    }
    EXPECT_EQ(mEvents.lines.back(), "document " + next);
    ::close(holder);
}

TEST_F(WebKitEngineTest, TextThatIsNotUtf8IsRefusedBeforeThePageIsCalled) {
    WritePage("echo.html", "<script>var got = 'nothing'; function Echo(text) { got = text; return text; }"
                           " function Got() { return got; }</script>");
    mEngine->Navigate(PageUrl("echo.html"));
    ASSERT_TRUE(PumpUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back() == "document " + PageUrl("echo.html"); }));
    com::Dispatch* script = mEngine->GetDocument()->GetScript();
    com::DISPID id = 0;
    ASSERT_EQ(script->GetIDsOfNames("Echo", &id), com::S_OK);
    com::Variant result;
    EXPECT_EQ(script->Invoke(id, {com::Variant(std::string("caf\xE9"))}, &result), com::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(CallPage("Got", {}), com::Variant("nothing"));
    EXPECT_EQ(CallPage("Echo", {"café"}), com::Variant("café"));
}

// Views closed soon after their pages got the session cookie, eight at each delay, three open at a
// time, each closed its delay after its own page completed; the last closes the engine's last
// view: the engine's work after them runs without a crash and its processes end.
TEST_F(WebKitEngineTest, AViewClosedSoonAfterItsPageGotTheCookieLeavesTheEngineSound) {
    mEngine.reset();
    ASSERT_TRUE(EndKeptContexts());
    WritePage("s.html", "<p>session</p>");
    const std::string page = PageUrl("s.html");
    constexpr int kDelaysMs[] = {0, 50, 200};
    constexpr size_t kViews = 24;
    constexpr size_t kOpenAtOnce = 3;
    struct View {
        std::unique_ptr<Engine> engine;
        RecordingEvents events;
        std::optional<std::chrono::steady_clock::time_point> closing;
    };
    std::array<View, kViews> views;
    size_t opened = 0;
    size_t closed = 0;
    std::string why;
    ASSERT_TRUE(PumpUntil([&] {
        for (; opened < kViews && opened - closed < kOpenAtOnce; ++opened) {
            View& view = views[opened];
            view.engine = CreateWebKitEngine(EngineSettings{}, &why);
            if (!view.engine) return true;
            view.engine->SetEvents(&view.events);
            view.engine->AttachWindow(nullptr);
            view.engine->Navigate(page);
        }
        // A view gets the cookie when its page completed and closes after its delay, at once for 0 ms.
        for (size_t i = 0; i < opened; ++i) {
            View& view = views[i];
            if (!view.engine) continue;
            if (!view.closing && !view.events.lines.empty() && view.events.lines.back() == "document " + page) {
                view.engine->GetDocument()->SetCookie("_TavlinWeb_session=s" + std::to_string(i) + ";");
                view.closing = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDelaysMs[i % 3]);
            }
            if (view.closing && std::chrono::steady_clock::now() >= *view.closing) {
                view.engine.reset();
                ++closed;
            }
        }
        return closed == kViews;
    })) << closed << " of " << kViews << " views closed";
    ASSERT_TRUE(why.empty()) << why;
    // The engine ends once every operation it had under way answered.
    EXPECT_TRUE(PumpUntil([] { return EngineProcessCount() == 0; }));
}

// The session cookie set for a web-host page goes back to the web host only: a picture of another
// port of the same host, asked by the web host's next page, goes without it.
TEST_F(WebKitEngineTest, TheSessionCookieReachesOnlyTheWebHostsPort) {
    UseEngine({}, true);
    tavlin::testservice::WebHost other(mFolder);
    ASSERT_TRUE(other.Start());
    WritePage("first.html", "<p>first</p>");
    WritePage("beacon.png", "x");
    WritePage("second.html", "<img src='http://" + other.GetHostOption() + "/beacon.png'>");
    const std::string first = PageUrl("first.html");
    mEngine->Navigate(first);
    ASSERT_TRUE(PumpUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back() == "document " + first; }));
    mEngine->GetDocument()->SetCookie("_TavlinWeb_session=secret; path=/");
    // The engine adds the cookie in the background: the second page is loaded until it carries it.
    for (int round = 0; round < 20 && CookieSentTo(*mHost, "/second.html") != "_TavlinWeb_session=secret"; ++round) {
        const std::string second = PageUrl("second.html?" + std::to_string(round));
        mEngine->Navigate(second);
        ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.back() == "document " + second; }));
    }
    ASSERT_EQ(CookieSentTo(*mHost, "/second.html"), "_TavlinWeb_session=secret");
    ASSERT_TRUE(PumpUntil([&] { return !CookieSentTo(other, "/beacon.png").empty(); }));
    EXPECT_EQ(CookieSentTo(other, "/beacon.png"), "none");
}

// A frame of a web-host page redirected to another port of the host's name would read the host's
// cookies there: it is never fetched, and the page still completes.
TEST_F(WebKitEngineTest, AFrameRedirectedToAnotherPortOfTheHostsNameIsNotLoaded) {
    UseEngine({}, true);
    tavlin::testservice::WebHost other(mFolder);
    ASSERT_TRUE(other.Start());
    WritePage("frame.html", "<p>frame</p>");
    mHost->SetFailure("/moved.html", {tavlin::testservice::Failure::Redirect,
                                      "http://127.0.0.1:" + std::to_string(other.GetPort()) + "/frame.html"});
    WritePage("top.html", "<p>top</p><iframe src='/moved.html'></iframe>");
    const std::string top = PageUrl("top.html");
    mEngine->Navigate(top);
    ASSERT_TRUE(PumpUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back() == "document " + top; }));
    ASSERT_NE(CookieSentTo(*mHost, "/moved.html"), "");
    EXPECT_EQ(CookieSentTo(other, "/frame.html"), "");
}

// A web-host page that registers a worker to answer its next navigation: the next page is the host's
// own, and a session of pages leaves nothing of them in the program's data or cache folder.
TEST_F(WebKitEngineTest, AWebHostPageKeepsNoWorkerAndNothingOnDisk) {
    mEngine.reset();
    ASSERT_TRUE(EndKeptContexts());
    ASSERT_FALSE(gPrivateFolders.root.empty());
    // The engine's folders of a program are named after it.
    const std::string name = g_get_prgname() ? g_get_prgname() : "tests_platform_web";
    const std::string folders[] = {std::string(g_get_user_data_dir()) + "/" + name,
                                   std::string(g_get_user_cache_dir()) + "/" + name};
    for (const std::string& folder : folders) std::filesystem::remove_all(folder);
    UseEngine({}, true);
    WritePage("worker.js", "self.addEventListener('install', () => self.skipWaiting());"
                           "self.addEventListener('activate', (e) => e.waitUntil(clients.claim()));"
                           "self.addEventListener('fetch', (e) => e.respondWith(new Response("
                           "'<script>function Whose() { return \\'worker\\'; }</script>',"
                           " {headers: {'Content-Type': 'text/html'}})));");
    WritePage("register.html", "<script>var state = 'none'; localStorage.setItem('k', 'v'); indexedDB.open('db');"
                               "if (!navigator.serviceWorker) state = 'no workers'; else"
                               " navigator.serviceWorker.register('/worker.js').then(() => navigator.serviceWorker.ready)"
                               ".then(() => { state = 'active'; }, () => { state = 'refused'; });"
                               "function State() { return state; }</script>");
    WritePage("next.html", "<script>function Whose() { return 'host'; }</script>");
    const std::string page = PageUrl("register.html");
    mEngine->Navigate(page);
    ASSERT_TRUE(PumpUntil([&] { return !mEvents.lines.empty() && mEvents.lines.back() == "document " + page; }));
    ASSERT_TRUE(PumpUntil([&] { return CallPage("State", {}).String() != "none"; }));
    EXPECT_NE(CallPage("State", {}).String(), "active");
    const std::string next = PageUrl("next.html");
    mEngine->Navigate(next);
    ASSERT_TRUE(PumpUntil([&] { return mEvents.lines.back() == "document " + next; }));
    EXPECT_EQ(CallPage("Whose", {}), com::Variant("host"));
    mEngine.reset();
    ASSERT_TRUE(PumpUntil([] { return EngineProcessCount() == 0; }));
    for (const std::string& folder : folders) EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

}  // namespace
}  // namespace web
