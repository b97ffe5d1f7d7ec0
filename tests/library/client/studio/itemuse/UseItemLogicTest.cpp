#include "library/client/studio/itemuse/UseItemLogic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "library/client/net/TvThreadManager.h"
#include "library/client/studio/logic/UploadSnapshotLogic.h"
#include "platform/gdi/Image.h"
#include "platform/sys/TempFile.h"
#include "tests/library/client/studio/itemuse/ItemUseTestSupport.h"
#include "tests/library/common/LogCapture.h"
#include "tests/platform/sys/PrivateEnv.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {
namespace {

TEST(UseItemLogicSnapshotTest, TheSmallSnapshotIsTheClipSquareOneToOne) {
    gdi::Image source;
    ASSERT_TRUE(source.Create(240, -180, 32));
    // Each pixel names its place: red x, green y.
    for (int32_t y = 0; y < 180; ++y) {
        for (int32_t x = 0; x < 240; ++x) source.GetBitmap()->SetPixel(x, y, 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8));
    }
    gdi::Image small;
    ASSERT_TRUE(UseItemLogic::MakeSmallSnapShot(source, small));
    ASSERT_EQ(small.GetWidth(), 60);
    ASSERT_EQ(small.GetHeight(), 60);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{59, 0}, std::pair{0, 59}, std::pair{59, 59}, std::pair{30, 17}}) {
        const uint32_t pixel = small.GetBitmap()->Pixel(x, y);
        EXPECT_EQ((pixel >> 16) & 0xFF, uint32_t(90 + x)) << x << "," << y;
        EXPECT_EQ((pixel >> 8) & 0xFF, uint32_t(38 + y)) << x << "," << y;
    }
}

// A compose scene whose pictures are made here: the upload picture always, the small one only
// while smallWorks holds.
class PictureScene : public ComposeSceneLogic {
public:
    PictureScene() {
        upload.Create(240, -180, 32);
        small.Create(240, -180, 32);
    }
    gdi::Image* GetSnapShot(int32_t status) override {
        if (status == 2) return &upload;
        return status == 5 && smallWorks ? &small : nullptr;
    }
    gdi::Image upload;
    gdi::Image small;
    bool smallWorks = true;
};

class PlainUseLogic : public UseItemLogic {};

// The base logic over a scene of made pictures, with the snapshot uploader, the transfers against
// the stand-in web host and a private temporary folder.
class SnapshotUploadTest : public ItemUseTest, protected StandInWeb {
protected:
    void SetUp() override {
        ItemUseTest::SetUp();
        ASSERT_TRUE(StartWeb(folder));
        mApp.transfers = transfers.get();
        mApp.uploader = &uploader;
        use.SetSceneLogic(&pictures);
        use.Attach();
    }
    void TearDown() override {
        use.Detach();
        mApp.uploader = nullptr;
        mApp.transfers = nullptr;
        StopWeb();
        ItemUseTest::TearDown();
    }
    void SavedLook() { Helper::SendEvent(EventType::Logic, LEC::PlayerChangeAppearance); }
    int Snapshots() const {
        int count = 0;
        for (const auto& upload : web->GetUploads()) count += upload.path == "/client/user/save_snapshot";
        return count;
    }
    static size_t TempFiles() {
        const std::string temp = sys::GetTempPath();
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp)) ++count;
        return count;
    }

    PrivateEnv env;  // the private temporary folder lies under it
    UploadSnapshotLogic uploader;
    PictureScene pictures;
    PlainUseLogic use;
};

TEST_F(SnapshotUploadTest, AFailingSmallPictureUploadsNothingAndLeavesNoFile) {
    pictures.smallWorks = false;
    SavedLook();
    EXPECT_EQ(TempFiles(), 0u);
    // The snapshot uploads run one after the other: the next pair to arrive is the first queued.
    pictures.smallWorks = true;
    SavedLook();
    EXPECT_EQ(TempFiles(), 2u);
    ASSERT_TRUE(DeliverUntil([&] { return Snapshots() == 1 && TempFiles() == 0; }));
    EXPECT_EQ(Snapshots(), 1);
    EXPECT_EQ(web->GetUploads().size(), 1u);
}

}  // namespace
}  // namespace tavlin::test
