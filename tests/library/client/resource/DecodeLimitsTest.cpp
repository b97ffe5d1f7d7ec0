/*
 * Checks that limits given in the ConstOption section reach the decoders. Each test writes options
 * to a temporary ini file, turns them into a picture or X file limit, and reads input on both
 * sides of it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/client/resource/DecodeLimits.h"
#include "library/common/ClientOptions.h"
#include "library/common/IniConfig.h"
#include "library/xparser/XContent.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/ImageCodec.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

// An empty string leaves the section without keys, which yields the default limits.
ClientOptions OptionsFrom(const std::string& constOptions) {
    const test::TempFolder temp("tavlin_limits");
    IniConfig ini(temp.Write("limits.ini", "[ConstOption]\n" + constOptions));
    return ClientOptions(ini);
}

std::vector<uint8_t> Png(int32_t width, int32_t height) {
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(gdi::EncodeImage(*gdi::Bitmap::Create(width, height, true), gdi::ImageFormat::Png, bytes));
    return bytes;
}

class DecodeLimitsTest : public ::testing::Test {
protected:
    // The picture limit is global to the process. Restoring the default here, even after a failed
    // assertion, keeps a small limit from reaching later tests.
    ~DecodeLimitsTest() override { ApplyPictureLimit(OptionsFrom("")); }
};

TEST_F(DecodeLimitsTest, ThePictureOptionBoundsEveryPictureRead) {
    ApplyPictureLimit(OptionsFrom("MAX_PICTURE_PIXELS=1048576\n"));
    const struct {
        int32_t width, height;
        bool read;
    } cases[] = {{1024, 1024, true}, {1025, 1024, false}, {2048, 513, false}};
    // The limit is inclusive and counts pixels, not sides: 1024 x 1024 is exactly 1048576 and is
    // read, while 1025 x 1024 = 1049600 and 2048 x 513 = 1050624 are refused.
    for (const auto& c : cases) {
        const std::vector<uint8_t> png = Png(c.width, c.height);
        gdi::Image image;
        EXPECT_EQ(image.LoadFromMemory(png.data(), png.size()), c.read) << c.width << 'x' << c.height;
    }
    ApplyPictureLimit(OptionsFrom(""));
    EXPECT_EQ(gdi::MaxPixels(), 16u * 1024 * 1024);
}

TEST_F(DecodeLimitsTest, TheXFileOptionsBoundWhatOneFileMayHold) {
    // Three different values, so that an option stored in the wrong field would show.
    const XP::XParser::Limits limits = XFileLimits(OptionsFrom("MAX_X_OBJECTS=3\nMAX_X_FRAMES=4\nMAX_X_BONES=5\n"));
    EXPECT_EQ(limits.maxObjects, 3u);
    EXPECT_EQ(limits.maxFrames, 4u);
    EXPECT_EQ(limits.maxBones, 5u);
    const std::string file = std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/tests/fixtures/xfile/skinned.x";
    XP::XContent small, whole;
    // The same file fails under the small limits and parses under the defaults, so the refusal
    // comes from the limits and not from the file.
    EXPECT_FALSE(XP::XParser(limits).Parse(file, &small, nullptr));
    EXPECT_TRUE(XP::XParser(XFileLimits(OptionsFrom(""))).Parse(file, &whole, nullptr));
    small.Release();
    whole.Release();
}

}  // namespace
}  // namespace tavlin
