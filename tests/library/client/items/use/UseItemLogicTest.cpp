/*
 * Checks that MakeSmallSnapShot cuts a 60 x 60 square out of a 240 x 180 picture without scaling
 * it, using pixels that carry their own coordinates as colours.
 */
#include "library/client/items/use/UseItemLogic.h"

#include <gtest/gtest.h>

#include "platform/gdi/Image.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

TEST(UseItemLogicSnapshotTest, TheSmallSnapshotIsTheClipSquareOneToOne) {
    gdi::Image source;
    ASSERT_TRUE(source.Create(240, -180, 32));
    // Each pixel names its place: red x, green y.
    for (int32_t y = 0; y < 180; ++y) {
        for (int32_t x = 0; x < 240; ++x) source.GetBitmap()->SetPixel(x, y, 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8));
    }
    gdi::Image small;
    ASSERT_TRUE(UseItemLogic::MakeSmallSnapShot(source, small));
    ASSERT_EQ(small.GetWidth(), 60);
    ASSERT_EQ(small.GetHeight(), 60);
    // The square starts at (90, 38) in the source, so small pixel (30, 17) must hold red 120 and
    // green 55. The four corners would reveal any scaling or mirroring.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{59, 0}, std::pair{0, 59}, std::pair{59, 59}, std::pair{30, 17}}) {
        const uint32_t pixel = small.GetBitmap()->Pixel(x, y);
        EXPECT_EQ((pixel >> 16) & 0xFF, uint32_t(90 + x)) << x << "," << y;
        EXPECT_EQ((pixel >> 8) & 0xFF, uint32_t(38 + y)) << x << "," << y;
    }
}

}  // namespace
}  // namespace tavlin::test
