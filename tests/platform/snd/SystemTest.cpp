/*
 * Drives the sound system end to end through a fake device whose clock and microphone belong to
 * the fixture, so that no test waits for real time. A test writes a wave file or builds an image
 * in memory, creates a sound, plays it on a channel and moves the clock. Each step of the clock is
 * followed by an update, after which the channel's position and the device's last output are
 * checked. Two further tests run without the fixture, with the system's own choice of device and
 * with the SDL device directly.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/snd/NullDevice.h"
#include "platform/snd/PlaySound.h"
#include "platform/snd/SdlDevice.h"
#include "platform/snd/System.h"
#include "tests/platform/snd/TestWav.h"
#include "tests/support/HeapInUse.h"
#include "tests/support/TempFolder.h"

namespace snd {
namespace {

// Each test gets a fresh system of 100 channels. The system owns the device, so mDevice is only a
// borrowed pointer for looking at the output.
class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mTemp.Path().empty());
        mFolder = mTemp.Path();
        // Both callbacks capture this and read the fixture's members, so the system has to be
        // released in TearDown, while those members still exist.
        auto device = std::make_unique<NullDevice>([this] { return mNow; },
                                                   [this](int16_t* in, uint32_t frames) { Speak(in, frames); });
        mDevice = device.get();
        ASSERT_EQ(OK, System_Create(&mSystem, std::move(device)));
        ASSERT_EQ(OK, mSystem->init(100, INIT_NORMAL, nullptr));
    }
    void TearDown() override {
        mSystem->release();
    }

    // The scripted microphone: sample values 0, 1, 2 ... in order.
    void Speak(int16_t* in, uint32_t frames) {
        // Two samples are written per frame because the recording tests use stereo. The counter is
        // 16 bits wide and wraps, so sample number n holds the low 16 bits of n, read as signed:
        // sample 32768 is stored as -32768.
        for (uint32_t i = 0; i < frames * 2; ++i) in[i] = static_cast<int16_t>(mSpoken++);
    }
    // The clock moves first, so that the update sees the whole step at once. The assertion inside
    // returns only from this helper; the calling test goes on after a failure.
    void Advance(uint32_t ms) {
        mNow += ms;
        ASSERT_EQ(OK, mSystem->update());
    }
    // The tone is 16-bit stereo at 44100 Hz, so 44100 frames last 1000 ms and take 176400 bytes.
    // Calls that leave the name out write the same tone.wav again.
    std::string ToneFile(uint32_t frames, const char* name = "tone.wav") {
        return test::WriteFile((mFolder / name).string(),
                               test::WavImage(2, 44100, 16, test::SinePcm16(2, 44100, frames, 441.0, 10000)));
    }
    uint32_t PositionMs(const Channel& channel) {
        uint32_t position = 0;
        EXPECT_EQ(OK, channel.getPosition(&position, TIMEUNIT_MS));
        return position;
    }

    tavlin::test::TempFolder mTemp{"snd-test"};
    std::filesystem::path mFolder;
    // Starting above zero means that a position taken straight from the clock, and not from the
    // moment of play, would show up as 1000 ms too high.
    uint32_t mNow = 1000;
    uint16_t mSpoken = 0;
    NullDevice* mDevice = nullptr;
    System* mSystem = nullptr;
};

TEST_F(SoundSystemTest, FileSoundReportsFormatAndLengthInEveryUnit) {
    Sound* sound = nullptr;
    ASSERT_EQ(OK, mSystem->createSound(ToneFile(66150).c_str(), HARDWARE | MODE_2D | ACCURATETIME, nullptr, &sound));
    int32_t channels = 0, bits = 0;
    float frequency = 0.0f;
    EXPECT_EQ(OK, sound->getFormat(nullptr, nullptr, &channels, &bits));
    EXPECT_EQ(OK, sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
    EXPECT_EQ(2, channels);
    EXPECT_EQ(16, bits);
    EXPECT_FLOAT_EQ(44100.0f, frequency);
    // One length in three units: 66150 frames / 44100 per second is 1500 ms, and 66150 frames * 4
    // bytes is 264600 bytes.
    const struct {
        TimeUnit unit;
        uint32_t expected;
    } cases[] = {{TIMEUNIT_MS, 1500}, {TIMEUNIT_PCM, 66150}, {TIMEUNIT_PCMBYTES, 264600}};
    for (const auto& c : cases) {
        uint32_t length = 0;
        EXPECT_EQ(OK, sound->getLength(&length, c.unit));
        EXPECT_EQ(c.expected, length) << c.unit;
    }
}

TEST_F(SoundSystemTest, EightBitFileKeepsItsWidth) {
    // 8-bit wave samples are unsigned, so 128 is silence. One channel at one byte a sample makes
    // these 22050 bytes one second.
    const std::vector<uint8_t> pcm(22050, 128);
    const auto path = test::WriteFile((mFolder / "mono8.wav").string(), test::WavImage(1, 22050, 8, pcm));
    Sound* sound = nullptr;
    ASSERT_EQ(OK, mSystem->createStream(path.c_str(), OPENONLY | ACCURATETIME, nullptr, &sound));
    int32_t channels = 0, bits = 0;
    sound->getFormat(nullptr, nullptr, &channels, &bits);
    EXPECT_EQ(1, channels);
    EXPECT_EQ(8, bits);
}

TEST_F(SoundSystemTest, UnreadableFilesAreRefused) {
    const auto garbage = test::WriteFile((mFolder / "bad.wav").string(), std::vector<uint8_t>(4000, 0x5A));
    // The header is well formed but its data chunk is empty. Such a file is refused with the same
    // error as garbage.
    const auto headerOnly =
        test::WriteFile((mFolder / "empty.wav").string(), test::WavImage(2, 44100, 16, {}));
    const struct {
        std::string path;
        Result expected;
    } cases[] = {{(mFolder / "missing.wav").string(), ERR_FILE_NOTFOUND},
                 {garbage, ERR_FORMAT},
                 {headerOnly, ERR_FORMAT}};
    for (const auto& c : cases) {
        // The pointer starts as a non-null dummy that is never followed, so the null check below
        // shows that a failed createSound clears its result.
        Sound* sound = reinterpret_cast<Sound*>(1);
        EXPECT_EQ(c.expected, mSystem->createSound(c.path.c_str(), DEFAULT, nullptr, &sound)) << c.path;
        EXPECT_EQ(nullptr, sound);
        EXPECT_EQ(c.expected, mSystem->createStream(c.path.c_str(), DEFAULT, nullptr, &sound)) << c.path;
    }
    EXPECT_STRNE("", ErrorString(ERR_FORMAT));
}

TEST_F(SoundSystemTest, CallsBeforeInitFail) {
    System* system = nullptr;
    // This second system is created but not initialised. The tone file is valid, so the error can
    // come only from the missing init, and release still has to work in this state.
    ASSERT_EQ(OK, System_Create(&system, std::make_unique<NullDevice>([] { return 0u; })));
    Sound* sound = nullptr;
    EXPECT_EQ(ERR_UNINITIALIZED, system->createSound(ToneFile(100).c_str(), DEFAULT, nullptr, &sound));
    EXPECT_EQ(ERR_UNINITIALIZED, system->update());
    system->release();
}

TEST_F(SoundSystemTest, MemoryWaveImagePlaysFromAPosition) {
    const auto image = test::WavImage(2, 44100, 16, test::SinePcm16(2, 44100, 44100 * 5, 441.0, 8000));
    CreateSoundExInfo info;
    // A bare pointer carries no size, so the length must be given. It counts the whole image with
    // its header: 44 + 220500 frames * 4 = 882044 bytes.
    info.length = static_cast<uint32_t>(image.size());
    Sound* sound = nullptr;
    // With OPENMEMORY the first argument is the image itself and not a path. The image vector
    // lives until the end of the test, longer than its use here.
    ASSERT_EQ(OK, mSystem->createSound(reinterpret_cast<const char*>(image.data()), HARDWARE | OPENMEMORY | ACCURATETIME,
                                       &info, &sound));
    uint32_t length = 0;
    sound->getLength(&length, TIMEUNIT_MS);
    EXPECT_EQ(5000u, length);
    Channel channel;
    // Starting paused lets the position be set before any time counts. From 2500 ms, a step of 500
    // ms then has to end at exactly 3000.
    ASSERT_EQ(OK, mSystem->playSound(CHANNEL_FREE, sound, true, &channel));
    EXPECT_EQ(OK, channel.setPosition(2500, TIMEUNIT_MS));
    EXPECT_EQ(OK, channel.setPaused(false));
    Advance(500);
    EXPECT_EQ(3000u, PositionMs(channel));
}

TEST_F(SoundSystemTest, PausedChannelWaitsAndPlayingOneFollowsTheClock) {
    Sound* sound = nullptr;
    // 88200 frames last 2000 ms. Time counts only while the channel is unpaused: 300 ms paused
    // leave it at 0, 250 ms of play bring it to 250, and 500 ms paused leave it there.
    ASSERT_EQ(OK, mSystem->createSound(ToneFile(88200).c_str(), DEFAULT, nullptr, &sound));
    Channel channel;
    ASSERT_EQ(OK, mSystem->playSound(CHANNEL_FREE, sound, true, &channel));
    Advance(300);
    EXPECT_EQ(0u, PositionMs(channel));
    EXPECT_EQ(OK, channel.setPaused(false));
    Advance(250);
    EXPECT_EQ(250u, PositionMs(channel));
    bool audible = false;
    // A sine crosses zero, so single samples may be 0; one non-zero sample is enough to prove
    // sound.
    for (int16_t value : mDevice->LastOutput()) audible = audible || value != 0;
    EXPECT_TRUE(audible);
    EXPECT_EQ(OK, channel.setPaused(true));
    Advance(500);
    EXPECT_EQ(250u, PositionMs(channel));
    EXPECT_EQ(OK, channel.setPaused(false));
    // 250 + 2000 ms is past the end at 2000, so the channel is over. Asking an ended channel
    // whether it plays still succeeds and says no, while stopping it reports an invalid handle.
    Advance(2000);
    bool playing = true;
    EXPECT_EQ(OK, channel.isPlaying(&playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(ERR_INVALID_HANDLE, channel.stop());
}

TEST_F(SoundSystemTest, LoopCountRepeatsOnlyLoopingSounds) {
    // The tone lasts 1000 ms and the count is the number of extra rounds. A looping sound with
    // count 1 runs for 2000 ms, so it plays at 1900 and is over at 2100; count 0 plays once and -1
    // goes on without end. Without a loop mode the count has no effect, so the first case is over
    // at 1100.
    const struct {
        Mode mode;
        int32_t loopCount;
        uint32_t afterMs;
        bool playing;
    } cases[] = {{DEFAULT, 1, 1100, false},
                 {LOOP_NORMAL, 1, 1900, true},
                 {LOOP_NORMAL, 1, 2100, false},
                 {LOOP_NORMAL, 0, 1100, false},
                 {LOOP_NORMAL, -1, 9100, true}};
    for (const auto& c : cases) {
        Sound* sound = nullptr;
        ASSERT_EQ(OK, mSystem->createSound(ToneFile(44100).c_str(), c.mode, nullptr, &sound));
        EXPECT_EQ(OK, sound->setLoopCount(c.loopCount));
        Channel channel;
        ASSERT_EQ(OK, mSystem->playSound(CHANNEL_FREE, sound, false, &channel));
        Advance(c.afterMs);
        bool playing = false;
        channel.isPlaying(&playing);
        EXPECT_EQ(c.playing, playing) << c.mode << " " << c.loopCount << " " << c.afterMs;
        EXPECT_EQ(OK, sound->release());
    }
}

TEST_F(SoundSystemTest, StopEndsAChannel) {
    Sound* sound = nullptr;
    ASSERT_EQ(OK, mSystem->createSound(ToneFile(44100).c_str(), DEFAULT, nullptr, &sound));
    Channel channel;
    ASSERT_EQ(OK, mSystem->playSound(CHANNEL_FREE, sound, false, &channel));
    EXPECT_EQ(OK, channel.stop());
    // The tone would last 1000 ms, so at 100 ms it is only the stop that can make the output
    // silent.
    Advance(100);
    bool playing = true;
    channel.isPlaying(&playing);
    EXPECT_FALSE(playing);
    for (int16_t value : mDevice->LastOutput()) ASSERT_EQ(0, value);
}

// No device runs while nothing plays: it opens on the first play and closes after a quiet while.
TEST_F(SoundSystemTest, TheOutputIsOpenOnlyWhileSoundsPlayAndForAQuietWhileAfter) {
    EXPECT_FALSE(mDevice->IsOutputOpen());
    Sound* sound = nullptr;
    ASSERT_EQ(OK, mSystem->createSound(ToneFile(4410).c_str(), DEFAULT, nullptr, &sound));
    // The second round shows that a device that was closed opens again on the next play.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(OK, mSystem->playSound(CHANNEL_FREE, sound, false, nullptr));
        EXPECT_TRUE(mDevice->IsOutputOpen()) << round;
        // The tone lasts 100 ms, so this step ends in the middle of it.
        Advance(50);
        bool audible = false;
        for (int16_t value : mDevice->LastOutput()) audible = audible || value != 0;
        EXPECT_TRUE(audible) << round;
        Advance(100);  // the sound has ended: the first quiet update
        // The update above was quiet update number 1, and this loop brings the count to
        // kQuietUpdates - 1, one short of closing. With a limit of 30, for example, it would run
        // 28 times and reach 29. The single step after it closes the output.
        for (int32_t i = 1; i < System::kQuietUpdates - 1; ++i) Advance(33);
        EXPECT_TRUE(mDevice->IsOutputOpen()) << round;
        Advance(33);
        EXPECT_FALSE(mDevice->IsOutputOpen()) << round;
    }
}

TEST_F(SoundSystemTest, FinishedChannelsAreFreed) {
    Sound* sound = nullptr;
    ASSERT_EQ(OK, mSystem->createSound(ToneFile(441).c_str(), DEFAULT, nullptr, &sound));
    // Each tone lasts 10 ms and each step 20 ms, so one sound is over before the next begins and
    // no two channels overlap.
    const auto playMany = [&](int times) {
        for (int i = 0; i < times; ++i) {
            ASSERT_EQ(OK, mSystem->playSound(CHANNEL_FREE, sound, false, nullptr));
            Advance(20);
        }
    };
    // The first plays let buffers and tables grow to their working size, so that the baseline
    // taken next does not count them as a leak.
    playMany(50);
    const size_t before = tavlin::test::HeapInUse();
    playMany(3000);
    // 256 KiB spread over 3000 plays is about 87 bytes each, so even a small record kept per
    // finished channel would break the limit.
    EXPECT_LT(tavlin::test::HeapInUse(), before + 256 * 1024);
}

TEST_F(SoundSystemTest, StaleChannelHandleIsHarmless) {
    Sound* sound = nullptr;
    ASSERT_EQ(OK, mSystem->createSound(ToneFile(441).c_str(), DEFAULT, nullptr, &sound));
    Channel ended;
    ASSERT_EQ(OK, mSystem->playSound(CHANNEL_FREE, sound, false, &ended));
    Advance(20);
    Channel playing;
    // The new channel may take the place of the ended one. The old handle must not reach it: stop
    // and setPaused have to fail, and the new channel has to be still there afterwards.
    ASSERT_EQ(OK, mSystem->playSound(CHANNEL_FREE, sound, true, &playing));
    bool isPlaying = true;
    EXPECT_EQ(OK, ended.isPlaying(&isPlaying));
    EXPECT_FALSE(isPlaying);
    EXPECT_EQ(ERR_INVALID_HANDLE, ended.stop());
    EXPECT_EQ(ERR_INVALID_HANDLE, ended.setPaused(false));
    // A paused channel counts as playing until it ends or is stopped.
    EXPECT_EQ(OK, playing.isPlaying(&isPlaying));
    EXPECT_TRUE(isPlaying);
    // Releasing a sound also ends the channels that play it, so their handles become invalid.
    EXPECT_EQ(OK, sound->release());
    EXPECT_EQ(ERR_INVALID_HANDLE, playing.stop());
}

TEST_F(SoundSystemTest, StreamReadsAndSeeksWholeFrames) {
    const auto pcm = test::SinePcm16(2, 44100, 44100 * 3, 441.0, 12000);
    const auto path = test::WriteFile((mFolder / "music.wav").string(), test::WavImage(2, 44100, 16, pcm));
    Sound* sound = nullptr;
    ASSERT_EQ(OK, mSystem->createStream(path.c_str(), OPENONLY | ACCURATETIME, nullptr, &sound));
    // A stream opened with OPENONLY is for reading by hand and cannot be played on a channel.
    EXPECT_EQ(ERR_FORMAT, mSystem->playSound(CHANNEL_FREE, sound, false, nullptr));
    // The seek counts frames, not bytes: 110250 frames are 2.5 seconds, which is byte 441000 of
    // the samples. The comparison below uses that same offset.
    EXPECT_EQ(OK, sound->seekData(110250));
    std::vector<uint8_t> block(7056);
    uint32_t read = 0;
    // A frame is 4 bytes, so 7055 bytes have room for 1763 frames, or 7052 bytes; the 3 bytes left
    // over are not filled.
    EXPECT_EQ(OK, sound->readData(block.data(), 7055, &read));
    EXPECT_EQ(7052u, read);  // whole frames only
    EXPECT_EQ(0, std::memcmp(block.data(), pcm.data() + 110250 * 4, read));
    // Ten frames remain here. A short read that still yields data succeeds with 40 bytes, and only
    // the next one, with nothing left, reports the end of the file.
    EXPECT_EQ(OK, sound->seekData(44100 * 3 - 10));
    EXPECT_EQ(OK, sound->readData(block.data(), 7056, &read));
    EXPECT_EQ(40u, read);
    EXPECT_EQ(ERR_FILE_EOF, sound->readData(block.data(), 7056, &read));
    EXPECT_EQ(0u, read);
}

TEST_F(SoundSystemTest, MicrophoneFillsTheRingAndLockGivesTwoPiecesAcrossItsEnd) {
    // The ring has no file behind it, so its format and size come from this record: 2 seconds *
    // 44100 frames * 4 bytes, which is 88200 frames.
    CreateSoundExInfo info;
    info.numchannels = 2;
    info.defaultfrequency = 44100;
    info.format = SOUND_FORMAT_PCM16;
    info.length = 2 * 44100 * 4;
    Sound* ring = nullptr;
    ASSERT_EQ(OK, mSystem->createSound(nullptr, MODE_2D | SOFTWARE | OPENUSER, &info, &ring));
    uint32_t frames = 0;
    ring->getLength(&frames, TIMEUNIT_PCM);
    EXPECT_EQ(88200u, frames);
    ASSERT_EQ(OK, mSystem->recordStart(ring, true));
    Advance(100);
    uint32_t position = 0;
    EXPECT_EQ(OK, mSystem->getRecordPosition(&position));
    EXPECT_EQ(4410u, position);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    // The range ends before the ring does, so the lock gives one piece and leaves the second
    // pointer null with length 0.
    ASSERT_EQ(OK, ring->lock(0, 4410 * 4, &p1, &p2, &l1, &l2));
    EXPECT_EQ(4410u * 4, l1);
    EXPECT_EQ(nullptr, p2);
    EXPECT_EQ(0u, l2);
    // The microphone counts up from 0, so in the first lap each sample equals its own index; the
    // last one recorded is 8819.
    EXPECT_EQ(4410 * 2 - 1, static_cast<const int16_t*>(p1)[4410 * 2 - 1]);
    EXPECT_EQ(OK, ring->unlock(p1, p2, l1, l2));
    Advance(1900);  // wraps to the start
    Advance(100);
    mSystem->getRecordPosition(&position);
    EXPECT_EQ(4410u, position);
    // The range runs from frame 88000 over the end of the ring: 200 frames up to 88200, then 410
    // from the start.
    ASSERT_EQ(OK, ring->lock(88000 * 4, 610 * 4, &p1, &p2, &l1, &l2));
    EXPECT_EQ(200u * 4, l1);
    EXPECT_EQ(410u * 4, l2);
    // Frame 409 was written again in the second lap, as frame 88609 of the recording. Its first
    // sample is number 177218, which wraps to -19390; the first lap would have left 818 here.
    EXPECT_EQ(static_cast<int16_t>((88200 + 409) * 2), static_cast<const int16_t*>(p2)[409 * 2]);
    EXPECT_EQ(OK, ring->unlock(p1, p2, l1, l2));
    // Releasing the sound that is being recorded into also ends the recording.
    EXPECT_EQ(OK, ring->release());
    bool recording = true;
    mSystem->isRecording(&recording);
    EXPECT_FALSE(recording);
}

TEST_F(SoundSystemTest, InterfaceSoundsPlayFilesThatExist) {
    // PlaySound takes no device argument, so the factory has to supply the silent one. The empty
    // factory set at the end takes it away again for the tests that follow.
    SetDefaultDeviceFactory([] { return std::make_unique<NullDevice>([] { return 0u; }); });
    EXPECT_TRUE(PlaySound(ToneFile(4410).c_str(), nullptr, SND_ASYNC | SND_NODEFAULT | SND_FILENAME));
    EXPECT_FALSE(PlaySound((mFolder / "none.wav").string().c_str(), nullptr, SND_ASYNC | SND_NODEFAULT | SND_FILENAME));
    ClosePlaySound();
    SetDefaultDeviceFactory({});
}

}  // namespace
}  // namespace snd

namespace snd {
namespace {

TEST(SdlDeviceTest, OutputOpensOnTheMachineOrOnTheDummyDriver) {
    System* system = nullptr;
    ASSERT_EQ(OK, System_Create(&system));
    EXPECT_EQ(OK, system->init(4, INIT_NORMAL, nullptr));
    EXPECT_EQ(OK, system->update());
    EXPECT_EQ(OK, system->release());
}

TEST(SdlDeviceTest, OpensWithoutPrintingTheSoundLibrarysProbe) {
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because unsetenv may invalidate the pointer that getenv returned. The
    // variable is cleared so that SDL chooses a driver by itself instead of taking a preset one.
    const std::string saved = chosen ? chosen : "";
    unsetenv("SDL_AUDIODRIVER");
    ::testing::internal::CaptureStderr();
    {
        // The device is gone before the captured text is fetched, so messages from closing it are
        // checked too. The result of opening is ignored: the test is about what gets printed, with
        // or without a sound card.
        SdlDevice device;
        PcmFormat format;
        format.channels = 2;
        format.rate = 44100;
        format.bits = 16;
        device.OpenOutput(format, [](int16_t*, uint32_t) {});
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (chosen) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    // alsa-lib starts its own error messages with this prefix.
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
}

}  // namespace
}  // namespace snd
