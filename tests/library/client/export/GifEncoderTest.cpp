#include <gd.h>
#include <gtest/gtest.h>

#include <memory>

#include "GifTestSupport.h"
#include "library/client/export/FileWriter.h"
#include "library/client/export/GifEncode.h"
#include "library/client/export/OctreeGifEncode.h"
#include "library/client/export/SeriesGifEncode.h"
#include "library/common/ByteBuff.h"

namespace tavlin {
namespace {

using test::MakeFrames;
using test::ProbeGif;
using test::ReadFile;
using test::ReadGifBlocks;

class GifEncoderTest : public ::testing::Test {
protected:
    void SetUp() override { FileWriter::Create(); }
    void TearDown() override { FileWriter::Destroy(); }

    EncodecParam Param(int32_t width, int32_t height, const std::string& name = "movie") {
        EncodecParam param;
        param.hasVideo = 1;
        param.outputName = mFolder.Path() + "/" + name;
        param.formatName = "gif";
        param.inVideo = {width, height, 28, 6};
        return param;
    }

    // Runs an encoder over the frames; returns End's result.
    bool Encode(EncodecBase& encoder, const EncodecParam& param, std::vector<std::vector<uint32_t>>& frames) {
        if (!encoder.Init(param) || !encoder.Start()) return false;
        for (std::vector<uint32_t>& pixels : frames) {
            ByteBuff frame(reinterpret_cast<uint8_t*>(pixels.data()), static_cast<uint32_t>(pixels.size() * 4));
            EXPECT_TRUE(encoder.WriteVideoFrame(frame));
        }
        const bool ended = encoder.End();
        encoder.Close();
        return ended;
    }

    test::TempFolder mFolder;
    GifSettings mSettings;
};

std::unique_ptr<EncodecBase> MakeEncoder(int32_t kind, const GifSettings& settings) {
    if (kind == GifEncoderKind::Libgd) return std::make_unique<GifEncode>(settings);
    if (kind == GifEncoderKind::Octree) return std::make_unique<OctreeGifEncode>(settings);
    return std::make_unique<SeriesGifEncode>(settings);
}

class EachEncoder : public GifEncoderTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(EachEncoder, TenFramesOpenInAStandardDecoder) {
    std::unique_ptr<EncodecBase> encoder = MakeEncoder(GetParam(), mSettings);
    std::vector<std::vector<uint32_t>> frames = MakeFrames(40, 30, 10);
    const EncodecParam param = Param(40, 30);
    ASSERT_TRUE(Encode(*encoder, param, frames));
    const std::string path = param.outputName + ".gif";
    const test::ProbedGif probed = ProbeGif(path);
    ASSERT_TRUE(probed.opened);
    EXPECT_EQ(probed.width, 40);
    EXPECT_EQ(probed.height, 30);
    EXPECT_EQ(probed.delays, (std::vector<int32_t>{16, 17, 17, 16, 17, 17, 16, 17, 17, 16}));

    gdImagePtr first = gdImageCreateFromGifPtr(static_cast<int>(ReadFile(path).size()), ReadFile(path).data());
    ASSERT_NE(first, nullptr);
    // The background keeps its colour although its alpha is 0; the square is opaque orange.
    // libgd's own quantiser may move a colour by a few steps.
    constexpr int kTolerance = 8;
    const int background = gdImageGetPixel(first, 20, 20);
    EXPECT_NEAR(gdImageRed(first, background), 0x20, kTolerance);
    EXPECT_NEAR(gdImageGreen(first, background), 0x40, kTolerance);
    EXPECT_NEAR(gdImageBlue(first, background), 0x60, kTolerance);
    const int square = gdImageGetPixel(first, 1, 3);
    EXPECT_NEAR(gdImageRed(first, square), 0xF0, kTolerance);
    EXPECT_NEAR(gdImageGreen(first, square), 0x80, kTolerance);
    EXPECT_NEAR(gdImageBlue(first, square), 0x10, kTolerance);
    gdImageDestroy(first);
}

TEST_P(EachEncoder, NoFrameIsAReportedFailureWithoutFile) {
    std::unique_ptr<EncodecBase> encoder = MakeEncoder(GetParam(), mSettings);
    std::vector<std::vector<uint32_t>> frames;
    const EncodecParam param = Param(8, 8);
    EXPECT_FALSE(Encode(*encoder, param, frames));
    EXPECT_FALSE(test::FileExists(param.outputName + ".gif"));
    EXPECT_FALSE(test::FileExists(param.outputName + ".gif.part"));
}

TEST_P(EachEncoder, OneFrameGivesAValidGif) {
    std::unique_ptr<EncodecBase> encoder = MakeEncoder(GetParam(), mSettings);
    std::vector<std::vector<uint32_t>> frames = MakeFrames(8, 8, 1);
    const EncodecParam param = Param(8, 8);
    ASSERT_TRUE(Encode(*encoder, param, frames));
    const test::ProbedGif probed = ProbeGif(param.outputName + ".gif");
    ASSERT_TRUE(probed.opened);
    EXPECT_EQ(probed.delays.size(), 1u);
}

TEST_P(EachEncoder, UnwritableFileIsReportedByEndOrInit) {
    std::unique_ptr<EncodecBase> encoder = MakeEncoder(GetParam(), mSettings);
    std::vector<std::vector<uint32_t>> frames = MakeFrames(8, 8, 3);
    EncodecParam param = Param(8, 8);
    param.outputName = mFolder.Path() + "/missing/movie";
    EXPECT_FALSE(Encode(*encoder, param, frames));
    EXPECT_FALSE(test::FileExists(param.outputName + ".gif"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachEncoder,
                         ::testing::Values(GifEncoderKind::Libgd, GifEncoderKind::Octree, GifEncoderKind::Series));

TEST_F(GifEncoderTest, SeriesRefusesFramesOfPixelCountNotMultipleOfFour) {
    SeriesGifEncode encoder(mSettings);
    std::vector<std::vector<uint32_t>> frames = MakeFrames(6, 5, 3);
    const EncodecParam param = Param(6, 5);
    EXPECT_FALSE(Encode(encoder, param, frames));
    EXPECT_FALSE(test::FileExists(param.outputName + ".gif"));
}

TEST_F(GifEncoderTest, SeriesWritesOneGlobalTable) {
    SeriesGifEncode encoder(mSettings);
    std::vector<std::vector<uint32_t>> frames(2, std::vector<uint32_t>(16, 0xFF112233));
    const EncodecParam param = Param(4, 4);
    ASSERT_TRUE(Encode(encoder, param, frames));
    const std::string bytes = ReadFile(param.outputName + ".gif");
    const test::GifBlocks blocks = ReadGifBlocks(bytes);
    ASSERT_TRUE(blocks.valid);
    EXPECT_TRUE(blocks.globalTable);
    ASSERT_EQ(blocks.frames.size(), 2u);
    EXPECT_FALSE(blocks.frames[0].localTable);
    // Without background pixels the foreground's colours start at entry 0.
    EXPECT_EQ(static_cast<uint8_t>(bytes[13]), 0x11);
    EXPECT_EQ(static_cast<uint8_t>(bytes[14]), 0x22);
    EXPECT_EQ(static_cast<uint8_t>(bytes[15]), 0x33);
}

// With few colours the palette encoders are exact: every decoded frame equals its source.
TEST_F(GifEncoderTest, PaletteEncodersReproduceEveryFrame) {
    GifSettings fast;
    fast.mFastEncodeGif = true;
    // Room for the three background colours beside the foreground's.
    GifSettings wholeSeries;
    wholeSeries.mBackgroundColors = 16;
    GifSettings grouped = wholeSeries;
    grouped.mNumFrameQuantize = 4;
    SeriesGifEncode series(wholeSeries);
    OctreeGifEncode perFrame(fast);
    OctreeGifEncode inGroups(grouped);
    EncodecBase* encoders[] = {&series, &perFrame, &inGroups};
    for (size_t e = 0; e < 3; ++e) {
        std::vector<std::vector<uint32_t>> frames = MakeFrames(16, 10, 7);
        // A pixel that alternates between two colours and one that keeps its colour for a run.
        for (size_t k = 0; k < frames.size(); ++k) {
            frames[k][0] = k % 2 ? 0xFF0000FE : 0xFF00FE00;
            frames[k][159] = k < 4 ? 0x00FEFEFE : 0x00020202;
        }
        const std::vector<std::vector<uint32_t>> expected = frames;
        const EncodecParam param = Param(16, 10, "exact" + std::to_string(e));
        ASSERT_TRUE(Encode(*encoders[e], param, frames));
        const std::vector<std::vector<uint32_t>> decoded = test::DecodeGifFrames(param.outputName + ".gif", 16, 10);
        ASSERT_EQ(decoded.size(), expected.size()) << e;
        for (size_t k = 0; k < expected.size(); ++k)
            for (size_t p = 0; p < expected[k].size(); ++p)
                ASSERT_EQ(decoded[k][p], expected[k][p] & 0xFFFFFF) << e << " frame " << k << " pixel " << p;
    }
}

TEST_F(GifEncoderTest, OctreeGroupsShareTheDelayOfTheirLastFrame) {
    struct Case {
        int32_t groupSize;
        bool fast;
        std::vector<int32_t> delays;
    };
    const Case cases[] = {
        {3, false, {17, 17, 17, 17, 17, 17}},
        {4, false, {16, 16, 16, 16, 17, 17}},  // a last group of two is written too
        {1, false, {16, 17, 17, 16, 17, 17}},
        {3, true, {16, 17, 17, 16, 17, 17}},
    };
    for (const Case& c : cases) {
        GifSettings settings;
        settings.mNumFrameQuantize = c.groupSize;
        settings.mFastEncodeGif = c.fast;
        OctreeGifEncode encoder(settings);
        std::vector<std::vector<uint32_t>> frames = MakeFrames(8, 8, 6);
        const EncodecParam param = Param(8, 8, "group" + std::to_string(c.groupSize) + (c.fast ? "f" : ""));
        ASSERT_TRUE(Encode(encoder, param, frames));
        const test::GifBlocks blocks = ReadGifBlocks(ReadFile(param.outputName + ".gif"));
        ASSERT_TRUE(blocks.valid);
        EXPECT_FALSE(blocks.globalTable);
        std::vector<int32_t> delays;
        for (const test::GifBlockFrame& frame : blocks.frames) {
            delays.push_back(frame.delay);
            EXPECT_TRUE(frame.localTable);
        }
        EXPECT_EQ(delays, c.delays) << c.groupSize << " " << c.fast;
    }
}

TEST_F(GifEncoderTest, LibgdRefusesAShortFrame) {
    GifEncode encoder(mSettings);
    ASSERT_TRUE(encoder.Init(Param(8, 8)));
    ASSERT_TRUE(encoder.Start());
    std::vector<uint32_t> pixels(10);
    ByteBuff frame(reinterpret_cast<uint8_t*>(pixels.data()), 40);
    EXPECT_FALSE(encoder.WriteVideoFrame(frame));
    encoder.Close();
}

}  // namespace
}  // namespace tavlin
