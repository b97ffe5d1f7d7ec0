/*
 * Drives a headless engine with pages from a local web host, from files and from memory, and
 * compares the events it reports as text lines. A navigation that completes gives "before",
 * "navigate" and "document" in that order; one that fails gives "before" and then "error" with a
 * number. Navigate only starts the work, so a test lets the engine settle before it looks at the
 * events or the document. The later tests cover the limits: body size, file kinds and the folders
 * pictures may come from.
 */
#include <sys/stat.h>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Image.h"
#include "tests/platform/web/WebTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

class HeadlessEngineTest : public WebTest {
protected:
    void SetUp() override {
        WebTest::SetUp();
        // The engine is given mFolder as its one allowed folder, which is what the file and
        // picture tests below rely on.
        mEngine = std::make_unique<web::HeadlessEngine>(web::EngineSettings{{mFolder}});
        mEngine->SetEvents(&mEvents);
    }
    void TearDown() override {
        // Torn down in the reverse order of SetUp, so the engine is gone before the base class
        // cleans up what it was using.
        mEngine.reset();
        WebTest::TearDown();
    }
    // Clears the recorded lines first, so the result holds what was reported from this call on,
    // including anything an older pending navigation still reports.
    Lines Navigate(const std::string& url) {
        mEvents.lines.clear();
        mEngine->Navigate(url);
        Settle(*mEngine);
        return mEvents.lines;
    }

    // Declared before the engine, and so destroyed after it, because the engine is given a pointer
    // to it.
    RecordingEvents mEvents;
    std::unique_ptr<web::HeadlessEngine> mEngine;
};

TEST_F(HeadlessEngineTest, APageOfTheHostCompletesInOrder) {
    WritePage("home.html", "<b>home</b>");
    const std::string url = PageUrl("home.html");
    EXPECT_EQ(Navigate(url), (Lines{"before " + url, "navigate " + url, "document " + url}));
    ASSERT_NE(mEngine->GetDocument(), nullptr);
    EXPECT_EQ(mEngine->GetDocument()->GetUrl(), url);
    EXPECT_EQ(*mEngine->GetHtml(), "<b>home</b>");
}

TEST_F(HeadlessEngineTest, ACancelledNavigationFetchesNothing) {
    WritePage("home.html", "home");
    mEvents.allow = false;
    const std::string url = PageUrl("home.html");
    EXPECT_EQ(Navigate(url), (Lines{"before " + url}));
    // The refusal comes at the "before" event, so the host must not have seen a request at all.
    EXPECT_TRUE(mHost->GetRequests().empty());
    EXPECT_EQ(mEngine->GetDocument(), nullptr);
}

TEST_F(HeadlessEngineTest, AStatusOutsideTwoHundredIsAnError) {
    const std::string url = PageUrl("missing.html");
    // The page was never written, so the host answers 404. For an answered request the error
    // number is the HTTP status itself, while the other failures in these tests carry an INET_E
    // code.
    EXPECT_EQ(Navigate(url), (Lines{"before " + url, "error " + url + " 404"}));
    EXPECT_EQ(mEngine->GetDocument(), nullptr);
}

TEST_F(HeadlessEngineTest, ANewerNavigationSupersedesAPendingOne) {
    mHost->SetFailure("/slow.html", {tavlin::testservice::Failure::Slow, "slow page", 20});
    WritePage("fast.html", "fast");
    const std::string slow = PageUrl("slow.html"), fast = PageUrl("fast.html");
    // Called on the engine directly, not through the helper, so nothing settles and the slow page
    // is still pending when the fast one starts. The helper then clears the slow page's "before"
    // line, and a late event of the slow page would show up as an extra line.
    mEngine->Navigate(slow);
    EXPECT_EQ(Navigate(fast), (Lines{"before " + fast, "navigate " + fast, "document " + fast}));
    EXPECT_EQ(*mEngine->GetHtml(), "fast");
}

TEST_F(HeadlessEngineTest, StopDropsAPendingNavigation) {
    mHost->SetFailure("/slow.html", {tavlin::testservice::Failure::Slow, "slow page", 20});
    mEngine->Navigate(PageUrl("slow.html"));
    // Drops the "before" line already reported, so a line found after settling could only come
    // from the stopped navigation.
    mEvents.lines.clear();
    mEngine->Stop();
    Settle(*mEngine);
    EXPECT_TRUE(mEvents.lines.empty());
}

TEST_F(HeadlessEngineTest, LocalAndBuiltInPages) {
    const std::string page = WritePage("local.html", "local");
    ::mkdir((mFolder + "/sub").c_str(), 0700);
    // The link lies in the allowed folder but its target does not, so a check of the path's text
    // alone would let it through.
    std::filesystem::create_symlink("/etc/passwd", mFolder + "/link.html");
    struct Case {
        std::string url;
        int32_t error;  // 0: completes
        std::string html;
    };
    // The three addresses that go through sub and back up name local.html, which exists inside the
    // allowed folder, yet they are refused: the step up itself is not accepted, whether escaped,
    // plain or written with backslashes. A file that is merely absent from the folder gives a
    // different code from one that is out of bounds. For "about:" addresses the rest of the
    // address is the markup, except that "blank" gives an empty page.
    const Case cases[] = {
        {"file://" + page, 0, "local"},
        {"file://" + mFolder + "/sub/..%2Flocal.html", web::INET_E_INVALID_URL, ""},
        {"file://" + mFolder + "/sub/../local.html", web::INET_E_INVALID_URL, ""},
        {"file://" + mFolder + "\\sub\\..\\local.html", web::INET_E_INVALID_URL, ""},
        {"file:///etc/passwd", web::INET_E_INVALID_URL, ""},
        {"file://" + mFolder + "/link.html", web::INET_E_INVALID_URL, ""},
        {"file://" + mFolder + "/none.html", web::INET_E_RESOURCE_NOT_FOUND, ""},
        {"about:blank", 0, ""},
        {"about:", 0, ""},
        {"about:<p>hello</p>", 0, "<p>hello</p>"},
        {"gopher://127.0.0.1/", web::INET_E_UNKNOWN_PROTOCOL, ""},
        {"javascript:alert(1)", web::INET_E_UNKNOWN_PROTOCOL, ""},
        {"http://127.0.0.1:1/", web::INET_E_CANNOT_CONNECT, ""},
    };
    for (const Case& c : cases) {
        const Lines expected = c.error ? Lines{"before " + c.url, "error " + c.url + " " + std::to_string(c.error)}
                                       : Lines{"before " + c.url, "navigate " + c.url, "document " + c.url};
        EXPECT_EQ(Navigate(c.url), expected);
        if (!c.error) {
            EXPECT_EQ(*mEngine->GetHtml(), c.html) << c.url;
        }
    }
}

TEST_F(HeadlessEngineTest, MarkupInMemoryCompletesWithItsBaseAddress) {
    mEngine->LoadHtml("<p>notice</p>", "http://notices.test/");
    Settle(*mEngine);
    // There is no "before" line here: markup handed over by the program is not put to the listener
    // for approval, and nothing is fetched from the host.
    EXPECT_EQ(mEvents.lines, (Lines{"navigate http://notices.test/", "document http://notices.test/"}));
    ASSERT_NE(mEngine->GetDocument(), nullptr);
    EXPECT_TRUE(mEngine->GetDocument()->IsInMemory());
    EXPECT_TRUE(mHost->GetRequests().empty());
}

TEST_F(HeadlessEngineTest, BodiesAreCapped) {
    // The third setting caps a body at 16 bytes. The limit is inclusive: 17 bytes fail and 16
    // complete, and it holds alike for pages from the host, from a file and from memory. The new
    // engine needs the listener set again.
    mEngine = std::make_unique<web::HeadlessEngine>(web::EngineSettings{{mFolder}, {}, 16});
    mEngine->SetEvents(&mEvents);
    WritePage("big.html", std::string(17, 'x'));
    WritePage("fits.html", std::string(16, 'x'));
    EXPECT_EQ(Navigate(PageUrl("big.html")).back(),
              "error " + PageUrl("big.html") + " " + std::to_string(web::INET_E_DOWNLOAD_FAILURE));
    EXPECT_EQ(Navigate("file://" + mFolder + "/big.html").back(),
              "error file://" + mFolder + "/big.html " + std::to_string(web::INET_E_DOWNLOAD_FAILURE));
    EXPECT_EQ(Navigate(PageUrl("fits.html")).back(), "document " + PageUrl("fits.html"));

    mEvents.lines.clear();
    mEngine->LoadHtml(std::string(17, 'x'), "about:blank");
    Settle(*mEngine);
    EXPECT_EQ(mEvents.lines, (Lines{"error about:blank " + std::to_string(web::INET_E_DOWNLOAD_FAILURE)}));
    EXPECT_NE(*mEngine->GetHtml(), std::string(17, 'x'));
}

TEST_F(HeadlessEngineTest, ARedirectedPageIsTheDocumentOfWhereItLanded) {
    // Serves the same folder at another address, so the two hosts differ in origin and not in
    // content.
    tavlin::testservice::WebHost other(mFolder);
    ASSERT_TRUE(other.Start());
    WritePage("elsewhere.html", "elsewhere");
    const std::string target = "http://" + other.GetHostOption() + "/elsewhere.html";
    mHost->SetFailure("/moved.html", {tavlin::testservice::Failure::Redirect, target});
    const Lines lines = Navigate(PageUrl("moved.html"));
    EXPECT_EQ(lines.back(), "document " + target);
    ASSERT_NE(mEngine->GetDocument(), nullptr);
    // The document takes the address that finally answered, not the one asked for, so rules based
    // on its address judge the host that really sent the page.
    EXPECT_EQ(mEngine->GetDocument()->GetUrl(), target);
    other.Stop();
}

TEST_F(HeadlessEngineTest, OnlyRegularFilesAreRead) {
    const std::string fifo = mFolder + "/pipe.html";
    // Opening a pipe for reading normally waits for a writer, and there is none here, so an engine
    // that simply opened the path could hang. Pipes and folders are reported as not found.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(mFolder + "/folder.html");
    for (const std::string& path : {fifo, mFolder + "/folder.html"}) {
        EXPECT_EQ(Navigate("file://" + path).back(),
                  "error file://" + path + " " + std::to_string(web::INET_E_RESOURCE_NOT_FOUND));
    }
}

TEST_F(HeadlessEngineTest, BackgroundPicturesOnlyFromTheAllowedFolders) {
    auto green = gdi::Bitmap::Create(4, 4, true);
    // Pure green has the same value in RGB and in COLORREF order, so the expected corner does not
    // depend on the byte order.
    gdi::Dc(green).FillSolidRect(gdi::Rect{0, 0, 4, 4}, 0x00FF00);
    gdi::Image picture;
    picture.Attach(green, false);
    ASSERT_TRUE(picture.Save(mFolder + "/bg.png", gdi::ImageFormat::Png));
    const tavlin::test::TempFolder outside("tavlin-web-outside");
    const std::string other = outside.Dir();
    ASSERT_TRUE(picture.Save(other + "/bg.png", gdi::ImageFormat::Png));

    struct Case {
        std::string background;
        uint32_t corner;  // COLORREF at (0, 0)
    };
    // White means the picture was not drawn. The refused ones are a full path to another folder, a
    // relative path that climbs to that same folder, and an http address, even though that last
    // one is on the page's own host.
    const Case cases[] = {{"bg.png", 0x00FF00},
                          {"file://" + mFolder + "/bg.png", 0x00FF00},
                          {"file://" + other + "/bg.png", 0xFFFFFF},
                          {"../" + std::filesystem::path(other).filename().string() + "/bg.png", 0xFFFFFF},
                          {PageUrl("bg.png"), 0xFFFFFF}};
    for (const Case& c : cases) {
        WritePage("bg.html", "<body background=\"" + c.background + "\">x");
        Navigate("file://" + mFolder + "/bg.html");
        // A fresh bitmap for each case, so green left by an earlier picture cannot pass for a new
        // one.
        auto bitmap = gdi::Bitmap::Create(20, 20, true);
        gdi::Dc dc(bitmap);
        mEngine->Paint(dc, {0, 0, 20, 20});
        EXPECT_EQ(dc.GetPixel(0, 0), c.corner) << c.background;
    }
}

}  // namespace
