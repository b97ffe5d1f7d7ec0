/*
 * Runs DynamicImage against a local web host and checks the pixels it shows, the files it leaves
 * in the cache and the requests the host received. A test saves a picture under the served folder,
 * sets its address and calls Finish, which delivers the transfer results on the test's own thread.
 * Addresses set one after another before Finish therefore meet a download that is still running.
 */
#include "library/client/ui/DynamicImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "library/client/net/TvThreadManager.h"
#include "library/common/ConfigInstance.h"
#include "platform/win/Constants.h"
#include "tests/library/client/ui/LayeredFixture.h"
#include "tools/testservice/web/WebHost.h"

namespace {

namespace fs = std::filesystem;
using tavlin::DynamicImage;

class DynamicImageTest : public tavlin::test::LayeredFixture {
protected:
    void SetUp() override {
        LayeredFixture::SetUp();
        fs::create_directories(mHome + "/www/face");
        mHost = std::make_unique<tavlin::testservice::WebHost>(mHome + "/www");
        ASSERT_TRUE(mHost->Start());
        tavlin::TransferSettings settings;
        // The host is asked for its option when the transfers need it, so it has to outlive them.
        settings.webHost = [this] { return mHost->GetHostOption(); };
        // A fixed value instead of a random one keeps runs repeatable.
        settings.nextRandom = [] { return 7; };
        settings.localFolder = tavlin::ConfigInstance::GetInstance()->GetAppDirectory();
        mTransfers = std::make_unique<tavlin::TvThreadManager>(std::move(settings));
        // A plain pointer to what mTransfers owns; TearDown clears it before the manager is freed.
        mApp.transfers = mTransfers.get();
        ASSERT_TRUE(mParent.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 300, 300}, nullptr, 0));
        const win::RECT rect{10, 20, 110, 120};
        ASSERT_TRUE(mImage.Create(&rect, &mParent));
    }
    void TearDown() override {
        // The order matters: the image window goes while the transfers still exist, then the
        // application's pointer is cleared, then the transfers end, and the host they call through
        // goes after them.
        mImage.DestroyWindow();
        mParent.DestroyWindow();
        mApp.transfers = nullptr;
        mTransfers.reset();
        mHost.reset();
        LayeredFixture::TearDown();
    }
    // Delivers transfer results until the download ends (bounded).
    bool Finish() {
        // At most 5000 rounds with a sleep of 1 ms each, so a stuck download fails the test after
        // some seconds instead of hanging it.
        for (int frame = 0; frame < 5000 && mImage.IsDownloading(); ++frame) {
            mTransfers->DeliverResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Lets pending paint messages run, so that Shown reads the new picture and not the former
        // one.
        tavlin::test::PumpMessages();
        return !mImage.IsDownloading();
    }
    int Requests(const std::string& path) const {
        int count = 0;
        // Compares just the beginning, so an address with something appended, such as a query,
        // counts as well.
        for (const auto& request : mHost->GetRequests()) count += request.path.starts_with(path);
        return count;
    }
    // Takes coordinates of the image window, which lies at (10, 20) in the parent: Shown(0, 0)
    // reads the parent's (10, 20).
    uint32_t Shown(int32_t x, int32_t y) { return PixelAt(Look(mParent.GetSafeHwnd()), 10 + x, 20 + y); }

    std::unique_ptr<tavlin::testservice::WebHost> mHost;
    std::unique_ptr<tavlin::TvThreadManager> mTransfers;
    ui::Wnd mParent;
    DynamicImage mImage;
};

TEST_F(DynamicImageTest, AWiderPictureShowsItsMiddle) {
    // 50 red columns, 100 green, 50 blue.
    gdi::Image picture;
    picture.Create(200, -100, 32);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 200; ++x)
            picture.GetBitmap()->SetPixel(x, y, x < 50 ? 0xFFFF0000 : x < 150 ? 0xFF00FF00 : 0xFF0000FF);
    ASSERT_TRUE(picture.Save(mHome + "/www/face/a.png"));
    mImage.SetImageUrl("/face/a.png");
    ASSERT_TRUE(Finish());
    ASSERT_TRUE(mImage.HasImage());
    EXPECT_TRUE(fs::exists(mHome + "/" + DynamicImage::CachePath("face/a.png")));
    // The window is 100 wide and the picture 200, so (200 - 100) / 2 = 50 columns are cut on each
    // side and columns 50 to 149 remain, all green. The corners at x 0 and 99 would turn red or
    // blue if the cut were off by one.
    for (const auto& [x, y] : {std::pair{0, 0}, {99, 99}, {50, 0}}) EXPECT_EQ(Shown(x, y), 0xFF00FF00u) << x << "," << y;
}

// The card asks again for its picture once a new one is uploaded: asked while the former download
// runs, the address is fetched once more after it, and the new picture shows.
TEST_F(DynamicImageTest, TheSameAddressAskedWhileDownloadingIsFetchedAgainAfterIt) {
    gdi::Image picture;
    picture.Create(100, -100, 32);
    const auto paint = [&picture](uint32_t colour) {
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x) picture.GetBitmap()->SetPixel(x, y, colour);
    };
    paint(0xFFFF0000);
    ASSERT_TRUE(picture.Save(mHome + "/www/face/b.png"));
    mImage.SetImageUrl("/face/b.png");
    paint(0xFF00FF00);
    ASSERT_TRUE(picture.Save(mHome + "/www/face/b.png"));
    mImage.SetImageUrl("/face/b.png");
    // Asking twice during one download still leads to a single further fetch, hence two requests
    // in all. The picture on disk is green by now, so the second fetch brings green whatever the
    // first one got.
    mImage.SetImageUrl("/face/b.png");
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Requests("/face/b.png"), 2);
    ASSERT_TRUE(mImage.HasImage());
    EXPECT_EQ(Shown(50, 50), 0xFF00FF00u);
}

TEST_F(DynamicImageTest, AnotherAddressWhileDownloadingIsDroppedAndALaterOneDownloadsAgain) {
    // The file exists but cannot be decoded: the download ends normally and leaves no image.
    std::ofstream(mHome + "/www/face/b.png") << "not a picture";
    mImage.SetImageUrl("/face/b.png");
    mImage.SetImageUrl("/face/c.png");
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Requests("/face/b.png"), 1);
    EXPECT_EQ(Requests("/face/c.png"), 0);
    EXPECT_FALSE(mImage.HasImage());
    // Fetches b.png again, which shows that the dropped c.png did not replace the stored address.
    mImage.Refresh();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Requests("/face/b.png"), 2);
    // An empty address downloads nothing.
    DynamicImage empty;
    empty.SetImageUrl("");
    // A lone slash counts as empty too.
    empty.SetImageUrl("/");
    EXPECT_FALSE(empty.IsDownloading());
}

TEST_F(DynamicImageTest, AnAddressWithParentStepsStillLandsInTheCache) {
    gdi::Image picture;
    picture.Create(4, -4, 32);
    ASSERT_TRUE(picture.Save(mHome + "/www/c.png"));
    mImage.SetImageUrl("/face/../../c.png");
    ASSERT_TRUE(Finish());
    std::vector<std::string> written;
    // Collects each file under the home folder outside the served and common folders. A download
    // written to another place there would appear as an extra or different entry.
    for (const auto& entry : fs::recursive_directory_iterator(mHome))
        if (entry.is_regular_file() && !entry.path().string().starts_with(mHome + "/www") &&
            !entry.path().string().starts_with(mHome + "/common"))
            written.push_back(fs::relative(entry.path(), mHome).string());
    EXPECT_EQ(written, std::vector<std::string>{DynamicImage::CachePath("face/../../c.png")});
}

}  // namespace
