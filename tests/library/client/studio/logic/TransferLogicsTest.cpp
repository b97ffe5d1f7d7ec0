/*
 * Checks the logics that load thumbnails, download scripts and upload snapshots, each with a real
 * manager behind it. The thumbnail tests save a small picture in a temporary folder and tick the
 * services until the resource manager has loaded it. The transfer tests run against a local web
 * host, and DeliverResults has to be called for finished transfers to reach the logics. Probes on
 * the logic events copy what is announced into plain lists that the tests compare. Where a test
 * claims that something happens once or not at all, it goes on ticking or delivering for a while
 * before it counts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "library/client/net/TvThreadManager.h"
#include "library/client/resource/ImagePlus.h"
#include "library/client/resource/Model2dLoader.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNodeFactory.h"
#include "library/client/resource/TextureNode.h"
#include "library/client/studio/logic/DownloadScript.h"
#include "library/client/studio/logic/ThumbnailLogic.h"
#include "library/client/studio/logic/UploadSnapshotLogic.h"
#include "library/common/UserInfo.h"
#include "platform/sys/TempFile.h"
#include "tests/library/client/net/TransferTestHost.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/studio/logic/StudioTestSupport.h"
#include "tests/library/common/LogCapture.h"
#include "tests/support/Wait.h"

namespace tavlin::test {
namespace {

// The test's frame with a resource manager and a transfer manager behind the Helper.
class TransferApp : public TestApplication {
public:
    ResourceManager* GetResourceManager() override { return resources; }
    TvThreadManager* GetThreadManager() override { return transfers; }
    // Both pointers are borrowed: the fixtures own the managers and set the pointers in SetUp, and
    // until then the getters return null.
    ResourceManager* resources = nullptr;
    TvThreadManager* transfers = nullptr;
};

// One script download event, copied out of its payloads: the file comes from the first and the
// address from the second.
struct Result {
    int32_t code = 0;
    std::string file;
    std::string url;
};

class ThumbnailLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loader is registered before Init and before any test asks for a picture.
        manager->SetLoader(LoaderKind::Image, std::make_unique<ImageLoader>(manager->GetPromisee(), *manager));
        manager->Init();
        mApp.resources = manager.get();
        std::filesystem::create_directories(folder.Path() + "res/image");
        ImagePlus image;
        // The width of 4 is the number the probe later reports for this picture, which tells a
        // loaded picture from a missing one (-1).
        ASSERT_TRUE(image.Create(4, -4, 32, gdi::Image::createAlphaChannel));
        ASSERT_EQ(ImagePlus::S_OK, image.Save(folder.Path() + "res/image/top.png"));
    }
    void TearDown() override { manager->Exit(); }
    // SendUi delivers at once, so the two local strings outlive the delivery but not this call. A
    // receiver that needs them later must copy them.
    void Ask(const std::string& name) {
        std::string file = name;
        std::string checksum = "0123";
        SendUi(mApp.dispatcher, UEC::LoadThumbnail, &file, {}, &checksum);
    }

    LogCapture log;
    TempFolder folder;
    TestServices services{folder.Path()};
    std::shared_ptr<ResourceManager> manager = ResourceManager::Create(services, ResourceSettings{false, false, 5, 40});
    TransferApp mApp;
    std::vector<std::pair<std::string, int32_t>> mLoaded;  // name, picture width
    // The name and width are copied here because the payloads are pointers. A null picture is
    // recorded as -1, so an announcement without a picture would still show up in the list.
    EventProbe mProbe{mApp.dispatcher, EventType::Logic, [this](Event* e) {
                          if (e->GetCode() != LEC::ThumbnailLoaded) return;
                          gdi::Image* picture = PointerParam<gdi::Image>(e->GetPayload2());
                          mLoaded.emplace_back(*PointerParam<std::string>(e->GetUserData()),
                                               picture ? picture->GetWidth() : -1);
                      }};
    ThumbnailLogic mLogic;
};

TEST_F(ThumbnailLogicTest, TwoThumbnailsAskingForOnePictureGetOneAnnouncement) {
    Ask("res/image/top.png");
    Ask("res/image/top.png");
    // The second request is made before any tick, while the first may still be loading. Ten ticks
    // leave room for a second announcement, which would make the list longer than one entry.
    for (int tick = 0; tick < 10; ++tick) services.Tick();
    EXPECT_EQ(mLoaded, (std::vector<std::pair<std::string, int32_t>>{{"res/image/top.png", 4}}));
}

TEST_F(ThumbnailLogicTest, ANodeWithoutAPictureLogsALoadErrorAndAnnouncesNothing) {
    ResourceNode* node = manager->GetNodeFactory().NewResource("res/image/none.png");
    // Calls the logic's callback directly with a node that was just made and holds no picture, so
    // no loader or tick takes part.
    mLogic.OnResourceLoaded(node);
    EXPECT_TRUE(mLoaded.empty());
    EXPECT_TRUE(log.Has(LogLevel::Error, "load error"));
}

// The script downloads and the snapshot upload against the stand-in web host.
class TransferLogicsTest : public TransferTestHost {
protected:
    void SetUp() override {
        TransferTestHost::SetUp();
        TransferSettings settings;
        // The host option is read when the manager asks for it, not when the settings are filled.
        settings.webHost = [this] { return mHost->GetHostOption(); };
        // A constant in place of a random number keeps the transfers the same from run to run.
        settings.nextRandom = [] { return 0; };
        settings.localFolder = Local();
        mTransfers = std::make_unique<TvThreadManager>(settings);
        mApp.transfers = mTransfers.get();
    }
    void TearDown() override {
        // The manager goes first, because its settings call back into mHost, which belongs to the
        // base fixture.
        mTransfers.reset();
        TransferTestHost::TearDown();
    }
    // Delivers the transfers' results until the condition holds (bounded).
    ::testing::AssertionResult DeliverUntil(const std::function<bool()>& done) {
        // Delivery is the step the wait repeats between its checks. Without it the condition could
        // not come true, since the events these tests wait for are sent while results are
        // delivered.
        return tavlin::test::WaitUntil(done, [&] { mTransfers->DeliverResults(); });
    }

    LogCapture mLog{LogLevel::Notice};
    TransferApp mApp;
    std::unique_ptr<TvThreadManager> mTransfers;
    std::vector<Result> mResults;
    int32_t mSnapshotsDone = 0;
    EventProbe mProbe{mApp.dispatcher, EventType::Logic, [this](Event* e) {
                          if (e->GetCode() == LEC::UploadSnapshotDone) ++mSnapshotsDone;
                          if (e->GetCode() != LEC::ScriptDownloadDone && e->GetCode() != LEC::ScriptDownloadFailed) return;
                          // Starts at -1, so the check for 0 fails if the third payload was left
                          // empty.
                          int32_t zero = -1;
                          e->GetPayload3().Get(zero);
                          EXPECT_EQ(zero, 0);
                          mResults.push_back({e->GetCode(), *PointerParam<std::string>(e->GetUserData()),
                                              *PointerParam<std::string>(e->GetPayload2())});
                      }};
};

TEST_F(TransferLogicsTest, OverlappingScriptDownloadsEachReportTheirOwnAddressAndTemporaryFile) {
    WriteFile(Www() + "/script/a.tvs", "first script");
    WriteFile(Www() + "/script/b.tvs", "second script");
    DownloadScript download;
    ASSERT_TRUE(download.Download("script/a.tvs"));
    ASSERT_TRUE(download.Download("script/b.tvs"));
    // Both downloads are under way together and may finish in either order, so the loop below
    // picks the expected text by address and not by position.
    ASSERT_TRUE(DeliverUntil([&] { return mResults.size() == 2; }));
    const std::string temporary = sys::GetTempPath();
    for (const Result& result : mResults) {
        EXPECT_EQ(result.code, LEC::ScriptDownloadDone);
        const std::filesystem::path file(result.file);
        // parent_path drops the trailing slash that the temporary path carries: "/tmp" plus "/"
        // equals "/tmp/".
        EXPECT_EQ(file.parent_path().string() + "/", temporary);
        EXPECT_TRUE(file.filename().string().starts_with("tv")) << result.file;
        EXPECT_EQ(ReadFile(result.file), result.url == "script/a.tvs" ? "first script" : "second script");
        // The finished file is left to whoever receives the event, so the test has to delete it.
        std::filesystem::remove(file);
    }
    EXPECT_NE(mResults[0].url, mResults[1].url);
    // Finished downloads must be forgotten, or the pending list would grow with each script.
    EXPECT_EQ(download.PendingCount(), 0u);
}

TEST_F(TransferLogicsTest, AFailedScriptDownloadReportsItsAddressAndLeavesNoFile) {
    DownloadScript download;
    ASSERT_TRUE(download.Download("script/missing.tvs"));
    ASSERT_TRUE(DeliverUntil([&] { return mResults.size() == 1; }));
    EXPECT_EQ(mResults[0].code, LEC::ScriptDownloadFailed);
    EXPECT_EQ(mResults[0].url, "script/missing.tvs");
    // The failure event still names the temporary file, but nothing may be left at that path.
    EXPECT_FALSE(std::filesystem::exists(mResults[0].file));
}

TEST_F(TransferLogicsTest, ASnapshotUploadSendsBothPicturesAndAnnouncesOnce) {
    WriteFile(Local() + "/big.png", "big picture");
    WriteFile(Local() + "/small.png", "small picture");
    UploadSnapshotLogic logic;
    ASSERT_TRUE(logic.Upload(Local() + "/big.png", Local() + "/small.png"));
    ASSERT_TRUE(DeliverUntil([&] { return mSnapshotsDone > 0; }));
    // Twenty further deliveries give a repeated announcement time to appear before the count is
    // checked.
    for (int frame = 0; frame < 20; ++frame) mTransfers->DeliverResults();
    EXPECT_EQ(mSnapshotsDone, 1);
    const auto uploads = mHost->GetUploads();
    // The two pictures travel as two parts of a single request, in this order.
    ASSERT_EQ(uploads.size(), 1u);
    std::vector<std::string> fields;
    for (const auto& part : uploads[0].parts) fields.push_back(part.name);
    EXPECT_EQ(fields, (std::vector<std::string>{"snapshot", "snapshot_small"}));
}

TEST_F(TransferLogicsTest, TheSnapshotFilesAreRemovedOnceTheirUploadHasEnded) {
    // The host is told to fail this address, so the clean-up is tested for uploads that do not
    // succeed.
    mHost->SetFailure("/client/user/save_snapshot", testservice::Failure{});
    UploadSnapshotLogic logic;
    for (const char* pair : {"1", "2"}) {
        WriteFile(Local() + "/big" + pair, "big picture");
        WriteFile(Local() + "/small" + pair, "small picture");
        ASSERT_TRUE(logic.Upload(Local() + "/big" + pair, Local() + "/small" + pair));
    }
    // Waits for the last file of the second pair. The empty folder below then shows that all four
    // files are gone, and the host's count of 2 that both uploads reached it first.
    ASSERT_TRUE(DeliverUntil([&] { return !std::filesystem::exists(Local() + "/small2"); }));
    EXPECT_EQ(mHost->GetUploads().size(), 2u);
    EXPECT_TRUE(ListFiles(Local()).empty());
}

TEST_F(TransferLogicsTest, TheMembersSmallSnapshotIsServedWhereTheMemberCardReadsIt) {
    // Uses the same account number as MakeUserFolder below, so the upload and the lookup mean the
    // same member's folder.
    mHost->SetMember(1000, "ab");
    WriteFile(Local() + "/big.png", "big picture");
    WriteFile(Local() + "/small.png", "small picture");
    UploadSnapshotLogic logic;
    ASSERT_TRUE(logic.Upload(Local() + "/big.png", Local() + "/small.png"));
    ASSERT_TRUE(DeliverUntil([&] { return mSnapshotsDone > 0; }));
    std::string folder;
    MakeUserFolder(1000, folder);
    // The picture was uploaded as a .png and is served under a .bmp name with its bytes unchanged.
    EXPECT_EQ(ReadFile(Www() + folder + "/snapshot/snapshot_small.bmp"), "small picture");
}

TEST_F(TransferLogicsTest, AFailedUploadAnnouncesNothing) {
    UploadSnapshotLogic logic;
    // Upload accepts paths that do not exist. The failure comes later, through delivery, and shows
    // in the log rather than in the return value.
    ASSERT_TRUE(logic.Upload(Local() + "/none.png", Local() + "/none_small.png"));
    ASSERT_TRUE(DeliverUntil([&] { return mLog.Has(LogLevel::Notice, "snapshot upload failed"); }));
    for (int frame = 0; frame < 20; ++frame) mTransfers->DeliverResults();
    EXPECT_EQ(mSnapshotsDone, 0);
    // Without readable files no request arrives at the host at all.
    EXPECT_TRUE(mHost->GetUploads().empty());
}

}  // namespace
}  // namespace tavlin::test
