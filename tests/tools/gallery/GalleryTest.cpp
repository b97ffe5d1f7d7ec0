#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "platform/gdi/ImageCodec.h"
#include "platform/sys/Process.h"

namespace {

TEST(Gallery, ScreenshotOfAHeadlessRunShowsTheDialog) {
    const std::string path = "/tmp/tv_gallery_" + std::to_string(::getpid()) + ".png";
    const pid_t pid = sys::StartProcess({TAVLIN_GALLERY_PROGRAM, "dialog", "--screenshot", path}, {"TAVLIN_DISPLAY=headless"});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(sys::WaitProcess(pid), 0);
    std::vector<uint8_t> png;
    ASSERT_TRUE(gdi::ReadWholeFile(path, png));
    std::remove(path.c_str());
    const gdi::DecodedImage image = gdi::DecodeImage(png.data(), png.size());
    ASSERT_TRUE(image.bitmap);
    ASSERT_EQ(image.bitmap->Width(), 1024);
    // The centred dialog's grey client in the middle of the black screen, its corner still black.
    EXPECT_EQ(image.bitmap->Row(470)[512] & 0xFFFFFF, 0xF0F0F0u);
    EXPECT_EQ(image.bitmap->Row(5)[5] & 0xFFFFFF, 0u);
}

}  // namespace
