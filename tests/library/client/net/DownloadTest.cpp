/*
 * Exercises file downloads from the fixture's web host at two levels. DownloadTest runs a single
 * command on the test's own thread and passes its notices through a callback to a recording
 * listener, so that the result code, the events and the files on disk can be compared.
 * DownloadManagerTest sends requests through the manager, whose pooled workers fetch the files
 * while the test keeps calling Execute to have the results delivered. Two small tests cover how a
 * URL is built and where the client's settings come from.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "library/client/net/DownloadCommand.h"
#include "library/client/net/TvThreadManager.h"
#include "library/common/ClientOptions.h"
#include "library/common/Random.h"
#include "platform/sys/UserProgramFolder.h"
#include "tests/ScopedEnv.h"
#include "tests/library/client/net/TransferTestHost.h"
#include "tests/support/Wait.h"

namespace tavlin::test {
namespace {

// Records what a download listener hears, in order.
class RecordingDownloadListener : public DownloadCallbackListener {
public:
    void OnBeforeDownload(int32_t length) override { events.push_back("length " + std::to_string(length)); }
    // The number of pieces depends on the transfer, so progress is summed here and kept out of
    // events; otherwise the event lists could not be compared exactly.
    void OnDownloading(int32_t bytes) override { received += bytes; }
    void OnSucceed(const std::string& localPath) override { events.push_back("succeed " + localPath); }
    void OnFailed(const std::string& localPath) override { events.push_back("failed " + localPath); }

    std::vector<std::string> events;
    int64_t received = 0;
};

class DownloadTest : public TransferTestHost {
protected:
    // Runs one download on this thread and delivers its results over a few frames.
    DownloadCommand::Result Run(const std::string& remotePath, const std::string& localPath) {
        return RunIn(Local(), remotePath, localPath);
    }
    DownloadCommand::Result RunIn(const std::string& folder, const std::string& remotePath,
                                  const std::string& localPath) {
        DownloadCommand command(remotePath, {folder, localPath}, mHost->GetHostOption(), mCallback,
                                mListener.AddRequest());
        command.Execute();
        // The command has already finished, so this loop waits for no thread; it gives the
        // callback enough rounds to hand over the queued notices.
        for (int frame = 0; frame < 8; ++frame) {
            mCallback.Execute();
        }
        return command.GetResult();
    }

    DownloadCallback mCallback;
    RecordingDownloadListener mListener;
};

TEST_F(DownloadTest, WritesTheBodyAndReportsLengthProgressAndSuccess) {
    WriteFile(Www() + "/res/a.bin", std::string(5000, 'x'));
    EXPECT_EQ(Run("res/a.bin", "a.bin"), DownloadCommand::AllSucceed);
    EXPECT_EQ(ReadFile(Local() + "/a.bin"), std::string(5000, 'x'));
    // The whole folder is listed, so a temporary file left beside the result would fail the test
    // too.
    EXPECT_EQ(ListFiles(Local()), std::vector<std::string>{"a.bin"});
    // Checked fatally before front and back are read. Progress is not an event, so the two are the
    // length and the ending.
    ASSERT_GE(mListener.events.size(), 2u);
    EXPECT_EQ(mListener.events.front(), "length 5000");
    EXPECT_EQ(mListener.events.back(), "succeed a.bin");
    EXPECT_EQ(mListener.received, 5000);
}

TEST_F(DownloadTest, NotFoundLeavesNoFileAndNoFolder) {
    mHost->SetFailure("/res/missing.png", {testservice::Failure::NotFound, {}, 0});
    EXPECT_EQ(Run("res/missing.png", "res/texture/missing.png"), DownloadCommand::NotFoundInServer);
    // The path asks for two folders that do not exist yet. The check is on the outer one, so
    // neither may be left behind.
    EXPECT_FALSE(std::filesystem::exists(Local() + "/res"));
    EXPECT_EQ(mListener.events.back(), "failed res/texture/missing.png");
}

TEST_F(DownloadTest, MissingContentLengthGivesLengthZeroAndSucceeds) {
    mHost->SetFailure("/res/chunked.cfg", {testservice::Failure::NoLength, "chunked body", 0});
    EXPECT_EQ(Run("res/chunked.cfg", "chunked.cfg"), DownloadCommand::AllSucceed);
    EXPECT_EQ(ReadFile(Local() + "/chunked.cfg"), "chunked body");
    // A listener must not take the announced length for the size: here 12 bytes follow a length of
    // 0.
    EXPECT_EQ(mListener.events.front(), "length 0");
}

TEST_F(DownloadTest, SlowBodyArrivesWhole) {
    mHost->SetFailure("/res/slow.cfg", {testservice::Failure::Slow, "slow but whole", 1});
    EXPECT_EQ(Run("res/slow.cfg", "slow.cfg"), DownloadCommand::AllSucceed);
    EXPECT_EQ(ReadFile(Local() + "/slow.cfg"), "slow but whole");
}

TEST_F(DownloadTest, FollowsRedirectsOnlyToHttp) {
    WriteFile(Www() + "/res/real.png", "real");
    mHost->SetFailure("/res/moved.png", {testservice::Failure::Redirect, "/res/real.png", 0});
    // The target is the very file that the other redirect reaches over HTTP, so the failure comes
    // from the file scheme and not from a missing file.
    mHost->SetFailure("/res/local.png",
                      {testservice::Failure::Redirect, "file://" + Www() + "/res/real.png", 0});
    EXPECT_EQ(Run("res/moved.png", "moved.png"), DownloadCommand::AllSucceed);
    EXPECT_EQ(ReadFile(Local() + "/moved.png"), "real");
    EXPECT_EQ(Run("res/local.png", "local.png"), DownloadCommand::ConnectFailed);
    EXPECT_FALSE(std::filesystem::exists(Local() + "/local.png"));
}

TEST_F(DownloadTest, CreatesNestedFoldersAndAcceptsAnEmptyBody) {
    WriteFile(Www() + "/empty.png", "");
    // Three missing folders are made on the way, and a body of no bytes still counts as a complete
    // download with a file to show for it.
    EXPECT_EQ(Run("empty.png", "res/texture/a/b.png"), DownloadCommand::AllSucceed);
    EXPECT_TRUE(std::filesystem::is_regular_file(Local() + "/res/texture/a/b.png"));
    EXPECT_EQ(std::filesystem::file_size(Local() + "/res/texture/a/b.png"), 0u);
}

TEST_F(DownloadTest, TruncatedBodyFailsAndLeavesNoFile) {
    mHost->SetFailure("/res/cut.bin", {testservice::Failure::Truncated, std::string(3000, 'c'), 0});
    // Unlike a missing length, which succeeds, a body that ends early is reported as broken. The
    // part that did arrive must not stay on disk, where it would pass for the whole file.
    EXPECT_EQ(Run("res/cut.bin", "res/cut.bin"), DownloadCommand::TransferBroken);
    EXPECT_TRUE(ListFiles(Local()).empty());
    EXPECT_EQ(mListener.events.back(), "failed res/cut.bin");
}

TEST_F(DownloadTest, UnreachableHostIsAConnectFailure) {
    // Built by hand because Run uses the fixture's host. Nothing is expected to listen on port 1,
    // and the callback is not run, since only the result matters.
    DownloadCommand command("a.bin", {Local(), "a.bin"}, "127.0.0.1:1", mCallback, mListener.AddRequest());
    command.Execute();
    EXPECT_EQ(command.GetResult(), DownloadCommand::ConnectFailed);
}

TEST_F(DownloadTest, HostilePathsAreRefusedBeforeAnythingIsWritten) {
    // The file exists on the server, so each refusal below is due to the local path alone.
    WriteFile(Www() + "/a.bin", "secret");
    // Covers an absolute path, climbing out, a backslash, control characters, an empty path, and
    // empty or dot segments. In "res/../../a.bin" the path goes down one level and up two, so it
    // ends outside although it starts inside.
    const char* hostile[] = {"/tmp/a.bin", "../a.bin",   "res/../../a.bin", "res\\a.bin", "res/a\n.bin",
                             "",           "res//a.bin", "./a.bin",         "res/..",     "a\x7f"};
    for (const char* path : hostile) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Run("a.bin", path), DownloadCommand::NotFoundInLocal);
    }
    EXPECT_TRUE(ListFiles(mRoot.File("local")).empty());
    // Looks outside the local folder too, since some of these paths climb out of it.
    EXPECT_FALSE(std::filesystem::exists(mRoot.File("a.bin")));
}

TEST_F(DownloadTest, APathThroughALinkIsRefused) {
    WriteFile(Www() + "/a.bin", "payload");
    const std::string outside = mRoot.File("outside");
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(Local() + "/res");
    std::filesystem::create_directory_symlink(outside, Local() + "/res/linked");
    std::filesystem::create_directory_symlink(outside, Local() + "/top");
    // Nothing in the text of these paths is wrong, so the refusal has to come from looking at the
    // disk. The link is tried as an inner folder, as the first folder, and above a folder that
    // would have to be created behind it.
    for (const char* path : {"res/linked/a.bin", "top/a.bin", "top/deeper/a.bin"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Run("a.bin", path), DownloadCommand::NotFoundInLocal);
    }
    EXPECT_TRUE(ListFiles(outside).empty());
}

// An installed run: the member's folder holds "res" as the program's own link to the cache folder.
// Only that link is followed; a link planted anywhere else, or put in its place, is not.
TEST_F(DownloadTest, TheMembersOwnResourceLinkIsFollowedAndNoOther) {
    const std::string home = mRoot.File("home");
    ScopedEnv homeVariable("HOME", home);
    // The XDG variables take precedence over HOME, so values from the surrounding environment
    // would move the folders away from the temporary home. The vector keeps the overrides in force
    // for the whole test.
    std::vector<std::unique_ptr<ScopedEnv>> cleared;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        cleared.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    WriteFile(mRoot.File("share/common/system.ini"), "[ServerOption]\n");
    // The shipped file gives the prepared cache a skin folder, in which a link is planted further
    // down; without that folder create_directory_symlink would throw.
    WriteFile(mRoot.File("share/res/skin/shipped.urf"), "shipped");
    const std::string member = sys::PrepareUserProgramFolder(mRoot.File("share") + "/", "");
    ASSERT_EQ(member, home + "/.local/share/tavlin/");
    // The rest of the test relies on this being a link. With a plain folder the downloads would
    // succeed without showing that a link is followed.
    ASSERT_TRUE(std::filesystem::is_symlink(member + "res"));
    const std::string cache = home + "/.cache/tavlin/res/";
    WriteFile(Www() + "/a.bin", "payload");

    EXPECT_EQ(RunIn(member, "a.bin", "res/texture/a.tga"), DownloadCommand::AllSucceed);
    // Read through the cache path and not through the link, to show where the bytes really went.
    EXPECT_EQ(ReadFile(cache + "texture/a.tga"), "payload");
    EXPECT_EQ(RunIn(member, "a.bin", "res/a.tga"), DownloadCommand::AllSucceed);
    EXPECT_EQ(ReadFile(cache + "a.tga"), "payload");

    const std::string outside = mRoot.File("outside");
    std::filesystem::create_directories(outside);
    // The same link made by someone else's hand in another folder, and links inside the cache.
    std::filesystem::create_directory_symlink(cache, Local() + "/res");
    std::filesystem::create_directory_symlink(outside, cache + "res");
    std::filesystem::create_directory_symlink(outside, cache + "skin/linked");
    // Each case comes close to the allowed link and must still fail: the right target in the wrong
    // folder, the right name one level too deep, and a link inside a real folder of the cache.
    for (const auto& [folder, path] : std::vector<std::pair<std::string, std::string>>{
             {Local(), "res/b.tga"}, {member, "res/res/b.tga"}, {member, "res/skin/linked/b.tga"}}) {
        SCOPED_TRACE(folder + path);
        EXPECT_EQ(RunIn(folder, "a.bin", path), DownloadCommand::NotFoundInLocal);
    }
    // The member's link replaced by one to elsewhere.
    std::filesystem::remove(member + "res");
    std::filesystem::create_directory_symlink(outside, member + "res");
    EXPECT_EQ(RunIn(member, "a.bin", "res/b.tga"), DownloadCommand::NotFoundInLocal);
    EXPECT_TRUE(ListFiles(outside).empty());
    // The refused download must not fall back to the old target either. This also covers the first
    // case above, where the local folder's link points at the cache.
    EXPECT_FALSE(std::filesystem::exists(cache + "b.tga"));
}

TEST(DownloadUrlTest, HostWithoutSchemeIsPlainHttp) {
    EXPECT_EQ(DownloadCommand::MakeUrl("web.test:8080", "res/a.png?7"), "http://web.test:8080/res/a.png?7");
    EXPECT_EQ(DownloadCommand::MakeUrl("https://web.test", "a"), "https://web.test/a");
}

class DownloadManagerTest : public TransferTestHost {
protected:
    TransferSettings Settings() {
        TransferSettings settings;
        settings.webHost = [this] { return mHost->GetHostOption(); };
        // A counter takes the place of the generator, so a test can read from mRandom how many
        // numbers were drawn.
        settings.nextRandom = [this] { return ++mRandom; };
        settings.localFolder = Local();
        return settings;
    }

    // Delivers frames until the predicate holds, a bounded number of times.
    template <class Predicate>
    static ::testing::AssertionResult DeliverUntil(TvThreadManager& manager, Predicate done) {
        uint32_t frame = 0;
        return tavlin::test::WaitUntil(
            done, [&] { manager.Execute(0, 0, frame++, 0); });  // as the scheduler runs it
    }

    int32_t mRandom = 0;
};

TEST_F(DownloadManagerTest, TwoRequestersOfOneKindEachGetTheirOwnResult) {
    WriteFile(Www() + "/res/one.png", "one");
    mHost->SetFailure("/res/two.png", {testservice::Failure::NotFound, {}, 0});
    RecordingDownloadListener first;
    RecordingDownloadListener second;
    TvThreadManager manager(Settings());
    manager.DownloadResource("res/one.png", "one.png", &first);
    manager.DownloadResource("res/two.png", "two.png", &second);
    // Waits for both endings before comparing. Each listener is then held against its own list, so
    // a result handed to the wrong requester shows.
    ASSERT_TRUE(DeliverUntil(manager, [&] {
        return !first.events.empty() && !second.events.empty() &&
               first.events.back().starts_with("succeed") && second.events.back().starts_with("failed");
    }));
    EXPECT_EQ(first.events, (std::vector<std::string>{"length 3", "succeed one.png"}));
    // A missing file announces no length, so the failure is the only event.
    EXPECT_EQ(second.events, std::vector<std::string>{"failed two.png"});
    EXPECT_EQ(mRandom, 2);  // each resource URL took its own random suffix
}

TEST_F(DownloadManagerTest, ResultsOfADestroyedRequesterAreDropped) {
    WriteFile(Www() + "/res/one.png", "one");
    RecordingDownloadListener survivor;
    TvThreadManager manager(Settings());
    {
        // This listener dies at the end of the block, when its download may still be running or
        // its result still waiting for delivery.
        RecordingDownloadListener gone;
        manager.DownloadImage("res/one.png", "gone.png", &gone);
    }
    // The dropped request can report nothing, so a second one of the same kind gives the loop
    // below an ending to wait for.
    manager.DownloadImage("res/one.png", "kept.png", &survivor);
    ASSERT_TRUE(DeliverUntil(
        manager, [&] { return !survivor.events.empty() && survivor.events.back().starts_with("succeed"); }));
    EXPECT_EQ(survivor.events.back(), "succeed kept.png");
}

TEST_F(DownloadManagerTest, FirstRequestStartsOneWorkerAndASixthKindGrowsThePool) {
    TvThreadManager manager(Settings());
    EXPECT_EQ(manager.GetPool().GetTotal(), 5u);
    // The files need not exist, because the counts change with the request itself and no result is
    // awaited. A null listener is accepted.
    manager.DownloadScriptFile("none", "none", nullptr);
    EXPECT_EQ(manager.GetPool().GetFreeCount(), 4u);
    manager.DownloadResource("none", "none", nullptr);
    manager.DownloadUpdate("none", "none", nullptr);
    manager.DownloadImage("none", "none", nullptr);
    manager.DownloadSkin("none", "none", nullptr);
    EXPECT_EQ(manager.GetPool().GetTotal(), 5u);
    manager.UploadFirstOpen("id", nullptr);
    // Five kinds have taken the first five workers, so the sixth finds none free and the pool
    // grows by five. Of the 10 workers 6 are in use, which leaves 4.
    EXPECT_EQ(manager.GetPool().GetTotal(), 10u);
    EXPECT_EQ(manager.GetPool().GetFreeCount(), 4u);
}

TEST(DownloadSettingsTest, ClientSettingsTakeTheOptionAndTheGenerator) {
    // Generators with the same seed give the same sequence, so the second predicts the first. Two
    // draws are compared because a number drawn once and kept would match only the first time.
    Random random(77);
    Random same(77);
    const TransferSettings settings = TransferSettings::ForClient(random);
    EXPECT_EQ(settings.webHost(), gClientConst.WebHost);
    EXPECT_EQ(settings.nextRandom(), same.NextInt());
    EXPECT_EQ(settings.nextRandom(), same.NextInt());
}

}  // namespace
}  // namespace tavlin::test
