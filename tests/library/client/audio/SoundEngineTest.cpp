/*
 * Checks the sound engine that the AudioTest fixture sets up in mApp: its place in the scheduler,
 * loading sounds and widgets, playing them, and what is reported when a call fails. Sounds come
 * from tone files made by WriteTone, so lengths and formats are known numbers. Failures are read
 * back from return values, the last sound result and captured log lines. A static query decides
 * whether sound is on.
 */
#include "library/client/audio/FModSoundWidget.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/audio/SoundResult.h"
#include "platform/snd/System.h"
#include "tests/library/client/audio/AudioFixture.h"

namespace tavlin::test {
namespace {

class SoundEngineTest : public AudioTest {
protected:
    // The query is static and would outlive the test, so an empty one is put back for the tests
    // that follow.
    ~SoundEngineTest() override { SoundEngine::SetUseSoundQuery({}); }
};

TEST_F(SoundEngineTest, InitSchedulesTheEngineEveryFrame) {
    ASSERT_NE(nullptr, mApp.engine.GetFmodSystem());
    const TaskInfo* info = mApp.scheduler.GetTaskInfo(&mApp.engine);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(25, info->mPriority);
    EXPECT_EQ(1u, info->mPeriod);
    EXPECT_EQ(0, mApp.engine.Release());
    EXPECT_EQ(nullptr, mApp.engine.GetFmodSystem());
}

TEST_F(SoundEngineTest, InitWithoutASoundSystemSchedulesNothing) {
    SoundEngine engine;
    snd::SetDefaultDeviceFactory([] { return std::unique_ptr<snd::Device>(); });
    EXPECT_NE(0, engine.Init());
    EXPECT_EQ(nullptr, mApp.scheduler.GetTaskInfo(&engine));
}

TEST_F(SoundEngineTest, LoadedSoundHasItsLengthAndFormat) {
    // 88200 frames at 44100 per second last 2000 ms, the length expected below.
    snd::Sound* sound = mApp.engine.LoadSound(WriteTone("tone.wav", 2, 44100, 88200));
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(2000u, mApp.engine.GetSoundLength(sound));
    SoundFormatInfo format;
    EXPECT_TRUE(mApp.engine.GetSoundFormatInfo(sound, format));
    EXPECT_EQ((SoundFormatInfo{2, 44100, 16}), format);
    EXPECT_TRUE(mApp.engine.PlaySoundA(sound));
    sound->release();
}

TEST_F(SoundEngineTest, FailuresAreLoggedWithTheCallAndItsResult) {
    EXPECT_EQ(nullptr, mApp.engine.LoadSound((mFolder / "missing.mp3").string()));
    EXPECT_EQ(snd::ERR_FILE_NOTFOUND, GetLastSoundResult());
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "File not found. mFmodSystem->createSound("));
    EXPECT_EQ(0u, mApp.engine.GetSoundLength(nullptr));
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "sound is null "));
    // The sevens are a marker: a failed call must leave the caller's struct as it was.
    SoundFormatInfo format{7, 7, 7};
    EXPECT_FALSE(mApp.engine.GetSoundFormatInfo(nullptr, format));
    EXPECT_EQ((SoundFormatInfo{7, 7, 7}), format);
    EXPECT_EQ(nullptr, mApp.engine.LoadSoundWidget((mFolder / "missing.wav").string()));
}

TEST_F(SoundEngineTest, WidgetPlaysFromItsStartTimeUntilStopped) {
    FModSoundWidget* widget = mApp.engine.LoadSoundWidget(WriteTone("clip.wav", 2, 44100, 88200));
    ASSERT_NE(nullptr, widget);
    EXPECT_TRUE(widget->Play(500, 1));
    Tick(100);
    uint32_t position = 0;
    EXPECT_EQ(snd::OK, widget->mChannel.getPosition(&position, snd::TIMEUNIT_MS));
    // Play began at 500 ms and 100 ms have passed, so the position lies between 500 and 600.
    EXPECT_GE(position, 500u);
    EXPECT_LE(position, 600u);
    EXPECT_TRUE(widget->Stop());
    EXPECT_FALSE(widget->Play(0, 1));
    EXPECT_EQ(0, widget->Release());
}

TEST_F(SoundEngineTest, UseSoundOffSilencesEveryPlay) {
    snd::Sound* sound = mApp.engine.LoadSound(WriteTone("tone.wav", 2, 44100, 4410));
    FModSoundWidget* widget = mApp.engine.LoadSoundWidget(WriteTone("clip.wav", 2, 44100, 4410));
    ASSERT_NE(nullptr, widget);
    SoundEngine::SetUseSoundQuery([] { return false; });
    // With sound off a plain sound still reports true, while the widget and the system sound
    // report false.
    EXPECT_TRUE(mApp.engine.PlaySoundA(sound));
    EXPECT_FALSE(widget->Play(0, 1));
    EXPECT_FALSE(mApp.engine.PlaySystemSound("PublicBubble.wav"));
    SoundEngine::SetUseSoundQuery([] { return true; });
    EXPECT_TRUE(widget->Play(0, 1));
    // Sound is on again here, so false now comes from the name that has no sound file.
    EXPECT_FALSE(mApp.engine.PlaySystemSound("no-such-sound.wav"));
    widget->Release();
    sound->release();
}

}  // namespace
}  // namespace tavlin::test
