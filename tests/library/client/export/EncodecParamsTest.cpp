/*
 * Checks how MakeEncodecParam turns a target format, the input formats and the client options into
 * encoder settings. The fixture supplies options without a file behind them and one input, 640 x
 * 480 at 25 frames with 44100 Hz stereo. The tests cover the defaults, absent inputs and changed
 * options in turn.
 */
#include <gtest/gtest.h>

#include "library/client/export/EncodecParams.h"
#include "library/common/ClientOptions.h"
#include "library/common/IniConfig.h"

namespace tavlin {
namespace {

// Used as EXPECT_TRUE(a == b): EXPECT_EQ compares inside gtest, where lookup does not reach an
// operator in this unnamed namespace.
bool operator==(const VideoFormat& a, const VideoFormat& b) {
    return a.width == b.width && a.height == b.height && a.pixelFormat == b.pixelFormat &&
           a.frameRate == b.frameRate;
}

bool operator==(const AudioFormat& a, const AudioFormat& b) {
    return a.channels == b.channels && a.sampleRate == b.sampleRate && a.bits == b.bits;
}

class EncodecParamsTest : public ::testing::Test {
protected:
    // The path does not exist, so the options keep their built-in defaults. mIni is declared
    // before mOptions, which is constructed from it.
    EncodecParamsTest() : mIni("/nonexistent/system.ini"), mOptions(mIni) {}
    IniConfig mIni;
    ClientOptions mOptions;
    const VideoFormat mVideo{640, 480, ExportPixelFormat(), 25};
    const AudioFormat mAudio{2, 44100, 16};
};

TEST_F(EncodecParamsTest, DefaultTableOfEachFormat) {
    constexpr int32_t kYuv420p = 0;
    struct Case {
        RenderFormat::Enum format;
        std::string formatName;
        int32_t videoBitRate;
        VideoFormat outVideo;
        uint8_t hasAudio;
        AudioFormat outAudio;
        int32_t audioBitRate;
    };
    // Flv and Gp3 lower the sound rate, Gp3 also shrinks the picture to 176 x 144 in mono, and Gif
    // drops sound altogether.
    const Case cases[] = {
        {RenderFormat::Mpg, "mpg", 4000000, {640, 480, kYuv420p, 25}, 1, {2, 44100, 16}, 128000},
        {RenderFormat::Flv, "flv", 256000, {640, 480, kYuv420p, 25}, 1, {2, 22050, 16}, 96000},
        {RenderFormat::Gp3, "3gp", 48000, {176, 144, kYuv420p, 6}, 1, {1, 8000, 16}, 12200},
        {RenderFormat::Gif, "gif", 0, {640, 480, kYuv420p, 6}, 0, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formatName);
        const EncodecParam param = MakeEncodecParam(c.format, &mVideo, &mAudio, "/tmp/movie", mOptions);
        EXPECT_EQ(param.hasVideo, 1);
        EXPECT_EQ(param.hasAudio, c.hasAudio);
        EXPECT_EQ(param.outputName, "/tmp/movie");
        EXPECT_EQ(param.formatName, c.formatName);
        EXPECT_EQ(param.videoBitRate, c.videoBitRate);
        EXPECT_TRUE(param.inVideo == mVideo);
        EXPECT_TRUE(param.outVideo == c.outVideo);
        // Audio is passed in for each format, yet for Gif even the input side stays at its empty
        // default.
        EXPECT_TRUE(param.inAudio == (c.hasAudio ? mAudio : AudioFormat{}));
        EXPECT_TRUE(param.outAudio == c.outAudio);
        EXPECT_EQ(param.audioBitRate, c.audioBitRate);
        EXPECT_EQ(param.spare, "");
    }
}

TEST_F(EncodecParamsTest, MissingFormatsKeepTheInitialValues) {
    const EncodecParam param = MakeEncodecParam(RenderFormat::Mpg, nullptr, nullptr, "movie", mOptions);
    EXPECT_EQ(param.hasVideo, 0);
    EXPECT_EQ(param.hasAudio, 0);
    // An unset pixel format is -1, because 0 is already a real one, kYuv420p.
    EXPECT_TRUE(param.inVideo == (VideoFormat{0, 0, -1, 0}));
    EXPECT_TRUE(param.outVideo == (VideoFormat{0, 0, -1, 0}));
    EXPECT_TRUE(param.inAudio == AudioFormat{});
    EXPECT_TRUE(param.outAudio == AudioFormat{});
    // The bit rates follow the format alone, so they are filled in even without any input.
    EXPECT_EQ(param.videoBitRate, 4000000);
    EXPECT_EQ(param.audioBitRate, 128000);
}

TEST_F(EncodecParamsTest, OptionsOverrideTheDefaults) {
    // Options are changed on the object itself and take effect at the next MakeEncodecParam call.
    // They win over the input too: the picture becomes 352 x 288 although the source is 640 x 480.
    mOptions.GP3_VIDEO_WIDTH = 352;
    mOptions.GP3_VIDEO_HEIGHT = 288;
    mOptions.FLV_AUDIO_FREQUENCY = 44100;
    mOptions.MPG_FPS = 30;
    EXPECT_EQ(MakeEncodecParam(RenderFormat::Gp3, &mVideo, &mAudio, "m", mOptions).outVideo.width, 352);
    EXPECT_EQ(MakeEncodecParam(RenderFormat::Gp3, &mVideo, &mAudio, "m", mOptions).outVideo.height, 288);
    EXPECT_EQ(MakeEncodecParam(RenderFormat::Flv, &mVideo, &mAudio, "m", mOptions).outAudio.sampleRate,
              44100);
    EXPECT_EQ(MakeEncodecParam(RenderFormat::Mpg, &mVideo, &mAudio, "m", mOptions).outVideo.frameRate, 30);
}

}  // namespace
}  // namespace tavlin
