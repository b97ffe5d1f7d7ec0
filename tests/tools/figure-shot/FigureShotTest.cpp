#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/gdi/ImageCodec.h"
#include "platform/sys/Process.h"

namespace {

constexpr uint32_t kBackground = 0x6080A0;  // the sample background
constexpr uint32_t kTop = 0x0E37BF, kSkirt = 0xC0379A, kSkin = 0xF0C8A0;
constexpr int kCentre = 120;

bool Near(uint32_t pixel, uint32_t colour, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

TEST(FigureShot, DressedFigureWavesOnTheBackground) {
    const std::string path = "/tmp/tv_figure_shot_" + std::to_string(::getpid()) + ".png";
    const pid_t pid = sys::StartProcess({TAVLIN_FIGURE_SHOT_PROGRAM, "--out", path}, {"TAVLIN_DISPLAY=headless"});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(sys::WaitProcess(pid), 0);
    std::vector<uint8_t> png;
    ASSERT_TRUE(gdi::ReadWholeFile(path, png));
    std::remove(path.c_str());
    const gdi::DecodedImage image = gdi::DecodeImage(png.data(), png.size());
    ASSERT_TRUE(image.bitmap);
    ASSERT_EQ(image.bitmap->Width(), 240);
    ASSERT_EQ(image.bitmap->Height(), 180);
    auto at = [&](int x, int y) { return image.bitmap->Row(y)[x] & 0xFFFFFF; };

    for (auto [x, y] : {std::pair{0, 0}, {239, 0}, {0, 179}, {239, 179}}) {
        EXPECT_TRUE(Near(at(x, y), kBackground, 4)) << x << "," << y;
    }
    int clothing = 0, skin = 0;
    int shoulder = 180, raisedArm = 180;  // the top rows of the torso and of the sleeve left of it
    for (int y = 0; y < 150; ++y) {
        for (int x = 60; x < 180; ++x) {
            const uint32_t pixel = at(x, y);
            const bool top = Near(pixel, kTop, 30);
            clothing += top || Near(pixel, kSkirt, 30);
            skin += Near(pixel, kSkin, 12);
            if (top && x == kCentre) shoulder = std::min(shoulder, y);
            if (top && x < kCentre - 15) raisedArm = std::min(raisedArm, y);
        }
    }
    EXPECT_GT(clothing, 1000);
    EXPECT_GT(skin, 20);
    // The figure's right hand (on the viewer's left) is up above its shoulder.
    EXPECT_LT(raisedArm + 10, shoulder) << raisedArm << " " << shoulder;
}

}  // namespace
