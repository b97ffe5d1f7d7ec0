#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/gdi/ImageCodec.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/sys/Process.h"
#include "tests/library/client/desktop/XScreen.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempFolder.h"

namespace {

// A button or static the page showed: screen rectangle, caption width in its font, caption.
struct Control {
    std::string kind;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t captionWidth = 0;
    std::string caption;
};

// A page's headless run: its exit code (3: a skin id without picture), screen and controls.
struct PageRun {
    int exitCode = -1;
    gdi::DecodedImage image;
    std::vector<Control> controls;
};

std::string TempPath(const std::string& name) {
    static const tavlin::test::TempFolder folder("tv_gallery");
    return folder.File(name);
}

std::vector<Control> ReadControls(const std::string& list) {
    std::vector<Control> controls;
    std::ifstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        Control control;
        in >> control.kind >> control.left >> control.top >> control.right >> control.bottom >> control.captionWidth;
        in.get();
        std::getline(in, control.caption);
        controls.push_back(control);
    }
    return controls;
}

// Kept for a reviewer when TAVLIN_PICTURE_DIR names a folder.
void KeepPicture(const std::string& png, const std::string& name) {
    if (const char* pictures = std::getenv("TAVLIN_PICTURE_DIR")) {
        std::ifstream from(png, std::ios::binary);
        std::ofstream(std::string(pictures) + "/" + name, std::ios::binary) << from.rdbuf();
    }
}

PageRun RunPage(const std::string& page, const std::string& language = "zh") {
    const std::string png = TempPath(page + "_" + language + ".png");
    const std::string list = TempPath(page + "_" + language + ".txt");
    PageRun run;
    const pid_t pid = sys::StartProcess(
        {tavlin::build::kGalleryProgram, page, "--lang", language, "--screenshot", png, "--controls", list},
        {"TAVLIN_DISPLAY=headless"});
    run.exitCode = pid > 0 ? sys::WaitProcess(pid) : -1;
    std::vector<uint8_t> bytes;
    if (gdi::ReadWholeFile(png, bytes)) run.image = gdi::DecodeImage(bytes.data(), bytes.size());
    run.controls = ReadControls(list);
    KeepPicture(png, "gallery_" + page + "_" + language + ".png");
    std::remove(png.c_str());
    std::remove(list.c_str());
    return run;
}

// Pixels inside the rectangle that stand out from its most common colour: words or an icon.
int32_t InkInside(const gdi::Bitmap& screen, const Control& c) {
    std::map<uint32_t, int32_t> counts;
    std::vector<uint32_t> pixels;
    for (int32_t y = std::max(c.top, 0); y < std::min(c.bottom, screen.Height()); ++y)
        for (int32_t x = std::max(c.left, 0); x < std::min(c.right, screen.Width()); ++x)
            pixels.push_back(screen.Row(y)[x] & 0xFFFFFF);
    for (uint32_t p : pixels) ++counts[p];
    if (counts.empty()) return 0;
    const uint32_t face =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    auto channel = [](uint32_t p, int shift) { return static_cast<int32_t>((p >> shift) & 0xFF); };
    int32_t ink = 0;
    for (uint32_t p : pixels) {
        int32_t most = 0;
        for (int shift : {0, 8, 16}) most = std::max(most, std::abs(channel(p, shift) - channel(face, shift)));
        ink += most > 96;
    }
    return ink;
}

// Rows inside the control's edge (3 pixels) holding ink, as InkInside tells it in each row: the
// height its words are drawn at.
int32_t InkRows(const gdi::Bitmap& screen, const Control& c) {
    int32_t rows = 0;
    for (int32_t y = c.top + 3; y < c.bottom - 3; ++y) {
        rows += InkInside(screen, {c.kind, c.left + 3, y, c.right - 3, y + 1, 0, ""}) > 0;
    }
    return rows;
}

TEST(Gallery, ScreenshotOfAHeadlessRunShowsTheDialog) {
    const gdi::DecodedImage image = RunPage("dialog").image;
    ASSERT_TRUE(image.bitmap);
    ASSERT_EQ(image.bitmap->Width(), 1024);
    // The centred dialog's grey client in the middle of the black screen, its corner still black.
    EXPECT_EQ(image.bitmap->Row(470)[512] & 0xFFFFFF, 0xF0F0F0u);
    EXPECT_EQ(image.bitmap->Row(5)[5] & 0xFFFFFF, 0u);
}

TEST(Gallery, TheLayeredPageShowsATagAndAHalfFadedButtonOverAWindow) {
    const gdi::DecodedImage image = RunPage("layered").image;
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

// Public bubbles in two colours, a private bubble of glyphs and a behaviour-text bubble stand over the
// window, each a light body inside a coloured edge, with the window around them.
TEST(Gallery, TheBubblesPageShowsTheThreeShapesOverAWindow) {
    for (const char* language : {"zh", "en"}) {
        SCOPED_TRACE(language);
        const PageRun run = RunPage("bubbles", language);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_TRUE(run.image.bitmap);
        auto rgb = [&](int32_t x, int32_t y) { return run.image.bitmap->Row(y)[x] & 0xFFFFFF; };
        const uint32_t below = rgb(100, 580);
        EXPECT_NE(below, 0u);
        // Each bubble: the window at its corner, a light body near its middle, dark words or glyphs.
        struct Bubble {
            int32_t left, top, width, height;
        } bubbles[] = {{140, 160, 64, 48}, {300, 150, 151, 60}, {520, 120, 160, 69}, {160, 360, 102, 48},
                       {420, 380, 160, 69}};
        for (const Bubble& b : bubbles) {
            SCOPED_TRACE(b.left);
            EXPECT_EQ(rgb(b.left, b.top), below);
            int32_t light = 0, ink = 0;
            for (int32_t y = b.top + 8; y < b.top + b.height - 14; ++y) {
                for (int32_t x = b.left + 10; x < b.left + b.width - 10; ++x) {
                    const uint32_t p = rgb(x, y);
                    const int32_t r = p >> 16, g = (p >> 8) & 0xFF, bl = p & 0xFF;
                    light += r > 0xD8 && g > 0xD8 && bl > 0xD8;
                    const int32_t most = std::max({r, g, bl}), least = std::min({r, g, bl});
                    ink += most < 0x90 || most - least > 0x60;
                }
            }
            EXPECT_GT(light, 200);
            EXPECT_GT(ink, 8);
        }
        // The public bubbles' edges differ in hue: colour 0 is blue, colour 2 is not.
        const uint32_t blueEdge = rgb(140 + 41, 160 + 2), otherEdge = rgb(300 + 80, 150 + 2);
        EXPECT_GT(blueEdge & 0xFF, blueEdge >> 16) << std::hex << blueEdge;
        EXPECT_NE(blueEdge, otherEdge) << std::hex << otherEdge;
    }
}

// The chat page: the input window under the message window, whose records show blue headers and dark
// lines; the input window's lists, edit and buttons over its light card.
TEST(Gallery, TheChatPageShowsTheInputWindowUnderTheMessageWindow) {
    for (const char* language : {"zh", "en"}) {
        SCOPED_TRACE(language);
        const PageRun run = RunPage("chat", language);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_TRUE(run.image.bitmap);
        const gdi::Bitmap& screen = *run.image.bitmap;
        auto count = [&](int32_t left, int32_t top, int32_t right, int32_t bottom, auto&& test) {
            int32_t n = 0;
            for (int32_t y = top; y < bottom; ++y) {
                for (int32_t x = left; x < right; ++x) {
                    const uint32_t p = screen.Row(y)[x] & 0xFFFFFF;
                    n += test(int32_t(p >> 16), int32_t((p >> 8) & 0xFF), int32_t(p & 0xFF));
                }
            }
            return n;
        };
        // The message window's text (351, 289)-(673, 571).
        EXPECT_GT(count(355, 320, 670, 560, [](int r, int g, int b) { return b > 0xB0 && r < 0x60 && g < 0x60; }), 40)
            << "blue headers";
        EXPECT_GT(count(355, 320, 670, 560, [](int r, int g, int b) { return r < 0x50 && g < 0x50 && b < 0x50; }), 40)
            << "dark lines";
        // The input window (351, 572)-(673, 670): mostly its light card, with the edit's words.
        EXPECT_GT(count(351, 572, 673, 670, [](int r, int g, int b) { return r > 0xD0 && g > 0xD0 && b > 0xD0; }),
                  322 * 98 / 2);
        EXPECT_GT(count(360, 605, 660, 634, [](int r, int g, int b) { return r < 0x60 && g < 0x60 && b < 0x80; }), 20)
            << "the typed line";
    }
}

// The room's separator line stays on the date's line: the text's second line is already the first
// member's entry, in the blue of the system notes.
TEST(Gallery, TheChatRoomsSeparatorFitsTheMessageWindow) {
    for (const char* language : {"zh", "en"}) {
        SCOPED_TRACE(language);
        const PageRun run = RunPage("chat", language);
        ASSERT_TRUE(run.image.bitmap);
        const gdi::Bitmap& screen = *run.image.bitmap;
        // Text lines: runs of rows with dark or blue ink in the text column (355, 291)-(655, 560).
        std::vector<std::pair<int32_t, int32_t>> lines;  // first row, blue share in per cent
        int32_t ink = 0, blue = 0, first = -1;
        for (int32_t y = 291; y < 560; ++y) {
            int32_t rowInk = 0, rowBlue = 0;
            for (int32_t x = 355; x < 655; ++x) {
                const uint32_t p = screen.Row(y)[x] & 0xFFFFFF;
                const int32_t r = int32_t(p >> 16), b = int32_t(p & 0xFF);
                if (r > 0xA0 && b > 0xA0) continue;
                ++rowInk;
                rowBlue += b - r > 0x60;
            }
            if (rowInk && first < 0) first = y;
            ink += rowInk;
            blue += rowBlue;
            if (!rowInk && first >= 0) {
                lines.push_back({first, 100 * blue / std::max(1, ink)});
                first = -1;
                ink = blue = 0;
            }
        }
        ASSERT_GE(lines.size(), 2u);
        EXPECT_LT(lines[0].second, 20) << "the date and the separator";
        EXPECT_GT(lines[1].second, 60) << "the first note, at " << lines[1].first;
    }
}

TEST(Gallery, TheFriendsPageShowsTheFriendsAndTheChatHistoryInItsColours) {
    for (const char* language : {"zh", "en"}) {
        SCOPED_TRACE(language);
        const PageRun run = RunPage("friends", language);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_TRUE(run.image.bitmap);
        const gdi::Bitmap& screen = *run.image.bitmap;
        auto count = [&](int32_t left, int32_t top, int32_t right, int32_t bottom, auto&& test) {
            int32_t n = 0;
            for (int32_t y = top; y < bottom; ++y) {
                for (int32_t x = left; x < right; ++x) {
                    const uint32_t p = screen.Row(y)[x] & 0xFFFFFF;
                    n += test(int32_t(p >> 16), int32_t((p >> 8) & 0xFF), int32_t(p & 0xFF));
                }
            }
            return n;
        };
        // The page (150, 110)-(911, 634) on its cream background, the text 16 pixels in.
        EXPECT_EQ(screen.Row(600)[800] & 0xFFFFFF, 0xFFF8EEu);
        EXPECT_EQ(count(150, 110, 164, 634, [](int r, int g, int b) { return r < 0xC0 || g < 0xC0 || b < 0xC0; }), 0);
        const auto blue = [](int r, int g, int b) { return b > 0xA0 && r < 0x80 && g > 0x60 && g < 0xA0; };
        EXPECT_GT(count(160, 112, 400, 140, blue), 60) << "the heading";
        // Two rows of friends, each with two grey buttons with their captions.
        EXPECT_GT(count(160, 165, 400, 222, [](int r, int g, int b) { return r == g && g == b && r > 0xD0 && r < 0xF0; }),
                  4 * 40 * 14);
        EXPECT_GT(count(160, 165, 400, 222, [](int r, int g, int b) { return r < 0x80 && g < 0x80 && b < 0x80; }), 100);
        // The history: the own line's green header, others' blue ones, red system lines, dark texts.
        EXPECT_GT(count(160, 365, 400, 378, [](int r, int g, int b) { return g > 0x80 && r < 0x60 && b < 0x80; }), 20)
            << "own header";
        EXPECT_GT(count(160, 335, 400, 348, blue), 20) << "ana's header";
        EXPECT_GT(count(160, 303, 400, 333, [](int r, int g, int b) { return r > 0xA0 && g < 0x70 && b < 0x60; }), 40)
            << "system lines";
        EXPECT_GT(count(160, 348, 400, 363, [](int r, int g, int b) { return r < 0x60 && g < 0x60 && b < 0x60; }), 20)
            << "ana's line";
    }
}

// The pets' windows: the notice's orange bubble, the message window's white card in the corner with
// its count under the page, the unplayed note with its text.
TEST(Gallery, ThePetsPageShowsTheNoticeTheMessageWindowAndTheNote) {
    const PageRun run = RunPage("pets");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.image.bitmap);
    const gdi::Bitmap& screen = *run.image.bitmap;
    auto count = [&](int32_t left, int32_t top, int32_t right, int32_t bottom, auto&& test) {
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = left; x < right; ++x) {
                const uint32_t p = screen.Row(y)[x] & 0xFFFFFF;
                n += test(int32_t(p >> 16), int32_t((p >> 8) & 0xFF), int32_t(p & 0xFF));
            }
        }
        return n;
    };
    const auto white = [](int r, int g, int b) { return r > 0xE8 && g > 0xE8 && b > 0xE8; };
    const auto dark = [](int r, int g, int b) { return r < 0x70 && g < 0x70 && b < 0x90; };
    // The notice: 46 x 54 with its bottom middle at (300, 300), mostly the accent colour with white.
    EXPECT_GT(count(277, 246, 323, 284, [](int r, int g, int b) { return r > 0xC0 && b < 0x90 && r > g; }), 300);
    EXPECT_GT(count(277, 246, 323, 284, white), 30);
    // The message window: 242 x 102 in the bottom-right corner, a white page with dark words.
    EXPECT_GT(count(782, 666, 1024, 746, white), 242 * 80 / 2);
    EXPECT_GT(count(782, 666, 1024, 746, dark), 40);
    const auto find = [&](const std::string& caption) -> const Control* {
        for (const Control& c : run.controls)
            if (c.caption == caption) return &c;
        return nullptr;
    };
    const Control* more = find("...还有2新信息");
    ASSERT_NE(more, nullptr);
    EXPECT_GE(more->top, 768 - 102 + 80);
    const Control* note = find("你有3条未读交互记录");
    ASSERT_NE(note, nullptr);
    EXPECT_GT(count(note->left, note->top, note->right, note->bottom, dark), 40);
}

// The invitation's windows: both answers on the same skinned buttons; the labels of the boxes over
// the own figure blend into their cards; bo's card shows its caption and its page.
TEST(Gallery, TheInvitationPageShowsTheDialogTheBoxesOverTheFigureAndTheCard) {
    const PageRun run = RunPage("invitation");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.image.bitmap);
    const gdi::Bitmap& screen = *run.image.bitmap;
    auto rgb = [&](int32_t x, int32_t y) { return screen.Row(y)[x] & 0xFFFFFF; };
    auto find = [&](const std::string& kind, const std::string& caption, int32_t below = 0) -> const Control* {
        for (const Control& c : run.controls)
            if (c.kind == kind && c.caption == caption && c.top >= below) return &c;
        return nullptr;
    };
    const Control* accept = find("Button", "好啊");
    const Control* refuse = find("Button", "不要啦");
    ASSERT_TRUE(accept && refuse);
    for (int32_t dy : {3, (accept->bottom - accept->top) / 2}) {
        EXPECT_EQ(rgb(accept->left + 4, accept->top + dy), rgb(refuse->left + 4, refuse->top + dy)) << dy;
    }
    // The waiting box and the missed box stand on the lower right; every label's corner is the card's.
    int32_t labels = 0;
    for (const Control& c : run.controls) {
        if (c.kind != "Static" || c.top < 500) continue;
        ++labels;
        EXPECT_EQ(rgb(c.left, c.top), rgb(c.left, c.top - 2)) << "\"" << c.caption << "\" at " << c.left << "," << c.top;
    }
    EXPECT_GE(labels, 6);
    ASSERT_NE(find("Static", "等一下, 正在接通", 500), nullptr);
    ASSERT_NE(find("Static", "(2)", 500), nullptr);
    ASSERT_NE(find("Button", "取消", 500), nullptr);
    // bo's card: its caption, and the page's blue link inside it.
    const Control* caption = find("Static", "bo的信息");
    ASSERT_NE(caption, nullptr);
    int32_t link = 0;
    for (int32_t y = caption->bottom; y < caption->bottom + 120; ++y) {
        for (int32_t x = caption->left - 20; x < caption->left + 180; ++x) {
            const uint32_t p = rgb(x, y);
            link += (p & 0xFF) > 0xC0 && (p >> 16) < 0x60 && ((p >> 8) & 0xFF) < 0x60;
        }
    }
    EXPECT_GT(link, 20) << "the page's link";
}

// Every page that draws with the sample skin, in both languages: each skin id it asks for has its
// picture (the gallery exits with 3 otherwise and names them), every button shows words or an icon,
// every caption is drawn and a caption of one word fits its control.
TEST(Gallery, EveryPageFindsItsSkinPicturesAndShowsEveryCaptionInBothLanguages) {
    for (const char* page : {"master", "mainmenu", "traymenu", "toolkit", "controls", "menus", "layered", "export-box", "shop",
                             "animation-row", "chat", "timeline", "animation-info", "invitation"}) {
        for (const char* language : {"zh", "en"}) {
            SCOPED_TRACE(std::string(page) + " " + language);
            const PageRun run = RunPage(page, language);
            EXPECT_EQ(run.exitCode, 0);
            ASSERT_TRUE(run.image.bitmap);
            EXPECT_FALSE(run.controls.empty());
            for (const Control& c : run.controls) {
                const bool worded = !c.caption.empty();
                if (c.kind != "Button" && !worded) continue;  // frames and picture statics
                const bool dots = worded && c.caption.find_first_not_of('.') == std::string::npos;  // an ellipsis
                EXPECT_GT(InkInside(*run.image.bitmap, c), dots ? 2 : 6)
                    << c.kind << " \"" << c.caption << "\" at " << c.left << "," << c.top;
                const bool oneWord = c.caption.find(' ') == std::string::npos;
                if (worded && (oneWord || c.kind == "Button")) {
                    EXPECT_LE(c.captionWidth, c.right - c.left) << c.kind << " \"" << c.caption << "\" is cut";
                }
            }
        }
    }
}

// The chat box's word buttons in its bottom row (leave, hide all, send) draw their words at one size
// in both languages: none is squeezed into a smaller font to fit.
TEST(Gallery, TheChatBoxsWordButtonsShowTheirWordsAtOneSize) {
    for (const char* language : {"zh", "en"}) {
        SCOPED_TRACE(language);
        const PageRun run = RunPage("chat", language);
        ASSERT_TRUE(run.image.bitmap);
        std::vector<int32_t> heights;
        for (const Control& c : run.controls) {
            if (c.kind == "Button" && c.top == 572 + 69) heights.push_back(InkRows(*run.image.bitmap, c));  // the box at y 572
        }
        ASSERT_EQ(heights.size(), 3u);
        const int32_t tallest = *std::max_element(heights.begin(), heights.end());
        EXPECT_GE(tallest, 10);
        for (int32_t height : heights) EXPECT_GE(height, tallest - 1) << "a pixel apart at most: where a glyph lands";
    }
}

// The login window shows the sign-in page: its background, two white text boxes and the blue button
// with its white caption, in both languages; the skin has the window's pictures (exit code 0).
TEST(Gallery, TheLoginWindowShowsTheSignInPage) {
    for (const char* language : {"zh", "en"}) {
        SCOPED_TRACE(language);
        const PageRun run = RunPage("login", language);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_TRUE(run.image.bitmap);
        const gdi::Bitmap& screen = *run.image.bitmap;
        std::map<uint32_t, int32_t> counts;
        int32_t buttonLeft = screen.Width(), buttonRight = 0, buttonTop = screen.Height(), buttonBottom = 0;
        for (int32_t y = 0; y < screen.Height(); ++y) {
            for (int32_t x = 0; x < screen.Width(); ++x) {
                const uint32_t rgb = screen.Row(y)[x] & 0xFFFFFF;
                ++counts[rgb];
                if (rgb != 0x3D9BE0) continue;
                buttonLeft = std::min(buttonLeft, x);
                buttonRight = std::max(buttonRight, x + 1);
                buttonTop = std::min(buttonTop, y);
                buttonBottom = std::max(buttonBottom, y + 1);
            }
        }
        EXPECT_GT(counts[0xEAF4FB], 50000) << "the page's background";
        EXPECT_GT(counts[0xFFFFFF], 2 * 180 * 16) << "two text boxes";
        EXPECT_GT(counts[0x3D9BE0], 100 * 18) << "the button";
        const Control button{"Button", buttonLeft, buttonTop, buttonRight, buttonBottom, 0, ""};
        EXPECT_GT(InkInside(screen, button), 20) << "the button's caption";
    }
}

// The result box of an uploaded movie shows its three links with their texts, and its message.
TEST(Gallery, TheUploadedMoviesBoxShowsItsThreeLinks) {
    const PageRun run = RunPage("export-box");
    EXPECT_EQ(run.exitCode, 0);
    std::set<std::string> captions;
    for (const Control& c : run.controls) captions.insert(c.caption);
    for (const char* text : {"点击这里观看动画", "以贺卡发送给朋友", "将动画发送给朋友", "成功上传动画"}) {
        EXPECT_TRUE(captions.count(text)) << text;
    }
}

// Each link of the box is written in the skin's link colour (#1F63C7) and underlined under its whole caption.
TEST(Gallery, TheUploadedMoviesBoxLinksAreBlueAndUnderlined) {
    const PageRun run = RunPage("export-box");
    ASSERT_TRUE(run.image.bitmap);
    const gdi::Bitmap& screen = *run.image.bitmap;
    int32_t links = 0;
    for (const Control& c : run.controls) {
        if (c.caption != "点击这里观看动画" && c.caption != "以贺卡发送给朋友" && c.caption != "将动画发送给朋友") continue;
        ++links;
        int32_t ink = 0, blue = 0, widestRow = 0;
        for (int32_t y = std::max(c.top, 0); y < std::min(c.bottom, screen.Height()); ++y) {
            int32_t row = 0;
            for (int32_t x = std::max(c.left, 0); x < std::min(c.right, screen.Width()); ++x) {
                const uint32_t p = screen.Row(y)[x] & 0xFFFFFF;
                const int32_t r = static_cast<int32_t>(p >> 16), b = static_cast<int32_t>(p & 0xFF);
                if (r > 160 && b > 160) continue;  // the white card
                ++ink;
                blue += b - r > 60;
                ++row;
            }
            widestRow = std::max(widestRow, row);
        }
        EXPECT_GT(ink, 50) << c.caption;
        EXPECT_GT(blue * 10, ink * 7) << c.caption;
        EXPECT_GE(widestRow * 10, c.captionWidth * 9) << c.caption;
    }
    EXPECT_EQ(links, 3);
}

// The studio's category tree at (60, 60), rows of 24 pixels: the open category, its selected first
// sub-category on the skin's selected row, the next one on white, each level one indent further in.
TEST(Gallery, TheCategoryTreeShowsTheSelectedRowAndIndentsEachLevel) {
    const PageRun run = RunPage("category-tree");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.image.bitmap);
    auto rgb = [&](int32_t x, int32_t y) { return run.image.bitmap->Row(y)[x] & 0xFFFFFF; };
    constexpr int32_t kLeft = 60, kTop = 60, kRow = 24;
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF)) > 2) return false;
        }
        return true;
    };
    EXPECT_TRUE(near(rgb(kLeft + 150, kTop + kRow + kRow / 2), 0xDCEBFF));      // selected
    EXPECT_TRUE(near(rgb(kLeft + 150, kTop + 2 * kRow + kRow / 2), 0xFFFFFF));  // not selected
    auto firstInk = [&](int32_t row) {
        for (int32_t x = 12; x < 150; ++x) {
            for (int32_t y = kTop + row * kRow + 4; y < kTop + (row + 1) * kRow - 4; ++y) {
                if ((rgb(kLeft + x, y) & 0xFF) < 170) return x;  // the skin's text colour, #1F3552
            }
        }
        return -1;
    };
    EXPECT_GE(firstInk(0), 20);
    EXPECT_LE(firstInk(0), 23);
    for (int32_t row : {1, 2}) {
        EXPECT_GE(firstInk(row), 40) << row;
        EXPECT_LE(firstInk(row), 43) << row;
    }
    // The expand marks before the names: the open category's and the closed 配饰's (row 4, three
    // children); 下装 (row 3) has no children and no mark.
    auto markInk = [&](int32_t row) {
        int32_t ink = 0;
        for (int32_t x = 0; x < 12; ++x)
            for (int32_t y = kTop + row * kRow; y < kTop + (row + 1) * kRow; ++y) ink += (rgb(kLeft + x, y) & 0xFF) < 170;
        return ink;
    };
    EXPECT_GE(markInk(0), 15);
    EXPECT_EQ(markInk(3), 0);
    EXPECT_GE(markInk(4), 15);
}

// The shop tab at (20, 20): the cells' pictures from the catalogue, and the hovered fifth cell on the
// skin's highlight while its neighbour stays white.
TEST(Gallery, TheShopShowsItsCellPicturesAndTheHoveredCellsHighlight) {
    const PageRun run = RunPage("shop");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.image.bitmap);
    auto rgb = [&](int32_t x, int32_t y) { return run.image.bitmap->Row(y)[x] & 0xFFFFFF; };
    // The grid starts at the material panel (129 right of the bar) under its caption line (28).
    constexpr int32_t kGridX = 20 + 129 + 17, kGridY = 20 + 28 + 10, kCellW = 116, kCellH = 105;
    const uint32_t first = rgb(kGridX + 8 + 3, kGridY + 4 + 3);  // the first picture's light blue top
    EXPECT_GT(first & 0xFF, (first >> 16) + 0x30) << std::hex << first;
    const uint32_t second = rgb(kGridX + kCellW + 8 + 3, kGridY + 4 + 3);  // the second's light yellow
    EXPECT_GT(second >> 16, (second & 0xFF) + 0x30) << std::hex << second;
    // Left of the pictures, inside the highlight: blue-tinted on the hovered cell, white beside it.
    const uint32_t hovered = rgb(kGridX + kCellW + 6, kGridY + kCellH + 50);
    const uint32_t plain = rgb(kGridX + 6, kGridY + kCellH + 50);
    EXPECT_EQ(plain, 0xFFFFFFu) << std::hex << plain;
    EXPECT_NE(hovered, 0xFFFFFFu);
    EXPECT_GT(hovered & 0xFF, hovered >> 16) << std::hex << hovered;
    // The hovered cell's picture stays above its highlight: the purple sweater's gradient.
    const uint32_t hoveredPicture = rgb(kGridX + kCellW + 8 + 3, kGridY + kCellH + 4 + 40);
    EXPECT_GT(hoveredPicture & 0xFF, ((hoveredPicture >> 8) & 0xFF) + 0x30) << std::hex << hoveredPicture;
    EXPECT_GT(hoveredPicture >> 16, ((hoveredPicture >> 8) & 0xFF) + 0x10) << std::hex << hoveredPicture;
}

// The movie's row at (40, 40): the three sample motions' pictures in the first slots, the empty
// look after them, the selected second slot's frame and the insertion cursor before the fourth slot.
TEST(Gallery, TheAnimationRowShowsTheMotionsTheSelectedFrameAndTheCursor) {
    for (const char* language : {"zh", "en"}) {
        SCOPED_TRACE(language);
        const PageRun run = RunPage("animation-row", language);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_TRUE(run.image.bitmap);
        auto rgb = [&](int32_t x, int32_t y) { return run.image.bitmap->Row(y)[x] & 0xFFFFFF; };
        auto near = [](uint32_t a, uint32_t b, int32_t tolerance) {
            for (int shift : {0, 8, 16}) {
                if (std::abs(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF)) >
                    tolerance) {
                    return false;
                }
            }
            return true;
        };
        // Slot i at x 65 + 102 i, y 54; its picture area from (5, 5).
        constexpr int32_t kSlotX = 40 + 25, kSlotY = 40 + 14, kSlotW = 102;
        for (int32_t i = 0; i < 7; ++i) {
            const uint32_t field = rgb(kSlotX + i * kSlotW + 5 + 24, kSlotY + 5 + 3);  // beside the figure
            EXPECT_EQ(near(field, 0x6080A0, 12), i < 3) << i << " " << std::hex << field;
        }
        // The selected slot's blue frame on its left edge, none on the first slot's.
        EXPECT_TRUE(near(rgb(kSlotX + kSlotW + 2, kSlotY + 50), 0x2F80ED, 40)) << std::hex << rgb(kSlotX + kSlotW + 2, kSlotY + 50);
        EXPECT_FALSE(near(rgb(kSlotX + 2, kSlotY + 50), 0x2F80ED, 40));
        // The orange cursor 2 pixels left of the fourth slot.
        EXPECT_TRUE(near(rgb(kSlotX + 3 * kSlotW - 1, kSlotY + 30), 0xFF8A3D, 8)) << std::hex << rgb(kSlotX + 3 * kSlotW - 1, kSlotY + 30);
    }
}

// The information box of the row's second motion: its name, category and length in their lines,
// the box above the row, whose info button it came from.
TEST(Gallery, TheAnimationInfoBoxShowsNameCategoryAndLengthAboveTheRow) {
    for (const auto& [language, lines] : std::map<std::string, std::vector<std::string>>{
             {"zh", {"挥手", "打招呼", "4.80秒"}}, {"en", {"Wave hello", "Greetings", "4.80 s"}}}) {
        SCOPED_TRACE(language);
        const PageRun run = RunPage("animation-info", language);
        EXPECT_EQ(run.exitCode, 0);
        std::vector<std::string> shown;
        int32_t bottom = 0;
        for (const Control& c : run.controls) {
            if (c.kind != "Static" || c.left != 252) continue;
            shown.insert(shown.begin(), c.caption);  // listed bottom up
            bottom = std::max(bottom, c.bottom);
        }
        EXPECT_EQ(shown, lines);
        EXPECT_LT(bottom, 40 + 120 + 20) << "above the row";
    }
}

// The timeline card's right edge (x 800) runs unbroken beside the three time labels, which keep
// their whole "mm:ss".
TEST(Gallery, TheTimelineCardsBorderRunsBesideItsTimeLabels) {
    const PageRun run = RunPage("timeline");
    ASSERT_TRUE(run.image.bitmap);
    int32_t gaps = 0;
    for (int32_t y = 40 + 8; y < 40 + 52; ++y) {
        const uint32_t p = run.image.bitmap->Row(y)[800] & 0xFFFFFF;
        gaps += (p & 0xFF) > 0xF0 && (p >> 16) > 0xE0;  // white: the card's or a label's face
    }
    EXPECT_EQ(gaps, 0);
    int32_t labels = 0;
    for (const Control& c : run.controls) {
        if (c.kind != "Static" || c.caption.size() != 5 || c.caption[2] != ':') continue;
        ++labels;
        EXPECT_LE(c.right, 40 + 756) << c.caption;
        EXPECT_LE(c.captionWidth, c.right - c.left) << c.caption;
    }
    EXPECT_EQ(labels, 3);
}

// The three clear buttons (x 728 .. 744) show their picture, a cross, and no letter over it.
TEST(Gallery, TheTimelinesClearButtonsShowACross) {
    const PageRun run = RunPage("timeline");
    ASSERT_TRUE(run.image.bitmap);
    int32_t buttons = 0;
    for (const Control& c : run.controls) {
        if (c.kind != "Button") continue;
        ++buttons;
        EXPECT_EQ(c.caption, "");
        // The cross's centre and its four arms are ink, the middle of its sides the face.
        auto dark = [&](int32_t x, int32_t y) {
            const uint32_t p = run.image.bitmap->Row(y)[x] & 0xFFFFFF;
            return (p & 0xFF) < 0xC8 && (p >> 16) < 0xC8;
        };
        const int32_t cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
        EXPECT_TRUE(dark(cx, cy) || dark(cx - 1, cy - 1)) << c.left << "," << c.top;
        EXPECT_TRUE(dark(cx - 3, cy - 3) || dark(cx - 2, cy - 2)) << c.left << "," << c.top;
        EXPECT_FALSE(dark(cx - 3, cy) && dark(cx - 3, cy - 1)) << "a letter's stroke at " << c.left << "," << c.top;
    }
    EXPECT_EQ(buttons, 3);
}

// The timeline at (40, 40): the motion row from (96, 46) with marks where the three motions end (175,
// 420) and its closing line (629) on its fill, the voice from the row's start, the music moved to
// 105 .. 595, and the playhead at 5.2 s (364) in red over the rows.
TEST(Gallery, TheTimelineShowsTheMarksTheTracksAndThePlayhead) {
    const PageRun run = RunPage("timeline");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.image.bitmap);
    auto rgb = [&](int32_t x, int32_t y) { return run.image.bitmap->Row(y)[x] & 0xFFFFFF; };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF)) > 12) {
                return false;
            }
        }
        return true;
    };
    constexpr int32_t kRowX = 96, kMotionY = 49, kVoiceY = 61, kMusicY = 80;
    constexpr uint32_t kMark = 0x7252AC, kFill = 0xE0D3F8;
    for (int32_t x : {175, 420, 629}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(near(rgb(kRowX + x, kMotionY), kMark)) << std::hex << rgb(kRowX + x, kMotionY);
        EXPECT_TRUE(near(rgb(kRowX + x - 2, kMotionY), kFill)) << std::hex << rgb(kRowX + x - 2, kMotionY);
    }
    // A waveform column is a vertical line of the row's wave colour through the row's middle.
    auto waveAt = [&](int32_t x, int32_t top, uint32_t colour) {
        for (int32_t y = top; y < top + 16; ++y) {
            if (near(rgb(kRowX + x, y), colour)) return true;
        }
        return false;
    };
    constexpr uint32_t kVoice = 0xDC6790, kMusic = 0x1F63C7;
    EXPECT_TRUE(waveAt(10, kVoiceY, kVoice));
    EXPECT_FALSE(waveAt(400, kVoiceY, kVoice)) << "4 of 9 seconds recorded";
    EXPECT_FALSE(waveAt(60, kMusicY, kMusic)) << "the music starts at 1.5 s";
    EXPECT_TRUE(waveAt(200, kMusicY, kMusic));
    EXPECT_FALSE(waveAt(620, kMusicY, kMusic)) << "and ends at 8.5 s";
    const uint32_t head = rgb(kRowX + 364, kVoiceY + 3);
    EXPECT_TRUE(near(head, 0xE74C3C)) << std::hex << head;
}

// What a page on the Xvfb showed: the last screen read, whether `shown` held for it, and otherwise
// whether the page's program still ran.
struct PageOnX {
    std::vector<uint32_t> screen;
    bool shown = false;
    std::string failure;
};

// Runs a gallery page on the Xvfb and, once `ready` holds, reads the server's screen until `shown`
// holds for it (at most two minutes: a loaded machine runs the checked build slowly) or the page's
// program ends.
PageOnX ScreenOfPageOnX(const Xvfb& xvfb, const std::vector<std::string>& arguments,
                        const std::function<bool(const std::vector<uint32_t>&)>& shown,
                        const std::function<bool()>& ready = [] { return true; }) {
    std::vector<std::string> command{tavlin::build::kGalleryProgram};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The page is ended by a signal; what it makes lies in the test's own temporary folder.
    const tavlin::test::TempFolder temporary("tv_gallery_x11");
    const pid_t pid = sys::StartProcess(
        command, {"TAVLIN_DISPLAY=x11", "DISPLAY=" + xvfb.Name(), "TMPDIR=" + temporary.Dir()});
    PageOnX page;
    if (pid <= 0) {
        page.failure = "the page's program did not start";
        return page;
    }
    std::vector<uint32_t>& screen = page.screen;
    int status = 0;
    bool ended = false;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::minutes(2);
    while (!page.shown && !ended && std::chrono::steady_clock::now() < deadline) {
        if (ready()) {
            screen = tavlin::test::GrabXScreen(xvfb.Name(), {1024, 768});
            page.shown = screen.size() == 1024u * 768u && shown(screen);
        }
        ended = !page.shown && ::waitpid(pid, &status, WNOHANG) == pid;
        if (!page.shown && !ended) ::usleep(50 * 1000);
    }
    const std::string after =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count()) +
        " s";
    if (ended) {
        page.failure = "the page's program ended after " + after + " (" +
                       (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                          : "signal " + std::to_string(WTERMSIG(status))) +
                       ")";
    } else {
        if (!page.shown) page.failure = "the page's program still ran after " + after;
        ::kill(pid, SIGTERM);
        sys::WaitProcess(pid, 10000);
    }
    // The last screen is kept either way: it shows what went wrong.
    const std::string png = TempPath(arguments.front() + "_x11.png");
    if (screen.size() == 1024u * 768u && gdi::WritePixelsPng(png, screen, {1024, 768}))
        KeepPicture(png, "gallery_" + arguments.front() + "_x11.png");
    std::remove(png.c_str());
    return page;
}

// The master window on a real X server: the screen the server shows has words or an icon in every
// button and caption.
TEST(Gallery, OnXTheMasterWindowShowsEveryButtonAndCaption) {
    Xvfb xvfb("1024x768x24");
    if (xvfb.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    const std::string list = TempPath("master_x11.txt");
    std::remove(list.c_str());
    // The list is written once the page has drawn; then the screen is read until the system bar's
    // blue shows.
    const PageOnX page = ScreenOfPageOnX(
        xvfb, {"master", "--lang", "en", "--controls", list},
        [&](const std::vector<uint32_t>& shot) {
            const uint32_t bar = shot[static_cast<size_t>(120 + 430) * 1024 + 360 + 140];
            return (bar & 0xFF) > 0xC0 && ((bar >> 16) & 0xFF) < 0x60;
        },
        [&] { return std::ifstream(list).good(); });
    ASSERT_TRUE(page.shown) << page.failure;
    const std::vector<uint32_t>& screen = page.screen;
    const std::vector<Control> controls = ReadControls(list);
    std::remove(list.c_str());
    auto picture = gdi::Bitmap::Create(1024, 768, true);
    for (int32_t y = 0; y < 768; ++y)
        for (int32_t x = 0; x < 1024; ++x) picture->SetPixel(x, y, screen[static_cast<size_t>(y) * 1024 + x]);
    EXPECT_GE(controls.size(), 12u * 2);
    for (const Control& c : controls) {
        if (c.kind != "Button" && c.caption.empty()) continue;
        EXPECT_GT(InkInside(*picture, c), 6) << c.kind << " \"" << c.caption << "\" at " << c.left << "," << c.top;
    }
}

// The page view's notice on a real X server, drawn by the script-capable engine: its light yellow
// page with the red words in the frame's client area.
TEST(Gallery, OnXThePageViewShowsTheNotice) {
    Xvfb xvfb("1024x768x24");
    if (xvfb.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    // Pixels of the frame's client area (60, 60)-(380, 260); the glowing title's white words stand
    // in blue over the second line.
    auto count = [](const std::vector<uint32_t>& shot, auto match, int32_t top = 60, int32_t bottom = 260) {
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = 60; x < 380; ++x) n += match(shot[static_cast<size_t>(y) * 1024 + x] & 0xFFFFFF);
        return n;
    };
    auto paper = [](uint32_t px) { return px == 0xFFFFE0; };
    auto red = [](uint32_t px) { return (px >> 16) > 0xC0 && ((px >> 8) & 0xFF) < 0x40 && (px & 0xFF) < 0x40; };
    auto blue = [](uint32_t px) { return (px & 0xFF) > 0xC0 && (px >> 16) < 0x40 && ((px >> 8) & 0xFF) < 0x40; };
    const PageOnX page = ScreenOfPageOnX(xvfb, {"htmlview"}, [&](const std::vector<uint32_t>& shot) {
        return count(shot, paper) > 20000 && count(shot, red) > 40 && count(shot, blue, 88, 110) > 40;
    });
    if (page.shown) return;
    const std::vector<uint32_t>& last = page.screen;
    ADD_FAILURE() << "the notice never showed: " << page.failure << "; the last screen read "
                  << (last.size() == 1024u * 768u
                          ? "has " + std::to_string(count(last, paper)) + " paper, " + std::to_string(count(last, red)) +
                                " red, " + std::to_string(count(last, blue, 88, 110)) + " title-blue and " +
                                std::to_string(count(last, [](uint32_t px) { return px == 0; })) +
                                " black pixels of 64000 in the frame"
                          : std::string("could not be read"));
}

// A page asked to show itself on X whose server cannot be reached ends with status 1 instead of
// running on unseen on the headless display. (No server takes this display number.)
TEST(Gallery, OnXAPageWhoseServerCannotBeReachedEnds) {
    const tavlin::test::TempFolder temporary("tv_gallery_x11");
    const pid_t pid =
        sys::StartProcess({tavlin::build::kGalleryProgram, "htmlview"},
                          {"TAVLIN_DISPLAY=x11", "DISPLAY=:99999", "TMPDIR=" + temporary.Dir()});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(sys::WaitProcess(pid, 120000), 1);
}

// The studio's four boxes: the confirm box keeps its price line, the progress bar is filled to its
// share, the upload form shows its labels whole and its two choices, and every caption and button
// shows.
TEST(Gallery, TheStudioBoxesShowThePriceLineAndTheProgressShare) {
    const PageRun run = RunPage("studio-boxes");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.image.bitmap);
    const gdi::Bitmap& screen = *run.image.bitmap;
    const Control* price = nullptr;
    const Control* percent = nullptr;
    std::vector<std::string> form;
    for (const Control& c : run.controls) {
        if (c.caption.rfind("一共需要支付55积分", 0) == 0) price = &c;
        if (c.caption == "37%") percent = &c;
        if (c.kind == "Button" || !c.caption.empty()) {
            EXPECT_GT(InkInside(screen, c), 6) << c.kind << " \"" << c.caption << "\" at " << c.left << "," << c.top;
        }
        for (const char* label : {"动画名称", "分类", "标签", "简介", "公开", "私人"}) {
            if (c.caption != label) continue;
            form.push_back(label);
            EXPECT_LE(c.captionWidth, c.right - c.left) << c.kind << " \"" << c.caption << "\" is cut";
        }
    }
    std::sort(form.begin(), form.end());
    EXPECT_EQ(form, (std::vector<std::string>{"公开", "分类", "动画名称", "标签", "私人", "简介"}));
    ASSERT_TRUE(price);
    ASSERT_TRUE(percent);
    // The bar lies under the text area, as wide as its lines: count its orange.
    const int32_t row = percent->bottom + 6;
    int32_t filled = 0;
    for (int32_t x = percent->left; x < percent->right; ++x) {
        const uint32_t p = screen.Row(row)[x];
        filled += ((p >> 16) & 0xFF) > 0xE0 && ((p >> 8) & 0xFF) > 0x70 && ((p >> 8) & 0xFF) < 0xC0 && (p & 0xFF) < 0x90;
    }
    const double share = static_cast<double>(filled) / (percent->right - percent->left);
    EXPECT_NEAR(share, 0.37, 0.03);
}

// The export window's page of choices: the upload and save choices with their words, the send choice
// hidden.
TEST(Gallery, TheExportWindowOffersUploadAndSaveButNotSending) {
    const PageRun run = RunPage("export");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.image.bitmap);
    const gdi::Bitmap& screen = *run.image.bitmap;
    std::vector<std::string> texts;
    int buttons = 0;
    for (const Control& c : run.controls) {
        if (c.kind == "Button") {
            ++buttons;
            EXPECT_GT(InkInside(screen, c), 100) << "button at " << c.left << "," << c.top;
        }
        if (c.kind == "Static" && !c.caption.empty()) {
            texts.push_back(c.caption);
            EXPECT_GT(InkInside(screen, c), 6) << c.caption;
            EXPECT_LE(c.captionWidth, c.right - c.left) << c.caption << " is cut";
        }
    }
    EXPECT_EQ(buttons, 2);
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected{"你可以将动画：", "将动画上传到网上，和更多的人分享", "将动画保存在我的电脑，随时用播放器回味"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
}

// A run removes the folders it made (the master page's runtime folder among them, under the temporary
// folder it is given), whether it ends by itself after the screenshot or by a stop signal while it
// runs on. The program's own private temporary folder stays for the next run.
TEST(Gallery, ARunLeavesNoTemporaryFoldersBehind) {
    const struct {
        const char* page;
        bool stopped;
    } cases[] = {{"controls", false}, {"menus", false}, {"master", false}, {"master", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + (c.stopped ? " stopped by a signal" : ""));
        const tavlin::test::TempFolder folder("tv_gallery_tmp");
        ASSERT_FALSE(folder.Path().empty());
        const std::string shot = TempPath("shot.png"), list = TempPath("shown.txt");
        std::remove(list.c_str());
        std::vector<std::string> command{tavlin::build::kGalleryProgram, c.page, "--controls", list};
        if (!c.stopped) command.insert(command.end(), {"--screenshot", shot});
        const pid_t pid = sys::StartProcess(command, {"TAVLIN_DISPLAY=headless", "TMPDIR=" + folder.Dir()});
        ASSERT_GT(pid, 0);
        const auto made = [&] {
            std::set<std::string> prefixes;
            for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("tavlin-gallery-", 0) == 0) prefixes.insert(name.substr(0, name.size() - 6));
            }
            return prefixes;
        };
        if (c.stopped) {
            // The list is written once the page shows, its folders made.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while (!std::ifstream(list).good() && std::chrono::steady_clock::now() < deadline) ::usleep(50 * 1000);
            EXPECT_EQ(made(), (std::set<std::string>{"tavlin-gallery-run-", "tavlin-gallery-skin-"}));
            ::kill(pid, SIGTERM);
        }
        EXPECT_EQ(sys::WaitProcess(pid), 0);
        std::remove(shot.c_str());
        std::remove(list.c_str());
        EXPECT_TRUE(made().empty());
    }
}

}  // namespace
