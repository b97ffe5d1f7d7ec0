#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/client/audio/MusicChannel.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/audio/VoiceChannel.h"
#include "library/client/export/FileWriter.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/movie/MovieControllerLogic.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/scene/AnimationSequence.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventType.h"
#include "library/common/ExportFolder.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/snd/NullDevice.h"
#include "platform/snd/PlaySound.h"
#include "platform/win/Window.h"
#include "tests/library/client/export/MediaProbe.h"
#include "tests/library/client/movie/PreviewAnnouncement.h"
#include "tests/library/client/scene/SampleSceneApp.h"
#include "tests/library/common/LogCapture.h"
#include "tests/platform/sys/FileSizeLimit.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/samplegen/SampleSet.h"

namespace tavlin::test {
namespace {

class ExportApp : public SceneIntegrationApp {
public:
    ExportApp(const std::string& folder, SoundEngine& soundEngine) : SceneIntegrationApp(folder), sound(soundEngine) {}
    SoundEngine* GetSoundEngine() override { return &sound; }
    SoundEngine& sound;
};

// Answers the studio's tab question with the movie tab.
class MovieTab : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetCode() != LEC::GetUsingType) return;
        if (auto* type = PointerParam<UsingType::Enum>(event->GetUserData())) *type = UsingType::Movie;
    }
};

// The dressed sample figure in the movie editor: a preview window, the null sound device with a
// microphone that sings, the sample sine as music, and the controller on the loop's clock.
class MovieExportTest : public ::testing::Test {
protected:
    MovieExportTest() : written(samplegen::WriteSampleSet(program.Path(), false)) {
        EXPECT_TRUE(written);
        FileWriter::Create();
        snd::SetDefaultDeviceFactory([this] {
            return std::make_unique<snd::NullDevice>([this] { return app.clock.systemTime; },
                                                     [this](int16_t* in, uint32_t frames) {
                                                         for (uint32_t i = 0; i < frames; ++i, ++micFrames) {
                                                             const auto v = static_cast<int16_t>(
                                                                 6000 * std::sin(micFrames * 2 * M_PI * 300 / 44100));
                                                             in[2 * i] = in[2 * i + 1] = v;
                                                         }
                                                     });
        });
        app.clock.SetPeriod(33);
        app.clock.Start();
        EXPECT_EQ(0, engine.Init());
        EXPECT_TRUE(app.engine->CreateDevice());
        app.dispatcher.Register(EventType::Logic, &tab);
        logic = std::make_unique<ComposeSceneLogic>();
        const IniConfig ini(program.Path() + "sample/items.ini");
        Role role(1);
        role.mName = "ann";
        role.mBodyType = 1;
        for (const ItemInfo& item : samplegen::ReadSampleOutfit(ini, "outfit1")) role.Wear(item);
        logic->BuildScene(role, 1);
        window = win::CreateWindowEx(0, "render_test_window", "preview", win::WS_POPUP, 40, 30, 240, 180, nullptr, 0,
                                     nullptr);
        win::ShowWindow(window, win::SW_SHOWNOACTIVATE);
        AnnouncePreview(window);
        Load();
        controller = std::make_unique<MovieControllerLogic>([this] { return app.clock.systemTime; });
        controller->mComposeSceneLogic = logic.get();
    }
    ~MovieExportTest() override {
        controller.reset();
        logic.reset();
        for (int i = 0; i < 3; ++i) app.Tick(33);
        win::DestroyWindow(window);
        app.dispatcher.UnregisterAll(&tab);
        engine.Release();
        snd::ClosePlaySound();
        snd::SetDefaultDeviceFactory({});
        FileWriter::Destroy();
    }
    void Load() {
        for (int tick = 0; tick < 300 && (Figure()->IsLoading() || logic->IsLoading()); ++tick) app.services.Tick();
        for (int tick = 0; tick < 5; ++tick) app.services.Tick();
        ASSERT_FALSE(Figure()->IsLoading());
    }
    RoleSprite* Figure() { return logic->GetSprite()->GetFirstRoleSprite(); }
    // The sample dance as the movie: two seconds.
    void Dance() {
        const IniConfig ini(program.Path() + "sample/items.ini");
        logic->AddSequence(-1, samplegen::FindSampleItem(samplegen::ReadSampleItems(ini), "dance"), "ann", 3);
        Load();
        int32_t total = 0;
        logic->GetStartTime(&total);
        ASSERT_EQ(total, 2000);
    }
    void Sequence(const std::vector<std::string>& names) {
        AnimationSequence* sequence = logic->GetScene()->GetSequence();
        sequence->Clear();
        for (const std::string& name : names) sequence->Add(name, "hi " + name);
    }
    void RunUntilIdle() {
        for (int i = 0; i < 400 && controller->mCtrlStatus != 0; ++i) app.Tick(33);
    }

    SystemIni ini;  // a program folder of its own: the export's record is kept there
    TempFolder program;
    bool written;
    SoundEngine engine;
    ExportApp app{program.Path(), engine};
    LogCapture log{LogLevel::Notice};
    MovieTab tab;
    win::HWND window = nullptr;
    std::unique_ptr<ComposeSceneLogic> logic;
    std::unique_ptr<MovieControllerLogic> controller;
    uint32_t micFrames = 0;
};

// A two-second movie of the dance with the sample sine as music and a recorded voice, exported in
// each set of formats: every file holds the frames of two seconds at its rate, and its picture and
// its sound end together (within a picture frame and a sound codec frame).
TEST_F(MovieExportTest, PictureAndSoundLastEquallyLong) {
    if (!HasFfprobe()) GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_NO_FATAL_FAILURE(Dance());
    ASSERT_TRUE(controller->mMusicChannel->Load(program.Path() + "res/voice/sine.wav", false));
    Helper::SendEvent(EventType::UserInterface, UEC::StartRecord);
    RunUntilIdle();
    const VectorBuff& voice = controller->mVoiceChannel->mRecordBuff;
    ASSERT_EQ(voice.mBuff.size(), 44u + 2 * 176400u);
    int16_t sample = 0;
    std::memcpy(&sample, voice.mBuff.data() + 44 + 176400 + 4 * 37, 2);
    EXPECT_NE(sample, 0);  // the microphone was heard in the middle of the movie

    const struct {
        int32_t formats;
        const char* extension;
        int32_t fps, frames, width, height;
    } cases[] = {{RenderFormat::Mpg, ".mpg", 25, 50, 240, 180},
                 {RenderFormat::Flv, ".flv", 25, 50, 240, 180},
                 {RenderFormat::Gp3, ".3gp", 6, 12, 176, 144},
                 {RenderFormat::Mpg | RenderFormat::Gif, ".mpg", 25, 50, 240, 180},
                 {RenderFormat::Mpg | RenderFormat::Gif, ".gif", 6, 12, 0, 0}};
    std::set<int32_t> exported;
    for (const auto& c : cases) {
        const std::string name = program.Path() + "movie" + std::to_string(c.formats);
        if (exported.insert(c.formats).second) {
            std::string fileName = name;
            Helper::SendEvent(EventType::UserInterface, UEC::SaveAnimation, &fileName,
                              static_cast<RenderFormat::Enum>(c.formats));
            RunUntilIdle();
        }
        SCOPED_TRACE(name + c.extension);
        const ProbedMedia media = ProbeMedia(name + c.extension);
        ASSERT_TRUE(media.opened);
        const ProbedStream video = media.Stream("video");
        EXPECT_NEAR(video.frames, c.frames, 1);
        if (c.width) {
            EXPECT_EQ(video.width, c.width);
            EXPECT_EQ(video.height, c.height);
            const ProbedStream sound = media.Stream("audio");
            ASSERT_GT(sound.frames, 0);
            // One picture frame, and one sound codec frame (at most 1152 samples at the stream's rate).
            EXPECT_NEAR(video.end, sound.end, 1.0 / c.fps + 1152.0 / sound.sampleRate);
            EXPECT_NEAR(video.end, 2.0, 1.0 / c.fps + 1152.0 / sound.sampleRate);
        } else {
            EXPECT_NEAR(media.duration, 2.0, 0.01);  // the GIF's delays
        }
    }
}

// The rule of the save button is checked again at the click: an empty movie is refused with its
// prompt and nothing is written.
TEST_F(MovieExportTest, AnEmptyMovieIsRefusedAtTheClickWithThePrompt) {
    std::vector<std::string> prompts;
    Helper::Hooks().promptBox = [&prompts](const std::string& text, win::HWND, bool, uint32_t) {
        prompts.push_back(text);
    };
    std::string fileName = program.Path() + "empty";
    Helper::SendEvent(EventType::UserInterface, UEC::SaveAnimation, &fileName, RenderFormat::Mpg);
    Helper::Hooks().promptBox = nullptr;
    EXPECT_EQ(controller->mCtrlStatus, 0);
    EXPECT_EQ(prompts, std::vector<std::string>{Helper::LoadResourceString(138)});
    EXPECT_FALSE(std::filesystem::exists(fileName + ".mpg"));
}

// A scene that never says it ended: the export stops after the movie's frames, the last one past
// its end, within one tick of a clock that stands still.
TEST_F(MovieExportTest, AnExportStopsAfterTheMoviesFramesWithoutTheScenesEnd) {
    ASSERT_NO_FATAL_FAILURE(Dance());
    const int32_t total = 2000;
    std::string fileName = program.Path() + "endless";
    Helper::SendEvent(EventType::UserInterface, UEC::SaveAnimation, &fileName, RenderFormat::Mpg);
    app.dispatcher.Unregister(EventType::Logic, controller.get());
    RunUntilIdle();
    app.dispatcher.Register(EventType::Logic, controller.get());
    EXPECT_EQ(controller->mCtrlStatus, 0);
    EXPECT_GT(controller->mOutputTime, total);
    EXPECT_LE(controller->mOutputTime, total + 40);
    EXPECT_TRUE(std::filesystem::exists(fileName + ".mpg"));
}

// Only a whole export replaces the member's movie: one cancelled and one that met a full disk leave
// the old file as it was; a whole one replaces it.
TEST_F(MovieExportTest, OnlyAWholeExportReplacesTheOldMovie) {
    ASSERT_NO_FATAL_FAILURE(Dance());
    const std::string name = program.Path() + "movie";
    std::ofstream(name + ".mpg") << "OLD";
    const auto contents = [&] {
        std::ifstream in(name + ".mpg", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto exportMovie = [&](bool cancel) {
        std::string fileName = name;
        Helper::SendEvent(EventType::UserInterface, UEC::SaveAnimation, &fileName, RenderFormat::Mpg);
        app.Tick(33);
        if (cancel) Helper::SendEvent(EventType::UserInterface, UEC::CancelOutput);
        RunUntilIdle();
    };
    exportMovie(true);
    EXPECT_EQ(contents(), "OLD");
    {
        FileSizeLimit full(64 * 1024);
        exportMovie(false);
    }
    EXPECT_EQ(contents(), "OLD");
    exportMovie(false);
    EXPECT_GT(contents().size(), 64u * 1024);
    for (const auto& entry : std::filesystem::directory_iterator(program.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// A cancel that comes after an export ended belongs to none: the next export, started at once, is
// whole and replaces the old movie.
TEST_F(MovieExportTest, ACancelAfterAnExportEndedLeavesTheNextWhole) {
    ASSERT_NO_FATAL_FAILURE(Dance());
    const std::string name = program.Path() + "movie";
    const auto size = [&] {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(name + ".mpg", error);
        return error ? 0u : bytes;
    };
    std::string fileName = name;
    Helper::SendEvent(EventType::UserInterface, UEC::SaveAnimation, &fileName, RenderFormat::Mpg);
    RunUntilIdle();
    ASSERT_GT(size(), 64u * 1024);
    std::ofstream(name + ".mpg") << "OLD";
    Helper::SendEvent(EventType::UserInterface, UEC::CancelOutput);
    Helper::SendEvent(EventType::UserInterface, UEC::SaveAnimation, &fileName, RenderFormat::Mpg);
    RunUntilIdle();
    EXPECT_FALSE(controller->mOutputCanceled);
    EXPECT_GT(controller->mOutputTime, 2000);
    EXPECT_GT(size(), 64u * 1024);
}

// An export records its folder, where the next start looks for what a killed writer left.
TEST_F(MovieExportTest, AnExportRecordsItsFolderForTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(Dance());
    const std::string folder = program.Path() + "exports";
    std::filesystem::create_directories(folder);
    std::string fileName = folder + "/movie";
    Helper::SendEvent(EventType::UserInterface, UEC::SaveAnimation, &fileName, RenderFormat::Mpg);
    EXPECT_EQ(ExportFolder::Recorded(ConfigInstance::GetInstance()->GetAppDirectory()), folder);
    RunUntilIdle();
}

TEST_F(MovieExportTest, ASnapshotIsAJpegUnderThePathWithItsExtension) {
    const IniConfig ini(program.Path() + "sample/items.ini");
    logic->AddSequence(-1, samplegen::FindSampleItem(samplegen::ReadSampleItems(ini), "wave"), "ann", 3);
    Load();
    std::string path = program.Path() + "shot.v1";
    bool saved = false;
    Helper::SendEvent(EventType::UserInterface, UEC::SaveSnapShot, &path, &saved);
    EXPECT_TRUE(saved);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(gdi::ReadWholeFile(path + ".jpg", bytes));
    EXPECT_EQ(gdi::SniffImageFormat(bytes.data(), bytes.size()), gdi::ImageFormat::Jpeg);
    const gdi::DecodedImage image = gdi::DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(image.bitmap);
    EXPECT_EQ(image.bitmap->Width(), 240);
    EXPECT_EQ(image.bitmap->Height(), 180);
}

}  // namespace
}  // namespace tavlin::test
