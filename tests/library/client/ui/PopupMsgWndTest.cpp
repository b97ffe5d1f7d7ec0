/*
 * Drives the popup notice window without a real screen or clock. The fixture installs a headless
 * display of 1024 by 768, and Tick moves time forward by running the application's update task
 * with a simulated time. Open creates a popup at an anchor point, Load gives it a page and waits
 * until that page has settled, and the tests then read position, state and alpha from the popup
 * and its window. Simulated time steers stacking, holding and fading, while page loading and the
 * final destruction need messages to be pumped.
 */
#include "library/client/ui/PopupMsgWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "library/client/ui/PopMsgHtml.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/Image.h"
#include "platform/sys/TempFile.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/ui/PageTestSupport.h"
#include "tests/library/client/ui/ProgramHome.h"
#include "tests/library/client/ui/ToolkitStrings.h"
#include "tests/library/common/TestApplication.h"

namespace {

namespace fs = std::filesystem;
using tavlin::PopupMsgWnd;

class PopupMsgWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        tavlin::test::UseToolkitStrings();
        tavlin::UserInfo::GetInstance().mSessionId = "s3cr3t-session";
    }
    void TearDown() override {
        // Windows left over from a test go first; the pump then works off their messages while the
        // session id and the string source are still in place.
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        tavlin::test::PumpMessages();
        tavlin::UserInfo::GetInstance().mSessionId.clear();
        tavlin::Helper::SetStringResourceSource({});
    }
    // SetPosition takes the anchor point, not the top left corner, and kind decides which popups
    // stack together. No test deletes the returned pointer; windows still open at the end are
    // destroyed in TearDown.
    static PopupMsgWnd* Open(int32_t x, int32_t y, int32_t kind = 0) {
        auto* popup = new PopupMsgWnd(kind, nullptr);
        popup->Create(PopupMsgWnd::kTemplateId, nullptr);
        popup->SetPosition(x, y);
        return popup;
    }
    // Loads the notice and waits until the page has reported.
    static void Load(PopupMsgWnd& popup, const std::string& html = "<p>hello</p>") {
        popup.ShowHtml(html);
        Settle(popup);
    }
    static void Settle(PopupMsgWnd& popup) { tavlin::test::SettlePage(*popup.GetPageView()); }
    void Tick() {
        // One update step of 33 ms. Movement and fading advance by a fixed amount per step, so the
        // tests below count ticks.
        mTime += 33;
        mApp.updateTask.Execute(0, mTime, ++mFrames, 0);
    }

    // Declared before mApp, so TAVLIN_HOME points at the fresh folder before the application
    // object is built and until after it is gone.
    tavlin::test::ProgramHome mHome;
    tavlin::test::TestApplication mApp;
    uint32_t mTime = 1000;
    uint32_t mFrames = 0;
};

TEST_F(PopupMsgWndTest, SitsAboveItsAnchorWithTheTailOnItAndStaysOnTheScreen) {
    struct Case {
        int32_t x, left, tailLeft;
    };
    // With room on both sides left is x - 230, so 500 gives 270. For 100 that would be -130 and is
    // held at 0; for 1000 it would be 770 and is held at 1024 - 260 = 764. In the first two cases
    // the tail lands 9 pixels left of x on the screen: 270 + 221 = 491 and 0 + 91 = 91.
    for (const Case& c : {Case{500, 270, 221}, Case{100, 0, 91}, Case{1000, 764, 217}}) {
        // The three popups stay open together; a separate kind for each keeps them from pushing
        // one another up.
        PopupMsgWnd* popup = Open(c.x, 400, 100 + c.x);
        EXPECT_EQ(popup->GetLeft(), c.left) << c.x;
        EXPECT_EQ(popup->GetTailLeft(), c.tailLeft) << c.x;
        EXPECT_EQ(popup->GetTop(), 400 - 102);
        const win::RECT rect = popup->GetWindowRect();
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, 298);
        EXPECT_EQ(rect.Width(), 260);
        EXPECT_EQ(rect.Height(), 92);
    }
}

TEST_F(PopupMsgWndTest, AFourthPopupOfAKindClosesTheFirstAndPushesTheOthersUp) {
    PopupMsgWnd* first = Open(500, 400);
    const win::HWND firstWindow = first->GetSafeHwnd();
    PopupMsgWnd* second = Open(500, 400);
    PopupMsgWnd* third = Open(500, 400);
    PopupMsgWnd* other = Open(500, 400, 7);
    EXPECT_EQ(second->GetTargetTop(), 298 - 92);
    PopupMsgWnd* fourth = Open(500, 400);
    EXPECT_FALSE(win::IsWindow(firstWindow));
    // Each newer popup of the same kind adds one height of 92: second has two below it and aims at
    // 114, third has one and aims at 206. The popup of kind 7 keeps its 298.
    EXPECT_EQ(second->GetTargetTop(), 298 - 2 * 92);
    EXPECT_EQ(third->GetTargetTop(), 298 - 92);
    EXPECT_EQ(fourth->GetTargetTop(), 298);
    EXPECT_EQ(other->GetTargetTop(), 298);

    for (PopupMsgWnd* popup : {second, third, fourth}) popup->Show();
    // A window moves towards its target by 10 pixels a tick, so nine ticks cover 90 and the tenth
    // covers just the last 2. After those ten ticks second has done 100 of its 184 pixels.
    for (int i = 0; i < 9; ++i) Tick();
    EXPECT_EQ(third->GetTop(), 298 - 90);
    Tick();
    EXPECT_EQ(third->GetTop(), 298 - 92);
    EXPECT_EQ(third->GetWindowRect().top, 298 - 92);
    EXPECT_EQ(second->GetTop(), 298 - 100);
    EXPECT_EQ(fourth->GetTop(), 298);
}

TEST_F(PopupMsgWndTest, HoldsSixSecondsThenFadesIn51TicksAndCloses) {
    PopupMsgWnd* popup = Open(500, 400);
    const win::HWND window = popup->GetSafeHwnd();
    Tick();
    EXPECT_EQ(popup->GetState(), PopupMsgWnd::Created);
    popup->Show();
    EXPECT_TRUE(popup->IsWindowVisible());
    Tick();  // the hold starts
    // The hold counts from the first tick after Show. 181 ticks make 5973 ms and the loop stops
    // there, because one more makes 6006 and passes the 6000.
    const uint32_t start = mTime;
    while (mTime - start + 33 < 6000) Tick();
    EXPECT_EQ(popup->GetState(), PopupMsgWnd::Shown);
    Tick();
    ASSERT_EQ(popup->GetState(), PopupMsgWnd::Fading);
    // Alpha starts at 255 and loses 5 a tick: 50 ticks leave 5, and the 51st reaches 0.
    for (int i = 0; i < 50; ++i) Tick();
    EXPECT_EQ(popup->GetAlpha(), 5);
    popup->SendMessage(win::WM_LBUTTONDOWN, 0, 0);  // no new fade
    Tick();
    EXPECT_EQ(popup->GetAlpha(), 0);
    EXPECT_TRUE(win::IsWindow(window));
    // Reaching alpha 0 does not destroy the window on the spot; it goes when the messages are
    // pumped.
    tavlin::test::PumpMessages();
    EXPECT_FALSE(win::IsWindow(window));
}

TEST_F(PopupMsgWndTest, AClickStartsTheFadeAtOnce) {
    PopupMsgWnd* popup = Open(500, 400);
    popup->Show();
    Tick();
    popup->SendMessage(win::WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(popup->GetState(), PopupMsgWnd::Fading);
    Tick();
    EXPECT_EQ(popup->GetAlpha(), 250);
}

TEST_F(PopupMsgWndTest, ShowsWhenItsPageHasLoadedWithThePlaceholdersFilled) {
    tavlin::UserInfo::GetInstance().mAccountId = 42;
    PopupMsgWnd* popup = Open(500, 400);
    Load(*popup, "<body background=\"%BACKGROUND_IMAGE%\"><font color=\"%FONT_COLOR%\">%ACCOUNT_ID% %SESSION_ID%"
                 "</font> <a style=\"color:%LINK_COLOR%\">more</a></body>");
    EXPECT_TRUE(popup->IsWindowVisible());
    EXPECT_TRUE(popup->GetPageView()->IsWindowVisible());
    EXPECT_EQ(popup->GetState(), PopupMsgWnd::Shown);
    const win::RECT view = popup->GetPageView()->GetWindowRect();
    EXPECT_EQ(view.left - popup->GetWindowRect().left, 63);
    EXPECT_EQ(view.Width(), 190);

    auto& engine = dynamic_cast<web::HeadlessEngine&>(*popup->GetPageView()->GetEngine());
    const std::string& html = *engine.GetHtml();
    EXPECT_NE(html.find("42 s3cr3t-session"), std::string::npos) << html;
    EXPECT_NE(html.find("color=\"#000000\""), std::string::npos) << html;
    const std::string picture = mHome.Path() + "res/skin/image/popbkimage.jpg";
    EXPECT_NE(html.find("background=\"" + picture + "\""), std::string::npos) << html;
    // The fresh program folder starts without this picture, so loading it shows that it was put
    // there during the test. Its width equals that of the page view.
    gdi::Image loaded;
    EXPECT_TRUE(loaded.Load(picture));
    EXPECT_EQ(loaded.GetWidth(), 190);

    // The filled page carries the session id and must stay in memory, so the program folder and
    // the temp folder are searched for a file that contains it.
    for (const std::string& folder : {mHome.Path(), sys::GetTempPath()}) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_EQ(text.str().find("s3cr3t-session"), std::string::npos) << entry.path();
        }
    }
}

TEST_F(PopupMsgWndTest, PlaceholderValuesAreEscaped) {
    tavlin::UserInfo::GetInstance().mSessionId = "\"><script>";
    // The inserted values are escaped, quotes included, so they cannot end the attribute they
    // stand in; the template's own markup passes through unchanged.
    const std::string page = PopupMsgWnd::FillTemplate("<a href=\"x?%SESSION_ID%\">%BACKGROUND_IMAGE%", "/a'b<c");
    EXPECT_EQ(page, "<a href=\"x?&quot;&gt;&lt;script&gt;\">/a&#39;b&lt;c");
}

TEST_F(PopupMsgWndTest, APopupWhosePageFailsIsNeverShownAndIsDestroyed) {
    PopupMsgWnd* popup = Open(500, 400);
    const win::HWND window = popup->GetSafeHwnd();
    popup->ShowHtml("<p>x</p>");
    // An unknown scheme makes the page fail. From here on the loop looks at the window handle and
    // leaves the popup pointer alone, since the window may go during a pump.
    popup->GetPageView()->Navigate2("nope://page");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (win::IsWindow(window) && std::chrono::steady_clock::now() < deadline) {
        EXPECT_FALSE(win::IsWindowVisible(window));
        tavlin::test::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(win::IsWindow(window));
}

TEST_F(PopupMsgWndTest, TwoPopupsHaveDistinctRegisterIds) {
    PopupMsgWnd* a = Open(500, 400);
    PopupMsgWnd* b = Open(500, 400);
    EXPECT_NE(a->GetRegisterId(), b->GetRegisterId());
    EXPECT_TRUE(win::IsWindow(a->GetSafeHwnd()));
    EXPECT_TRUE(win::IsWindow(b->GetSafeHwnd()));
}

TEST_F(PopupMsgWndTest, ThePageViewHasNoBorderNoScrollBarsAndAPaleBackground) {
    PopupMsgWnd* popup = Open(500, 400);
    Load(*popup);
    tavlin::DOCHOSTUIINFO info;
    // Cleared first, so that the flags read back below come from GetHostInfo.
    info.dwFlags = 0;
    EXPECT_EQ(popup->GetPageView()->GetSite()->GetHostInfo(&info), com::S_OK);
    EXPECT_EQ(info.dwFlags, 0x0Cu);

    gdi::Image image;
    ASSERT_TRUE(image.Create(190, -72, 32));
    gdi::Dc* dc = image.GetDC();
    // The view paints its background into the memory image, because WM_ERASEBKGND carries the
    // target Dc in wParam.
    popup->GetPageView()->SendMessage(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0);
    image.ReleaseDC();
    EXPECT_EQ(image.GetBitmap()->Pixel(10, 10) & 0xFFFFFF, 0xE1FFFFu);  // BGRA of red 225, green 255, blue 255
}

}  // namespace
