/*
 * Assembles the dressed sample figure end to end: files travel from a loopback web host through
 * transfer threads into an empty folder, then through the resource manager into a RoleSpriteModel.
 * The fixture routes download requests from the services to the transfers, and each figure test
 * ticks both until the owner records an event. The failure tests change what the host serves
 * before dressing the model, then check which event arrives and which meshes joined. The figure
 * tests run once without the load worker and once with it; a last test inspects the libraries
 * mapped into the process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "library/client/net/TvThreadManager.h"
#include "library/client/resource/CheckBoundPred.h"
#include "library/client/resource/FigureResources.h"
#include "library/client/resource/MeshNode.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/RoleModelSet.h"
#include "library/client/resource/RoleSpriteModel.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/xparser/Bone.h"
#include "tests/library/client/resource/DrawableTestSupport.h"
#include "tests/library/client/resource/RecordingOwner.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/resource/SampleFigure.h"
#include "tests/library/common/LogCapture.h"
#include "tools/samplegen/SampleSet.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {
namespace {

// Keeps the lowest and highest y of the points it is given. The range starts inverted, so the
// first point replaces both ends, and a figure that yields no points fails both height checks.
class BoundY : public CheckBoundPred {
public:
    void operator()(const dx::D3DXVECTOR3* point) override {
        low = std::min(low, point->y);
        high = std::max(high, point->y);
    }
    float low = 1e9f;
    float high = -1e9f;
};

// Every leaf of the mesh tree.
void ForEachLeaf(MeshNode* node, const std::function<void(MeshNode*)>& visit) {
    // A node without children counts as a leaf itself, so a mesh tree of one node is still
    // visited.
    if (node->GetChildCount() == 0) visit(node);
    for (unsigned i = 0; i < node->GetChildCount(); ++i) ForEachLeaf(node->GetChild(i), visit);
}

// The sample set served by the loopback web host under its web paths; the female figure of the
// first outfit assembled through the real loaders and transfer threads into an empty program folder,
// with every load on the main thread, then with the load worker.
class FigureAssemblyTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(samplegen::WriteSampleSet(www.Path(), true));
        ASSERT_TRUE(samplegen::WriteSampleSet(sample.Path(), false));
        ASSERT_TRUE(web.Start(0));
        // Requests go on to the transfer threads; TickUntilNotified collects what they fetched on
        // the test's own thread.
        services.forward = [this](const std::string& webPath, const std::string& localPath,
                                  DownloadCallbackListener& listener) {
            transfers.DownloadResource(webPath, localPath, &listener);
            return true;
        };
        InstallFigureLoaders(*manager);
        if (GetParam()) manager->StartLoadWorker();
        manager->Init();
        // The getter hands out a pointer into this fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        SetSkinMeshStrategyGetter([this] { return &strategy; });
    }
    void TearDown() override { SetSkinMeshStrategyGetter(nullptr); }

    // Runs while the member transfers is being constructed, before SetUp has started the web host.
    // The host is therefore given as a function to be asked later, while program.Path() is read at
    // once and needs program to exist already. The random numbers are simply 1, 2, 3 and so on.
    TransferSettings Settings() {
        TransferSettings settings;
        settings.webHost = [this] { return web.GetHostOption(); };
        settings.nextRandom = [this] { return ++random; };
        settings.localFolder = program.Path();
        return settings;
    }

    // Counts the fetches of the mesh file; before the second, the host serves `second` when given.
    const int32_t& CountFetches(const std::string& file, const std::string& second) {
        // Replaces the forwarding set in SetUp. The returned reference is to the member itself, so
        // a caller can take it before loading and read the final count afterwards.
        services.forward = [this, file, second](const std::string& webPath, const std::string& localPath,
                                                DownloadCallbackListener& listener) {
            // The count rises for each request whose local path contains the file name. With a
            // replacement given, the first request sees the old content; the second brings the
            // count to 2 and rewrites the file before the transfer starts, so that fetch gets the
            // new content.
            if (localPath.find(file) != std::string::npos && ++fetches == 2 && !second.empty())
                www.Write("res/mesh/" + file, second);
            transfers.DownloadResource(webPath, localPath, &listener);
            return true;
        };
        return fetches;
    }

    bool TickUntilNotified() {
        // Gives up after 20000 rounds, which is at least 4 seconds of sleeping at 200 microseconds
        // each, and then returns false. The sleep leaves time to the transfer threads and the
        // worker, and is skipped once an event has come.
        for (int tick = 0; tick < 20000 && owner.events.empty(); ++tick) {
            services.Tick();
            transfers.DeliverResults();
            if (owner.events.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return !owner.events.empty();
    }
    // Sets the pose itself before reading it, so calls do not depend on one another. Row 3 of the
    // combined matrix holds the translation, and column 1 of it is the height y.
    float HandHeight(RoleSpriteModel& model, uint32_t time) {
        model.ApplyAnimation(time, "A_wave", 1.0f);
        model.Update();
        const XP::Bone* hand = model.GetModelSet().FindBoneModel("fskel.x")->FindBone("Bip01_R_Hand");
        return hand->mCombinedTransform.m[3][1];
    }

    // The order of these members matters, as they are built from top to bottom and destroyed in
    // reverse. The strategy needs the device, the web host needs its folder, the transfers need
    // web, program and random, and the manager needs the services. A model local to a test is gone
    // before the owner and resources it refers to.
    DeviceHook hook;
    NotingStrategy strategy{hook.device};
    TempFolder www;
    TempFolder sample;
    TempFolder program;
    testservice::WebHost web{www.Path()};
    int32_t random = 0;
    int32_t fetches = 0;
    TvThreadManager transfers{Settings()};
    TestServices services{program.Path()};
    std::shared_ptr<ResourceManager> manager = ResourceManager::Create(services, ResourceSettings{});
    ManagerFigureResources resources{manager};
    RecordingOwner owner{1};
};

TEST_P(FigureAssemblyTest, FemaleFigureAssemblesFromAnEmptyCache) {
    RoleSpriteModel model(&owner, resources);
    DressSampleOutfit(model, sample.Path(), program.Path(), 1);
    ASSERT_TRUE(TickUntilNotified());
    // Waiting stops at the first event, so these further ticks give a second, unwanted
    // notification the chance to show up.
    for (int i = 0; i < 20; ++i) services.Tick();
    EXPECT_EQ((std::vector<std::pair<int32_t, std::string>>{{SpriteEvent::RoleLoaded, ""}}), owner.events);

    std::set<std::string> downloaded;
    // Inserting a path that is already in the set reports false, so a file requested twice fails
    // here with its path.
    for (const auto& d : services.downloads) EXPECT_TRUE(downloaded.insert(d.webPath).second) << d.webPath;
    EXPECT_GT(downloaded.size(), 25u);

    const RoleModelSet& set = model.GetModelSet();
    ASSERT_EQ(1u, set.GetBones().size());
    EXPECT_GE(set.GetMeshes().size(), 10u);
    for (Model3d* mesh : set.GetMeshes()) {
        ForEachLeaf(mesh->GetMesh(), [&](MeshNode* leaf) {
            // A failed ASSERT inside the lambda leaves only the lambda: the bones of this leaf are
            // skipped and the other leaves are still checked.
            ASSERT_TRUE(leaf->GetSkinInfo()) << mesh->GetName();
            for (d3d::DWORD b = 0; b < leaf->GetSkinInfo()->GetNumBones(); ++b) {
                // Each bone named by the skin must have found its matrix in the skeleton, although
                // mesh and skeleton come from separate files.
                EXPECT_NE(nullptr, leaf->GetBoneSlot(b)) << mesh->GetName() << " bone " << b;
            }
        });
    }
    std::string face;
    model.GetTexturePath(face);
    EXPECT_EQ("res/texture/fface01.tga", face);
    EXPECT_TRUE(std::filesystem::is_regular_file(program.Path() + face)) << face;

    model.Update();
    BoundY bound;
    model.CalcBound(bound);
    // The figure stands with its feet near y = 0 and its top near 150.
    EXPECT_NEAR(0.0f, bound.low, 2.0f);
    EXPECT_NEAR(150.0f, bound.high, 5.0f);

    EXPECT_GT(HandHeight(model, 2400), HandHeight(model, 0) + 30.0f);  // raised above the shoulder
}

// A file served with the wrong checksum is fetched once more at once: wrong again, its item fails;
// served right the second time, it loads.
TEST_P(FigureAssemblyTest, FileServedWithWrongChecksumEndsWithLoadFailedNamingIt) {
    www.Write("res/mesh/fhat01.x", "xof 0303txt 0032\n");
    // The empty second content leaves the host serving the same wrong file, so the repeated fetch
    // fails too.
    const int32_t& fetches = CountFetches("fhat01.x", {});
    RoleSpriteModel model(&owner, resources);
    DressSampleOutfit(model, sample.Path(), program.Path(), 1);
    ASSERT_TRUE(TickUntilNotified());
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ((std::vector<std::pair<int32_t, std::string>>{{SpriteEvent::LoadFailed, "fhat01.x"}}), owner.events);
    EXPECT_EQ(nullptr, model.GetModelSet().FindMeshModel("fhat01.x"));
    // One failed item does not hold back the rest of the outfit.
    EXPECT_NE(nullptr, model.GetModelSet().FindMeshModel("ftop01.x"));
}

TEST_P(FigureAssemblyTest, FileServedWithWrongChecksumOnceIsFetchedAgainAndLoads) {
    // The right content is read before it is overwritten, in binary mode so that it goes back byte
    // for byte. It must not be empty, because CountFetches takes an empty string to mean no
    // replacement.
    std::ifstream in(www.Path() + "/res/mesh/fhat01.x", std::ios::binary);
    const std::string right{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(right.empty());
    www.Write("res/mesh/fhat01.x", "xof 0303txt 0032\n");
    const int32_t& fetches = CountFetches("fhat01.x", right);
    RoleSpriteModel model(&owner, resources);
    DressSampleOutfit(model, sample.Path(), program.Path(), 1);
    ASSERT_TRUE(TickUntilNotified());
    EXPECT_EQ(fetches, 2);
    // The first, wrong fetch leaves no trace in the events once the second one succeeds.
    EXPECT_EQ((std::vector<std::pair<int32_t, std::string>>{{SpriteEvent::RoleLoaded, ""}}), owner.events);
    EXPECT_NE(nullptr, model.GetModelSet().FindMeshModel("fhat01.x"));
}

// A 50 MB configuration and an X file of a million animation keys, served with their web paths,
// fail their items by their size alone: neither is read, checked or parsed.
TEST_P(FigureAssemblyTest, OversizedFilesFailTheirItemsUnread) {
    // Each line takes its key from the length so far, which makes the keys distinct. The text
    // stops just past 52,428,800 bytes.
    std::string config = "[Mesh]\n";
    while (config.size() < 50u * 1024 * 1024) config += "part" + std::to_string(config.size()) + ".x=0123456789abcdef\n";
    www.Write("res/cfg/001/fskin", config);
    // The declared key count matches the loop below, so the count gives no reason to reject the
    // file. The keys alone come to about 27 million bytes.
    std::string keys = "xof 0303txt 0032\nAnimationSet wave {\n Animation {\n  {Bip01}\n  AnimationKey {\n   2;\n   1000000;\n";
    for (int key = 0; key < 1000000; ++key) keys += "   " + std::to_string(key) + ";3;0.0,1.0,2.0;;,\n";
    www.Write("res/mesh/fhat01.x", keys + "  }\n }\n}\n");
    config.clear();
    keys.clear();

    LogCapture log(LogLevel::Error);
    RoleSpriteModel model(&owner, resources);
    DressSampleOutfit(model, sample.Path(), program.Path(), 1);
    ASSERT_TRUE(TickUntilNotified());
    ASSERT_EQ(1u, owner.events.size());
    // Two items fail, so only the kind of the event is checked and not the file it names.
    EXPECT_EQ(SpriteEvent::LoadFailed, owner.events[0].first);
    // The log gives the local name, in which the last slash of the web path res/cfg/001/fskin has
    // become an underscore.
    EXPECT_TRUE(log.Has(LogLevel::Error, "file too large filename=res/cfg/001_fskin"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "file too large filename=res/mesh/fhat01.x"));
    EXPECT_EQ(nullptr, model.GetModelSet().FindMeshModel("fhat01.x"));
    EXPECT_NE(nullptr, model.GetModelSet().FindMeshModel("ftop01.x"));
}

INSTANTIATE_TEST_SUITE_P(Loads, FigureAssemblyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnTheWorker" : "OnTheMainThread"; });

// The figure's libraries stand below the window toolkit: no web engine library is loaded.
TEST(FigureLibraries, LoadNoWebEngine) {
    // On Linux this file lists the mappings of the running process, including the path of each
    // loaded library.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int lines = 0;
    while (std::getline(maps, line)) {
        ++lines;
        EXPECT_EQ(line.find("webkit"), std::string::npos) << line;
    }
    // Had the file not opened, the loop would have run zero times and the check inside it would
    // have passed without looking at anything.
    EXPECT_GT(lines, 0);
}

}  // namespace
}  // namespace tavlin::test
