/*
 * Runs NetSoundLoader against a real ResourceManager and SoundEngine, with a null sound device in
 * place of hardware. SetUp writes one valid and one corrupt sound file into a temporary folder,
 * which the manager reaches through its services. The tests then follow a sound from file to node,
 * through a failed load, and through sharing and release of its record.
 */
#include "library/client/audio/SoundEngine.h"
#include "library/client/resource/NetSoundLoader.h"
#include "library/client/resource/ResourceNodeFactory.h"
#include "platform/snd/NullDevice.h"
#include "platform/snd/System.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/common/TestApplication.h"
#include "tests/platform/snd/TestWav.h"

namespace tavlin::test {
namespace {

class SoundApplication : public TestApplication {
public:
    explicit SoundApplication(SoundEngine& soundEngine) : engine(soundEngine) {}
    SoundEngine* GetSoundEngine() override { return &engine; }
    SoundEngine& engine;
};

class SoundLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory is in place before engine.Init, so that the engine can open the null device.
        // The device's clock stays at 0.
        snd::SetDefaultDeviceFactory([] { return std::make_unique<snd::NullDevice>([] { return 0u; }); });
        ASSERT_EQ(0, engine.Init());
        manager->Init();
        manager->SetLoader(LoaderKind::NetSound,
                           std::make_unique<NetSoundLoader>(manager->GetPromisee(), *manager));
        loader = manager->GetLoader(LoaderKind::NetSound);
        // 4410 frames at 44100 per second last 100 ms, the length the first test expects.
        const auto tone = snd::test::WavImage(2, 44100, 16, snd::test::SinePcm16(2, 44100, 4410, 441.0, 9000));
        folder.Write("res/sound/bubble.wav", std::string(tone.begin(), tone.end()));
        folder.Write("res/sound/broken.wav", std::string(3000, 'x'));
    }
    void TearDown() override {
        manager->Exit();
        snd::SetDefaultDeviceFactory({});
    }

    // Declaration order matters: services takes the folder's path, the manager takes services, and
    // app keeps a reference to engine. Destruction runs the other way round.
    TempFolder folder;
    TestServices services{folder.Path()};
    std::shared_ptr<ResourceManager> manager = ResourceManager::Create(services, ResourceSettings{});
    SoundEngine engine;
    SoundApplication app{engine};
    ResourceLoader* loader = nullptr;
};

TEST_F(SoundLoaderTest, SoundFileGivesANodeWithItsSound) {
    ResourceNode* node = loader->LoadResource("bubble.wav");
    ASSERT_NE(nullptr, node);
    ASSERT_NE(nullptr, node->GetSoundRecord());
    EXPECT_EQ("bubble.wav", node->GetSoundRecord()->GetName());
    EXPECT_EQ(100u, engine.GetSoundLength(node->GetSoundRecord()->GetSound()));
    manager->Recycle(node);
}

TEST_F(SoundLoaderTest, CorruptFileFailsItsLoad) {
    // An equal pool size before and after shows that the failed load neither kept a pooled node
    // nor added one.
    const size_t pooled = manager->GetNodeFactory().GetPoolSize();
    EXPECT_EQ(nullptr, loader->LoadResource("broken.wav"));
    EXPECT_EQ(pooled, manager->GetNodeFactory().GetPoolSize());
}

TEST_F(SoundLoaderTest, DuplicatesShareOneRecordThatOutlivesTheNodes) {
    ResourceNode* first = loader->LoadResource("bubble.wav");
    // This node comes straight from the factory without a load, so Dup is the one source of its
    // record.
    ResourceNode* second = manager->GetNodeFactory().NewResource("bubble.wav");
    loader->Dup(*first, *second);
    const std::shared_ptr<SoundRecord> record = first->GetSoundRecord();
    EXPECT_EQ(record, second->GetSoundRecord());
    loader->ReleaseResource(*first);
    loader->ReleaseResource(*second);
    EXPECT_EQ(nullptr, first->GetSoundRecord());
    // Both nodes have let go, which leaves the local pointer as the sole owner, and the sound is
    // still there.
    EXPECT_EQ(1, record.use_count());
    EXPECT_NE(nullptr, record->GetSound());
    manager->Recycle(first);
    manager->Recycle(second);
}

}  // namespace
}  // namespace tavlin::test
