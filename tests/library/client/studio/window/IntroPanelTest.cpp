/*
 * Checks a panel that shows an introduction (name, description, picture and link) when a logic
 * event delivers one. The pictures are real PNG files served by a local web host, so a download
 * runs through the transfer manager and finishes when the test delivers its results. Show sends
 * the event, FinishDownload waits for the picture, and Requests tells from the host's log what was
 * really fetched. Clicked links end up in the opened list, which the tests compare with the
 * expected address.
 */
#include "library/client/studio/window/IntroPanel.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "library/client/net/PresenceResponses.h"
#include "library/client/ui/DynamicImage.h"
#include "library/common/LEC.h"
#include "platform/gdi/Image.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/window/PanelTestSupport.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin {
namespace {

class IntroPanelTest : public test::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        std::filesystem::create_directories(mHome + "www/intro");
        for (const char* name : {"a", "b"}) {
            gdi::Image picture;
            picture.Create(100, -100, 32);
            picture.GetBitmap()->Fill(0xFF3366CC);
            ASSERT_TRUE(picture.Save(mHome + "www/intro/" + name + ".png"));
        }
        mWeb = std::make_unique<testservice::WebHost>(mHome + "www");
        ASSERT_TRUE(mWeb->Start());
        // The host has to be running by now, because its address goes into the system store and is
        // also what the transfer settings return.
        WriteSystemStore("[ServerOption]\nWebHost=" + mWeb->GetHostOption() + "\n");
        TransferSettings settings;
        settings.webHost = [this] { return mWeb->GetHostOption(); };
        settings.nextRandom = [] { return 7; };
        settings.localFolder = mHome;
        mTransfers = std::make_unique<TvThreadManager>(std::move(settings));
        mApp.transfers = mTransfers.get();
        mPanel = std::make_unique<IntroPanel>();
        ASSERT_TRUE(mPanel->Create({0, 0, 258, 263}, &mHost, 9, 0, win::WS_CHILD));
    }
    void TearDown() override {
        // Teardown runs against the order of creation: the panel goes while the transfer manager
        // still exists, the application's pointer is cleared before the manager is freed, and the
        // host goes last because the manager's webHost callback reads mWeb.
        mPanel.reset();
        mApp.transfers = nullptr;
        mTransfers.reset();
        mWeb.reset();
        PanelFixture::TearDown();
    }
    // The event carries a pointer to the by-value parameter, which is valid only until Show
    // returns.
    void Show(IntroInfo info) { Send(EventType::Logic, LEC::UpdataIntroInfo, &info); }
    static IntroInfo Intro(int32_t id, const std::string& image, const std::string& url = "/item/5") {
        return {id, "name " + std::to_string(id), "about " + std::to_string(id), image, "more " + std::to_string(id), url};
    }
    // Delivers results on the test's own thread, up to 5000 rounds with a sleep of at least 1 ms,
    // so a stuck download gives false instead of hanging. It also returns true when no download
    // was running.
    bool FinishDownload() {
        for (int frame = 0; frame < 5000 && mPanel->GetPicture().IsDownloading(); ++frame) {
            mTransfers->DeliverResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        test::PumpMessages();
        return !mPanel->GetPicture().IsDownloading();
    }
    int Requests(const std::string& path) const {
        int count = 0;
        for (const auto& request : mWeb->GetRequests()) count += request.path == path;
        return count;
    }
    // Clicks a screen point 3 pixels inside the link's rectangle instead of calling the link, so a
    // link without a target can be clicked too.
    void ClickLink() {
        const win::RECT link = mPanel->GetLink().GetWindowRect();
        Click({link.left + 3, link.top + 3});
    }

    std::unique_ptr<testservice::WebHost> mWeb;
    std::unique_ptr<TvThreadManager> mTransfers;
    std::unique_ptr<IntroPanel> mPanel;
};

TEST_F(IntroPanelTest, AnIntroductionShowsItsTextsPictureAndLink) {
    EXPECT_FALSE(mPanel->IsWindowVisible());
    Show(Intro(3, "/intro/a.png"));
    EXPECT_TRUE(mPanel->IsWindowVisible());
    EXPECT_EQ(mPanel->GetName().GetWindowText(), "name 3");
    EXPECT_EQ(mPanel->GetDescription().GetWindowText(), "about 3");
    EXPECT_EQ(mPanel->GetLink().GetWindowText(), "more 3");
    ASSERT_TRUE(FinishDownload());
    EXPECT_TRUE(mPanel->GetPicture().HasImage());
    EXPECT_TRUE(mPanel->GetPicture().IsWindowVisible());
    ClickLink();
    ASSERT_EQ(opened.size(), 1u);
    // The target "/item/5" is not opened directly: it travels as the url parameter of the redirect
    // page, with each slash escaped as %2F.
    EXPECT_EQ(opened[0], "http://" + mWeb->GetHostOption() + "/client/user/redirect/1000/s1/?url=%2Fitem%2F5");
}

TEST_F(IntroPanelTest, IdZeroHidesThePanelAndKeepsItsTexts) {
    Show(Intro(3, ""));
    Show(Intro(0, "/intro/b.png"));
    EXPECT_FALSE(mPanel->IsWindowVisible());
    EXPECT_EQ(mPanel->GetName().GetWindowText(), "name 3");
    // The hidden introduction names a picture, and the host's log shows that it was not fetched.
    EXPECT_EQ(Requests("/intro/b.png"), 0);
    Show(Intro(4, ""));
    EXPECT_TRUE(mPanel->IsWindowVisible());
}

TEST_F(IntroPanelTest, WithoutAPictureOnlyThePictureIsHidden) {
    Show(Intro(3, "/intro/a.png"));
    ASSERT_TRUE(FinishDownload());
    Show(Intro(4, ""));
    EXPECT_TRUE(mPanel->IsWindowVisible());
    EXPECT_FALSE(mPanel->GetPicture().IsWindowVisible());
    EXPECT_EQ(mPanel->GetName().GetWindowText(), "name 4");
    EXPECT_EQ(mPanel->GetLinkTarget(), "/item/5");
    Show(Intro(5, "/intro/b.png"));
    // The picture window is visible again without waiting for b.png to arrive.
    EXPECT_TRUE(mPanel->GetPicture().IsWindowVisible());
}

TEST_F(IntroPanelTest, ASecondPictureWhileTheFirstDownloadsIsNotLoadedButItsTextsAndLinkAre) {
    Show(Intro(3, "/intro/a.png", "/item/3"));
    // No results have been delivered since the first Show, so a.png still counts as downloading
    // when this one comes.
    Show(Intro(4, "/intro/b.png", "/item/4"));
    EXPECT_EQ(mPanel->GetName().GetWindowText(), "name 4");
    EXPECT_EQ(mPanel->GetLinkTarget(), "/item/4");
    ASSERT_TRUE(FinishDownload());
    EXPECT_EQ(Requests("/intro/a.png"), 1);
    EXPECT_EQ(Requests("/intro/b.png"), 0);
}

TEST_F(IntroPanelTest, OnlyAPageOfTheSiteGetsALink) {
    // Refused are an empty target, a full address, one starting with two slashes, which a browser
    // would read as another host, and a path without a leading slash. The form "/item/5" is
    // accepted in the tests above.
    for (const char* url : {"", "http://elsewhere.example/", "//elsewhere.example/x", "item/5"}) {
        SCOPED_TRACE(url);
        Show(Intro(3, "", url));
        EXPECT_EQ(mPanel->GetLinkTarget(), "");
        ClickLink();
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(IntroPanelTest, AnEventWithoutIntroductionChangesNothing) {
    Show(Intro(3, ""));
    Send(EventType::Logic, LEC::UpdataIntroInfo);
    EXPECT_TRUE(mPanel->IsWindowVisible());
    EXPECT_EQ(mPanel->GetName().GetWindowText(), "name 3");
}

}  // namespace
}  // namespace tavlin
