#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/gdi/ImageCodec.h"
#include "platform/sys/Process.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempFolder.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <X11/Xlib.h>

namespace {

constexpr uint32_t kBackground = 0x6080A0;  // the sample background
constexpr uint32_t kTop = 0x2F6FD0, kSkirt = 0xD65A9A, kSkin = 0xF2C9A4;  // as lit from the front
constexpr int kCentre = 120;

bool Near(uint32_t pixel, uint32_t colour, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// Runs the program with the arguments and the environment and reads the picture it wrote.
gdi::DecodedImage RunShot(std::vector<std::string> arguments, const std::vector<std::string>& environment) {
    const tavlin::test::TempFolder temp("tv_figure_shot");
    const std::string path = temp.File("shot.png");
    arguments.insert(arguments.begin(), {tavlin::build::kFigureShotProgram, "--out", path});
    const pid_t pid = sys::StartProcess(arguments, environment);
    if (pid <= 0 || sys::WaitProcess(pid) != 0) return {};
    std::vector<uint8_t> png;
    const bool read = gdi::ReadWholeFile(path, png);
    return read ? gdi::DecodeImage(png.data(), png.size()) : gdi::DecodedImage{};
}

// Runs the program with the arguments and extra environment entries; its exit status and what it
// printed.
std::pair<int, std::string> RunForOutput(std::vector<std::string> arguments, const std::vector<std::string>& environment) {
    arguments.insert(arguments.begin(), tavlin::build::kFigureShotProgram);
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
    const tavlin::test::TempFolder temp("tv_figure_shot_missing");
    const auto [status, printed] =
        RunForOutput({"--out", temp.File("shot.png"), "--missing", "res/cfg/001_fskin"},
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
    int shoulder = 180, raisedArm = 180;  // the top rows of the torso and of the bare arm left of it
    for (int y = 0; y < 150; ++y) {
        for (int x = 60; x < 180; ++x) {
            const uint32_t pixel = at(x, y);
            const bool top = Near(pixel, kTop, 30);
            clothing += top || Near(pixel, kSkirt, 30);
            skin += Near(pixel, kSkin, 12);
            if (top && x == kCentre) shoulder = std::min(shoulder, y);
            if (Near(pixel, kSkin, 30) && x < kCentre - 20) raisedArm = std::min(raisedArm, y);
        }
    }
    EXPECT_GT(clothing, 500) << clothing;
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
    ASSERT_GT(clothing, 300) << clothing;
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

// A desktop figure that walks takes its window along: at the far end of its way (1200 ms) the figure
// stands well to the right of where it stood at the start.
TEST(FigureShot, AWalkingDesktopFigureMovesItsWindow) {
    Xvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    auto clothingCentre = [&server](const char* time) {
        const gdi::DecodedImage image =
            RunShot({"--desktop", "--animation", "walk", "--time", time},
                    {"DISPLAY=" + server.Name(), "TAVLIN_DISPLAY=x11", "ASAN_OPTIONS=detect_leaks=0"});
        if (!image.bitmap) return -1;
        int left = image.bitmap->Width(), right = -1;
        for (int y = 0; y < image.bitmap->Height(); ++y) {
            for (int x = 0; x < image.bitmap->Width(); ++x) {
                const uint32_t pixel = image.bitmap->Row(y)[x] & 0xFFFFFF;
                if (!Near(pixel, kTop, 30) && !Near(pixel, kSkirt, 30)) continue;
                left = std::min(left, x), right = std::max(right, x);
            }
        }
        return right < 0 ? -1 : (left + right) / 2;
    };
    const int start = clothingCentre("40");
    const int far = clothingCentre("1200");
    ASSERT_GE(start, 0);
    ASSERT_GE(far, 0);
    EXPECT_GE(far - start, 25) << start << " to " << far;
}

// The contact sheet: every outfit of the sample list in every sample animation, a shot at several
// times of each. In every shot the figure is whole (no hand apart from its arm), clear of the top
// edge; the suit shows its green, the face without glasses its eye colour.
TEST(FigureShot, EveryOutfitInEveryAnimationStaysWholeAndInFrame) {
    const std::vector<std::string> animations = {"idle", "wave", "walk", "dance"};
    const std::vector<int> outfits = {1, 2, 3, 4};
    const int times = 3;
    const gdi::DecodedImage image = RunShot(
        {"--outfit", "1,2,3,4", "--animation", "idle,wave,walk,dance", "--time", "300,1100,1900"}, {"TAVLIN_DISPLAY=headless"});
    ASSERT_TRUE(image.bitmap);
    ASSERT_EQ(image.bitmap->Width(), 240 * times);
    ASSERT_EQ(image.bitmap->Height(), 180 * static_cast<int>(outfits.size() * animations.size()));
    constexpr int kShotWidth = 240, kBandTop = 155;  // the subtitle band below
    constexpr uint32_t kSuit = 0x2E7D52, kEyes = 0x3C9A48;  // the male face's green
    for (size_t row = 0; row < outfits.size() * animations.size(); ++row) {
        const int outfit = outfits[row / animations.size()];
        const std::string& animation = animations[row % animations.size()];
        for (int column = 0; column < times; ++column) {
            const std::string shot = "outfit " + std::to_string(outfit) + " " + animation + " shot " + std::to_string(column);
            auto at = [&](int x, int y) { return image.bitmap->Row(static_cast<int>(row) * 180 + y)[column * kShotWidth + x] & 0xFFFFFF; };
            // The figure's pixels and their pieces, eight neighbours joining.
            std::vector<int> piece(kShotWidth * kBandTop, -1);
            std::vector<int> sizes;
            int top = kBandTop, figure = 0, suit = 0, eyes = 0;
            for (int y = 0; y < kBandTop; ++y) {
                for (int x = 0; x < kShotWidth; ++x) {
                    if (Near(at(x, y), kBackground, 3) || piece[y * kShotWidth + x] >= 0) continue;
                    const int id = static_cast<int>(sizes.size());
                    sizes.push_back(0);
                    std::vector<std::pair<int, int>> stack{{x, y}};
                    piece[y * kShotWidth + x] = id;
                    while (!stack.empty()) {
                        auto [px, py] = stack.back();
                        stack.pop_back();
                        ++sizes[id];
                        for (int dy = -1; dy <= 1; ++dy) {
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int nx = px + dx, ny = py + dy;
                                if (nx < 0 || ny < 0 || nx >= kShotWidth || ny >= kBandTop) continue;
                                if (piece[ny * kShotWidth + nx] >= 0 || Near(at(nx, ny), kBackground, 3)) continue;
                                piece[ny * kShotWidth + nx] = id;
                                stack.push_back({nx, ny});
                            }
                        }
                    }
                }
            }
            for (int y = 0; y < kBandTop; ++y) {
                for (int x = 0; x < kShotWidth; ++x) {
                    if (piece[y * kShotWidth + x] < 0) continue;
                    ++figure;
                    top = std::min(top, y);
                    suit += Near(at(x, y), kSuit, 30);
                    eyes += Near(at(x, y), kEyes, 40) && y < top + 45;
                }
            }
            ASSERT_GT(figure, 2000) << shot;
            const int largest = *std::max_element(sizes.begin(), sizes.end());
            EXPECT_EQ(largest, figure) << shot << ": the figure falls apart in " << sizes.size() << " pieces";
            EXPECT_GE(top, 4) << shot;
            if (outfit == 3) {
                EXPECT_GT(suit, 400) << shot;
            }
            if (outfit == 2) {
                EXPECT_GE(eyes, animation == "walk" ? 1 : 3) << shot;  // side on in the walk: one eye shows
            }
        }
    }
}

// The sample walk, shot at every quarter stride: the figure walks side on, so at mid-stride (300 ms
// into a 1200 ms stride) its feet stand at least a third of a leg apart; it walks to the right, then
// back to the left past where it started.
TEST(FigureShot, TheWalkStridesAndCrossesTheFrame) {
    const gdi::DecodedImage image = RunShot({"--outfit", "1", "--animation", "walk", "--time", "0,300,1200,3300"},
                                            {"TAVLIN_DISPLAY=headless"});
    ASSERT_TRUE(image.bitmap);
    ASSERT_EQ(image.bitmap->Width(), 240 * 4);
    constexpr int kShotWidth = 240, kBandTop = 155;
    struct Shot {
        int top = kBandTop, bottom = 0, left = kShotWidth, right = 0;
        std::vector<int> soleColumns;  // the figure's columns in its lowest eight rows
    };
    std::vector<Shot> shots(4);
    for (int column = 0; column < 4; ++column) {
        Shot& shot = shots[column];
        auto figure = [&](int x, int y) { return !Near(image.bitmap->Row(y)[column * kShotWidth + x] & 0xFFFFFF, kBackground, 3); };
        for (int y = 0; y < kBandTop; ++y) {
            for (int x = 0; x < kShotWidth; ++x) {
                if (!figure(x, y)) continue;
                shot.top = std::min(shot.top, y);
                shot.bottom = std::max(shot.bottom, y);
                shot.left = std::min(shot.left, x);
                shot.right = std::max(shot.right, x);
            }
        }
        for (int x = 0; x < kShotWidth; ++x) {
            for (int y = shot.bottom - 7; y <= shot.bottom; ++y) {
                if (figure(x, y)) {
                    shot.soleColumns.push_back(x);
                    break;
                }
            }
        }
        ASSERT_GT(shot.bottom - shot.top, 100) << "shot " << column;
    }
    // The feet at mid-stride: the widest gap between the sole columns splits the two feet.
    const Shot& stride = shots[1];
    const int leg = (stride.bottom - stride.top) * 2 / 5;
    int gapAt = 0, gap = 0;
    for (size_t i = 1; i < stride.soleColumns.size(); ++i) {
        if (stride.soleColumns[i] - stride.soleColumns[i - 1] > gap) {
            gap = stride.soleColumns[i] - stride.soleColumns[i - 1];
            gapAt = static_cast<int>(i);
        }
    }
    ASSERT_GT(gapAt, 0) << "one foot only";
    auto middle = [](const std::vector<int>& columns, size_t from, size_t to) {
        return (columns[from] + columns[to - 1]) / 2;
    };
    const int feetApart = middle(stride.soleColumns, gapAt, stride.soleColumns.size()) - middle(stride.soleColumns, 0, gapAt);
    EXPECT_GE(feetApart * 3, leg) << "feet " << feetApart << " px apart, a leg about " << leg << " px";
    // Where the figure stands: to the right at the turn (1200 ms), left of the start on the way back.
    auto centre = [](const Shot& shot) { return (shot.left + shot.right) / 2; };
    EXPECT_GE(centre(shots[2]) - centre(shots[0]), 25);
    EXPECT_LE(centre(shots[3]) - centre(shots[0]), -20);
}

}  // namespace
