#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/gdi/ImageCodec.h"
#include "platform/sys/Process.h"
#include "tests/platform/win/Xvfb.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <X11/Xlib.h>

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

// Runs the program with the arguments and the environment and reads the picture it wrote.
gdi::DecodedImage RunShot(std::vector<std::string> arguments, const std::vector<std::string>& environment) {
    const std::string path = "/tmp/tv_figure_shot_" + std::to_string(::getpid()) + ".png";
    arguments.insert(arguments.begin(), {TAVLIN_FIGURE_SHOT_PROGRAM, "--out", path});
    const pid_t pid = sys::StartProcess(arguments, environment);
    if (pid <= 0 || sys::WaitProcess(pid) != 0) return {};
    std::vector<uint8_t> png;
    const bool read = gdi::ReadWholeFile(path, png);
    std::remove(path.c_str());
    return read ? gdi::DecodeImage(png.data(), png.size()) : gdi::DecodedImage{};
}

// Runs the program with the arguments and extra environment entries; its exit status and what it
// printed.
std::pair<int, std::string> RunForOutput(std::vector<std::string> arguments, const std::vector<std::string>& environment) {
    arguments.insert(arguments.begin(), TAVLIN_FIGURE_SHOT_PROGRAM);
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries(environment);
    for (char** entry = environ; *entry; ++entry) entries.emplace_back(*entry);
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {-1, ""};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, size_t(n));
    ::close(out[0]);
    return {pid > 0 ? sys::WaitProcess(pid) : -1, printed};
}

// A figure whose configuration the web host does not have ends the program with status 1 and a
// message; the sanitizers' own exit statuses tell a crash in the clearing apart.
TEST(FigureShot, AMissingConfigurationEndsWithAMessage) {
    const auto [status, printed] = RunForOutput(
        {"--out", "/tmp/tv_figure_shot_missing_" + std::to_string(::getpid()) + ".png", "--missing", "res/cfg/001_fskin"},
        {"TAVLIN_DISPLAY=headless", "ASAN_OPTIONS=exitcode=86", "UBSAN_OPTIONS=exitcode=87"});
    EXPECT_EQ(status, 1) << printed;
    EXPECT_NE(printed.find("figure-shot: the figure failed to load"), std::string::npos) << printed;
}

// The figure tool draws through the whole client without the web engine library.
TEST(FigureShot, LinksNoWebEngine) {
    const auto [status, printed] = RunForOutput({}, {"LD_TRACE_LOADED_OBJECTS=1"});
    ASSERT_EQ(status, 0);
    EXPECT_NE(printed.find("libc.so"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("webkit"), std::string::npos) << printed;
}

TEST(FigureShot, DressedFigureWavesOnTheBackground) {
    const gdi::DecodedImage image = RunShot({}, {"TAVLIN_DISPLAY=headless"});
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

// Without a compositing manager the layered window is shaped by its alpha: the desktop shows
// around the figure, never a black box.
TEST(FigureShot, DesktopFigureStandsOnTheX11Desktop) {
    Xvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    constexpr uint32_t kDesktop = 0x305070;
    ::Display* display = XOpenDisplay(server.Name().c_str());  // open for the whole run: the root keeps its colour
    ASSERT_NE(display, nullptr);
    XSetWindowBackground(display, DefaultRootWindow(display), kDesktop);
    XClearWindow(display, DefaultRootWindow(display));
    XSync(display, False);
    // Leaks of the system's X and bus libraries are not the program's.
    const gdi::DecodedImage image =
        RunShot({"--desktop"}, {"DISPLAY=" + server.Name(), "TAVLIN_DISPLAY=x11", "ASAN_OPTIONS=detect_leaks=0"});
    XCloseDisplay(display);
    ASSERT_TRUE(image.bitmap);
    const int width = image.bitmap->Width(), height = image.bitmap->Height();
    int left = width, top = height, right = -1, bottom = -1, clothing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = image.bitmap->Row(y)[x] & 0xFFFFFF;
            if (!Near(pixel, kTop, 30) && !Near(pixel, kSkirt, 30)) continue;
            ++clothing;
            left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        }
    }
    ASSERT_GT(clothing, 500);
    int desktop = 0, black = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const uint32_t pixel = image.bitmap->Row(y)[x] & 0xFFFFFF;
            desktop += pixel == kDesktop;
            black += pixel == 0;
        }
    }
    // Between the raised arm and the body and beside the skirt the desktop shows; black is only the
    // figure's own (eyes, hair), not a box around it.
    EXPECT_GT(desktop, 300);
    EXPECT_LT(black, 100) << desktop;
    EXPECT_EQ(image.bitmap->Row(height - 1)[width - 1] & 0xFFFFFF, kDesktop);
}

}  // namespace
