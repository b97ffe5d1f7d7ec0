/*
 * Covers how item records become files to preload and how the preload manager works through them
 * to a verdict of done or failed. PreloadItems turns a record into a file name and checksum; the
 * manager loads those files over several ticks, adds the files that loaded configurations name,
 * and tells its owner the outcome. The manager tests write files into a temporary program folder,
 * add records, call Start and run ticks. They then read the verdicts and, where a file is missing,
 * the download requests.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "library/client/resource/PreloadItems.h"
#include "library/client/resource/PreloadRegistry.h"
#include "library/client/resource/ResourcePreloadManager.h"
#include "library/client/resource/ResourcePreloader.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

// The checksum is either one plain value or a list by body type, such as 001=aa,003=bb. The date
// stamp travels in string3.
ItemInfo Record(int32_t type, const std::string& resName, const std::string& checksum = "",
                const std::string& dateStamp = "") {
    ItemInfo record;
    record.itemType = type;
    record.resName = resName;
    record.checksum = checksum;
    record.string3 = dateStamp;
    return record;
}

// Types 1, 2, 3, 8 and a plain 12 are named by body type: body 3 with 001=aa,003=bb,004=cc gives
// 003_hat.cfg and bb. No body type counts as 000, and a list without that entry gives an empty
// checksum. Types 4, 7, 9, 10, and 12 with extra set to 1, keep their name; type 7 also drops its
// checksum.
TEST(PreloadItemsTest, NamesByTypeAndBodyType) {
    struct Case {
        ItemInfo record;
        std::optional<int32_t> bodyType;
        const char* fileName;  // null: not preloaded
        const char* checksum;
    };
    ItemInfo type12WithExtra = Record(12, "pose.cfg", "c12");
    type12WithExtra.extra = 1;
    const std::vector<Case> cases = {
        {Record(2, "hat.cfg", "001=aa,003=bb,004=cc"), 3, "003_hat.cfg", "bb"},
        {Record(1, "body.cfg", "002=aa"), std::nullopt, "000_body.cfg", ""},
        {Record(3, "wave.cfg", "003=w"), 3, "003_wave.cfg", "w"},
        {Record(8, "ball.cfg", "007=p"), 7, "007_ball.cfg", "p"},
        {Record(12, "pose.cfg", "003=q"), 3, "003_pose.cfg", "q"},
        {type12WithExtra, 3, "pose.cfg", "c12"},
        {Record(4, "bg.cfg", "c4"), 3, "bg.cfg", "c4"},
        {Record(9, "spark.dds", "c9"), 3, "spark.dds", "c9"},
        {Record(10, "face.cfg", "c10"), 3, "face.cfg", "c10"},
        {Record(7, "song.mp3", "c7"), 3, "song.mp3", ""},
        {Record(5, "five.cfg", "c5"), 3, nullptr, nullptr},
        {Record(6, "six.cfg", "c6"), 3, nullptr, nullptr},
        {Record(11, "eleven.cfg"), 3, nullptr, nullptr},
        {Record(0, "zero.cfg"), 3, nullptr, nullptr},
        {Record(13, "thirteen.cfg"), 3, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        PreloadItems items;
        items.AddFromItemInfo(c.record, c.bodyType);
        if (!c.fileName) {
            EXPECT_TRUE(items.GetPending().empty()) << c.record.resName;
            continue;
        }
        // Stops the test before front() is called on an empty list.
        ASSERT_EQ(items.GetPending().size(), 1u) << c.record.resName;
        EXPECT_EQ(items.GetPending().front().fileName, c.fileName);
        EXPECT_EQ(items.GetPending().front().checksum, c.checksum) << c.record.resName;
    }
}

// Only pending names are compared for duplicates. The second hat.x is logged and dropped, but once
// the first is loaded the name is accepted again, and Count then covers the loaded and the pending
// entry: 2.
TEST(PreloadItemsTest, APendingNameIsNotAddedTwice) {
    LogCapture log(LogLevel::Error);
    PreloadItems items;
    items.AddListed("hat.x", "a", "");
    items.AddListed("hat.x", "b", "");
    EXPECT_EQ(items.GetPending().size(), 1u);
    EXPECT_TRUE(log.Has(LogLevel::Error, "same file preLoadItem->GetFileName()=hat.x"));
    EXPECT_FALSE(items.SetLoaded("other.x"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "sth wrong name=other.x"));
    EXPECT_TRUE(items.SetLoaded("hat.x"));
    items.AddListed("hat.x", "b", "");  // loaded, not pending: taken again
    EXPECT_EQ(items.Count(), 2u);
}

// Tells what the preload decided.
class Verdicts : public IResourcePreloadManagerListener {
public:
    void OnPreloadDone() override { verdicts.push_back("done"); }
    void OnPreloadFailed() override { verdicts.push_back("failed"); }
    std::vector<std::string> verdicts;
};

class PreloadManagerTest : public ::testing::Test {
protected:
    void SetUp() override { PreloadRegistry::Install(); }
    void TearDown() override {
        PreloadRegistry::Clear();
        // The manager is null if a test stops before MakeManager.
        if (manager) manager->Exit();
    }

    // The resource manager with the preloaders; checksums tested or not.
    void MakeManager(bool useCheckSum = true) {
        // Tests turn the checksum test off when their configurations list files without checksums.
        ResourceSettings settings;
        settings.useCheckSum = useCheckSum;
        manager = ResourceManager::Create(services, settings);
        InstallPreloaders(*manager);
        manager->Init();
    }

    // Writes a file under the program folder and gives its checksum.
    std::string Put(const std::string& path, const std::string& content) {
        folder.Write(path, content);
        return Md5Hex(content);
    }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) services.Tick();
    }

    // Declaration order matters: services is built from the folder's path, so the folder comes
    // first, and the manager, created from services, comes after both and is let go before them.
    TempFolder folder;
    TestServices services{folder.Path()};
    std::shared_ptr<ResourceManager> manager;
    Verdicts owner;
    LogCapture log{LogLevel::Error};
};

TEST_F(PreloadManagerTest, AConfigurationOfTwoFilesOnDiskCompletesWithoutDownloads) {
    MakeManager();
    // Files are written from the innermost out, because the configuration lists the checksums of
    // the mesh and the texture, and the record in turn lists the checksum of the configuration.
    const std::string mesh = Put("res/mesh/hat.x", "xof 0303txt 0032\n");
    const std::string texture = Put("res/texture/hat.tga", "TGA");
    const std::string config = Put("res/cfg/003_hat.cfg", "[Mesh]\nhat.x=" + mesh + "\n[Texture]\nhat.tga=" + texture + "\n");
    ResourcePreloadManager preload(*manager, owner);
    // Body type 3 selects both the file 003_hat.cfg and the 003 entry of the checksum list; the
    // 001 entry is ignored.
    preload.AddItem(Record(2, "hat.cfg", "001=x,003=" + config), 3);
    preload.Start();
    Ticks(6);
    EXPECT_EQ(owner.verdicts, std::vector<std::string>{"done"});
    EXPECT_TRUE(services.downloads.empty());
}

// The stamp is given only on the record for outer.cfg, yet it must reach inner.cfg and, one level
// further down, deep.tga.
TEST_F(PreloadManagerTest, ANestedConfigurationIsExpandedWithTheFirstDateStamp) {
    Put("res/cfg/outer.cfg", "[Cfg]\ninner.cfg=\n");
    Put("res/cfg/inner.cfg", "[Texture]\ndeep.tga=\n");
    MakeManager(false);
    ResourcePreloadManager preload(*manager, owner);
    preload.AddItem(Record(4, "outer.cfg", "", "2001-02-03 04:05:06"));
    preload.Start();
    std::vector<std::string> stamps;
    // A file leaves the pending list once it is loaded, so the list is sampled after each tick; a
    // look at the end alone would miss inner.cfg. A verdict or eight ticks end the loop.
    for (int tick = 0; tick < 8 && owner.verdicts.empty(); ++tick) {
        Ticks(1);
        for (const auto& item : preload.GetItems().GetPending()) stamps.push_back(item.fileName + "@" + item.dateStamp);
    }
    EXPECT_NE(std::find(stamps.begin(), stamps.end(), "inner.cfg@2001-02-03 04:05:06"), stamps.end());
    EXPECT_NE(std::find(stamps.begin(), stamps.end(), "deep.tga@2001-02-03 04:05:06"), stamps.end());
    // deep.tga is missing: its download is asked for and the preload waits for it.
    ASSERT_EQ(services.downloads.size(), 1u);
    EXPECT_EQ(services.downloads[0].localPath, "res/texture/deep.tga");
    EXPECT_TRUE(owner.verdicts.empty());
}

// a.cfg names b.cfg, which names a.cfg again. Expanding a configuration at every mention would
// never end, so a single done within 20 ticks shows that the cycle is cut.
TEST_F(PreloadManagerTest, ConfigurationsNamingEachOtherComplete) {
    MakeManager(false);
    Put("res/cfg/a.cfg", "[Cfg]\nb.cfg=\n");
    Put("res/cfg/b.cfg", "[Cfg]\na.cfg=\n");
    ResourcePreloadManager preload(*manager, owner);
    preload.AddItem(Record(4, "a.cfg"));
    preload.Start();
    Ticks(20);
    EXPECT_EQ(owner.verdicts, std::vector<std::string>{"done"});
}

// The type 5 record adds no file, so only bg.cfg is waited for, and its empty section brings in
// nothing more.
TEST_F(PreloadManagerTest, ATypeFiveRecordIsSkipped) {
    MakeManager();
    const std::string config = Put("res/cfg/bg.cfg", "[Texture]\n");
    ResourcePreloadManager preload(*manager, owner);
    preload.AddItem(Record(5, "five.cfg", "c5"));
    preload.AddItem(Record(4, "bg.cfg", config));
    preload.Start();
    Ticks(6);
    EXPECT_EQ(owner.verdicts, std::vector<std::string>{"done"});
}

// The configuration itself counts: 999 textures plus many999.cfg make 1000 files and pass, while
// 1000 textures make 1001 and fail. The smaller case has no verdict at all, because its textures
// are not on disk and their downloads stay unanswered.
TEST_F(PreloadManagerTest, MoreThanAThousandFilesFailThePreload) {
    MakeManager(false);
    for (int listed : {999, 1000}) {
        std::string text = "[Texture]\n";
        for (int i = 0; i < listed; ++i) text += "t" + std::to_string(i) + ".tga=\n";
        Put("res/cfg/many" + std::to_string(listed) + ".cfg", text);
        // A separate owner for each size keeps one round's verdict out of the other's.
        Verdicts verdicts;
        ResourcePreloadManager preload(*manager, verdicts);
        preload.AddItem(Record(4, "many" + std::to_string(listed) + ".cfg"));
        preload.Start();
        Ticks(2);
        EXPECT_EQ(verdicts.verdicts, listed == 1000 ? std::vector<std::string>{"failed"} : std::vector<std::string>{})
            << listed;
    }
}

TEST_F(PreloadManagerTest, AFailedFileFailsThePreloadOnceAndLaterLoadsReportNothing) {
    const std::string texture = Put("res/texture/ok.tga", "TGA");
    Put("res/cfg/coat.cfg", "[Texture]\nok.tga=" + texture + "\nmissing.tga=\n");
    MakeManager(false);
    ResourcePreloadManager preload(*manager, owner);
    preload.AddItem(Record(4, "coat.cfg"));
    preload.Start();
    Ticks(4);
    ASSERT_EQ(services.downloads.size(), 1u);
    // Only missing.tga needs a download, and the test answers it with a failure. The ticks that
    // follow would bring out a second failed or a late done.
    services.downloads[0].listener->OnFailed(services.downloads[0].localPath);
    Ticks(4);
    EXPECT_EQ(owner.verdicts, std::vector<std::string>{"failed"});
}

// Type 6 yields no file, so Start finds nothing pending and reports done within the call itself,
// without a tick.
TEST_F(PreloadManagerTest, NothingToFetchIsDoneAtOnce) {
    MakeManager();
    ResourcePreloadManager preload(*manager, owner);
    preload.AddItem(Record(6, "six.cfg"));
    preload.Start();
    EXPECT_EQ(owner.verdicts, std::vector<std::string>{"done"});
}

}  // namespace
}  // namespace tavlin::test
