/*
 * Exercises the skin manager in a throwaway program folder, in most tests against a proxy that
 * records calls in place of the real skin library. A server path is mapped to a local file under
 * res/skin; a file that passes its checksum is unpacked into a folder of the same name and that
 * folder is handed to the proxy, while a damaged one is first fetched by the downloader and
 * checked again. Backgrounds are shared by a reference count per element id. Options come from
 * system.ini through ConfigInstance, so a test that changes the file must also drop that instance.
 */
#include "library/client/ui/SkinManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include "library/client/net/TvThreadManager.h"
#include "library/client/ui/SkinProxy.h"
#include "library/common/Assert.h"
#include "library/common/ConfigInstance.h"
#include "library/common/FileKey.h"
#include "platform/gdi/Image.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/StringTable.h"
#include "tests/library/client/ui/SkinArchiveWriter.h"
#include "tests/library/common/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tools/testservice/web/WebHost.h"

namespace {

namespace fs = std::filesystem;
using tavlin::LogLevel;
using tavlin::test::LogCapture;

// Stands in for the skin library and keeps what the manager asked of it. Pictures count as present
// unless a test lists their id in missing.
class RecordingProxy : public tavlin::ISkinProxy {
public:
    int32_t creates = 0;
    std::vector<int32_t> released;
    std::vector<std::string> loaded;

    int32_t CreateBackground(int32_t backgroundId) override {
        ++creates;
        // Handles are 501, 502 and so on, which makes a second creation visible as a new number.
        // The manager adds 10000 to the element id, so SkinBkCreate(999) arrives here as 10999 and
        // plays the failing case.
        return backgroundId == 10000 + 999 ? 0 : 500 + creates;
    }
    void ReleaseBackground(int32_t handle) override { released.push_back(handle); }
    int32_t DrawBackground(int32_t, gdi::Dc&, const gdi::Rect*) override { return 1; }
    int32_t SetFrameButtonSkin(win::HWND, int32_t, int32_t, int32_t) override { return 1; }
    void ExitSkin() override {}
    int32_t RemoveWindowSkin(win::HWND) override { return 1; }
    int32_t SetWindowSkin(win::HWND, int32_t, int32_t, int32_t) override { return 1; }
    int32_t LoadSkin(const std::string& folder) override {
        loaded.push_back(folder);
        return 1;
    }
    bool HasPicture(int32_t elementId) override { return missing.count(elementId) == 0; }
    std::set<int32_t> missing;
};

// At file level so that the plain function used as the prompt hook can reach it; SetUp empties it
// for each test.
std::vector<std::string> gAsserts;

void RecordAssert(const std::string& text) { gAsserts.push_back(text); }

class SkinManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mHome = mTemp.MakeFolder("home");
        fs::create_directories(mHome + "/common");
        fs::create_directories(mHome + "/res/skin/b");
        WriteOptions("");
        // Static, so the entries outlive this call. The manager takes its local skin folder from
        // this string, hence the table is added before Initialize.
        static const ui::StringEntry kFolder[] = {{tavlin::SkinManager::kLocalSkinFolderString, "res/skin/"}};
        ui::AddStringTable(ui::kLanguageChinese, kFolder);
        auto proxy = std::make_unique<RecordingProxy>();
        // The manager takes ownership of the proxy; this raw pointer stays usable for as long as
        // mManager lives.
        mProxy = proxy.get();
        mManager = std::make_unique<tavlin::SkinManager>(std::move(proxy));
        mManager->Initialize();
        gAsserts.clear();
    }
    void TearDown() override {
        // The manager goes first, while the program folder setting and the configuration it may
        // read still exist.
        mManager.reset();
        tavlin::Assertion::SetEnabled(false);
        tavlin::Assertion::SetPromptHook(nullptr);
        ::unsetenv("TAVLIN_HOME");
        tavlin::ConfigInstance::DestroyInstance();
    }
    void WriteOptions(const std::string& debugOptions) {
        // Replaces the whole file, so options from an earlier call do not carry over. The stream
        // is closed by the end of the statement, before the cached configuration is dropped and
        // read anew.
        std::ofstream(mHome + "/common/system.ini") << "[DebugOption]\n" << debugOptions;
        ::setenv("TAVLIN_HOME", mHome.c_str(), 1);
        tavlin::ConfigInstance::DestroyInstance();
    }
    // A skin file under the program folder; returns its MD5 text.
    std::string WriteSkin(const std::string& localPath, const std::string& picture) {
        tavlin::test::WriteZip(mHome + "/" + localPath, {{"111.png", picture}});
        MD5FileKey key;
        key.Compute(mHome + "/" + localPath);
        return key.ToString();
    }

    tavlin::test::TempFolder mTemp{"tavlin-skinmanager"};
    std::string mHome;
    RecordingProxy* mProxy = nullptr;
    std::unique_ptr<tavlin::SkinManager> mManager;
};

TEST_F(SkinManagerTest, TheSkinLibrarysPictureBudgetIsASystemOption) {
    // The budget of 50,000 lies between the two picture sizes below: 100 x 100 x 4 = 40,000 fits,
    // and 300 x 300 x 4 = 360,000 does not.
    std::ofstream(mHome + "/common/system.ini") << "[ConstOption]\nSKIN_PICTURE_BUDGET=50000\n";
    tavlin::ConfigInstance::DestroyInstance();
    const std::string folder = mHome + "/budget";
    fs::create_directories(folder);
    // 40,000 and 360,000 bytes decoded.
    for (const auto& [id, side] : {std::pair{120, 100}, std::pair{121, 300}}) {
        gdi::Image picture;
        ASSERT_TRUE(picture.Create(side, side, 32));
        ASSERT_TRUE(picture.Save(folder + "/" + std::to_string(id) + ".png"));
    }
    tavlin::DirectSkinProxy proxy;
    ASSERT_TRUE(proxy.LoadSkin(folder));
    EXPECT_TRUE(proxy.HasPicture(120));
    EXPECT_FALSE(proxy.HasPicture(121));
    WriteOptions("");  // the default again
    // The budget is read again at each load, so the same proxy now keeps the larger picture too.
    ASSERT_TRUE(proxy.LoadSkin(folder));
    EXPECT_TRUE(proxy.HasPicture(121));
    proxy.ExitSkin();
}

TEST_F(SkinManagerTest, SharesBackgroundsByReferenceCount) {
    tavlin::Assertion::SetEnabled(true);
    // The hook collects the assertion texts, so a failed check can be examined here rather than
    // shown in a prompt.
    tavlin::Assertion::SetPromptHook(RecordAssert);
    const int32_t handle = mManager->SkinBkCreate(111);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(mManager->SkinBkCreate(111), handle);
    EXPECT_EQ(mProxy->creates, 1);
    mManager->SkinBkRelease(handle);
    mManager->SkinBkRelease(handle);
    // A count of 0 keeps the background cached; it is one release too many that trips the
    // assertion.
    EXPECT_EQ(mManager->GetBkRefCount(111), 0);
    EXPECT_TRUE(gAsserts.empty());
    mManager->SkinBkRelease(handle);
    EXPECT_EQ(mManager->GetBkRefCount(111), -1);
    ASSERT_EQ(gAsserts.size(), 1U);
    EXPECT_NE(gAsserts[0].find("it->second.ref >=0"), std::string::npos);
    mManager->SkinBkRelease(4242);  // unknown handles are ignored

    EXPECT_EQ(mManager->SkinBkCreate(999), 0);
    // -1 is also the answer for an id without an entry, so a failed creation leaves nothing in the
    // cache.
    EXPECT_EQ(mManager->GetBkRefCount(999), -1);
}

TEST_F(SkinManagerTest, ClearBkCacheReleasesOnlyUnheldBackgrounds) {
    LogCapture log;
    const int32_t held = mManager->SkinBkCreate(113);
    const int32_t unheld = mManager->SkinBkCreate(111);
    mManager->SkinBkRelease(unheld);
    mManager->ClearBkCache();
    // Two backgrounds were made, 501 for 113 and 502 for 111. Just 502 had its count back at 0 and
    // goes to the proxy; 113 stays with its count of 1, is reported as an error and hands out 501
    // again below.
    EXPECT_EQ(mProxy->released, std::vector<int32_t>{unheld});
    EXPECT_EQ(mManager->GetBkRefCount(113), 1);
    EXPECT_EQ(mManager->GetBkRefCount(111), -1);
    EXPECT_TRUE(log.Has(LogLevel::Error, "sth not delete it->first=113"));
    EXPECT_EQ(mManager->SkinBkCreate(113), held);
}

TEST_F(SkinManagerTest, CountsTheIdsAskedForWithoutAPictureAndLogsEachOnce) {
    LogCapture log;
    // Windows, frame buttons and backgrounds feed the same set of missing ids. 117 is asked for
    // three times, twice by a window and once by a background, and must still give a single log
    // line.
    mProxy->missing = {117, 300};
    mManager->SkinWindow(nullptr, 208, 117);
    mManager->SkinWindow(nullptr, 208, 117);
    mManager->SkinWindow(nullptr, 208, 116);
    mManager->SkinWindow(nullptr, 208, 0);
    mManager->SkinFrameBtn(nullptr, 300);
    mManager->SkinBkCreate(117);
    EXPECT_EQ(mManager->GetMissingIds(), (std::set<int32_t>{117, 300}));
    size_t lines = 0;
    // The comparison adds 1 for a line that names the id and 0 otherwise.
    for (const auto& line : log.Lines()) lines += line.text.find("skinId=117") != std::string::npos;
    EXPECT_EQ(lines, 1U);
    EXPECT_TRUE(log.Has(LogLevel::Notice, "no skin picture skinId=300"));
}

TEST_F(SkinManagerTest, MapsServerPathsIntoTheSkinFolderOnly) {
    // The first folder of the server path is dropped and the rest goes under res/skin, so
    // a/b/c.urf becomes res/skin/b/c.urf; a bare file name is kept, and a backslash counts as a
    // separator. A step upwards, an empty part, a control character or a missing file name gives
    // an empty result, which means refused.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b/c.urf", "res/skin/b/c.urf"}, {"c.urf", "res/skin/c.urf"},  {"a/b\\c.urf", "res/skin/b/c.urf"},
        {"a/../../x.urf", ""},             {"a//etc/x.urf", ""},         {"a/b/\x01.urf", ""},
        {"a/b/..", ""},                    {"a/", ""},
    };
    for (const auto& [server, local] : cases) EXPECT_EQ(mManager->GetLocalPath(server), local) << server;
}

TEST_F(SkinManagerTest, PutsACheckedLocalFileInForceWithoutDownload) {
    const std::string checksum = WriteSkin("res/skin/b/c.urf", "good");
    int downloads = 0;
    mManager->SetDownloader([&](const std::string&, const std::string&, tavlin::DownloadCallbackListener*) {
        ++downloads;
    });
    mManager->LoadSkinFile("a/b/c.urf", checksum, true);
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(mManager->GetCurrentSkinFile(), "res/skin/b/c.urf");
    ASSERT_EQ(mProxy->loaded.size(), 1U);
    // The unpacked pictures go into a folder beside the archive, named after it without .urf.
    EXPECT_EQ(mProxy->loaded[0], mHome + "/res/skin/b/c");
    EXPECT_TRUE(fs::exists(mHome + "/res/skin/b/c/111.png"));
    // The same file again must not unpack or load a second time, so the proxy still has one call.
    mManager->LoadSkinFile("a/b/c.urf", checksum, true);  // already in force
    EXPECT_EQ(mProxy->loaded.size(), 1U);
}

// The stand-in web host serves a second skin; the transfer threads fetch it.
TEST_F(SkinManagerTest, DownloadsADamagedFileFromTheWebHostAndChecksItAgain) {
    fs::create_directories(mHome + "/www/a/b");
    tavlin::testservice::WebHost web(mHome + "/www");
    ASSERT_TRUE(web.Start(0));
    tavlin::TransferSettings settings;
    settings.webHost = [&web] { return web.GetHostOption(); };
    // A fixed number in place of a random one makes the query at the end of the request
    // predictable: ?4711.
    settings.nextRandom = [] { return 4711; };
    settings.localFolder = mHome + "/";
    // The transfer threads log until they are joined: the logger outlives them.
    LogCapture log;
    tavlin::TvThreadManager transfers(settings);
    mManager->SetDownloader(
        [&](const std::string& server, const std::string& local, tavlin::DownloadCallbackListener* listener) {
            transfers.DownloadSkin(server, local, listener);
        });
    // Finished transfers reach the listener through DeliverResults, so the manager reacts on this
    // thread. The wait gives up after 5000 rounds of at least 1 ms and then reports whether the
    // condition holds.
    auto deliverUntil = [&](const std::function<bool()>& done) {
        for (int tick = 0; tick < 5000 && !done(); ++tick) {
            transfers.DeliverResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };

    // The checksum is that of the served file. The local copy written next does not match it,
    // which is what sets off the download.
    const std::string checksum = WriteSkin("www/a/b/c.urf", "second skin");
    std::ofstream(mHome + "/res/skin/b/c.urf") << "damaged";
    mManager->LoadSkinFile("a/b/c.urf", checksum, true);
    ASSERT_TRUE(deliverUntil([&] { return !mManager->GetCurrentSkinFile().empty(); }));
    EXPECT_EQ(mManager->GetCurrentSkinFile(), "res/skin/b/c.urf");
    ASSERT_EQ(web.GetRequests().size(), 1U);
    EXPECT_EQ(web.GetRequests()[0].target, "/a/b/c.urf?4711");
    EXPECT_EQ(mProxy->loaded, std::vector<std::string>{mHome + "/res/skin/b/c"});
    std::ifstream picture(mHome + "/res/skin/b/c/111.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(picture), {}), "second skin");

    // A served file that does not match its checksum is removed and not used.
    WriteSkin("www/a/b/d.urf", "evil");
    std::ofstream(mHome + "/res/skin/b/d.urf") << "damaged";
    // Passes the checksum of c.urf for d.urf, so the file is still wrong after the download. One
    // request is made for it, the bad file is deleted, and the skin loaded before stays in force.
    mManager->LoadSkinFile("a/b/d.urf", checksum, true);
    ASSERT_TRUE(deliverUntil([&] { return log.Has(LogLevel::Error, "downloaded skin damaged"); }));
    EXPECT_EQ(web.GetRequests().size(), 2U);
    EXPECT_EQ(mManager->GetCurrentSkinFile(), "res/skin/b/c.urf");
    EXPECT_FALSE(fs::exists(mHome + "/res/skin/b/d.urf"));
    EXPECT_EQ(mProxy->loaded.size(), 1U);
}

TEST_F(SkinManagerTest, UsesADamagedFileWhenChecksumsAreOff) {
    // Written after Initialize, so the manager has to look the option up when it loads a skin.
    WriteOptions("SkinUseChecksum=0\n");
    WriteSkin("res/skin/b/c.urf", "any");
    mManager->SetDownloader([](const std::string&, const std::string&, tavlin::DownloadCallbackListener*) {
        FAIL() << "no download expected";
    });
    mManager->LoadSkinFile("a/b/c.urf", "00000000000000000000000000000000", true);
    EXPECT_EQ(mManager->GetCurrentSkinFile(), "res/skin/b/c.urf");
}

TEST_F(SkinManagerTest, RefusedPathsAndHostileFilesKeepTheSkinInForce) {
    LogCapture log;
    int downloads = 0;
    mManager->SetDownloader([&](const std::string&, const std::string&, tavlin::DownloadCallbackListener*) {
        ++downloads;
    });
    // The path maps to nothing, so the request ends before the downloader is asked.
    mManager->LoadSkinFile("a/../../x.urf", "", true);
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(log.Has(LogLevel::Error, "refused skin path"));

    // With checksums off the archive gets as far as unpacking, where its entry that climbs out of
    // the folder is refused.
    WriteOptions("SkinUseChecksum=0\n");
    tavlin::test::WriteZip(mHome + "/res/skin/b/c.urf", {{"../111.png", "x"}});
    mManager->LoadSkinFile("a/b/c.urf", "", false);
    EXPECT_TRUE(mManager->GetCurrentSkinFile().empty());
    EXPECT_TRUE(mProxy->loaded.empty());
    EXPECT_TRUE(log.Has(LogLevel::Error, "skin not loaded"));
}

TEST_F(SkinManagerTest, LoadsIntoTheRealSkinLibrary) {
    // Built without a proxy, this manager works on the process-wide skin library and not on the
    // recording one.
    tavlin::SkinManager manager;
    manager.Initialize();
    WriteOptions("SkinUseChecksum=0\n");
    WriteSkin("res/skin/b/c.urf", "not a picture");
    manager.LoadSkinFile("a/b/c.urf", "", true);
    EXPECT_EQ(skin::SkinLibrary::Instance().Folder(), mHome + "/res/skin/b/c");
    const int32_t handle = manager.SkinBkCreate(111);
    // The picture file holds no image, yet the background still gets a handle and is shared as
    // usual.
    EXPECT_NE(handle, 0);
    EXPECT_EQ(manager.SkinBkCreate(111), handle);
    manager.SkinBkRelease(handle);
    manager.SkinBkRelease(handle);
    // The library is shared by the whole process, so cached backgrounds must be given back here;
    // both references were released before.
    manager.Release();
    EXPECT_EQ(skin::SkinLibrary::Instance().BackgroundCount(), 0U);
}

TEST_F(SkinManagerTest, TheSampleSkinLoadsWithAPictureForEveryElement) {
    const char* source = std::getenv("TAVLIN_SOURCE_DIR");
    // The sample skin comes from the source tree, so the test fails when this variable is not set.
    ASSERT_NE(source, nullptr);
    fs::create_directories(mHome + "/res/skin/domains/1");
    // Loading unpacks beside the archive, so a copy in the temporary program folder keeps the
    // source tree unchanged.
    fs::copy_file(std::string(source) + "/assets/res/skin/domains/1/tavlin.urf",
                  mHome + "/res/skin/domains/1/tavlin.urf");
    tavlin::SkinManager manager;
    ASSERT_TRUE(manager.LoadLocalSkinFile("res/skin/domains/1/tavlin.urf"));
    for (int32_t id : {29, 80, 81, 84, 87, 93, 96, 104, 111, 113, 116, 117, 119, 163, 164, 177, 178, 183, 190, 199,
                       200, 211, 212, 215, 219, 225, 233, 236, 237, 246, 247, 249}) {
        EXPECT_NE(skin::SkinLibrary::Instance().ControlPicture(id), nullptr) << id;
    }
    manager.Release();
}

}  // namespace
