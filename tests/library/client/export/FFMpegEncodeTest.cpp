/*
 * Runs short synthetic movies through the FFmpeg-based export and reads the finished files back
 * with a media probe. Pictures come from MovieFrame and sound from ToneBlock; ExportMovie feeds
 * both through a MovieTransfer, while the failure and small-block tests drive one FFMpegEncode
 * directly in the order Init, Start, writes, End, Close. The encoders need the process-wide
 * FileWriter, which the fixture creates before each test and destroys after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GifTestSupport.h"
#include "MediaProbe.h"
#include "library/client/export/EncodecFactory.h"
#include "library/client/export/EncodecParams.h"
#include "library/client/export/FFMpegEncode.h"
#include "library/client/export/FileWriter.h"
#include "library/client/export/MovieTransfer.h"
#include "library/common/ByteBuff.h"
#include "library/common/ClientOptions.h"
#include "library/common/IniConfig.h"
#include "library/common/VectorBuff.h"

namespace tavlin {
namespace {

using test::FileExists;
using test::ProbeMedia;

// Divides evenly by the movie rates 25, 30 and 6, so blocks of 1,764, 1,470 and 7,350 samples add
// up to whole seconds without drift.
constexpr int32_t kSampleRate = 44100;

// Red 0xC0, green 0x40, blue 0x20 as 32-bit pixels (bytes B, G, R, A in memory).
constexpr uint32_t kBackground = 0xFFC04020u;

// A moving bright square on a reddish background.
std::vector<uint32_t> MovieFrame(int32_t width, int32_t height, int32_t index) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, kBackground);
    // At 240 by 180 the side is 60: the square fills rows 60 to 119 and its left edge steps 4
    // pixels a frame, wrapping at 180 to stay inside the picture. The rows above it stay
    // background, which the colour check relies on.
    const int32_t side = height / 3;
    const int32_t left = (index * 4) % (width - side);
    for (int32_t y = side; y < 2 * side; ++y)
        for (int32_t x = left; x < left + side; ++x) pixels[static_cast<size_t>(y) * width + x] = 0xFFF0E0C0u;
    return pixels;
}

// One frame period of a 440 Hz stereo sine tone, 16-bit little-endian.
VectorBuff ToneBlock(int32_t frameRate, int32_t index) {
    // Integer division: 25 blocks a second give 1,764 samples each, while 250 give 176 and lose
    // the remaining 0.4.
    const int32_t samples = kSampleRate / frameRate;
    VectorBuff block;
    block.mBuff.resize(static_cast<size_t>(samples) * 4);
    for (int32_t i = 0; i < samples; ++i) {
        // Counting samples from the start of the movie keeps the sine's phase continuous;
        // restarting at zero in each block would put a jump at the block borders.
        const double t = static_cast<double>(index * samples + i) / kSampleRate;
        const auto value = static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * t)));
        for (int32_t channel = 0; channel < 2; ++channel) {
            // Both channels carry the same value, low byte first. Channel 1 of sample i starts at
            // byte 4i + 2, so for sample 3 it takes bytes 14 and 15.
            block.mBuff[4 * i + 2 * channel] = static_cast<uint8_t>(value & 0xFF);
            block.mBuff[4 * i + 2 * channel + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
        }
    }
    return block;
}

class FFMpegEncodeTest : public ::testing::Test {
protected:
    // The ini path points into a folder that should not exist, which keeps a machine's own
    // settings out of the expected numbers. Members are built in declaration order and mOptions
    // takes mIni, so mIni has to stay declared before it.
    FFMpegEncodeTest() : mIni("/nonexistent/system.ini"), mOptions(mIni), mFactory(GifSettings{}) {}
    void SetUp() override { FileWriter::Create(); }
    void TearDown() override { FileWriter::Destroy(); }

    std::string Name(const std::string& name) const { return mFolder.File(name); }

    // Exports a movie of the given length through the pipeline; returns End's result.
    bool ExportMovie(int32_t formats, const std::string& name, int32_t frameRate, int32_t frames) {
        // The steps use EXPECT because ASSERT needs a void function: a failed step is recorded and
        // the run goes on. Close and the failed formats are checked here, so callers only have to
        // assert End's result.
        const VideoFormat video{kWidth, kHeight, ExportPixelFormat(), frameRate};
        const AudioFormat audio{2, kSampleRate, 16};
        MovieTransfer transfer(mFactory, mOptions);
        EXPECT_TRUE(transfer.Create(&video, &audio, formats, Name(name)));
        EXPECT_TRUE(transfer.Start());
        for (int32_t i = 0; i < frames; ++i) {
            std::vector<uint32_t> pixels = MovieFrame(kWidth, kHeight, i);
            ByteBuff frame(reinterpret_cast<uint8_t*>(pixels.data()),
                           static_cast<uint32_t>(pixels.size() * 4));
            EXPECT_TRUE(transfer.WriteVideoFrame(frame));
            // The tone for the same period follows its frame, so picture and sound get equal
            // lengths: 50 frames at 25 a second carry 50 blocks, or 88,200 samples.
            transfer.SetAudioChannelData(ToneBlock(frameRate, i), 0);
            transfer.ComposeAndWriteAudioFrame();
        }
        // End has to come before Close: an encoder closed without it reports failure and leaves no
        // file, as FailuresLeaveNoFile shows.
        const bool ended = transfer.End();
        EXPECT_TRUE(transfer.Close());
        EXPECT_EQ(transfer.GetFailedFormats(), 0);
        return ended;
    }

    // A record for one encoder of a short movie.
    EncodecParam Param(RenderFormat::Enum format, const std::string& name) const {
        const VideoFormat video{kWidth, kHeight, ExportPixelFormat(), 25};
        const AudioFormat audio{2, kSampleRate, 16};
        return MakeEncodecParam(format, &video, &audio, Name(name), mOptions);
    }

    // The MPG and FLV files are expected at this size too; only the 3gp output, at 176 by 144, is
    // scaled.
    static constexpr int32_t kWidth = 240;
    static constexpr int32_t kHeight = 180;
    test::TempFolder mFolder;
    IniConfig mIni;
    ClientOptions mOptions;
    DefaultEncodecFactory mFactory;
};

TEST_F(FFMpegEncodeTest, TwoSecondMovieWithSoundInEachFormat) {
    // One export makes three files from the same 50 frames, so each encoder has to apply its own
    // frame rate, picture size and sound format to shared input.
    ASSERT_TRUE(ExportMovie(RenderFormat::Mpg | RenderFormat::Flv | RenderFormat::Gp3, "movie", 25, 50));
    struct Case {
        std::string file;
        std::string container;
        std::string videoCodec;
        int32_t width;
        int32_t height;
        int32_t videoFrames;
        std::string audioCodec;
        int32_t sampleRate;
        int32_t channels;
        int32_t samplesPerAudioFrame;
        double seconds;
    };
    // 25 to 6 frames a second writes 12 of 50 frames: two seconds, like the sound.
    const Case cases[] = {
        {"movie.mpg", "mpeg", "mpeg1video", 240, 180, 50, "mp2", 44100, 2, 1152, 2.0},
        {"movie.flv", "flv", "flv1", 240, 180, 50, "mp3", 22050, 2, 576, 2.0},
        {"movie.3gp", "mov,mp4,m4a,3gp,3g2,mj2", "h263", 176, 144, 12, "amr_nb", 8000, 1, 160, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const test::ProbedMedia media = ProbeMedia(Name(c.file));
        ASSERT_TRUE(media.opened);
        EXPECT_EQ(media.formatName, c.container);
        ASSERT_EQ(media.streams.size(), 2u);
        const test::ProbedStream video = media.Stream("video");
        EXPECT_EQ(video.codecName, c.videoCodec);
        EXPECT_EQ(video.width, c.width);
        EXPECT_EQ(video.height, c.height);
        EXPECT_EQ(video.frames, c.videoFrames);
        const test::ProbedStream audio = media.Stream("audio");
        EXPECT_EQ(audio.codecName, c.audioCodec);
        EXPECT_EQ(audio.sampleRate, c.sampleRate);
        EXPECT_EQ(audio.channels, c.channels);
        // A codec frame holds a fixed number of samples, so the length follows from the count: 100
        // AMR frames of 160 samples at 8,000 Hz are 2.0 seconds. The tolerance leaves room for a
        // padded last frame: 77 MP2 frames come to 2.011 seconds.
        const double audioSeconds = static_cast<double>(audio.frames) * c.samplesPerAudioFrame / c.sampleRate;
        EXPECT_NEAR(audioSeconds, 2.0, 0.1);
        // Containers measure from their own start offsets, so the duration is checked loosely; the
        // frame counts above are exact.
        EXPECT_NEAR(video.duration > 0 ? video.duration : media.duration, c.seconds, 0.2);
        // The picture keeps its colours through the conversion to the codec's format.
        const std::vector<std::vector<uint32_t>> decoded =
            test::DecodeGifFrames(Name(c.file), c.width, c.height);
        ASSERT_FALSE(decoded.empty());
        // Pixel (2, 2) lies in the background, clear of the square, also after scaling. The margin
        // of 12 absorbs lossy coding, while swapped red and blue would be off by 160.
        const uint32_t corner = decoded[0][2 * c.width + 2];
        for (int32_t shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int32_t>((corner >> shift) & 0xFF),
                        static_cast<int32_t>((kBackground >> shift) & 0xFF), 12)
                << shift;
    }
}

TEST_F(FFMpegEncodeTest, ThirtyFramesASecondBecomeTwentyFive) {
    // 60 frames at 30 a second last two seconds, which at 25 a second is 50 frames, so 10 have to
    // be left out.
    ASSERT_TRUE(ExportMovie(RenderFormat::Mpg, "thirty", 30, 60));
    const test::ProbedMedia media = ProbeMedia(Name("thirty.mpg"));
    EXPECT_EQ(media.Stream("video").frames, 50);
}

// Whatever rate the movie clock feeds (25 frames a second, or the GIF's 6 when a GIF is part of
// the export), each video lasts as long as its sound, to one video frame.
TEST_F(FFMpegEncodeTest, VideoLastsAsLongAsItsSound) {
    if (!test::HasFfprobe()) GTEST_SKIP() << "ffprobe is not installed";
    const struct {
        int32_t formats;
        int32_t inputRate;
    } sets[] = {{RenderFormat::Mpg | RenderFormat::Flv | RenderFormat::Gp3, mOptions.OUTPUT_FPS},
                {RenderFormat::Mpg | RenderFormat::Flv | RenderFormat::Gp3 | RenderFormat::Gif, mOptions.OUTPUT_GIF_FPS}};
    const struct {
        const char* extension;
        int32_t outputRate;
    } files[] = {{".mpg", mOptions.MPG_FPS}, {".flv", mOptions.FLV_FPS}, {".3gp", mOptions.GP3_FPS}};
    for (const auto& set : sets) {
        for (int32_t seconds : {2, 10}) {
            // Rate and length go into the name so that one export does not overwrite the files of
            // another.
            const std::string name = "sync" + std::to_string(set.inputRate) + "x" + std::to_string(seconds);
            // The frame count scales with the input rate, so both clocks give the same length: 10
            // seconds are 250 frames at 25 a second but 60 at 6, and a 25-a-second file then has
            // to repeat frames to reach 250.
            ASSERT_TRUE(ExportMovie(set.formats, name, set.inputRate, seconds * set.inputRate));
            for (const auto& file : files) {
                SCOPED_TRACE(name + file.extension);
                const test::ProbedMedia media = ProbeMedia(Name(name + file.extension));
                ASSERT_TRUE(media.opened);
                const test::ProbedStream video = media.Stream("video");
                EXPECT_EQ(video.frames, seconds * file.outputRate);
                // One output frame is 0.04 seconds at 25 a second and about 0.17 at 6.
                EXPECT_NEAR(video.end, media.Stream("audio").end, 1.0 / file.outputRate);
            }
        }
    }
}

TEST_F(FFMpegEncodeTest, MissingOutputFolderFailsAtInit) {
    FFMpegEncode encoder;
    // No folder named missing exists. Init reports it at once, and Close after the failed Init
    // reports failure as well, so a caller that looks only at the last step still learns of it.
    EXPECT_FALSE(encoder.Init(Param(RenderFormat::Mpg, "missing/movie")));
    EXPECT_FALSE(encoder.Close());
    EXPECT_FALSE(FileExists(Name("missing/movie.mpg")));
}

TEST_F(FFMpegEncodeTest, UnknownContainerFailsAtInit) {
    EncodecParam param = Param(RenderFormat::Mpg, "movie");
    // The rest of the record stays as in a working export, so the refusal has to come from the
    // container name.
    param.formatName = "nosuchformat";
    FFMpegEncode encoder;
    EXPECT_FALSE(encoder.Init(param));
}

// Every failed step leaves no file behind, and Close says so.
// Every encoder of the client is done with a frame when its write returns: the export target may
// draw the next frame into the same memory.
TEST_F(FFMpegEncodeTest, NoEncoderReadsAFrameAfterItsWrite) {
    for (const RenderFormat::Enum format : {RenderFormat::Mpg, RenderFormat::Flv, RenderFormat::Gp3})
        EXPECT_FALSE(mFactory.Create(format)->KeepsFramePixels()) << GetFormatNameByFlag(format);
    for (const int32_t kind : {GifEncoderKind::Libgd, GifEncoderKind::Octree, GifEncoderKind::Series}) {
        GifSettings settings;
        settings.mEncoder = kind;
        // The kind is part of the factory's settings, so each kind needs a factory of its own.
        EXPECT_FALSE(DefaultEncodecFactory(settings).Create(RenderFormat::Gif)->KeepsFramePixels()) << kind;
    }
}

TEST_F(FFMpegEncodeTest, FailuresLeaveNoFile) {
    // NoEnd closes after one good frame without calling End, ShortFrame hands over too few bytes,
    // and NoWriter takes the FileWriter away between End and Close.
    enum class Fault { NoEnd, ShortFrame, NoWriter };
    for (Fault fault : {Fault::NoEnd, Fault::ShortFrame, Fault::NoWriter}) {
        SCOPED_TRACE(static_cast<int>(fault));
        const std::string name = "fault" + std::to_string(static_cast<int>(fault));
        FFMpegEncode encoder;
        ASSERT_TRUE(encoder.Init(Param(RenderFormat::Flv, name)));
        ASSERT_TRUE(encoder.Start());
        std::vector<uint32_t> pixels = MovieFrame(kWidth, kHeight, 0);
        // A whole frame is 240 x 180 x 4 = 172,800 bytes. WriteVideoFrame refuses 100, and the
        // failure sticks: End fails afterwards too.
        const uint32_t bytes = fault == Fault::ShortFrame ? 100u : static_cast<uint32_t>(pixels.size() * 4);
        ByteBuff frame(reinterpret_cast<uint8_t*>(pixels.data()), bytes);
        EXPECT_EQ(encoder.WriteVideoFrame(frame), fault != Fault::ShortFrame);
        if (fault != Fault::NoEnd) {
            EXPECT_EQ(encoder.End(), fault != Fault::ShortFrame);
        }
        // End has succeeded by now, so only Close can notice the missing writer: a good End alone
        // does not mean that the file exists.
        if (fault == Fault::NoWriter) FileWriter::Destroy();
        EXPECT_FALSE(encoder.Close());
        EXPECT_FALSE(FileExists(Name(name + ".flv")));
        // Puts the writer back for the next round and for TearDown.
        FileWriter::Create();
    }
}

TEST_F(FFMpegEncodeTest, SoundShorterThanACodecFrameIsKeptForTheNext) {
    // 3gp: 8,000 Hz AMR frames of 160 samples; 40 ms of sound at 44,100 Hz gives 320.
    FFMpegEncode encoder;
    ASSERT_TRUE(encoder.Init(Param(RenderFormat::Gp3, "short")));
    ASSERT_TRUE(encoder.Start());
    // A block of 176 samples is about 32 at 8,000 Hz, so it takes about five to fill one codec
    // frame. An encoder that coded each write by itself would not get a full frame.
    for (int32_t i = 0; i < 10; ++i) {
        VectorBuff tone = ToneBlock(250, i);  // 4 ms each, far below one codec frame
        ByteBuff block(tone.mBuff.data(), static_cast<uint32_t>(tone.mBuff.size()));
        EXPECT_TRUE(encoder.WriteAudioFrame(block));
    }
    // Only sound was written; End has to succeed without a picture.
    EXPECT_TRUE(encoder.End());
    EXPECT_TRUE(encoder.Close());
    const test::ProbedStream audio = ProbeMedia(Name("short.3gp")).Stream("audio");
    EXPECT_EQ(audio.codecName, "amr_nb");
    EXPECT_GE(audio.frames, 2);
}

// FLV resamples its sound: a block shorter than one sample frame is skipped, not a failure.
TEST_F(FFMpegEncodeTest, SoundBlockBelowOneSampleFrameKeepsTheExport) {
    FFMpegEncode encoder;
    ASSERT_TRUE(encoder.Init(Param(RenderFormat::Flv, "crumb")));
    ASSERT_TRUE(encoder.Start());
    for (int32_t i = 0; i < 10; ++i) {
        VectorBuff tone = ToneBlock(25, i);
        // Two 16-bit channels make 4 bytes a sample frame, so 3 bytes hold none. The short block
        // comes fifth of ten, to show that later blocks are still taken.
        const uint32_t size = i == 4 ? 3u : static_cast<uint32_t>(tone.mBuff.size());
        ByteBuff block(tone.mBuff.data(), size);
        EXPECT_TRUE(encoder.WriteAudioFrame(block)) << i;
    }
    EXPECT_TRUE(encoder.End());
    EXPECT_TRUE(encoder.Close());
    EXPECT_EQ(ProbeMedia(Name("crumb.flv")).Stream("audio").codecName, "mp3");
}

}  // namespace
}  // namespace tavlin
