/*
 * Checks how GIF export settings are read from two ini texts, with [DebugOption] and [ConstOption]
 * in the system text and [GifEncode] in the encoder text. Both tests go through Read, which writes
 * the texts to real files, parses them and returns the settings by value. One test pins the
 * defaults, the other the accepted values and the limits on out-of-range ones.
 */
#include "library/client/export/GifSettings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "GifTestSupport.h"
#include "library/common/ClientOptions.h"
#include "library/common/IniConfig.h"

namespace tavlin {
namespace {

GifSettings Read(const std::string& systemText, const std::string& encoderText) {
    test::TempFolder folder;
    // Each ofstream is a temporary that closes at the end of its statement, so the text is on disk
    // before IniConfig gets the path.
    std::ofstream(folder.Path() + "system.ini") << systemText;
    std::ofstream(folder.Path() + "active.ini") << encoderText;
    IniConfig system(folder.Path() + "system.ini");
    IniConfig encoder(folder.Path() + "active.ini");
    ClientOptions options(system);
    // Empty encoder text passes a null pointer, so it stands for having no encoder config at all.
    return ReadGifSettings(options, system, encoderText.empty() ? nullptr : &encoder);
}

TEST(GifSettingsTest, DefaultsWithEmptyFiles) {
    const GifSettings settings = Read("", "");
    EXPECT_EQ(settings.mEncoder, GifEncoderKind::Series);
    EXPECT_FALSE(settings.mUseLevelLeaf);
    EXPECT_EQ(settings.mBackgroundColors, 1);
    EXPECT_FLOAT_EQ(settings.mDelayRatio, 1.0f);
    EXPECT_EQ(settings.mNumFrameQuantize, 1);  // the key's default 0 stands for 1
    EXPECT_FALSE(settings.mFastEncodeGif);
    EXPECT_FALSE(settings.mLoops);
    EXPECT_FALSE(settings.mGlobalColorMap);
}

TEST(GifSettingsTest, ValuesAndRanges) {
    const GifSettings settings = Read(
        "[DebugOption]\nGifEncode=1\nNumFrameQuantize=5\nFastEncodeGif=1\n"
        "[ConstOption]\nuse_level_leaf=1\ngif_bk_color=300\nOUTPUT_GIF_DELAY_RATIO=0\n",
        "[GifEncode]\nLoops=1\nGlobalCM=1\n");
    EXPECT_EQ(settings.mEncoder, GifEncoderKind::Octree);
    EXPECT_EQ(settings.mNumFrameQuantize, 5);
    EXPECT_TRUE(settings.mFastEncodeGif);
    EXPECT_TRUE(settings.mUseLevelLeaf);
    // 300 is cut to the upper limit 255, while the delay ratio of 0 checked next falls back to
    // 1.0.
    EXPECT_EQ(settings.mBackgroundColors, 255);
    EXPECT_FLOAT_EQ(settings.mDelayRatio, 1.0f);
    EXPECT_TRUE(settings.mLoops);
    EXPECT_TRUE(settings.mGlobalColorMap);
    EXPECT_EQ(Read("[ConstOption]\ngif_bk_color=0\n", "").mBackgroundColors, 1);
    EXPECT_EQ(Read("[DebugOption]\nNumFrameQuantize=-3\n", "").mNumFrameQuantize, 1);
}

}  // namespace
}  // namespace tavlin
