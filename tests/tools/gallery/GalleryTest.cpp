#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "platform/gdi/ImageCodec.h"
#include "platform/sys/Process.h"

namespace {

// The screenshot of a page's headless run.
gdi::DecodedImage Screenshot(const char* page) {
    const std::string path = "/tmp/tv_gallery_" + std::to_string(::getpid()) + ".png";
    const pid_t pid = sys::StartProcess({TAVLIN_GALLERY_PROGRAM, page, "--screenshot", path}, {"TAVLIN_DISPLAY=headless"});
    std::vector<uint8_t> png;
    if (pid <= 0 || sys::WaitProcess(pid) != 0 || !gdi::ReadWholeFile(path, png)) return {};
    std::remove(path.c_str());
    return gdi::DecodeImage(png.data(), png.size());
}

TEST(Gallery, ScreenshotOfAHeadlessRunShowsTheDialog) {
    const gdi::DecodedImage image = Screenshot("dialog");
    ASSERT_TRUE(image.bitmap);
    ASSERT_EQ(image.bitmap->Width(), 1024);
    // The centred dialog's grey client in the middle of the black screen, its corner still black.
    EXPECT_EQ(image.bitmap->Row(470)[512] & 0xFFFFFF, 0xF0F0F0u);
    EXPECT_EQ(image.bitmap->Row(5)[5] & 0xFFFFFF, 0u);
}

TEST(Gallery, TheLayeredPageShowsATagAndAHalfFadedButtonOverAWindow) {
    const gdi::DecodedImage image = Screenshot("layered");
    ASSERT_TRUE(image.bitmap);
    auto rgb = [&](int32_t x, int32_t y) { return image.bitmap->Row(y)[x] & 0xFFFFFF; };
    const uint32_t below = rgb(200, 350);
    EXPECT_NE(below, 0u);
    // The tag's orange icon and white text in the row of its middle.
    bool icon = false, text = false;
    for (int32_t x = 250; x < 400; ++x) {
        const uint32_t pixel = rgb(x, 190);
        icon = icon || ((pixel >> 16) > 0xD0 && ((pixel >> 8) & 0xFF) > 0x80 && ((pixel >> 8) & 0xFF) < 0xC0 && (pixel & 0xFF) < 0x60);
        text = text || pixel == 0xFFFFFF;
    }
    EXPECT_TRUE(icon);
    EXPECT_TRUE(text);
    // The button, blue but blended with what lies below.
    const uint32_t button = rgb(280, 262);
    EXPECT_NE(button, below);
    EXPECT_GT(button & 0xFF, (button >> 16) + 0x20) << std::hex << button;
    EXPECT_GT(button >> 16, 0x40u) << std::hex << button;
}

}  // namespace
