/*
 * Runs the texture, image, 2d model, mesh, camera and bone loaders on real files in a temporary
 * program folder. The fixture registers the loaders with a ResourceManager; some tests call a
 * loader directly and get a node back at once, others queue requests through the manager and tick
 * the services until listeners are told. The main concerns are what is shared between loads of one
 * name, what is separate for each asker, and how failures are reported.
 */
#include <filesystem>
#include <fstream>
#include <set>

#include "library/client/resource/ImagePlus.h"
#include "library/client/resource/Model2d.h"
#include "library/client/resource/Model2dLoader.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/Model3dLoader.h"
#include "library/client/resource/ResourceNodeFactory.h"
#include "library/client/resource/MeshNode.h"
#include "library/client/resource/TextureLoader.h"
#include "library/client/resource/TextureNode.h"
#include "library/xparser/XParser.h"
#include "tests/library/client/resource/DrawableTestSupport.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

// Reads the fixture as raw bytes. A file that cannot be opened gives an empty string, which then
// shows up as a failed load in the test.
std::string XFixture(const std::string& name) {
    const char* source = std::getenv("TAVLIN_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/tests/fixtures/xfile/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DrawableLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each loader is registered under its kind before Init, and tests fetch it again by that
        // kind.
        manager->SetLoader(LoaderKind::NetTexture, std::make_unique<NetTextureLoader>(manager->GetPromisee(), *manager));
        manager->SetLoader(LoaderKind::NativeTexture,
                           std::make_unique<NativeTextureLoader>(manager->GetPromisee(), *manager));
        manager->SetLoader(LoaderKind::NetModel2d, std::make_unique<NetModel2dLoader>(manager->GetPromisee(), *manager));
        manager->SetLoader(LoaderKind::NativeModel2d,
                           std::make_unique<NativeModel2dLoader>(manager->GetPromisee(), *manager));
        manager->SetLoader(LoaderKind::Image, std::make_unique<ImageLoader>(manager->GetPromisee(), *manager));
        manager->SetLoader(LoaderKind::Mesh, std::make_unique<MeshLoader>(manager->GetPromisee(), *manager));
        manager->SetLoader(LoaderKind::Camera, std::make_unique<CameraLoader>(manager->GetPromisee(), *manager));
        manager->SetLoader(LoaderKind::Bone, std::make_unique<BoneLoader>(manager->GetPromisee(), *manager));
        manager->Init();
    }
    void TearDown() override { manager->Exit(); }

    // A picture of the size, saved by the path's extension under the program folder.
    void WritePicture(const std::string& relativePath, int32_t width, int32_t height, bool asTga = false) {
        // Paths are joined without adding a separator, so folder.Path() has to end in one.
        std::filesystem::create_directories(std::filesystem::path(folder.Path() + relativePath).parent_path());
        ImagePlus image;
        ASSERT_TRUE(image.Create(width, -height, 32, gdi::Image::createAlphaChannel));
        for (int32_t y = 0; y < height; ++y) {
            // Each pixel is written as one 32-bit value, which relies on the 32-bit depth
            // requested above.
            for (int32_t x = 0; x < width; ++x) *reinterpret_cast<uint32_t*>(image.GetPixelAddress(x, y)) = 0xFF336699;
        }
        // The flag overrides the extension, so a file named .png can hold Targa data.
        if (asTga) {
            ASSERT_EQ(ImagePlus::S_OK, image.SaveTga(folder.Path() + relativePath, false));
        } else {
            ASSERT_EQ(ImagePlus::S_OK, image.Save(folder.Path() + relativePath));
        }
    }
    // Ticks until nothing is pending any more.
    void RunLoads() {
        // The number of ticks is fixed and the queue is not consulted; a test whose loads needed
        // more than ten would find results missing.
        for (int tick = 0; tick < 10; ++tick) services.Tick();
    }

    // Declaration order matters: services needs the folder's path and manager needs services.
    // Destruction runs the other way, so the manager goes before the device hook, log, folder and
    // services it worked with.
    DeviceHook device;
    LogCapture log;
    TempFolder folder;
    TestServices services{folder.Path()};
    std::shared_ptr<ResourceManager> manager =
        ResourceManager::Create(services, ResourceSettings{false, false, 5, 40});
};

TEST_F(DrawableLoaderTest, OneTextureNameLoadedTwiceSharesOneTextureNode) {
    WritePicture("res/texture/ab20x.png", 8, 8);
    ResourceLoader* loader = manager->GetLoader(LoaderKind::NetTexture);
    ResourceNode* first = loader->LoadResource("ab20x.png");
    ASSERT_NE(nullptr, first);
    // Makes sure the first load did not hit the buffer, so that the message checked after the
    // second load must come from the second.
    EXPECT_FALSE(log.Has(LogLevel::Debug, "found in buf "));
    ResourceNode* second = loader->LoadResource("ab20x.png");
    ASSERT_NE(nullptr, second);
    // Each load returns a node of its own, and only the TextureNode behind it is shared. That is
    // why both nodes are recycled separately below.
    EXPECT_NE(first, second);
    ASSERT_NE(nullptr, first->GetTextureNode());
    EXPECT_EQ(first->GetTextureNode(), second->GetTextureNode());
    EXPECT_TRUE(log.Has(LogLevel::Debug, "found in buf textureNode="));
    EXPECT_TRUE(first->GetTextureNode()->texture);
    EXPECT_TRUE(dx::D3DXMatrixIsIdentity(&first->GetTextureNode()->matrix));
    manager->Recycle(first);
    manager->Recycle(second);
}

TEST_F(DrawableLoaderTest, UnreadableTextureLogsTheCallAndFails) {
    folder.Write("res/texture/broken.png", "not a picture");
    EXPECT_EQ(nullptr, manager->GetLoader(LoaderKind::NetTexture)->LoadResource("broken.png"));
    // The expected line contains the failing call written out as text, so rewording that call in
    // the loader's log breaks this test.
    EXPECT_TRUE(log.Has(LogLevel::Error, "D3DXCreateTextureFromFile(Helper::GetDevice(), filepath.c_str(), &texture)"));
}

TEST_F(DrawableLoaderTest, ImagesLoadAsTgaFirstThenByTheirExtension) {
    struct Case {
        const char* name;
        bool writtenAsTga;
    };
    // The second case carries a .png name but Targa content. It loads as Targa, which shows that
    // the content is tried before the extension is considered.
    for (const Case& c : {Case{"pics/plain.png", false}, Case{"pics/targa.png", true}, Case{"pics/targa.tga", true}}) {
        SCOPED_TRACE(c.name);
        WritePicture(c.name, 6, 4, c.writtenAsTga);
        ResourceNode* node = manager->GetLoader(LoaderKind::Image)->LoadResource(c.name);
        ASSERT_NE(nullptr, node);
        ASSERT_NE(nullptr, node->GetImageNode());
        ASSERT_NE(nullptr, node->GetImageNode()->image);
        EXPECT_EQ(6, node->GetImageNode()->image->GetWidth());
        EXPECT_EQ(c.writtenAsTga, node->GetImageNode()->image->IsFromTga());
        EXPECT_EQ(c.name, node->GetImageNode()->name);
        manager->Recycle(node);
    }
}

TEST_F(DrawableLoaderTest, UnreadablePictureFailsWithItsPath) {
    folder.Write("pics/broken.png", "neither targa nor png");
    EXPECT_EQ(nullptr, manager->GetLoader(LoaderKind::Image)->LoadResource("pics/broken.png"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "Failed to load pics/broken.png"));
}

TEST_F(DrawableLoaderTest, PictureBecomesA2dModelOnAPowerOfTwoTexture) {
    WritePicture("res/image/strip.png", 100, 60);
    ResourceLoader* loader = manager->GetLoader(LoaderKind::NetModel2d);
    ResourceNode* node = loader->LoadResource("strip.png");
    ASSERT_NE(nullptr, node);
    std::shared_ptr<RhwModel> model = node->GetModel2d();
    ASSERT_NE(nullptr, model);
    EXPECT_EQ("strip.png", model->GetName());
    d3d::D3DSURFACE_DESC desc;
    ASSERT_EQ(d3d::S_OK, model->GetTexture()->GetLevelDesc(0, &desc));
    // Each side is rounded up to the next power of two: 100 becomes 128 and 60 becomes 64.
    EXPECT_EQ(128u, desc.Width);
    EXPECT_EQ(64u, desc.Height);
    EXPECT_EQ(1u, model->GetTexture()->GetLevelCount());
    const d3d::RECT rect{0, 0, 100, 60};
    model->CreateQuad(&rect);
    void* data = nullptr;
    ASSERT_EQ(d3d::S_OK, model->GetVertexBuffer()->Lock(0, 0, &data, 0));
    const auto* quad = static_cast<const Vertex2d*>(data);
    // The picture fills the whole texture. Were it only placed in a corner, the far vertex would
    // have u = 100 / 128 = 0.78 and v = 60 / 64 = 0.94 instead of 1.
    EXPECT_FLOAT_EQ(1.0f, quad[2].u);
    EXPECT_FLOAT_EQ(1.0f, quad[2].v);
    model->GetVertexBuffer()->Unlock();

    // Moves the model off frame 0 so that the rewind by the second load can be seen. Both nodes
    // hold the same model, so that load also rewinds it for the first holder.
    model->SetImageCount(4);
    model->NextFrame();
    ASSERT_EQ(1, model->GetCurrentFrame());
    ResourceNode* again = loader->LoadResource("strip.png");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(model, again->GetModel2d());
    EXPECT_EQ(0, model->GetCurrentFrame());
    manager->Recycle(node);
    manager->Recycle(again);
}

TEST_F(DrawableLoaderTest, ThreeListenersOfOneMeshGetThreeModelsFromOneParse) {
    folder.Write("res/mesh/body.x", XFixture("skinned.x"));
    // Notes each converted leaf in a multiset, so a leaf converted twice would count 2 and fail
    // the check for exactly 1.
    struct CountingStrategy : NotingStrategy {
        using NotingStrategy::NotingStrategy;
        void DoGenSkinMesh(MeshNode* leaf) override { converted.insert(leaf); }
        std::multiset<MeshNode*> converted;
    } strategy(device.device);
    // The getter hands out a pointer to the local strategy, so it is reset at the end of the test,
    // before the strategy goes out of scope.
    SetSkinMeshStrategyGetter([&] { return &strategy; });
    RecordingListener listeners[3] = {RecordingListener(manager.get()), RecordingListener(manager.get()),
                                      RecordingListener(manager.get())};
    for (RecordingListener& listener : listeners) manager->LoadMesh("body.x", "", "", &listener);
    // The parse counter is static and may already include other tests, so only differences from
    // this value are compared.
    const size_t parsedBefore = XP::XParser::DocumentsParsed();
    RunLoads();
    EXPECT_EQ(1u, XP::XParser::DocumentsParsed() - parsedBefore);
    std::set<Model3d*> models;
    for (RecordingListener& listener : listeners) {
        ASSERT_EQ(1u, listener.nodes.size());
        Model3d* model = listener.nodes[0]->GetModel3d();
        ASSERT_NE(nullptr, model);
        models.insert(model);
        EXPECT_EQ("body.x", model->GetName());
        // The expected tree is the model's mesh, one container named after the file, and three
        // leaves below it. With three listeners that makes nine leaves, each converted once.
        ASSERT_EQ(1u, model->GetMesh()->GetChildCount());
        MeshNode* container = model->GetMesh()->GetChild(0);
        EXPECT_EQ("body.x", container->GetName());
        EXPECT_EQ(3u, container->GetChildCount());
        // The parsed skin meshes are gone from the content once they have become mesh nodes.
        EXPECT_TRUE(model->GetContent().mSkinMeshes.empty());
        EXPECT_NE(nullptr, model->GetRootBone());
        for (unsigned leaf = 0; leaf < container->GetChildCount(); ++leaf) {
            EXPECT_EQ(1u, strategy.converted.count(container->GetChild(leaf)));
        }
    }
    // A set drops duplicates, so a size of 3 proves that no two listeners share a model.
    EXPECT_EQ(3u, models.size());
    // A later load of the same name parses the file again.
    RecordingListener later(manager.get());
    // One parse serves only the requests that wait together. This request comes after they were
    // answered, so the count rises from 1 to 2.
    manager->LoadMesh("body.x", "", "", &later);
    RunLoads();
    ASSERT_EQ(1u, later.nodes.size());
    EXPECT_EQ(2u, XP::XParser::DocumentsParsed() - parsedBefore);
    SetSkinMeshStrategyGetter(nullptr);
}

TEST_F(DrawableLoaderTest, CameraFileFillsOnlyTheCameraSlot) {
    folder.Write("res/camera/view.x", XFixture("skeleton.x"));
    ResourceNode* node = manager->GetLoader(LoaderKind::Camera)->LoadResource("view.x");
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(nullptr, node->GetModel3d());
    ASSERT_NE(nullptr, node->GetCameraModel());
    EXPECT_EQ("view.x", node->GetCameraModel()->GetName());
    // Dup fills a node that the factory has made beforehand. The copy gets a camera model of its
    // own, so changing one node's camera leaves the other's pointer untouched.
    ResourceNode* copy = manager->GetNodeFactory().NewResource("view.x");
    manager->GetLoader(LoaderKind::Camera)->Dup(*node, *copy);
    ASSERT_NE(nullptr, copy->GetCameraModel());
    EXPECT_NE(node->GetCameraModel(), copy->GetCameraModel());
    manager->Recycle(node);
    manager->Recycle(copy);
}

TEST_F(DrawableLoaderTest, FileThatIsNotXFailsWithTheParseLine) {
    folder.Write("res/bone/bad.x", "this is no X file");
    EXPECT_EQ(nullptr, manager->GetLoader(LoaderKind::Bone)->LoadResource("bad.x"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "parse file filename=bad.x failed !!!"));
    // Cleared so that the check below sees only lines from the missing file, which fails before
    // the parser and so without the parse message.
    log.Clear();
    EXPECT_EQ(nullptr, manager->GetLoader(LoaderKind::Bone)->LoadResource("missing.x"));
    EXPECT_TRUE(log.Lines().empty() || !log.Has(LogLevel::Error, "parse file"));
}

// An absolute path and one that climbs out with .. are both refused. The listener gets each name
// back as it was asked for, and no download is tried in place of the local file.
TEST_F(DrawableLoaderTest, LocalNameOutsideTheProgramFolderFailsWithoutTouchingTheDisk) {
    RecordingListener listener(manager.get());
    manager->LoadTexture("/etc/hostname", &listener);
    manager->LoadModel2d("../outside.png", &listener);
    manager->LoadImageA("/tmp/face.png", "", &listener);
    RunLoads();
    // Compared as sets, so the order in which the failures arrive does not matter.
    EXPECT_EQ((std::set<std::string>{"/etc/hostname", "../outside.png", "/tmp/face.png"}),
              std::set<std::string>(listener.failed.begin(), listener.failed.end()));
    EXPECT_TRUE(services.downloads.empty());
    EXPECT_TRUE(listener.loaded.empty());
}


// A face's file asked for as a texture (the figure) and as a picture (its shop cell) at once: each
// asker gets a node of its kind, the picture's after the texture's load, and a picture asked for
// meanwhile by a listener that goes is not loaded for it.
TEST_F(DrawableLoaderTest, ATextureAndAPictureOfOneFileEachComeAsTheirKind) {
    // Written as Targa, in a size small enough to check by its width of 8 later on.
    WritePicture("res/texture/face01.tga", 8, 8, true);
    const std::string name = "res/texture/face01.tga";
    RecordingListener figure(manager.get()), cell(manager.get()), cellAgain(manager.get());
    auto gone = std::make_unique<RecordingListener>(manager.get());
    manager->LoadTexture(name, &figure);
    manager->LoadImageA(name, "", &cell);
    manager->LoadImageA(name, "", gone.get());
    manager->LoadImageA(name, "", &cellAgain);
    // Destroyed while its request is still queued, between two others for the same picture. The
    // one queued after it, cellAgain, must still be served.
    gone.reset();
    RunLoads();
    ASSERT_EQ(figure.nodes.size(), 1u);
    EXPECT_NE(nullptr, figure.nodes[0]->GetTextureNode());
    for (RecordingListener* picture : {&cell, &cellAgain}) {
        ASSERT_EQ(picture->nodes.size(), 1u);
        ASSERT_NE(nullptr, picture->nodes[0]->GetImageNode());
        EXPECT_EQ(8, picture->nodes[0]->GetImageNode()->image->GetWidth());
        EXPECT_TRUE(picture->failed.empty());
    }
    // Once all askers are answered the name must not stay marked as pending.
    EXPECT_FALSE(manager->IsPending(name));
}

}  // namespace
}  // namespace tavlin::test
