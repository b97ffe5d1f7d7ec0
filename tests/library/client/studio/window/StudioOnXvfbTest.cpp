/*
 * Drives the real studio window on an X server and judges the news page by the pixels that reach
 * the screen. The fixture first finds out whether a display and the engine's sandbox are available
 * and skips otherwise. Its display hook then makes the shared setup build the windows on that
 * server, and the skin and the WebKit engine are put in place before the test opens the studio.
 * From there the engine, the window messages and the queued events have to be pumped together,
 * because the page needs all three to appear.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "library/client/studio/window/StudioPages.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/client/ui/SkinArchive.h"
#include "platform/gdi/WindowDc.h"
#include "platform/skin/SkinLibrary.h"
#include "tests/library/client/studio/window/StudioWindowTestSupport.h"
#include "tests/platform/web/webkit/WebKitTestSupport.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include "tests/platform/web/webkit/ScreenCapture.h"
#include "tests/support/Pictures.h"

namespace tavlin::test {
namespace {

// One 1024 x 768 X server for the program; empty when Xvfb cannot start.
const std::string& StudioDisplay() {
    // The server starts on the first call and is shared by later ones, so its cost is paid once
    // per process.
    static Xvfb server("1024x768x24");
    return server.Name();
}

// An empty result means the tests can run. The display comes first because the sandbox check needs
// its name.
std::string WhyNoDisplay() {
    if (StudioDisplay().empty()) return "Xvfb is not available";
    const std::string why = web::webkit::SandboxBlocker(StudioDisplay());
    return why.empty() ? why : "the engine's sandbox cannot start: " + why;
}

// The studio on an X display over the sample skin: its news page comes from the stand-in web host
// through the script-capable engine.
class StudioOnXvfbTest : public StudioTest {
protected:
    void SetUp() override {
        // The skip returns before StudioTest::SetUp runs. GoogleTest still calls TearDown, which
        // then finds both setup flags false and undoes nothing.
        if (const std::string why = WhyNoDisplay(); !why.empty()) GTEST_SKIP() << why;
        ::setenv("DISPLAY", StudioDisplay().c_str(), 1);
        StudioTest::SetUp();
        const char* sources = std::getenv("TAVLIN_SOURCE_DIR");
        ASSERT_NE(sources, nullptr);
        std::string error;
        mSkinFolder = mSkinTemp.File("skin");
        ASSERT_TRUE(UnpackSkinArchive(std::string(sources) + "/assets/res/skin/domains/1/tavlin.urf", mSkinFolder,
                                      error))
            << error;
        ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(mSkinFolder));
        gdi::InstallWindowDcHooks();
        web::UseWebKitEngine();
    }
    void TearDown() override {
        // The windows go first, while the skin and the engine they use still exist. The engine's
        // processes are then waited for before the skin is unloaded.
        StudioTest::TearDown();
        if (!mOnDisplay) return;
        web::SetScriptEngineMaker(nullptr);
        EXPECT_TRUE(web::PumpEngineUntil([] { return web::EngineProcessCount() == 0; }));
        skin::SkinLibrary::Instance().ExitSkin();
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));  // the X server may end first
    }
    bool UseDisplay() override {
        // The result is kept so that TearDown undoes the X-specific steps only if the backend was
        // really installed.
        mOnDisplay = win::UseDisplayBackend(win::CreateX11Backend(StudioDisplay()));
        return mOnDisplay;
    }
    bool LoopUntil(const std::function<bool()>& done) {
        // The condition is tested after window messages and events have been handled, so it sees
        // the effects of the same round.
        return web::PumpEngineUntil([&] {
            PumpMessages();
            mApp.dispatcher.DispatchAll();
            return done();
        });
    }

    TempFolder mSkinTemp{"tavlin-studio-skin"};
    std::string mSkinFolder;
    bool mOnDisplay = false;
};

TEST_F(StudioOnXvfbTest, TheNewsPageShowsInsideTheStudio) {
    TavlinWnd* studio = OpenStudio(UsingType::Information);
    ASSERT_NE(studio, nullptr);
    auto* page = dynamic_cast<InformationHtml*>(studio->GetActivePanel());
    ASSERT_NE(page, nullptr);
    // A failed cast proves that the page does not run on the headless engine, which would paint
    // nothing for the capture to find.
    ASSERT_EQ(dynamic_cast<web::HeadlessEngine*>(page->GetEngine()), nullptr);
    ASSERT_TRUE(LoopUntil([&] {
        const web::Document* document = page->GetEngine()->GetDocument();
        return document && document->GetUrl().ends_with("/client/hotpage/1/1") && page->IsWindowVisible();
    }));
    web::Screen screen(StudioDisplay());
    ASSERT_TRUE(screen.Open());
    // The page's own background, #FFF8EE, fills most of the page once it is painted.
    const win::RECT shown = page->GetWindowRect();
    // Each round takes a fresh capture, since painting may finish well after the document has its
    // address.
    EXPECT_TRUE(LoopUntil([&] {
        screen.Capture();
        return screen.Share(shown, 0xFFF8EE, 8) > 0.5;
    })) << "the news page did not show";
    // A failed EXPECT does not end the test, so the picture is written for a failed run too.
    screen.WritePng(PicturePath("studio_x11.png"));
}

}  // namespace
}  // namespace tavlin::test
