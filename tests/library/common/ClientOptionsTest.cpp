/*
 * Checks how client options are built from an ini file: built-in defaults, values computed from
 * other options, and limits on values that would be unusable. Each test writes a small text to a
 * temporary file, reads it through IniConfig and compares the resulting fields. The last test
 * reads the sample file from the source tree instead and compares it with the defaults.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "library/common/ClientOptions.h"
#include "library/common/IniConfig.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

// Options read from a system file with the given text.
ClientOptions OptionsFrom(const std::string& text) {
    // The folder and the ini object both end when the function returns, so the options must not
    // depend on either afterwards.
    const test::TempFolder temp("tavlin_options");
    const std::string path = temp.Write("options.ini", text);
    IniConfig ini(path);
    return ClientOptions(ini);
}

TEST(ClientOptionsTest, EmptyFileGivesTheDefaults) {
    const ClientOptions options = OptionsFrom("");
    EXPECT_EQ(options.GAME_FPS, 30);
    // Computed from the frame rate: 1000 / 30 = 33 milliseconds, rounded down.
    EXPECT_EQ(options.OUTPUT_MAX_FRAME_TIME, 33);
    EXPECT_EQ(options.GIF_ANIMATION_SUBTITLE_RECT, (win::RECT{0, 122, 98, 142}));
    EXPECT_EQ(options.WINDOW_WRAPPER_COLOR, 0xFFCEF1FFu);
    EXPECT_EQ(options.BASE_AT, (dx::D3DXVECTOR3{0, 64, 0}));
    EXPECT_EQ(options.WATERMARK_IMG, "res\\local\\water_bg.tga");
    EXPECT_EQ(options.RECONNECT_INTERVAL, 5000);
    EXPECT_EQ(options.BUY_TOKEN_TIMEOUT, 15000);
    EXPECT_EQ(options.ITEM_USE_TIMEOUT, 15000);
    EXPECT_EQ(options.FLV_AUDIO_FREQUENCY, 22050);
    EXPECT_EQ(options.MAX_CONFIG_FILE_SIZE, 256 * 1024);
    EXPECT_EQ(options.MAX_X_FILE_SIZE, 8 * 1024 * 1024);
    EXPECT_STREQ(options.UI_SEC, "UIOption");
    EXPECT_STREQ(options.MAIN_WND_TITLE, "tavlin client");
}

// The subtitle rectangle starts at the preview height and is 20 high, so width 100 and height 200
// give 0, 200, 100, 220. The frame time becomes 1000 / 25 = 40. Section and key names are written
// in lower case here and must still be found.
TEST(ClientOptionsTest, ComputedDefaultsFollowTheValuesRead) {
    const ClientOptions options = OptionsFrom(
        "[constoption]\nEXPRESSION_PREVIEW_WND_HEIGHT=200\nexpression_preview_wnd_width=100\ngame_fps=25\n");
    EXPECT_EQ(options.GIF_ANIMATION_SUBTITLE_RECT, (win::RECT{0, 200, 100, 220}));
    EXPECT_EQ(options.GAME_FPS, 25);
    EXPECT_EQ(options.OUTPUT_MAX_FRAME_TIME, 40);

    // A value in the file wins over the computed one, which would be 1000 / 20 = 50.
    const ClientOptions explicitValues = OptionsFrom(
        "[ConstOption]\nGAME_FPS=20\nOUTPUT_MAX_FRAME_TIME=7\nGIF_ANIMATION_SUBTITLE_RECT=1,2,3,4\n");
    EXPECT_EQ(explicitValues.OUTPUT_MAX_FRAME_TIME, 7);
    EXPECT_EQ(explicitValues.GIF_ANIMATION_SUBTITLE_RECT, (win::RECT{1, 2, 3, 4}));
}

// Each export format has its own section with the same key names. FPS under OUTPUT_FLV must
// therefore change only the FLV rate, while the other two keep 25 and 6.
TEST(ClientOptionsTest, ExportSectionsShareKeyNames) {
    const ClientOptions options = OptionsFrom("[OUTPUT_FLV]\nFPS=12\n[OUTPUT_3GP]\nVIDEO_WIDTH=320\n");
    EXPECT_EQ(options.FLV_FPS, 12);
    EXPECT_EQ(options.MPG_FPS, 25);
    EXPECT_EQ(options.GP3_FPS, 6);
    EXPECT_EQ(options.GP3_VIDEO_WIDTH, 320);
}

// Zero, negative numbers and text that is no number all give the default. The fallback has to come
// before the computed values: with GAME_FPS=0 the frame time is still 1000 / 30 = 33 and not a
// division by zero.
TEST(ClientOptionsTest, DivisorsKeepTheirDefaultsWhenNotPositive) {
    const ClientOptions options = OptionsFrom(
        "[ConstOption]\nGAME_FPS=0\nOUTPUT_FPS=-5\nOUTPUT_GIF_FPS=x\nANIMATION_SPEED=-1.5\n"
        "BASE_SOUND_FREQUENCY=0\nMAX_CONFIG_FILE_SIZE=0\nMAX_X_FILE_SIZE=-1\n[SoundOption]\nPREIVEW_SAMPLE_GAP=0\n"
        "RECORD_SAMPLE_CHANNEL=-2\n[OUTPUT_MPG]\nFPS=0\nAUDIO_FREQUENCY=-1\n");
    EXPECT_EQ(options.GAME_FPS, 30);
    EXPECT_EQ(options.OUTPUT_MAX_FRAME_TIME, 33);
    EXPECT_EQ(options.OUTPUT_FPS, 25);
    EXPECT_EQ(options.OUTPUT_GIF_FPS, 6);
    EXPECT_FLOAT_EQ(options.ANIMATION_SPEED, 4.8f);
    EXPECT_EQ(options.BASE_SOUND_FREQUENCY, 44100);
    EXPECT_EQ(options.PREIVEW_SAMPLE_GAP, 20);
    EXPECT_EQ(options.RECORD_SAMPLE_CHANNEL, 2);
    EXPECT_EQ(options.MPG_FPS, 25);
    EXPECT_EQ(options.MPG_AUDIO_FREQUENCY, 44100);
    EXPECT_EQ(options.MAX_CONFIG_FILE_SIZE, 256 * 1024);
    EXPECT_EQ(options.MAX_X_FILE_SIZE, 8 * 1024 * 1024);
}

// Too large a gap is cut to 1000 and not replaced by the default of 20, unlike the non-positive
// values above. The smallest useful gap, 1, is kept.
TEST(ClientOptionsTest, PreviewSampleGapStaysWithinASecond) {
    const std::pair<const char*, int32_t> cases[] = {{"1000", 1000}, {"1001", 1000}, {"999999", 1000}, {"1", 1}};
    for (const auto& [text, expected] : cases) {
        const ClientOptions options = OptionsFrom(std::string("[SoundOption]\nPREIVEW_SAMPLE_GAP=") + text + "\n");
        EXPECT_EQ(options.PREIVEW_SAMPLE_GAP, expected) << text;
    }
}

TEST(ClientOptionsTest, SampleSystemFileHoldsTheDefaults) {
    const char* root = std::getenv("TAVLIN_SOURCE_DIR");
    // The test needs this environment variable to find the source tree. It has to stop here when
    // the variable is unset, since a std::string cannot be built from a null pointer.
    ASSERT_NE(root, nullptr);
    IniConfig ini(std::string(root) + "/assets/common/system.ini");
    const ClientOptions sample(ini);
    // A default changed in the code must be changed in the sample file as well, or the comparisons
    // below fail.
    const ClientOptions defaults = OptionsFrom("");
    EXPECT_EQ(sample.GIF_ANIMATION_SUBTITLE_RECT, defaults.GIF_ANIMATION_SUBTITLE_RECT);
    EXPECT_EQ(sample.WINDOW_WRAPPER_COLOR, defaults.WINDOW_WRAPPER_COLOR);
    EXPECT_EQ(sample.PIERCED_COLOR, defaults.PIERCED_COLOR);
    EXPECT_EQ(sample.BASE_AT, defaults.BASE_AT);
    EXPECT_FLOAT_EQ(sample.ANIMATION_SPEED, defaults.ANIMATION_SPEED);
    EXPECT_EQ(sample.SUBTITLE_BACKGROUND_IMG, defaults.SUBTITLE_BACKGROUND_IMG);
    EXPECT_EQ(sample.MAX_RECORD_TIME, defaults.MAX_RECORD_TIME);
    EXPECT_EQ(sample.MAX_SAMPLE_PREVIEW_LENGTH, defaults.MAX_SAMPLE_PREVIEW_LENGTH);
    EXPECT_EQ(sample.GP3_AUDIO_FREQUENCY, defaults.GP3_AUDIO_FREQUENCY);
    EXPECT_EQ(sample.INVALID_ROOM_ID, defaults.INVALID_ROOM_ID);
    EXPECT_EQ(sample.MAX_CONFIG_FILE_SIZE, defaults.MAX_CONFIG_FILE_SIZE);
    EXPECT_EQ(sample.MAX_X_FILE_SIZE, defaults.MAX_X_FILE_SIZE);
    EXPECT_EQ(sample.MAX_PICTURE_PIXELS, defaults.MAX_PICTURE_PIXELS);
    EXPECT_EQ(sample.MAX_X_OBJECTS, defaults.MAX_X_OBJECTS);
    EXPECT_EQ(sample.MAX_X_FRAMES, defaults.MAX_X_FRAMES);
    EXPECT_EQ(sample.MAX_X_BONES, defaults.MAX_X_BONES);
}

}  // namespace
}  // namespace tavlin
