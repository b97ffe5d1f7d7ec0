/*
 * Encodes small generated movies with the libgd, octree and series GIF encoders and inspects the
 * files with decoders and a block reader. The fixture's Encode takes an encoder through Init,
 * Start, one write per frame, End and Close. The parameterised suite holds what the three kinds
 * have in common; the later tests cover what some of them promise beyond that, such as exact
 * colours, shared delays and unchanged bytes. The fixture keeps the process-wide FileWriter in
 * place around each test.
 */
#include <gd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "GifTestSupport.h"
#include "library/client/export/FileWriter.h"
#include "library/client/export/GifEncode.h"
#include "library/client/export/OctreeGifEncode.h"
#include "library/client/export/SeriesGifEncode.h"
#include "library/common/ByteBuff.h"
#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"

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

    // The output name has no extension; the encoders add .gif. The last value of inVideo is the
    // frame rate, 6 a second, from which the delays expected in the tests follow.
    EncodecParam Param(int32_t width, int32_t height, const std::string& name = "movie") {
        EncodecParam param;
        param.hasVideo = 1;
        param.outputName = mFolder.File(name);
        param.formatName = "gif";
        param.inVideo = {width, height, 28, 6};
        return param;
    }

    // Runs an encoder over the frames; returns End's result.
    bool Encode(EncodecBase& encoder, const EncodecParam& param, std::vector<std::vector<uint32_t>>& frames) {
        // An encoder that cannot start gets no frames and no Close, and the result is false.
        // Close's own result is not looked at further down, so a test that wants to be sure of the
        // file has to open it.
        if (!encoder.Init(param) || !encoder.Start()) return false;
        for (std::vector<uint32_t>& pixels : frames) {
            // The encoder gets the caller's own memory, and writable, so tests that compare with
            // the input copy it first.
            ByteBuff frame(reinterpret_cast<uint8_t*>(pixels.data()),
                           static_cast<uint32_t>(pixels.size() * 4));
            // A refused frame is a test failure even where Encode is expected to return false.
            EXPECT_TRUE(encoder.WriteVideoFrame(frame));
        }
        const bool ended = encoder.End();
        encoder.Close();
        return ended;
    }

    test::TempFolder mFolder;
    GifSettings mSettings;
};

// A kind other than Libgd and Octree falls through to the series encoder, so a new kind needs a
// line of its own here.
std::unique_ptr<EncodecBase> MakeEncoder(int32_t kind, const GifSettings& settings) {
    if (kind == GifEncoderKind::Libgd) return std::make_unique<GifEncode>(settings);
    if (kind == GifEncoderKind::Octree) return std::make_unique<OctreeGifEncode>(settings);
    return std::make_unique<SeriesGifEncode>(settings);
}

// The encoders that keep every frame: series, octree per frame and octree in groups of groupSize.
std::vector<std::unique_ptr<EncodecBase>> FrameKeepingEncoders(const GifSettings& settings,
                                                               int32_t groupSize) {
    // Copies keep the caller's settings unchanged. mFastEncodeGif selects coding per frame and
    // wins over the group size. libgd is not in the list: its quantiser may shift colours, and
    // several callers compare pixels exactly.
    GifSettings fast = settings;
    fast.mFastEncodeGif = true;
    GifSettings grouped = settings;
    grouped.mNumFrameQuantize = groupSize;
    std::vector<std::unique_ptr<EncodecBase>> encoders;
    encoders.push_back(std::make_unique<SeriesGifEncode>(settings));
    encoders.push_back(std::make_unique<OctreeGifEncode>(fast));
    encoders.push_back(std::make_unique<OctreeGifEncode>(grouped));
    return encoders;
}

// Runs each TEST_P below once per encoder kind; GetParam gives the kind.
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
    // At 6 frames a second a frame lasts 16.67 hundredths. The delays are the steps between end
    // times rounded down: 16, 33, 50 and 66 give 16, 17, 17 and 16. Rounding errors therefore do
    // not add up, and ten frames total 166.
    EXPECT_EQ(probed.delays, (std::vector<int32_t>{16, 17, 17, 16, 17, 17, 16, 17, 17, 16}));

    // libgd reads the first frame only. Both strings from ReadFile live until the call returns.
    // The image belongs to the test and is destroyed at the end.
    gdImagePtr first =
        gdImageCreateFromGifPtr(static_cast<int>(ReadFile(path).size()), ReadFile(path).data());
    ASSERT_NE(first, nullptr);
    // The background keeps its colour although its alpha is 0; the square is opaque orange.
    // libgd's own quantiser may move a colour by a few steps.
    constexpr int kTolerance = 8;
    // A palette image returns an index here, which gdImageRed and its companions turn into a
    // colour. In the first frame (20, 20) is background and (1, 3) lies in the square.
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
    // Neither the final file nor a partly written one beside it may stay behind.
    EXPECT_FALSE(test::FileExists(param.outputName + ".gif"));
    EXPECT_FALSE(test::FileExists(param.outputName + ".gif.part"));
}

TEST_P(EachEncoder, OneFrameGivesAValidGif) {
    std::unique_ptr<EncodecBase> encoder = MakeEncoder(GetParam(), mSettings);
    // The first frame is also the last, so an encoder that holds frames back until more arrive has
    // to write this one at End.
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
    // No folder of this name exists. An encoder may notice in Init or only at End, but the writes
    // in between have to succeed, because Encode checks each of them.
    param.outputName = mFolder.Path() + "missing/movie";
    EXPECT_FALSE(Encode(*encoder, param, frames));
    EXPECT_FALSE(test::FileExists(param.outputName + ".gif"));
}

// A kind left out here would miss the whole shared suite.
INSTANTIATE_TEST_SUITE_P(Kinds, EachEncoder,
                         ::testing::Values(GifEncoderKind::Libgd, GifEncoderKind::Octree,
                                           GifEncoderKind::Series));

TEST_F(GifEncoderTest, SeriesCodesFramesOfEverySize) {
    // Mostly odd sizes, a single pixel and a single row, where row arithmetic and the end of the
    // code stream are at their limits. At 1 by 1 a frame has just one index to code.
    const std::pair<int32_t, int32_t> sizes[] = {{479, 359}, {1, 1}, {6, 5}, {3, 1}};
    for (const auto& [width, height] : sizes) {
        SeriesGifEncode encoder(mSettings);
        std::vector<std::vector<uint32_t>> frames = MakeFrames(width, height, 3);
        const EncodecParam param =
            Param(width, height, "size" + std::to_string(width) + "x" + std::to_string(height));
        ASSERT_TRUE(Encode(encoder, param, frames)) << width << "x" << height;
        const test::ProbedGif probed = ProbeGif(param.outputName + ".gif");
        ASSERT_TRUE(probed.opened) << width << "x" << height;
        EXPECT_EQ(probed.width, width);
        EXPECT_EQ(probed.height, height);
        EXPECT_EQ(probed.delays.size(), 3u);
    }
}

// The export hands the encoders one frame buffer again and again; each kept frame is its own.
TEST_F(GifEncoderTest, FrameKeepingEncodersTakeOneBufferThreeTimes) {
    // Three frames in groups of two leave a last group of one, which still has to reach the file.
    std::vector<std::unique_ptr<EncodecBase>> encoders = FrameKeepingEncoders(mSettings, 2);
    for (size_t e = 0; e < encoders.size(); ++e) {
        std::vector<uint32_t> pixels = MakeFrames(16, 10, 1).front();
        // Kept to show that the encoder leaves the buffer alone: a change would spoil the next
        // write from the same memory.
        const std::vector<uint32_t> source = pixels;
        const EncodecParam param = Param(16, 10, "reused" + std::to_string(e));
        ASSERT_TRUE(encoders[e]->Init(param));
        ASSERT_TRUE(encoders[e]->Start());
        ByteBuff frame(reinterpret_cast<uint8_t*>(pixels.data()), static_cast<uint32_t>(pixels.size() * 4));
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(encoders[e]->WriteVideoFrame(frame));
        ASSERT_TRUE(encoders[e]->End()) << e;
        encoders[e]->Close();
        EXPECT_EQ(pixels, source) << e;
        const std::vector<std::vector<uint32_t>> decoded =
            test::DecodeGifFrames(param.outputName + ".gif", 16, 10);
        // Equal frames are written one by one, not merged into one with a longer delay.
        ASSERT_EQ(decoded.size(), 3u) << e;
        // Decoded pixels carry no alpha, so the source is masked to its colour bits.
        for (const std::vector<uint32_t>& shown : decoded)
            for (size_t p = 0; p < source.size(); ++p)
                ASSERT_EQ(shown[p], source[p] & 0xFFFFFF) << e << " pixel " << p;
    }
}

// Thousands of colours: every leaf, also past the palette's 256 entries, codes as a valid index.
TEST_F(GifEncoderTest, ManyColoursStayWithinThePalette) {
    std::vector<std::unique_ptr<EncodecBase>> encoders = FrameKeepingEncoders(mSettings, 2);
    for (size_t e = 0; e < encoders.size(); ++e) {
        // Red and green take 64 steps each, one by column and one by row, so a frame has 64 x 64 =
        // 4,096 colours against 256 palette entries. Blue moves by 14 from the first frame to the
        // second.
        std::vector<std::vector<uint32_t>> frames(2, std::vector<uint32_t>(64 * 64));
        for (size_t k = 0; k < frames.size(); ++k)
            for (uint32_t y = 0; y < 64; ++y)
                for (uint32_t x = 0; x < 64; ++x)
                    frames[k][y * 64 + x] = 0xFF000000 | (x * 4) << 16 | (y * 4) << 8 | ((x + y + k * 7) * 2);
        const std::vector<std::vector<uint32_t>> source = frames;
        const EncodecParam param = Param(64, 64, "colours" + std::to_string(e));
        ASSERT_TRUE(Encode(*encoders[e], param, frames)) << e;
        const std::vector<std::vector<uint32_t>> decoded =
            test::DecodeGifFrames(param.outputName + ".gif", 64, 64);
        ASSERT_EQ(decoded.size(), 2u) << e;
        for (size_t k = 0; k < 2; ++k) {
            // Exact colours are out of reach here, so the mean difference is bounded: 4,096 pixels
            // with 3 channels give 12,288 terms a frame, and their mean has to stay below 12 of
            // 255 steps.
            double error = 0;
            for (size_t p = 0; p < source[k].size(); ++p)
                for (int shift : {0, 8, 16})
                    error += std::abs(static_cast<int>((decoded[k][p] >> shift) & 0xFF) -
                                      static_cast<int>((source[k][p] >> shift) & 0xFF));
            EXPECT_LT(error / (3.0 * source[k].size()), 12.0) << e << " frame " << k;
        }
    }
}

TEST_F(GifEncoderTest, QuantisingStepsAreProfiled) {
#if defined(TAVLIN_NO_PROFILE_SCOPES)
    GTEST_SKIP() << "this build leaves the profiling scopes out";
#endif
    // Comes before the encoders run, so that their scopes are recorded.
    PerformanceMonitor::Init();
    GifSettings fast = mSettings;
    fast.mFastEncodeGif = true;
    SeriesGifEncode series(mSettings);
    OctreeGifEncode octree(fast);
    std::vector<std::vector<uint32_t>> frames(2, std::vector<uint32_t>(16, 0xFF112233));
    ASSERT_TRUE(Encode(series, Param(4, 4, "series"), frames));
    // The first encoder had writable access to the frames, so they are filled again.
    frames.assign(2, std::vector<uint32_t>(16, 0xFF112233));
    ASSERT_TRUE(Encode(octree, Param(4, 4, "octree"), frames));
    const std::string reports = mFolder.Path() + "report";
    PerformanceMonitor::WriteReport(reports);
    std::string text;
    // The report is a folder of files. Their names do not matter here: the texts are joined and
    // searched as one.
    for (const auto& entry : std::filesystem::directory_iterator(reports))
        text += ReadFile(entry.path().string());
    for (const char* scope : {"Set Color", "octree", "Add Pixels"}) {
        EXPECT_NE(text.find(scope), std::string::npos) << scope;
    }
}

TEST_F(GifEncoderTest, SeriesWritesOneGlobalTable) {
    SeriesGifEncode encoder(mSettings);
    std::vector<std::vector<uint32_t>> frames(2, std::vector<uint32_t>(16, 0xFF112233));
    const EncodecParam param = Param(4, 4);
    ASSERT_TRUE(Encode(encoder, param, frames));
    // A GIF starts with a 6-byte signature and a 7-byte screen descriptor, so the first entry of
    // the global table takes bytes 13 to 15, in the order red, green, blue.
    const std::string bytes = ReadFile(param.outputName + ".gif");
    const test::GifBlocks blocks = ReadGifBlocks(bytes);
    ASSERT_TRUE(blocks.valid);
    EXPECT_TRUE(blocks.globalTable);
    ASSERT_EQ(blocks.frames.size(), 2u);
    // A local table would take the place of the global one for this frame.
    EXPECT_FALSE(blocks.frames[0].localTable);
    // Without background pixels the foreground's colours start at entry 0.
    EXPECT_EQ(static_cast<uint8_t>(bytes[13]), 0x11);
    EXPECT_EQ(static_cast<uint8_t>(bytes[14]), 0x22);
    EXPECT_EQ(static_cast<uint8_t>(bytes[15]), 0x33);
}

// With few colours the palette encoders are exact: every decoded frame equals its source.
TEST_F(GifEncoderTest, PaletteEncodersReproduceEveryFrame) {
    // Room for the three background colours beside the foreground's.
    GifSettings settings;
    settings.mBackgroundColors = 16;
    // Seven frames in groups of four leave a last group of three.
    std::vector<std::unique_ptr<EncodecBase>> encoders = FrameKeepingEncoders(settings, 4);
    for (size_t e = 0; e < encoders.size(); ++e) {
        std::vector<std::vector<uint32_t>> frames = MakeFrames(16, 10, 7);
        // A pixel that alternates between two colours and one that keeps its colour for a run.
        for (size_t k = 0; k < frames.size(); ++k) {
            // Pixel 0 changes with each frame, green in even ones and blue in odd ones. Pixel 159,
            // the last of 16 x 10, has alpha 0 and so counts as background; it changes at frame 4,
            // just where the second group of four begins.
            frames[k][0] = k % 2 ? 0xFF0000FE : 0xFF00FE00;
            frames[k][159] = k < 4 ? 0x00FEFEFE : 0x00020202;
        }
        // Copied after the two pixels are set, so it holds what the encoder really gets.
        const std::vector<std::vector<uint32_t>> expected = frames;
        const EncodecParam param = Param(16, 10, "exact" + std::to_string(e));
        ASSERT_TRUE(Encode(*encoders[e], param, frames));
        const std::vector<std::vector<uint32_t>> decoded =
            test::DecodeGifFrames(param.outputName + ".gif", 16, 10);
        ASSERT_EQ(decoded.size(), expected.size()) << e;
        for (size_t k = 0; k < expected.size(); ++k)
            for (size_t p = 0; p < expected[k].size(); ++p)
                ASSERT_EQ(decoded[k][p], expected[k][p] & 0xFFFFFF) << e << " frame " << k << " pixel " << p;
    }
}

// Frames of 200 colours in noise code to more bytes than the encoders hold before writing them
// out: the file is still whole and exact.
TEST_F(GifEncoderTest, ManyMegabytesReachTheFileWhole) {
    // 480 x 360 x 22 are 3,801,600 pixels. Noise gives LZW few repeats to shorten, so a pixel
    // takes more than a byte: passing 4 MiB, as checked below, needs about 8.8 bits a pixel.
    constexpr int32_t kWidth = 480, kHeight = 360, kFrames = 22;
    GifSettings perFrame = mSettings;
    perFrame.mFastEncodeGif = true;
    std::vector<std::unique_ptr<EncodecBase>> encoders;
    encoders.push_back(std::make_unique<OctreeGifEncode>(perFrame));
    encoders.push_back(std::make_unique<SeriesGifEncode>(mSettings));
    for (size_t e = 0; e < encoders.size(); ++e) {
        // Starts anew for each encoder, so both get the same frames, but runs on from frame to
        // frame, so the noise differs between them.
        uint32_t seed = 99;
        std::vector<std::vector<uint32_t>> frames(kFrames, std::vector<uint32_t>(kWidth * kHeight));
        for (std::vector<uint32_t>& frame : frames) {
            for (uint32_t& pixel : frame) {
                seed = seed * 1664525u + 1013904223u;
                // Takes the upper half of the seed, because the low bits of such a generator
                // repeat after few steps.
                const uint32_t colour = (seed >> 16) % 200;
                // Three bits go to red, three to green and the rest to blue, so the 200 numbers
                // become 200 different colours, which fit a palette without loss. 199 splits into
                // 7, 0 and 3 and gives the colour E00060.
                pixel = 0xFF000000u | (colour & 7) << 21 | ((colour >> 3) & 7) << 13 | (colour >> 6) << 5;
            }
        }
        const std::vector<std::vector<uint32_t>> expected = frames;
        const EncodecParam param = Param(kWidth, kHeight, "large" + std::to_string(e));
        ASSERT_TRUE(Encode(*encoders[e], param, frames)) << e;
        EXPECT_GT(std::filesystem::file_size(param.outputName + ".gif"), size_t{4} << 20) << e;
        const std::vector<std::vector<uint32_t>> decoded =
            test::DecodeGifFrames(param.outputName + ".gif", kWidth, kHeight);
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
    // Coded singly, the six frames have delays of 16, 17, 17, 16, 17 and 17. Groups of three end
    // on frames 3 and 6, both 17. Groups of four end on frame 4 with 16, and the two frames left
    // over take the 17 of frame 6. In fast mode the group size has no effect.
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
        // The f keeps the fast case apart from the other one with a group size of 3.
        const EncodecParam param = Param(8, 8, "group" + std::to_string(c.groupSize) + (c.fast ? "f" : ""));
        ASSERT_TRUE(Encode(encoder, param, frames));
        const test::GifBlocks blocks = ReadGifBlocks(ReadFile(param.outputName + ".gif"));
        ASSERT_TRUE(blocks.valid);
        // These files carry a table in each frame and none for the whole file, unlike those of the
        // series encoder.
        EXPECT_FALSE(blocks.globalTable);
        std::vector<int32_t> delays;
        for (const test::GifBlockFrame& frame : blocks.frames) {
            delays.push_back(frame.delay);
            EXPECT_TRUE(frame.localTable);
        }
        EXPECT_EQ(delays, c.delays) << c.groupSize << " " << c.fast;
    }
}

// Frames as a camera gives them: a gradient, a band that moves, grain everywhere but on a still
// corner, so that some pixels keep their colour from frame to frame and the palette folds. With
// a background, the bottom quarter is background (alpha 0).
std::vector<std::vector<uint32_t>> CameraFrames(int32_t width, int32_t height, int32_t count, bool background) {
    std::vector<std::vector<uint32_t>> frames;
    // The fixed seed gives the same frames in each run. It is carried from frame to frame, so the
    // grain changes while the gradient stays.
    uint32_t seed = 12345;
    for (int32_t k = 0; k < count; ++k) {
        std::vector<uint32_t>& pixels = frames.emplace_back(static_cast<size_t>(width) * height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // Advances for still pixels too, so the grain elsewhere does not depend on the
                // size of the still corner.
                seed = seed * 1664525u + 1013904223u;
                const bool still = x < width / 4 && y < height / 4;
                // The top four bits are 0 to 15, so the grain runs from -8 to 7.
                const int32_t grain = still ? 0 : static_cast<int32_t>(seed >> 28) - 8;
                // Seven columns out of 29 are band, and it moves 3 to the left per frame: columns
                // 29 to 35 in frame 0 become 26 to 32 in frame 1. It also crosses the still
                // corner, where it changes the blue.
                const bool band = (x + 3 * k) % 29 < 7;
                const int32_t r = x * 255 / width + grain, g = y * 255 / height + grain;
                const int32_t b = (band ? 200 : 60) + grain;
                // Grain can push a value below 0 or above 255; without the clamp it would spill
                // into other channels once shifted.
                const auto clamp = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
                // At a height of 72 the background takes rows 54 to 71.
                const uint32_t alpha = background && y >= height * 3 / 4 ? 0 : 0xFF000000u;
                pixels[static_cast<size_t>(y) * width + x] = alpha | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
            }
        }
    }
    return frames;
}

// Larger frames with many colours: a vertical gradient that is background (alpha 0) when asked and
// otherwise grained like a camera's, a panning texture below it and a lit disc that moves, so that
// the trees keep thousands of paths, the divisive tree passes its budget and the coder clears often.
std::vector<std::vector<uint32_t>> SceneFrames(int32_t width, int32_t height, int32_t count, bool backdrop) {
    std::vector<std::vector<uint32_t>> frames;
    // Noise computed from the arguments alone, without a running state, so equal arguments give
    // equal values in each run. The products overflow, which for unsigned numbers is defined to
    // wrap.
    const auto hash = [](uint32_t x, uint32_t y, uint32_t k) {
        uint32_t h = x * 374761393u + y * 668265263u + k * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return h ^ (h >> 16);
    };
    const auto clamp = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    for (int32_t k = 0; k < count; ++k) {
        std::vector<uint32_t>& pixels = frames.emplace_back(static_cast<size_t>(width) * height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // The upper three fifths, rows 0 to 71 at a height of 120.
                const bool sky = y < height * 3 / 5;
                // The choice goes by row, so with a backdrop the part of the disc in front of the
                // sky has no grain either.
                const int32_t grain = backdrop && sky ? 0 : static_cast<int32_t>(hash(x, y, k) & 15) - 8;
                int32_t r, g, b;
                if (sky) {
                    // Red and green rise and blue falls towards the bottom: row 60 of 120 gives
                    // 135, 170 and 220.
                    r = 60 + 150 * y / height, g = 110 + 120 * y / height, b = 235 - 30 * y / height;
                } else {
                    // Dividing by 3 makes blocks of 3 by 3 pixels. The constant 99 in place of k
                    // keeps the pattern the same in each frame, so it only shifts, 2 pixels to the
                    // left at a time.
                    const uint32_t t = hash((x + 2 * k) / 3, y / 3, 99);
                    // Separate bits of one value feed the channels: red from 40 to 103, green from
                    // 90 to 153 and blue from 30 to 61.
                    r = 40 + (t & 63), g = 90 + ((t >> 6) & 63), b = 30 + ((t >> 12) & 31);
                }
                // The centre moves 3 pixels to the right per frame. At 160 by 120 it starts at
                // (32, 60) with a radius of 24, so the disc reaches across the border between sky
                // and ground at row 72.
                const int32_t dx = x - (width / 5 + 3 * k), dy = y - height / 2;
                const int32_t d2 = dx * dx + dy * dy, radius = height / 5;
                // Red falls from 220 at the centre towards 100 at the rim. Comparing squares
                // avoids a root.
                if (d2 < radius * radius) r = 220 - d2 * 120 / (radius * radius), g = 70, b = 60 + dx;
                // The disc stays opaque in front of the sky, so the foreground changes its place
                // from frame to frame.
                const bool background = backdrop && sky && d2 >= radius * radius;
                const uint32_t alpha = background ? 0 : 0xFF000000u;
                pixels[static_cast<size_t>(y) * width + x] =
                    alpha | clamp(r + grain) << 16 | clamp(g + grain) << 8 | clamp(b + grain);
            }
        }
    }
    return frames;
}

// The files of a fixed input, byte for byte: faster coding must not change what a peer reads.
TEST_F(GifEncoderTest, PaletteEncodersWriteTheSameBytesForAFixedInput) {
    // A digest covers the whole file, from colour tables and delays to the LZW codes. A change to
    // the output that is wanted, or an edit to the frame generators above, needs new digests. Rows
    // that end with the digest use the defaults, 8 camera frames.
    struct Case {
        const char* name;
        int32_t width, height;
        int32_t groupSize;  // 0: series
        bool fast;
        bool levelLists;
        int32_t backgroundColors;  // 0: opaque frames
        const char* md5;
        int32_t frames = 8;
        bool scene = false;  // SceneFrames instead of CameraFrames
    } cases[] = {
        {"series", 96, 72, 0, false, false, 0, "534fa91bbf45552842ca1da432938dd1"},
        {"series-odd", 81, 47, 0, false, false, 0, "4190e9e64316ab224980f27c051784cd"},
        {"series-levels", 96, 72, 0, false, true, 16, "cdf216723e8f80aa34c6830d48e5c041"},
        {"grouped", 96, 72, 3, false, false, 0, "4f2e6eb1612abf47fd727039e5d9dbb8"},
        {"grouped-background", 96, 72, 3, false, true, 16, "65b0a2a73c1e0fe989b8dfabf90144a8"},
        {"perframe", 96, 72, 1, true, false, 0, "57d69013513b01563a3d6a35997b5140"},
        {"scene-series", 160, 120, 0, false, false, 0, "d09afdbd46a99142d8b0865c23c7331f", 10, true},
        {"scene-series-backdrop", 160, 120, 0, false, false, 1, "f7466607fc0a9075cc87a8cbec9b3199", 10, true},
        {"scene-series-backdrop16", 160, 120, 0, false, false, 16, "a8d121a3e73eb588bfc9bcc8927dcce6", 10, true},
        {"scene-series-levels", 160, 120, 0, false, true, 4, "589e9237a9fad6a9f9ab773a5fa70db9", 10, true},
        {"scene-grouped", 160, 120, 4, false, false, 0, "82fcc0ccb6293a2f3fb0246aead68c93", 10, true},
        {"scene-grouped-levels", 160, 120, 4, false, true, 8, "680e00d414930696a65f838df074b289", 10, true},
        {"scene-perframe", 160, 120, 1, true, false, 0, "f1a622d7ef3d4df04c9a6a51af922700", 10, true},
    };
    for (const Case& c : cases) {
        GifSettings settings;
        settings.mNumFrameQuantize = c.groupSize;
        settings.mFastEncodeGif = c.fast;
        settings.mUseLevelLeaf = c.levelLists;
        // A 0 leaves the default in place; it also makes the generators below give opaque frames.
        if (c.backgroundColors > 0) settings.mBackgroundColors = c.backgroundColors;
        std::unique_ptr<EncodecBase> encoder;
        if (c.groupSize == 0) {
            encoder = std::make_unique<SeriesGifEncode>(settings);
        } else {
            encoder = std::make_unique<OctreeGifEncode>(settings);
        }
        std::vector<std::vector<uint32_t>> frames =
            c.scene ? SceneFrames(c.width, c.height, c.frames, c.backgroundColors > 0)
                    : CameraFrames(c.width, c.height, c.frames, c.backgroundColors > 0);
        // The case name is the file name too, so a repeated name would overwrite an earlier file.
        const EncodecParam param = Param(c.width, c.height, c.name);
        ASSERT_TRUE(Encode(*encoder, param, frames)) << c.name;
        EXPECT_EQ(Helper::GetMD5String(ReadFile(param.outputName + ".gif")), c.md5) << c.name;
    }
}

TEST_F(GifEncoderTest, LibgdRefusesAShortFrame) {
    GifEncode encoder(mSettings);
    ASSERT_TRUE(encoder.Init(Param(8, 8)));
    ASSERT_TRUE(encoder.Start());
    // An 8 by 8 frame takes 256 bytes; these 10 pixels are 40.
    std::vector<uint32_t> pixels(10);
    ByteBuff frame(reinterpret_cast<uint8_t*>(pixels.data()), 40);
    EXPECT_FALSE(encoder.WriteVideoFrame(frame));
    // The export has failed already, so it is closed without End.
    encoder.Close();
}

}  // namespace
}  // namespace tavlin
