/*
 * Checks HtmlImageAchiever, which turns queued text requests into pictures by way of an HTML view
 * and hands each picture to its request's callback. The fixture's tests run on the headless engine
 * and wait by settling the view's page. The last test repeats the colour check with WebKit on an X
 * display, and therefore sets up and takes down its own display and engine.
 */
#include "library/client/ui/HtmlImageAchiever.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "library/client/ui/HtmlView.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/ui/PageTestSupport.h"
#include "tests/library/common/LogCapture.h"
#include "tests/platform/web/webkit/WebKitTestSupport.h"

namespace {

using tavlin::HtmlImageAchiever;

class HtmlImageAchieverTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        tavlin::HtmlView::RegisterRuntimeClass();
        // Comes after the display backend and the window class, because the constructor already
        // creates the view.
        mAchiever = std::make_unique<HtmlImageAchiever>();
        ASSERT_NE(mAchiever->GetHtmlView(), nullptr);
    }
    void TearDown() override {
        // The achiever ends its own view first; the loop then removes windows that remain.
        mAchiever.reset();
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        tavlin::test::PumpMessages();
    }
    // The cast to a reference throws if another engine is in use, so a wrong setup fails here and
    // not in a later check.
    web::HeadlessEngine& Engine() { return dynamic_cast<web::HeadlessEngine&>(*mAchiever->GetHtmlView()->GetEngine()); }
    void Settle() { tavlin::test::SettlePage(*mAchiever->GetHtmlView()); }
    // A callback that records the picture's size under a name.
    HtmlImageAchiever::Callback Record(const std::string& name) {
        // The callback owns the picture and frees it on return; just the name and the size are
        // kept.
        return [this, name](std::unique_ptr<gdi::Image> image) {
            mDelivered.push_back(name + " " + std::to_string(image->GetWidth()) + "x" +
                                 std::to_string(image->GetHeight()));
        };
    }
    static HtmlImageAchiever::Properties Text(const std::string& text, int32_t width, int32_t height) {
        // The text colour comes first, then the glow colour, both as 0x00RRGGBB.
        return {text, width, height, 0x00FF0000, 0x0000FF00};
    }

    std::unique_ptr<HtmlImageAchiever> mAchiever;
    std::vector<std::string> mDelivered;
};

TEST_F(HtmlImageAchieverTest, RequestsAreDeliveredInOrderEachAtItsSize) {
    EXPECT_TRUE(mAchiever->AddRequest(Record("a"), Text("first", 80, 20)));
    EXPECT_TRUE(mAchiever->AddRequest(Record("b"), Text("second", 120, 40)));
    // A single settle may finish only the first request, so up to three are tried before the
    // comparison fails.
    for (int i = 0; i < 3 && mDelivered.size() < 2; ++i) Settle();
    EXPECT_EQ(mDelivered, (std::vector<std::string>{"a 80x20", "b 120x40"}));
    EXPECT_EQ(mAchiever->GetPendingCount(), 0u);
}

TEST_F(HtmlImageAchieverTest, AFailedRequestIsDroppedAndTheNextOneRendersAtOnce) {
    mAchiever->AddRequest(Record("a"), Text("first", 80, 20));
    mAchiever->AddRequest(Record("b"), Text("second", 60, 30));
    // Called by hand while the first request is still waiting for its page. It removes that
    // request without calling its callback, and the second one moves up.
    mAchiever->OnNavigateError("about:x");
    EXPECT_EQ(mAchiever->GetPendingCount(), 1u);
    Settle();
    EXPECT_EQ(mDelivered, std::vector<std::string>{"b 60x30"});
    mAchiever->OnDocumentComplete("about:x");  // nothing queued: nothing happens
    EXPECT_EQ(mDelivered.size(), 1u);
}

TEST_F(HtmlImageAchieverTest, TheTextStaysTextAndTheSnippetCarriesTheColoursAndWidth) {
    mAchiever->AddRequest(Record("a"), Text("<b>x</b>", 80, 20));
    Settle();
    const std::string& html = *Engine().GetHtml();
    // Markup in the text is escaped, so the tags appear as letters and do not make the text bold.
    EXPECT_NE(html.find("&lt;b&gt;x&lt;/b&gt;</span>"), std::string::npos) << html;
    // Colours are written with all eight digits: 0x0000FF00 becomes #0000ff00.
    EXPECT_NE(html.find("glow(color=#0000ff00 direction=6)"), std::string::npos) << html;
    EXPECT_NE(html.find("color:#00ff0000;"), std::string::npos) << html;
    EXPECT_NE(html.find("width:80px"), std::string::npos) << html;
}

// Red text with a yellow glow: both colours show, opaque, on the picture.
void ExpectRedTextWithAYellowGlow(HtmlImageAchiever& achiever, const std::function<void()>& settle) {
    std::unique_ptr<gdi::Image> picture;
    achiever.AddRequest([&](std::unique_ptr<gdi::Image> image) { picture = std::move(image); },
                        {"闪耀 glow", 120, 30, 0x00FF0000, 0x00FFFF00});
    for (int i = 0; i < 3 && !picture; ++i) settle();
    ASSERT_TRUE(picture);
    int red = 0, yellow = 0;
    for (int32_t y = 0; y < picture->GetHeight(); ++y) {
        for (int32_t x = 0; x < picture->GetWidth(); ++x) {
            const uint32_t px = picture->GetBitmap()->Pixel(x, y);
            const uint32_t a = px >> 24, r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            // Skips faint pixels, such as soft edges and the outer glow, which do not show the
            // colours at full strength.
            if (a < 200) continue;
            // Red needs green below 60 and yellow needs it above 200, so no pixel counts twice. A
            // blend such as 0xFFFF8000, with green at 128, counts as neither.
            if (r > 200 && g < 60 && b < 60) ++red;
            if (r > 200 && g > 200 && b < 60) ++yellow;
        }
    }
    // Asking for more than 20 pixels keeps a few stray ones from passing for visible text.
    EXPECT_GT(red, 20);
    EXPECT_GT(yellow, 20);
}

TEST_F(HtmlImageAchieverTest, ThePictureShowsTheTextColourAndItsGlow) {
    ExpectRedTextWithAYellowGlow(*mAchiever, [this] { Settle(); });
}

TEST_F(HtmlImageAchieverTest, RefusesAnEmptyCallbackAndSizesOutOfRange) {
    tavlin::test::LogCapture log;
    EXPECT_FALSE(mAchiever->AddRequest({}, Text("x", 80, 20)));
    // Each pair breaks one limit: zero, negative, or one above the largest width of 2048.
    for (auto [width, height] : {std::pair{0, 20}, std::pair{80, 0}, std::pair{2049, 20}, std::pair{80, -1}}) {
        EXPECT_FALSE(mAchiever->AddRequest(Record("a"), Text("x", width, height))) << width << "x" << height;
    }
    EXPECT_TRUE(mAchiever->AddRequest(Record("a"), Text("x", 2048, 1)));
    // Just the accepted request is queued; the refused ones leave nothing behind.
    EXPECT_EQ(mAchiever->GetPendingCount(), 1u);
    EXPECT_TRUE(log.Has(tavlin::LogLevel::Error, "refused image size"));
}

// The same picture from the script-capable engine on an X display.
TEST(HtmlImageAchieverOnDisplayTest, ThePictureShowsTheTextColourAndItsGlow) {
    // Without a usable engine the test is skipped and gives the reason, instead of failing.
    if (const std::string why = web::WhyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    ::setenv("DISPLAY", web::SharedDisplay().c_str(), 1);
    ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(web::SharedDisplay())));
    web::UseWebKitEngine();
    tavlin::HtmlView::RegisterRuntimeClass();
    {
        // Lives in a scope of its own, so that its view is gone before the windows are cleared and
        // the engine processes are counted.
        HtmlImageAchiever achiever;
        ASSERT_NE(achiever.GetHtmlView(), nullptr);
        ExpectRedTextWithAYellowGlow(achiever, [&] {
            // The engine and the window messages both have to move on for a page to finish, so the
            // condition pumps messages each time it is checked. An empty queue means the request
            // was delivered or dropped, and the check on the picture tells which.
            web::PumpEngineUntil([&] {
                tavlin::test::PumpMessages();
                return achiever.GetPendingCount() == 0;
            });
        });
    }
    for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
    tavlin::test::PumpMessages();
    // Clears the engine maker, so later tests in this process do not start with the script engine.
    web::SetScriptEngineMaker(nullptr);
    // Engine processes end on their own time after the view is gone, so the test pumps until none
    // is left.
    EXPECT_TRUE(web::PumpEngineUntil([] { return web::EngineProcessCount() == 0; }));
    win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));  // the X server may end first
}

}  // namespace
