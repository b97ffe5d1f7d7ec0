/*
 * Drives a voice channel through recording, preview, playing and export. The usual order is to set
 * the record length, then a status, which chooses the wrapper that does the work, then to call
 * Start, Update for each step, and End. When recording, a counting microphone fills a ring, and
 * Update copies the new frames into mRecordBuff behind a 44-byte WAV header and adds preview
 * bytes. When exporting, Update hands sound to mTransfer, whose written blocks are read back from
 * mJournal. At 44100 Hz in 16-bit stereo a frame is 4 bytes, so a second takes 176400.
 */
#include <cstring>

#include "library/client/audio/VoiceChannel.h"
#include "library/client/audio/VoiceWrappers.h"
#include "library/client/export/MovieTransfer.h"
#include "library/common/ClientOptions.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "platform/snd/System.h"
#include "tests/library/client/audio/AudioFixture.h"
#include "tests/library/client/export/AudioJournal.h"

namespace tavlin::test {
namespace {

class VoiceChannelTest : public AudioTest {
protected:
    VoiceChannelTest() {
        // Frame f of the microphone holds f % 10000 on the left and its negation on the right.
        mMicrophone = [this](int16_t* in, uint32_t frames) {
            for (uint32_t i = 0; i < frames; ++i, ++mMicFrames) {
                // The remainder fits in 16 bits, and mMicFrames runs on between calls, so captured
                // frames can be compared with MicBytes by their number.
                in[2 * i] = static_cast<int16_t>(mMicFrames % 10000);
                // The remainder is unsigned, so its negation wraps and the cast brings it back: 1
                // becomes 0xFFFFFFFF and then -1.
                in[2 * i + 1] = static_cast<int16_t>(-(mMicFrames % 10000));
            }
        };
    }
    template <class Wrapper>
    Wrapper* WrapperOf(VoiceChannel& channel) {
        // Null when the current status chose another kind of wrapper, or none.
        return dynamic_cast<Wrapper*>(channel.mSoundWrapper.get());
    }
    static uint32_t U32At(const VectorBuff& buff, size_t at) {
        uint32_t value = 0;
        // Copying the bytes avoids a misaligned read through a pointer. WAV sizes are
        // little-endian, so the value comes out right on a little-endian machine.
        std::memcpy(&value, buff.mBuff.data() + at, 4);
        return value;
    }
    // The microphone's bytes of frames [first, first + count).
    static std::vector<uint8_t> MicBytes(uint32_t first, uint32_t count) {
        std::vector<uint8_t> bytes;
        for (uint32_t f = first; f < first + count; ++f) {
            const int16_t values[2] = {static_cast<int16_t>(f % 10000), static_cast<int16_t>(-(f % 10000))};
            const auto* raw = reinterpret_cast<const uint8_t*>(values);
            bytes.insert(bytes.end(), raw, raw + 4);
        }
        return bytes;
    }
    size_t TrackEvents() const {
        size_t count = 0;
        // The comparison adds 1 for a track event and 0 for another code.
        for (const auto& e : mEvents.events) count += e.code == LEC::UpdateVoiceTrack;
        return count;
    }
    uint32_t mMicFrames = 0;
};

TEST_F(VoiceChannelTest, RecordLengthSizesBufferHeaderAndPreview) {
    VoiceChannel channel;
    EXPECT_EQ(44u, channel.mRecordBuff.mBuff.size());
    EXPECT_FALSE(channel.HasContent());
    channel.SetRecordLength(1000);
    const VectorBuff& buff = channel.mRecordBuff;
    // 1000 ms of sound are 44100 frames of 4 bytes, or 176400, and the header adds 44.
    ASSERT_EQ(176444u, buff.mBuff.size());
    const uint8_t header[44] = {'R', 'I', 'F', 'F', 0x34, 0xB1, 0x02, 0x00, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,
                                4, 0, 16, 0, 'd', 'a', 't', 'a', 0x10, 0xB1, 0x02, 0x00};
    EXPECT_EQ(0, std::memcmp(header, buff.mBuff.data(), 44));
    // The RIFF size leaves out the first 8 bytes of the file, 176444 - 8 = 176436, while the size
    // at offset 40 counts the sound alone.
    EXPECT_EQ(176436u, U32At(buff, 4));
    EXPECT_EQ(176400u, U32At(buff, 40));
    EXPECT_EQ(44u, buff.mWritePos);
    // One preview byte stands for 50 ms, so 1000 ms need 20.
    EXPECT_EQ(20u, channel.mPreviewBuff.mBuff.size());
    EXPECT_EQ(1000, channel.GetLength());
    EXPECT_TRUE(channel.HasContent());
    // Growing keeps what was recorded.
    channel.mRecordBuff.mBuff[1000] = 0x5A;
    channel.SetRecordLength(2000);
    EXPECT_EQ(352844u, buff.mBuff.size());
    EXPECT_EQ(0x5A, buff.mBuff[1000]);
    EXPECT_EQ(352800u, U32At(buff, 40));
}

TEST_F(VoiceChannelTest, RecordTimeUpToTheMaximumIsAccepted) {
    // The limit is inclusive: 600000 ms still get a sound, and one millisecond more gets none and
    // an error line.
    const struct {
        int32_t totalTime;
        bool created;
    } cases[] = {{600000, true}, {600001, false}};
    for (const auto& c : cases) {
        VoiceChannel channel;
        channel.mRecordTotalTime = c.totalTime;
        VoiceRecordWrapper wrapper(channel);
        EXPECT_EQ(c.created, wrapper.CreateRecordSound()) << c.totalTime;
        EXPECT_EQ(c.created, wrapper.mRecordSound != nullptr);
        EXPECT_EQ(!c.created, mLog.Has(LogLevel::Error, "Record totalTime too max")) << c.totalTime;
        if (c.created) {
            // The ring is counted in frames: 88200 are two seconds, although the record time is
            // ten minutes. Update therefore has to empty it as the recording goes on.
            EXPECT_EQ(88200u, wrapper.mRecordSoundLength);
        }
        // Messages of one case must not count for the next.
        mLog.Clear();
    }
}

TEST_F(VoiceChannelTest, RecordingWritesAtTheMoviePosition) {
    VoiceChannel channel;
    channel.SetRecordLength(3000);
    channel.SetStatus(SoundChannel::Status::Record);
    ASSERT_TRUE(channel.Start(1000));
    // The movie position of 1000 ms lies 176400 bytes behind the 44 of the header, and 1000 / 50 =
    // 20 bytes into the preview.
    EXPECT_EQ(176444u, channel.mRecordBuff.mWritePos);
    EXPECT_EQ(176444u, channel.mRecordBuff.mReadPos);
    EXPECT_EQ(20u, channel.mPreviewBuff.mWritePos);
    Tick(100);
    channel.Update(100);
    // 100 ms are 4410 frames, or 17640 bytes.
    EXPECT_EQ(176444u + 17640u, channel.mRecordBuff.mWritePos);
    const auto expected = MicBytes(0, 4410);
    EXPECT_EQ(0, std::memcmp(expected.data(), channel.mRecordBuff.mBuff.data() + 176444, expected.size()));
    // Two blocks of 50 ms made two preview bytes; the track event names the span.
    EXPECT_EQ(22u, channel.mPreviewBuff.mWritePos);
    ASSERT_EQ(1u, TrackEvents());
    EXPECT_EQ(1000, mEvents.events.back().from);
    EXPECT_EQ(1100, mEvents.events.back().to);
    // A tick without new data copies nothing and sends nothing.
    channel.Update(0);
    EXPECT_EQ(176444u + 17640u, channel.mRecordBuff.mWritePos);
    EXPECT_EQ(1u, TrackEvents());
    EXPECT_TRUE(channel.End());
}

TEST_F(VoiceChannelTest, WrappedRingIsCopiedInTwoPieces) {
    VoiceChannel channel;
    channel.SetRecordLength(3000);
    channel.SetStatus(SoundChannel::Status::Record);
    ASSERT_TRUE(channel.Start(0));
    auto* wrapper = WrapperOf<VoiceRecordWrapper>(channel);
    ASSERT_NE(nullptr, wrapper);
    Tick(5);  // 220 frames recorded into the ring's start
    // The last copy stood 300 frames before the position, across the ring's end.
    wrapper->mRecordLastPos = 88200 + 220 - 300;
    channel.Update(5);
    EXPECT_EQ(220u, wrapper->mRecordLastPos);
    EXPECT_EQ(44u + 1200u, channel.mRecordBuff.mWritePos);
    const uint8_t* copied = channel.mRecordBuff.mBuff.data() + 44;
    // The 80 frames at the ring's end have not been recorded yet and are silent, which makes 320
    // zero bytes before the 880 from the microphone.
    EXPECT_EQ(std::vector<uint8_t>(320, 0), std::vector<uint8_t>(copied, copied + 320));
    const auto mic = MicBytes(0, 220);
    EXPECT_EQ(mic, std::vector<uint8_t>(copied + 320, copied + 1200));
    EXPECT_TRUE(channel.End());
}

TEST_F(VoiceChannelTest, PreviewBytesArePeaks) {
    // The expected bytes agree with peak * 127 / 32767 cut toward zero and kept as a signed byte.
    // 258 gives 0.99 and so 0, 259 gives 1, -259 gives -1, which reads as 255, and -32768 gives
    // -127, which reads as 129.
    const struct {
        int16_t peak;
        uint8_t byte;
    } cases[] = {{0, 0}, {-32768, 129}, {258, 0}, {259, 1}, {-259, 255}, {32767, 127}};
    VoiceChannel channel;
    channel.SetRecordLength(1000);
    VoiceRecordWrapper wrapper(channel);
    VectorBuff& record = channel.mRecordBuff;
    // Both positions start right behind the header, so that the six blocks written below are the
    // sound from which the preview is made.
    record.SetReadPos(44);
    record.SetWritePos(44);
    for (const auto& c : cases) {
        // 8820 bytes are 2205 frames, the 50 ms of one preview byte.
        std::vector<uint8_t> block(8820, 0);
        // Byte 402 is the right sample of frame 100 and byte 900 the left sample of frame 225, so
        // both channels hold the peak and the rest of the block is silent.
        std::memcpy(block.data() + 402, &c.peak, 2);
        std::memcpy(block.data() + 900, &c.peak, 2);
        record.Write(block.data(), 8820);
    }
    wrapper.UpdatePreviewSamples();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].byte, channel.mPreviewBuff.mBuff[i]) << i;
    EXPECT_EQ(6u, channel.mPreviewBuff.mWritePos);
}

TEST_F(VoiceChannelTest, FullBufferStaysFull) {
    VoiceChannel channel;
    channel.SetRecordLength(100);
    channel.SetStatus(SoundChannel::Status::Record);
    ASSERT_TRUE(channel.Start(0));
    // The buffer has room for 17640 bytes and each step brings 14112. The second step finds just
    // 3528 left and the third none, yet neither the size nor the write position may pass 17684.
    for (int i = 0; i < 3; ++i) {
        Tick(80);
        channel.Update(80);
    }
    EXPECT_EQ(17684u, channel.mRecordBuff.mBuff.size());
    EXPECT_EQ(17684u, channel.mRecordBuff.mWritePos);
    EXPECT_TRUE(mLog.Has(LogLevel::Info, "mRecordBuff is full"));
    EXPECT_TRUE(channel.End());
}

// Adds a started export to the channel tests. The transfer is given a factory built on mJournal,
// so the audio blocks it writes can be counted and compared.
class VoiceOutputTest : public VoiceChannelTest {
protected:
    VoiceOutputTest() : mIni("/nonexistent/system.ini"), mOptions(mIni), mFactory(mJournal), mTransfer(mFactory, mOptions) {
        const VideoFormat video{16, 16, 28, 25};
        const AudioFormat audio{2, 44100, 16};
        EXPECT_TRUE(mTransfer.Create(&video, &audio, RenderFormat::Mpg, (mFolder / "out").string()));
        EXPECT_TRUE(mTransfer.Start());
    }
    // A channel of ms whose frame f holds f as its left sample.
    void FillRamp(VoiceChannel& channel, int32_t ms) {
        channel.SetRecordLength(ms);
        auto& bytes = channel.mRecordBuff.mBuff;
        for (size_t at = 44, f = 0; at + 4 <= bytes.size(); at += 4, ++f) {
            // The ramp starts again at 0 after frame 29999, which keeps it within 16 bits.
            const auto value = static_cast<int16_t>(f % 30000);
            std::memcpy(bytes.data() + at, &value, 2);
        }
    }
    // Runs steps of the export and gives the sizes of the blocks written.
    std::vector<size_t> Steps(VoiceChannel& channel, int32_t steps, int32_t ms) {
        // Blocks of an earlier run are dropped, so the sizes returned belong to this call.
        mJournal.audioBlocks.clear();
        for (int32_t i = 0; i < steps; ++i) {
            // Update comes first because it supplies the sound that the transfer then mixes and
            // writes for the same step.
            channel.Update(ms);
            mTransfer.ComposeAndWriteAudioFrame();
        }
        std::vector<size_t> sizes;
        for (const auto& block : mJournal.audioBlocks) sizes.push_back(block.size());
        return sizes;
    }
    ~VoiceOutputTest() override {
        mTransfer.End();
        mTransfer.Close();
    }
    // The order of these fields matters: mOptions is built from mIni, mFactory from mJournal, and
    // mTransfer from mFactory and mOptions. They are destroyed in reverse, the transfer first.
    IniConfig mIni;
    ClientOptions mOptions;
    AudioJournal mJournal;
    JournalFactory mFactory;
    MovieTransfer mTransfer;
};

TEST_F(VoiceOutputTest, StepsCarryTheExportFramesSound) {
    // The size of a block follows the frame rate and not the milliseconds passed to Update: 44100
    // / 25 = 1764 frames are 7056 bytes, and 44100 / 6 = 7350 frames are 29400 bytes, whether the
    // step is given as 167 or 166 ms.
    const struct {
        int32_t fps;
        int32_t ms;
        size_t bytes;
    } cases[] = {{25, 40, 7056}, {6, 167, 29400}, {6, 166, 29400}};
    for (const auto& c : cases) {
        VoiceChannel channel;
        FillRamp(channel, 2000);
        channel.mMovieTransfer = &mTransfer;
        channel.mOutputFps = c.fps;
        channel.SetStatus(SoundChannel::Status::Output);
        ASSERT_TRUE(channel.Start(0));
        // The record format already matches the export's 44100 Hz stereo, so nothing has to be
        // converted.
        EXPECT_EQ(nullptr, WrapperOf<VoiceOutputWrapper>(channel)->mResampler);
        EXPECT_EQ(std::vector<size_t>(3, c.bytes), Steps(channel, 3, c.ms)) << c.fps;
        EXPECT_TRUE(channel.End());
    }
}

TEST_F(VoiceOutputTest, ExportReadsFromTheMoviePositionAndRunsOut) {
    VoiceChannel channel;
    FillRamp(channel, 1200);
    channel.mMovieTransfer = &mTransfer;
    channel.mOutputFps = 25;
    channel.SetStatus(SoundChannel::Status::Output);
    ASSERT_TRUE(channel.Start(1000));
    EXPECT_EQ(176444u, channel.mRecordBuff.mReadPos);
    const auto sizes = Steps(channel, 7, 40);
    // 200 ms were left: five full steps, then empty blocks (nothing to mix, nothing written).
    EXPECT_EQ(std::vector<size_t>(5, 7056), sizes);
    int16_t first = 0;
    std::memcpy(&first, mJournal.audioBlocks[0].data(), 2);
    // 1000 ms are 44100 frames, and the ramp holds 44100 - 30000 = 14100 there.
    EXPECT_EQ(44100 % 30000, first);
    EXPECT_TRUE(channel.End());
}

TEST_F(VoiceOutputTest, OtherRecordFormatsAreResampledEveryStep) {
    VoiceChannel channel;
    channel.mSoundFormatInfo = {2, 22050, 16};
    FillRamp(channel, 1000);
    channel.mMovieTransfer = &mTransfer;
    channel.mOutputFps = 25;
    channel.SetStatus(SoundChannel::Status::Output);
    ASSERT_TRUE(channel.Start(0));
    ASSERT_NE(nullptr, WrapperOf<VoiceOutputWrapper>(channel)->mResampler);
    // Ten steps use 400 ms of the 1000 ms recorded, so the source does not run out and a short
    // total can come only from the conversion.
    const auto sizes = Steps(channel, 10, 40);
    ASSERT_EQ(10u, sizes.size());
    size_t total = 0;
    for (size_t size : sizes) total += size;
    // 882 frames a step at 22050 Hz become about 1764 at 44100 Hz, less the filter's delay.
    EXPECT_GT(total, 9u * 7056u);
    EXPECT_LE(total, 10u * 7056u);
    EXPECT_TRUE(channel.End());
}

TEST_F(VoiceChannelTest, PlayStartsInsideTheTrack) {
    VoiceChannel channel;
    channel.SetRecordLength(4000);
    channel.SetStatus(SoundChannel::Status::Play);
    ASSERT_TRUE(channel.Start(2500));
    auto* wrapper = WrapperOf<VoicePlayWrapper>(channel);
    ASSERT_NE(nullptr, wrapper);
    ASSERT_TRUE(wrapper->mPlayChannel);
    uint32_t position = 0;
    ASSERT_EQ(snd::OK, wrapper->mPlayChannel.getPosition(&position, snd::TIMEUNIT_MS));
    // No time has passed since Start, so the position is exactly the one asked for.
    EXPECT_EQ(2500u, position);
    EXPECT_EQ(4000, channel.GetLength());
    EXPECT_TRUE(channel.End());
}

TEST_F(VoiceChannelTest, PlayWrapperReleasesItsSoundWhenReplaced) {
    VoiceChannel channel;
    channel.SetRecordLength(1000);
    channel.mStartTime = 5000;  // never reached
    channel.SetStatus(SoundChannel::Status::Play);
    ASSERT_TRUE(channel.Start(0));
    auto* wrapper = WrapperOf<VoicePlayWrapper>(channel);
    ASSERT_NE(nullptr, wrapper);
    // The sound is created at Start although its play time has not come, so the wrapper already
    // holds something when it is replaced.
    EXPECT_FALSE(wrapper->mPlayChannel);
    EXPECT_NE(nullptr, wrapper->mPlaySound);
    // The status changes without End, and the notice shows that this order of calls was noticed.
    channel.SetStatus(SoundChannel::Status::Record);
    EXPECT_TRUE(mLog.Has(LogLevel::Notice, "sth was wrong"));
    // An unknown status logs an error and leaves the channel with no wrapper at all.
    channel.SetStatus(7);
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "no stauts"));
    EXPECT_EQ(nullptr, channel.mSoundWrapper);
}

}  // namespace
}  // namespace tavlin::test
