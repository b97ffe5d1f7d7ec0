/*
 * Runs a ResourceManager against a temporary program folder and downloads that are recorded
 * instead of fetched. A request made through LoadConfig gives its listener nothing within the
 * call; Ticks moves the scheduler on, and the load then succeeds, fails or leaves an entry in
 * services.downloads. Such an entry stays open until the test answers it, mostly through
 * FinishDownload, and the answer finishes the load inside the callback. Listeners keep the nodes
 * they receive and recycle them in their destructor, so they have to be gone before the manager
 * is.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <filesystem>

#include "library/client/resource/ConfigContent.h"
#include "library/client/resource/FilePromisee.h"
#include "library/client/resource/LoadQueue.h"
#include "library/client/resource/ResourceBuf.h"
#include "library/client/resource/ResourceNodeFactory.h"
#include "library/common/IniConfig.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

// The sections stand in another order than the expected entries, body.x carries an empty checksum,
// and [Other] must yield no entry. Three entries are therefore expected from four keys.
constexpr const char* kHatConfig = "[Mesh]\nhat.x=abc\n[Bone]\nbody.x=\nskel.x=123\n[Other]\nz=1\n";

std::string Upper(std::string text) {
    // toupper is undefined for negative values other than EOF, and plain char may be signed, so
    // each character goes through unsigned char first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A date stamp of the given time in local time.
std::string Stamp(std::time_t time) {
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The manager lives from SetUp to TearDown. Listeners declared in a test body are destroyed before
// TearDown runs, so they recycle their nodes into a manager that has not yet seen Exit.
class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override { manager->Init(); }
    void TearDown() override { manager->Exit(); }

    // Runs ticks of the main loop.
    void Ticks(int count = 1) {
        // TestServices schedules a frame task for the frame after the current one, so a single
        // tick is enough to run what was requested just before.
        for (int i = 0; i < count; ++i) services.Tick();
    }
    // Completes the recorded download number i: the file is written when content is given.
    void FinishDownload(size_t i, const std::string* content) {
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_LT(i, services.downloads.size());
        // A copy, because the callback may ask for another download at once. That appends to
        // services.downloads and can move its elements, which would leave a reference dangling in
        // mid-call.
        const DownloadRequest request = services.downloads[i];
        if (content) {
            // The file has to be on disk before OnSucceed, since the load reads it during that
            // callback.
            folder.Write(request.localPath, *content);
            request.listener->OnSucceed(request.localPath);
        } else {
            request.listener->OnFailed(request.localPath);
        }
    }

    // Declaration order matters: services takes the folder's path and the manager takes services.
    // Destruction runs backwards, so the manager is let go while both still exist.
    TempFolder folder;
    TestServices services{folder.Path()};
    std::shared_ptr<ResourceManager> manager = ResourceManager::Create(services, ResourceSettings{});
};

// With a matching checksum and no date stamp the local file is enough, so no download is recorded.
// The name stops being pending on the same tick that calls the listener, while the queue item goes
// one tick later.
TEST_F(ResourceManagerTest, ExistingFileIsLoadedOnALaterTickNeverWithinTheCall) {
    folder.Write("res/cfg/hat.ini", kHatConfig);
    RecordingListener listener(manager.get());
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", &listener);
    EXPECT_TRUE(listener.loaded.empty());
    Ticks();
    ASSERT_EQ(listener.loaded, std::vector<std::string>{"hat.ini"});
    EXPECT_TRUE(services.downloads.empty());
    EXPECT_FALSE(manager->IsPending("hat.ini"));
    // Entries follow the order of the section words, then the store's key order.
    const ConfigContent* content = listener.nodes[0]->GetConfigContent();
    ASSERT_NE(content, nullptr);
    std::vector<std::string> entries;
    for (const auto& entry : content->GetEntries()) {
        entries.push_back(std::to_string(entry.sectionType) + " " + entry.name + "=" + entry.checksum);
    }
    // The leading number is the section type: [Bone] gives 0 and [Mesh] gives 1, so the bones come
    // first although the text starts with the mesh. Within [Bone], body.x precedes skel.x.
    EXPECT_EQ(entries, (std::vector<std::string>{"0 body.x=", "0 skel.x=123", "1 hat.x=abc"}));
    // The item leaves the queue on the next tick and the task with it.
    Ticks();
    EXPECT_EQ(manager->GetLoadQueue().GetSize(), 0u);
    EXPECT_EQ(manager->GetLoadQueue().GetTaskId(), 0);
}

// The second request carries the checksum of the changed file, so the file test passes and no
// download gets in the way. The answer still has the three old entries, not the one now on disk,
// and both nodes point to the same content object.
TEST_F(ResourceManagerTest, LoadConfigTwiceReadsOnceAndSharesTheContent) {
    folder.Write("res/cfg/hat.ini", kHatConfig);
    RecordingListener first(manager.get());
    RecordingListener second(manager.get());
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", &first);
    Ticks();
    // A changed file that passes its tests is not read again: the cached content answers.
    const std::string changed = "[Mesh]\nother.x=1\n";
    folder.Write("res/cfg/hat.ini", changed);
    manager->LoadConfig("hat.ini", Md5Hex(changed), "", &second);
    Ticks();
    ASSERT_EQ(first.nodes.size(), 1u);
    ASSERT_EQ(second.nodes.size(), 1u);
    EXPECT_EQ(first.nodes[0]->GetConfigContent(), second.nodes[0]->GetConfigContent());
    EXPECT_EQ(second.nodes[0]->GetConfigContent()->GetEntries().size(), 3u);
    EXPECT_EQ(manager->GetResourceBuf().GetConfigCount(), 1u);
}

TEST_F(ResourceManagerTest, PendingRequestsShareOneLoadAndEachListenerGetsItsOwnNode) {
    folder.Write("res/cfg/hat.ini", kHatConfig);
    RecordingListener first(manager.get());
    RecordingListener second(manager.get());
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", &first);
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", &second);
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", &second);  // held once
    // Counted with the requests already queued. Over the tick the pool shrinks by exactly the two
    // nodes the listeners keep, so the load itself leaves no node missing.
    const size_t pooled = manager->GetNodeFactory().GetPoolSize();
    Ticks();
    ASSERT_EQ(first.nodes.size(), 1u);
    ASSERT_EQ(second.nodes.size(), 1u);
    EXPECT_NE(first.nodes[0], second.nodes[0]);
    EXPECT_EQ(first.nodes[0]->GetConfigContent(), second.nodes[0]->GetConfigContent());
    // Two copies out, the load's own node back in the pool.
    EXPECT_EQ(manager->GetNodeFactory().GetPoolSize(), pooled - 2);
}

TEST_F(ResourceManagerTest, ASingleListenerGetsTheVeryNodeOfTheLoad) {
    folder.Write("res/cfg/hat.ini", kHatConfig);
    ResourceNode* made = nullptr;
    RecordingListener listener(manager.get());
    listener.onLoaded = [&](ResourceNode* node) { made = node; };
    const size_t pooled = manager->GetNodeFactory().GetPoolSize();
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", &listener);
    Ticks();
    ASSERT_NE(made, nullptr);
    // The one missing node is the one the listener holds; its destructor recycles it at the end of
    // the test.
    EXPECT_EQ(manager->GetNodeFactory().GetPoolSize(), pooled - 1);
}

// Covers two ways of leaving a pending load: an explicit DetachListener, and plain destruction at
// the end of the inner scope. RecordingListener's own destructor only recycles nodes, so the
// second case works without the test detaching anything.
TEST_F(ResourceManagerTest, DetachedAndDestroyedListenersAreNeverCalled) {
    folder.Write("res/cfg/hat.ini", kHatConfig);
    LogCapture log;
    RecordingListener detached(manager.get());
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", &detached);
    {
        RecordingListener destroyed(manager.get());
        manager->LoadConfig("gone.ini", "", "", &destroyed);
    }
    manager->DetachListener(&detached);
    const size_t pooled = manager->GetNodeFactory().GetPoolSize();
    Ticks();
    EXPECT_TRUE(detached.loaded.empty());
    EXPECT_TRUE(detached.failed.empty());
    // Nobody took the node of hat.ini, so it must be back in the pool; a lower count here would
    // mean a leaked node.
    EXPECT_EQ(manager->GetNodeFactory().GetPoolSize(), pooled);
    EXPECT_TRUE(log.Has(LogLevel::Error, "not found in listener"));
    // The download of the destroyed listener's name still ends, and tells nobody.
    ASSERT_EQ(services.downloads.size(), 1u);
    FinishDownload(0, nullptr);
}

// A round of notifications that walked a fixed list of pointers would call into an object
// destroyed a moment earlier. The manager has to check that each listener is still registered
// before it calls it.
TEST_F(ResourceManagerTest, AListenerDestroyedByAnotherInTheSameRoundIsNotCalled) {
    folder.Write("res/cfg/hat.ini", kHatConfig);
    auto first = std::make_unique<RecordingListener>(manager.get());
    auto second = std::make_unique<RecordingListener>(manager.get());
    // The callback goes to the listener at the lower address, expecting a round to go in address
    // order. It then resets whichever unique_ptr holds the other one.
    RecordingListener* earlier = first.get() < second.get() ? first.get() : second.get();
    int calls = 0;
    earlier->onLoaded = [&](ResourceNode*) {
        ++calls;
        (earlier == first.get() ? second : first).reset();
    };
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", first.get());
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", second.get());
    Ticks();
    EXPECT_EQ(calls, 1);
}

TEST_F(ResourceManagerTest, AListenerAskingAgainFromItsCallbackStartsAFreshLoad) {
    folder.Write("res/cfg/hat.ini", kHatConfig);
    RecordingListener listener(manager.get());
    listener.onLoaded = [&](ResourceNode*) {
        // The name is recorded before onLoaded runs, so the first callback sees a size of 1 and
        // asks again, and the second sees 2 and stops. Without the test for 1 every load would
        // start another.
        if (listener.loaded.size() == 1) manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", &listener);
    };
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", &listener);
    Ticks();
    EXPECT_EQ(listener.loaded.size(), 1u);
    // The request made inside the callback is a new pending load. It neither joins the one just
    // being delivered nor completes on the same tick.
    EXPECT_TRUE(manager->IsPending("hat.ini"));
    Ticks();
    EXPECT_EQ(listener.loaded.size(), 2u);
}

TEST_F(ResourceManagerTest, ChecksumMismatchDownloadsAndUpperCaseChecksumIsAccepted) {
    folder.Write("res/cfg/hat.ini", kHatConfig);
    folder.Write("res/cfg/old_hat.ini", "[Mesh]\nold.x=1\n");
    RecordingListener listener(manager.get());
    manager->LoadConfig("hat.ini", Upper(Md5Hex(kHatConfig)), "", &listener);
    // This is the checksum of the other file's text, so old_hat.ini exists but does not match and
    // has to be fetched.
    manager->LoadConfig("old_hat.ini", Md5Hex(kHatConfig), "", &listener);
    Ticks();
    EXPECT_EQ(listener.loaded, std::vector<std::string>{"hat.ini"});
    ASSERT_EQ(services.downloads.size(), 1u);
    EXPECT_EQ(services.downloads[0].localPath, "res/cfg/old_hat.ini");
    // The underscore of the local name becomes a slash on the web side: old_hat.ini is asked for
    // as old/hat.ini, while the local path keeps its form.
    EXPECT_EQ(services.downloads[0].webPath, "res/cfg/old/hat.ini");
    ASSERT_EQ(services.checksumErrors.size(), 1u);
    // The reported text holds the checksum that was asked for, in lower case as Md5Hex writes it.
    EXPECT_NE(services.checksumErrors[0].find("checksum error database checksum=" + Md5Hex(kHatConfig)),
              std::string::npos);
    const std::string fresh = kHatConfig;
    FinishDownload(0, &fresh);
    // No tick lies between the answer and this check: the load finishes within OnSucceed.
    EXPECT_EQ(listener.loaded, (std::vector<std::string>{"hat.ini", "old_hat.ini"}));
}

// There is no local file, so the first tick asks for a download. One wrong answer is forgiven by a
// second fetch, a second is not, and the rejected text must not enter the cache.
TEST_F(ResourceManagerTest, ADownloadedFileFailingItsChecksumFailsTheLoad) {
    RecordingListener listener(manager.get());
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", &listener);
    Ticks();
    const std::string wrong = "[Mesh]\nforged.x=1\n";
    FinishDownload(0, &wrong);
    // Fetched once more at once; wrong again, the load fails.
    EXPECT_TRUE(listener.failed.empty());
    // The second request was added from within the first answer's callback, without a tick.
    ASSERT_EQ(services.downloads.size(), 2u);
    FinishDownload(1, &wrong);
    EXPECT_TRUE(listener.loaded.empty());
    EXPECT_EQ(listener.failed, std::vector<std::string>{"hat.ini"});
    EXPECT_EQ(manager->GetResourceBuf().GetConfigCount(), 0u);
}

// The local file must be strictly newer than the stamp. For a file written at 12:00:05, a stamp of
// 12:00:05 leads to a download although the checksum matches, and a stamp of 12:00:04 lets the
// file load.
TEST_F(ResourceManagerTest, AnEqualDateStampFailsTheDateTestAndAnOlderOnePasses) {
    folder.Write("res/cfg/hat.ini", kHatConfig);
    const std::string path = folder.Path() + "res/cfg/hat.ini";
    struct stat info {};
    // The stamp is built from the time the file system really recorded, so the test does not
    // depend on how long the write took.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    RecordingListener listener(manager.get());
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), Stamp(info.st_mtime), &listener);
    Ticks();
    EXPECT_TRUE(listener.loaded.empty());
    EXPECT_EQ(services.downloads.size(), 1u);
    // Ends the first load, so that the next request starts a new one and does not join a load
    // still waiting for its download.
    FinishDownload(0, nullptr);
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), Stamp(info.st_mtime - 1), &listener);
    Ticks();
    EXPECT_EQ(listener.loaded, std::vector<std::string>{"hat.ini"});
    EXPECT_EQ(services.downloads.size(), 1u);
}

// Both requests wait on a single download, and its one failure is passed to each listener under
// the name it asked for.
TEST_F(ResourceManagerTest, AFailedDownloadReachesEveryListener) {
    RecordingListener first(manager.get());
    RecordingListener second(manager.get());
    manager->LoadConfig("hat_01.ini", "", "", &first);
    manager->LoadConfig("hat_01.ini", "", "", &second);
    Ticks();
    ASSERT_EQ(services.downloads.size(), 1u);
    FinishDownload(0, nullptr);
    EXPECT_EQ(first.failed, std::vector<std::string>{"hat_01.ini"});
    EXPECT_EQ(second.failed, std::vector<std::string>{"hat_01.ini"});
}

TEST_F(ResourceManagerTest, HostileNamesFailWithoutTouchingTheFileSystem) {
    // Seen from res/cfg, ../../secret.ini leads to exactly this file, so a name that escaped its
    // folder would load and show up in listener.loaded. sub//ok.ini would likewise reach a real
    // file.
    folder.Write("secret.ini", kHatConfig);
    folder.Write("res/cfg/sub/ok.ini", kHatConfig);
    const char* hostile[] = {
        "../../secret.ini", "/etc/passwd", "..\\secret.ini", "c:/x.ini", "a/../../b.ini", "a\nb.ini", "",
        "sub//ok.ini"};
    RecordingListener listener(manager.get());
    for (const char* name : hostile) manager->LoadConfig(name, "", "", &listener);
    // Even a refused name is reported on the next tick and not within the call, so callers see the
    // same order of events as for any other load.
    EXPECT_TRUE(listener.failed.empty());
    Ticks();
    // Each refused name, the empty one included, brings its own failure.
    EXPECT_EQ(listener.failed.size(), std::size(hostile));
    EXPECT_TRUE(listener.loaded.empty());
    EXPECT_TRUE(services.downloads.empty());
    // Backslashes separate like slashes in a name that stays under its folder.
    manager->LoadConfig("sub\\ok.ini", "", "", &listener);
    Ticks();
    // The file is already on disk, but a request without checksum and stamp still goes to a
    // download.
    ASSERT_EQ(services.downloads.size(), 1u);
    EXPECT_EQ(services.downloads[0].localPath, "res/cfg/sub/ok.ini");
    // A fetched file in a subfolder is reported under the name it was asked by.
    const std::string body = kHatConfig;
    FinishDownload(0, &body);
    EXPECT_EQ(listener.loaded, std::vector<std::string>{"sub/ok.ini"});
}

// A file that is no configuration fails its load and stays out of the cache, so a later
// request reads again.
TEST_F(ResourceManagerTest, MalformedConfigurationFailsAndIsNotCached) {
    // In turn: binary data, a web page, an empty file, an entry ahead of any section, and a
    // section head without its closing bracket. The first is built with an explicit length because
    // it holds zero bytes; without the length it would end after eight.
    const std::string malformed[] = {
        std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 15),
        "<!DOCTYPE html>\n<html><head><meta charset=utf-8><title>404 Not Found</title></head></html>\n",
        "",
        "hat.x=abc\n",
        "[Mesh\nhat.x=abc\n",
    };
    for (const std::string& bytes : malformed) {
        folder.Write("res/cfg/hat.ini", bytes);
        RecordingListener listener(manager.get());
        // The checksum is that of the bad bytes, so the file test passes and the failure comes
        // from reading the content.
        manager->LoadConfig("hat.ini", Md5Hex(bytes), "", &listener);
        Ticks();
        EXPECT_EQ(listener.failed, std::vector<std::string>{"hat.ini"}) << bytes;
        EXPECT_TRUE(listener.loaded.empty()) << bytes;
        EXPECT_EQ(manager->GetResourceBuf().GetConfigCount(), 0u) << bytes;
    }
    // The same name with good content now loads, which shows that none of the earlier failures was
    // remembered.
    folder.Write("res/cfg/hat.ini", kHatConfig);
    RecordingListener listener(manager.get());
    manager->LoadConfig("hat.ini", Md5Hex(kHatConfig), "", &listener);
    Ticks();
    ASSERT_EQ(listener.loaded, std::vector<std::string>{"hat.ini"});
    EXPECT_EQ(listener.nodes[0]->GetConfigContent()->GetEntries().size(), 3u);
}

TEST_F(ResourceManagerTest, AGbkConfigurationListsItsNamesInUtf8) {
    const std::string gbk = "[Texture]\n\xd6\xd0.tga=1\n";  // the GBK bytes of U+4E2D
    folder.Write("res/cfg/gbk.ini", gbk);
    RecordingListener listener(manager.get());
    // The checksum covers the raw GBK bytes on disk, not the converted text.
    manager->LoadConfig("gbk.ini", Md5Hex(gbk), "", &listener);
    Ticks();
    ASSERT_EQ(listener.nodes.size(), 1u);
    const auto& entries = listener.nodes[0]->GetConfigContent()->GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    // The two GBK bytes d6 d0 become the three UTF-8 bytes e4 b8 ad; the ASCII rest of the name is
    // unchanged.
    EXPECT_EQ(entries[0].name, "\xe4\xb8\xad.tga");
}

// A request of a kind that cannot be loaded still ends in a callback, on the next tick and in the
// order of the calls, so no listener waits for good.
TEST_F(ResourceManagerTest, AKindWithoutLoaderFailsOnTheNextTick) {
    RecordingListener listener(manager.get());
    manager->LoadBone("body.x", "", "", &listener);
    manager->PreloadSound("song.mp3", "", "", &listener);
    EXPECT_TRUE(listener.failed.empty());
    Ticks();
    EXPECT_EQ(listener.failed, (std::vector<std::string>{"body.x", "song.mp3"}));
}

TEST_F(ResourceManagerTest, AnUnreadableFileFailsAndIsNotCached) {
    // A directory stands where the file should be: the path exists but cannot be read as a file.
    std::filesystem::create_directories(folder.Path() + "res/cfg/dir.ini");
    RecordingListener listener(manager.get());
    manager->LoadConfig("dir.ini", "", "", &listener);
    Ticks();
    ASSERT_EQ(services.downloads.size(), 1u);  // a folder is no file
    // Answered directly because FinishDownload would try to write content to a path that is a
    // directory. Reading then fails inside the callback, and unlike a wrong checksum this brings
    // no second fetch.
    services.downloads[0].listener->OnSucceed(services.downloads[0].localPath);
    EXPECT_EQ(listener.failed, std::vector<std::string>{"dir.ini"});
    EXPECT_EQ(manager->GetResourceBuf().GetConfigCount(), 0u);
}

}  // namespace
}  // namespace tavlin::test
