/*
 * Tests a music channel from loading to playback and export. Load measures the file and can
 * announce the track and start its preview. SetStatus then picks the wrapper, Start places it at a
 * movie position, Update moves it on and End closes it. The play tests read the wrapper's channel
 * position, while the output tests look at the wrapper's sound, step counter and resampler.
 * Expected numbers follow from the generated WAV files, whose length and format are known exactly.
 */
#include <cstring>

#include "library/client/audio/MusicChannel.h"
#include "library/client/audio/MusicWrappers.h"
#include "library/client/export/MovieTransfer.h"
#include "library/client/export/Resampler.h"
#include "library/common/LEC.h"
#include "platform/snd/System.h"
#include "tests/library/client/audio/AudioFixture.h"

namespace tavlin::test {
namespace {

class MusicChannelTest : public AudioTest {
protected:
    // The play wrapper's channel position in ms, or -1 when nothing plays.
    int64_t PlayPosition(MusicChannel& channel) {
        auto* wrapper = dynamic_cast<MusicPlayWrapper*>(channel.mSoundWrapper.get());
        if (!wrapper || !wrapper->mPlayChannel) return -1;
        uint32_t position = 0;
        // A failed query counts as silent too.
        if (wrapper->mPlayChannel.getPosition(&position, snd::TIMEUNIT_MS) != snd::OK) return -1;
        return position;
    }
    // Ticks the channel and the clock together by ms.
    void Step(MusicChannel& channel, int32_t ms) {
        // The clock goes first. A sound started by the following Update therefore still stands at
        // position 0 when the step ends, instead of already being ms further on.
        Tick(static_cast<uint32_t>(ms));
        channel.Update(ms);
    }
};

TEST_F(MusicChannelTest, LoadMeasuresTheFileAndSendsTheTrack) {
    MusicChannel channel;
    ASSERT_TRUE(channel.Load(WriteTone("music.wav", 2, 44100, 44100 * 5), true));
    EXPECT_TRUE(channel.HasContent());
    EXPECT_EQ(5000, channel.GetLength());
    EXPECT_EQ((SoundFormatInfo{2, 44100, 16}), channel.mSoundFormatInfo);
    ASSERT_EQ(1u, mEvents.events.size());
    EXPECT_EQ(LEC::UpdateMusicTrack, mEvents.events[0].code);
    EXPECT_EQ(5000, mEvents.events[0].to);
    // The preview buffer is 1/50 of the PCM size: 5 s * 176400 bytes = 882000, and 882000 / 50 =
    // 17640. It is sent before the preview has been computed.
    EXPECT_EQ(17640u, mEvents.events[0].data.size());
    // The preview is made by a scheduler task, so the clock must tick before the other two events
    // arrive. The limit of ten keeps a missing event from hanging the test.
    for (int i = 0; i < 10 && mEvents.events.size() < 3; ++i) Tick(33);
    ASSERT_EQ(3u, mEvents.events.size());
    EXPECT_EQ(LEC::MusicPreviewCreated, mEvents.events[1].code);
    EXPECT_EQ(LEC::UpdateMusicTrack, mEvents.events[2].code);
    // The peak 16384 scales to 16384 * 127 / 32767 = 63. Five seconds at 20 values a second give
    // 100 values, so index 99 is the last.
    EXPECT_EQ(63, mEvents.events[2].data[0]);
    EXPECT_EQ(63, mEvents.events[2].data[99]);
}

// A file the member named in Chinese, as the chooser gives it (UTF-8).
TEST_F(MusicChannelTest, LoadsAFileWithAChineseName) {
    MusicChannel channel;
    const std::string path = WriteTone("海边的歌 (二).wav", 2, 44100, 44100 * 2);
    ASSERT_TRUE(channel.Load(path, true));
    EXPECT_EQ(path, channel.GetPlayFilePath());
    EXPECT_EQ(2000, channel.GetLength());
    for (int i = 0; i < 10 && mEvents.events.size() < 3; ++i) Tick(33);
    ASSERT_EQ(3u, mEvents.events.size());
    EXPECT_EQ(LEC::MusicPreviewCreated, mEvents.events[1].code);
}

TEST_F(MusicChannelTest, UnreadableFileLeavesTheTrackAsItWas) {
    MusicChannel channel;
    const std::string good = WriteTone("music.wav", 2, 44100, 44100 * 2);
    ASSERT_TRUE(channel.Load(good, false));
    const std::string corrupt = snd::test::WriteFile((mFolder / "corrupt.mp3").string(), std::vector<uint8_t>(5000, 0x33));
    // The first Load passed false and sent no track event, so an empty event list at the end also
    // shows that the failed Load sent nothing.
    EXPECT_FALSE(channel.Load(corrupt, true));
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "load music fail "));
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "PreLoadMusic fail "));
    EXPECT_EQ(good, channel.GetPlayFilePath());
    EXPECT_EQ(2000, channel.GetLength());
    EXPECT_TRUE(mEvents.events.empty());
}

TEST_F(MusicChannelTest, PlayStartsWhenTheMovieReachesTheTrack) {
    // The track covers 3000 to 8000 ms. 29 ticks reach 2900, just short of it, and the 30th
    // reaches its start. A run from 4500 begins 4500 - 3000 = 1500 ms into the music, and one from
    // 8001 is past the end.
    const struct {
        int32_t runStart;
        int32_t firstTicks;  // ticks of 100 ms before the check
        int64_t position;    // -1: silent
    } cases[] = {{0, 29, -1}, {0, 30, 0}, {4500, 0, 1500}, {8001, 5, -1}};
    const std::string path = WriteTone("music.wav", 2, 44100, 44100 * 5);
    for (const auto& c : cases) {
        MusicChannel channel;
        ASSERT_TRUE(channel.Load(path, false));
        channel.mStartTime = 3000;
        channel.SetStatus(SoundChannel::Status::Play);
        ASSERT_TRUE(channel.Start(c.runStart));
        for (int i = 0; i < c.firstTicks; ++i) Step(channel, 100);
        EXPECT_EQ(c.position, PlayPosition(channel)) << c.runStart << " " << c.firstTicks;
        EXPECT_TRUE(channel.End());
    }
    EXPECT_FALSE(mLog.Has(LogLevel::Error, "is null"));
}

TEST_F(MusicChannelTest, StepSizesFollowTheMusicFormat) {
    // Bytes per second times the step: 44100 * 2 channels * 2 bytes = 176400, and 40 ms of that is
    // 7056.
    const struct {
        SoundFormatInfo format;
        uint32_t bytes;
    } cases[] = {{{2, 44100, 16}, 7056}, {{1, 22050, 16}, 1764}, {{1, 22050, 8}, 882}};
    for (const auto& c : cases) EXPECT_EQ(c.bytes, StepBytes(c.format, 40));
}

TEST_F(MusicChannelTest, ExportStepsSpanExactFrameTimes) {
    // Each span is the difference between two rounded frame times, so rounding errors do not add
    // up. At 6 fps the boundaries 166.67, 333.33 and 500 round to 167, 333 and 500, giving 167,
    // 166, 167. At 8000 units per second they are 1333, 2667 and 4000. A rate of 0 gives a span of
    // 0.
    const struct {
        int64_t perSecond;
        int32_t fps;
        std::vector<uint32_t> spans;
    } cases[] = {{1000, 25, {40, 40, 40}},
                 {1000, 6, {167, 166, 167, 167, 166, 167}},
                 {44100, 6, {7350, 7350, 7350}},
                 {44100, 25, {1764, 1764}},
                 {22050, 25, {882, 882}},
                 {8000, 6, {1333, 1334, 1333}},
                 {1000, 0, {0}}};
    for (const auto& c : cases) {
        std::vector<uint32_t> spans;
        for (uint32_t k = 0; k < c.spans.size(); ++k) spans.push_back(ExportStepSpan(c.perSecond, c.fps, k));
        EXPECT_EQ(c.spans, spans) << c.perSecond << " " << c.fps;
    }
}

TEST_F(MusicChannelTest, OutputStepsCarryTheExportFramesSound) {
    MusicChannel channel;
    ASSERT_TRUE(channel.Load(WriteTone("music.wav", 2, 44100, 44100 * 2), false));
    MovieTransfer transfer;
    channel.mMovieTransfer = &transfer;
    channel.mOutputFps = 6;
    channel.SetStatus(SoundChannel::Status::Output);
    ASSERT_TRUE(channel.Start(0));
    auto* wrapper = dynamic_cast<MusicOutputWrapper*>(channel.mSoundWrapper.get());
    ASSERT_NE(nullptr, wrapper);
    // Twelve steps read the whole two seconds, whatever the steps' milliseconds.
    for (int i = 0; i < 12; ++i) channel.Update(i % 3 == 1 ? 166 : 167);
    uint32_t left = 0;
    std::vector<uint8_t> rest(64);
    // End of file with no bytes read shows that the steps consumed everything; a step that read
    // too little would leave data here.
    EXPECT_EQ(snd::ERR_FILE_EOF, wrapper->mOutputSound->readData(rest.data(), 64, &left));
    EXPECT_EQ(0u, left);
    EXPECT_EQ(12u, wrapper->mStep);
    EXPECT_TRUE(channel.End());
}

TEST_F(MusicChannelTest, OutputResamplesOnlyOtherFormats) {
    const struct {
        int32_t channels, rate, bits;
        bool resampled;
    } cases[] = {{2, 44100, 16, false}, {1, 22050, 16, true}, {1, 22050, 8, true}};
    for (const auto& c : cases) {
        // One second of constant data in the case's own format.
        const std::vector<uint8_t> pcm(static_cast<size_t>(c.rate * c.channels * c.bits / 8), 0x40);
        MusicChannel channel;
        ASSERT_TRUE(channel.Load(WriteWav("music.wav", c.channels, c.rate, c.bits, pcm), false));
        channel.SetStatus(SoundChannel::Status::Output);
        ASSERT_TRUE(channel.Start(0));
        auto* wrapper = dynamic_cast<MusicOutputWrapper*>(channel.mSoundWrapper.get());
        ASSERT_NE(nullptr, wrapper);
        // Stereo 44100 Hz 16-bit passes straight through; the mono 22050 Hz cases need a
        // resampler.
        EXPECT_EQ(c.resampled, wrapper->mResampler != nullptr) << c.rate << " " << c.bits;
        EXPECT_TRUE(channel.End());
    }
}

TEST_F(MusicChannelTest, OutputSeeksToTheMoviePosition) {
    const auto pcm = snd::test::SinePcm16(2, 44100, 44100 * 4, 441.0, 16384);
    MusicChannel channel;
    ASSERT_TRUE(channel.Load(WriteWav("music.wav", 2, 44100, 16, pcm), false));
    MovieTransfer transfer;
    channel.mMovieTransfer = &transfer;
    channel.SetStatus(SoundChannel::Status::Output);
    ASSERT_TRUE(channel.Start(2500));
    auto* wrapper = dynamic_cast<MusicOutputWrapper*>(channel.mSoundWrapper.get());
    ASSERT_NE(nullptr, wrapper);
    std::vector<uint8_t> block(16);
    uint32_t read = 0;
    ASSERT_EQ(snd::OK, wrapper->mOutputSound->readData(block.data(), 16, &read));
    // 2500 ms is frame 110250, at 4 bytes a frame. That is half a period off the 100-frame sine's
    // start, so a read from the beginning of the file would not match.
    EXPECT_EQ(0, std::memcmp(block.data(), pcm.data() + 110250 * 4, 16));
    // From 2500 ms, 50 steps of 40 ms lead to 4500, while the file ends at 4000.
    for (int i = 0; i < 50; ++i) channel.Update(40);  // past the end: empty blocks
    EXPECT_TRUE(channel.End());
}

}  // namespace
}  // namespace tavlin::test
