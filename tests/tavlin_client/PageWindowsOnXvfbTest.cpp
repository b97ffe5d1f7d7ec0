#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/common/IniConfig.h"
#include "library/common/LayoutKeys.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/sys/Process.h"
#include "platform/web/webkit/SandboxCheck.h"
#include "tests/support/BuildPaths.h"
#include "tests/tavlin_client/Road.h"
#include "tests/tavlin_client/TestHome.h"
#include "tools/samplegen/SampleSet.h"
#include "tools/testservice/DemoChat.h"
#include "tools/testservice/DemoPresence.h"
#include "tools/testservice/web/WebHost.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include "tests/platform/web/webkit/ScreenCapture.h"
#include "tests/tavlin_client/XDesktop.h"

namespace tavlin::test {
namespace {

// Pixels of glyph strokes in a part of the last capture: a strong step in brightness from the pixel
// to its right, outside the covered parts (the figures' windows over it). A page of text has
// hundreds; an empty or white window has none.
int TextPixels(const web::Screen& screen, const win::RECT& part, const std::vector<win::RECT>& covered) {
    const auto light = [](uint32_t pixel) {
        return static_cast<int>((pixel >> 16) & 0xFF) + static_cast<int>((pixel >> 8) & 0xFF) +
               static_cast<int>(pixel & 0xFF);
    };
    int strokes = 0;
    for (int y = part.top; y < part.bottom; ++y) {
        for (int x = part.left; x + 1 < part.right; ++x) {
            const auto inside = [x, y](const win::RECT& r) { return x >= r.left - 1 && x < r.right && y >= r.top && y < r.bottom; };
            if (std::any_of(covered.begin(), covered.end(), inside)) continue;
            strokes += std::abs(light(screen.At(x, y)) - light(screen.At(x + 1, y))) > 180;
        }
    }
    return strokes;
}

// Strongly green or blue pixels in a part of the last capture, outside the covered parts: the
// stand-in's pages have green or blue headings and links; the page of what failed and the card's
// "正在读取信息" have none (the card's close box is red).
int ColouredPixels(const web::Screen& screen, const win::RECT& part, const std::vector<win::RECT>& covered) {
    int coloured = 0;
    for (int y = part.top; y < part.bottom; ++y) {
        for (int x = part.left; x < part.right; ++x) {
            const auto inside = [x, y](const win::RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
            if (std::any_of(covered.begin(), covered.end(), inside)) continue;
            const uint32_t pixel = screen.At(x, y);
            const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
                      b = static_cast<int>(pixel & 0xFF);
            coloured += std::max(g, b) - r > 80;
        }
    }
    return coloured;
}

// The middle row of the band of the page of what failed in the lower half of the part, or -1: at least 20 rows
// in a row of one light grey over nearly all their width (its "重试" runs 40 pixels high along the
// bottom of the view; a window's constant alpha darkens it). Where figures stand over much of the
// row, its word weighs more: half of what is in sight is enough. `inSight`: the band's first column
// in sight on the middle row.
int RetryBandRow(const web::Screen& screen, const win::RECT& part, const std::vector<win::RECT>& covered,
                 int* inSight = nullptr) {
    int run = 0, longest = 0, middle = -1;
    for (int y = (part.top + part.bottom) / 2; y < part.bottom; ++y) {
        // The row's colour is read from its first pixel in sight: a figure may stand over its left end.
        std::optional<uint32_t> first;
        int same = 0, open = 0;
        for (int x = part.left + 3; x < part.right - 3; ++x) {  // within the border
            const auto inside = [x, y](const win::RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
            if (std::any_of(covered.begin(), covered.end(), inside)) continue;
            if (!first) first = screen.At(x, y);
            ++open;
            same += screen.At(x, y) == *first;
        }
        const uint32_t colour = first.value_or(0);
        const int r = static_cast<int>((colour >> 16) & 0xFF), g = static_cast<int>((colour >> 8) & 0xFF),
                  b = static_cast<int>(colour & 0xFF);
        const bool band = std::abs(r - g) <= 2 && std::abs(g - b) <= 2 && g >= 0x90 && g <= 0xF6 && open > 0 &&
                          same * 10 >= open * (open >= (part.right - part.left) * 2 / 3 ? 7 : 5);
        run = band ? run + 1 : 0;
        if (run > longest) {
            longest = run;
            middle = y - run / 2;
        }
    }
    if (longest < 20) return -1;
    if (inSight) {
        *inSight = part.left;
        for (int x = part.left + 3; x < part.right - 3; ++x) {
            const auto inside = [x, middle](const win::RECT& r) {
                return x >= r.left && x < r.right && middle >= r.top && middle < r.bottom;
            };
            if (std::none_of(covered.begin(), covered.end(), inside)) {
                *inSight = x;
                break;
            }
        }
    }
    return middle;
}

// The client program on an X desktop with the page engine, against the stand-in service as the demo
// starts it (the demo member, its pets, the web host with its pages); a person's mouse through xdotool.
class PageWindowsOnXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mDesk.Problem().empty()) GTEST_SKIP() << mDesk.Problem();
        if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
        if (const std::string why = web::webkit::SandboxBlocker(mDesk.Name()); !why.empty())
            GTEST_SKIP() << "the page engine's sandbox cannot start: " << why;
        mHome = MakeProgramFolder("x11-pages", "");
        ASSERT_FALSE(mHome.empty());
        CopySampleAssets(mHome);
        {
            std::string options = ReadFile(mHome + "common/system.ini");
            options.replace(options.find("LOG_PRIORITY=1"), 14, "LOG_PRIORITY=10");
            std::ofstream(mHome + "common/system.ini") << options;
        }
        std::filesystem::create_directories(mHome + "run");
        testservice::PresenceScript script = testservice::DemoPresence(mHome);
        script.idleAnimations.extras.clear();  // the figures idle in their places, for the clicks
        mPresence = std::make_unique<testservice::PresenceServer>(script);
        ASSERT_TRUE(mPresence->Start());
        mWeb = std::make_unique<testservice::WebHost>(mHome);
        mWeb->SetMember(testservice::kDemoAccount, testservice::kDemoSession);
        ASSERT_TRUE(mWeb->Start());
        mWebPort = mWeb->GetPort();
        ASSERT_TRUE(testservice::SetWebHostOption(mHome, mWeb->GetHostOption()));
    }
    void TearDown() override {
        if (mClient > 0) EndProgram(mClient);
        if (mWeb) mWeb->Stop();
        if (mPresence) mPresence->Stop();
    }

    void StartClient() {
        mClient = sys::StartProcess(
            {tavlin::build::kClientProgram, "--host", "127.0.0.1", "--port",
             std::to_string(mPresence->Port()), "--account_id", std::to_string(testservice::kDemoAccount),
             "--session_id", testservice::kDemoSession, "--params",
             "domain_id=" + std::to_string(testservice::kDemoDomain)},
            {"TAVLIN_HOME=" + mHome, "XDG_RUNTIME_DIR=" + mHome + "run", "DISPLAY=" + mDesk.Name(),
             "TAVLIN_DISPLAY=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
             "LC_MESSAGES=zh_CN.UTF-8"});
        ASSERT_GT(mClient, 0);
    }

    // The web host stops; started again, it listens on the same port.
    void StopWebHost() { mWeb->Stop(); }
    void StartWebHost() {
        mWeb = std::make_unique<testservice::WebHost>(mHome);
        mWeb->SetMember(testservice::kDemoAccount, testservice::kDemoSession);
        ASSERT_TRUE(mWeb->Start(mWebPort));
    }

    std::string Log() { return ReadFile(mHome + "client.log"); }

    // The first shown window of the size, or 0.
    ::Window OfSize(int width, int height = 0) {
        for (const ::Window window : mDesk.Shown()) {
            const win::RECT place = mDesk.Place(window);
            if (place.Width() == width && (height == 0 || place.Height() == height)) return window;
        }
        return 0;
    }

    // The smaller windows that may stand over the window: the figures, their name tags and bubbles.
    std::vector<win::RECT> Over(::Window window) {
        const win::RECT place = mDesk.Place(window);
        std::vector<win::RECT> over;
        for (const ::Window other : mDesk.Shown()) {
            const win::RECT at = mDesk.Place(other);
            if (other != window && at.Width() * at.Height() < place.Width() * place.Height()) over.push_back(at);
        }
        return over;
    }

    bool Click(win::POINT at, int button = 1) {
        return mDesk.Xdotool({"mousemove", std::to_string(at.x), std::to_string(at.y), "click", std::to_string(button)});
    }

    XDesktop mDesk;
    std::string mHome;
    std::unique_ptr<testservice::PresenceServer> mPresence;
    std::unique_ptr<testservice::WebHost> mWeb;
    int mWebPort = 0;
    pid_t mClient = -1;
};

TEST_F(PageWindowsOnXvfbTest, EachPageWindowShowsItsPageOrWhatFailedAndRetries) {
    constexpr int kMasterWidth = 282, kStudioWidth = 767;
    StartClient();
    ASSERT_NE(mDesk.Dock(), 0u) << Log();
    web::Screen screen(mDesk.Name());
    ASSERT_TRUE(screen.Open());
    ::Window master = 0;
    ASSERT_TRUE(WaitUntil(120, [&] { return (master = OfSize(kMasterWidth)) != 0; })) << Log();
    // The member and the three pets stand on the desktop, in their places on two looks.
    std::vector<win::RECT> figures, last;
    ASSERT_TRUE(WaitUntil(120, [&] {
        last = std::move(figures);
        figures.clear();
        for (const ::Window window : mDesk.Shown()) {
            const win::RECT place = mDesk.Place(window);
            if (mDesk.Title(window) == "PiercedWnd" && place.Height() > 120) figures.push_back(place);
        }
        std::sort(figures.begin(), figures.end(), [](const win::RECT& a, const win::RECT& b) { return a.left < b.left; });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return figures.size() >= 4 && figures.size() == last.size() &&
               std::equal(figures.begin(), figures.end(), last.begin(), [](const win::RECT& a, const win::RECT& b) {
                   return a.left == b.left && a.top == b.top;
               });
    })) << figures.size() << " figures\n" << Log();
    const win::RECT m = mDesk.Place(master);
    const win::POINT friendsButton{m.left + 107, m.top + 115}, petsButton{m.left + 46, m.top + 115},
        settingsButton{m.left + 169, m.top + 430};
    // Closes a window as a window manager does.
    const auto close = [&](::Window window) {
        mDesk.CloseWindow(window);
        return WaitUntil(60, [&] { return !mDesk.Shown().count(window); });
    };
    const auto card = [&] { return OfSize(222, 154); };
    const LayoutKeys layout(IniConfig(mHome + "common/system.ini"));
    // Waits for a window to show its page (text, no band of what failed), or the page of what failed.
    // Of the pet card only its page counts, without the place of its "正在读取信息", which shows
    // while the page loads.
    int text = 0, coloured = 0, bandRow = -1, bandX = 0;
    bool band = false;
    // Where the last wait's window stood, for its failure: empty when no window of the kind showed.
    std::string looked;
    const auto lastLook = [&] {
        return looked.empty() ? std::string("no window shown")
                              : std::to_string(text) + " text pixels, " + std::to_string(coloured) +
                                    " coloured, band " + std::to_string(band) + ", " + looked;
    };
    // The pages that failed so far, as the client's log tells them.
    const auto failures = [&] {
        const std::string log = Log();
        int count = 0;
        for (size_t at = log.find("OnNavigateError"); at != std::string::npos;
             at = log.find("OnNavigateError", at + 1))
            ++count;
        return count;
    };
    // A wait for the page ends early once a load failed since it began: on a loaded machine a page
    // that does not commit in time shows what failed, as any slow page does.
    bool failedAnew = false;
    const auto shows = [&](const std::function<::Window()>& find, bool failed, const std::string& picture) {
        ::Window window = 0;
        const int failedBefore = failed ? 0 : failures();
        failedAnew = false;
        looked.clear();
        const bool seen = WaitUntil(120, [&] {
            if (!(window = find())) return false;
            win::RECT place = mDesk.Place(window);
            screen.Capture();
            std::vector<win::RECT> over = Over(window);
            if (window == card()) {
                const win::RECT page = layout.PET_INFO_HTML_RECT, loading = layout.PLAYER_INFO_LOADING_TEXT_RECT;
                over.push_back({place.left + loading.left, place.top + loading.top, place.left + loading.right,
                                place.top + loading.bottom});
                place = {place.left + page.left, place.top + page.top, place.left + page.right, place.top + page.bottom};
            }
            text = TextPixels(screen, place, over);
            coloured = ColouredPixels(screen, place, over);
            bandRow = RetryBandRow(screen, place, over, &bandX);
            band = bandRow >= 0;
            if (!failed && band && failures() > failedBefore) failedAnew = true;
            return failedAnew || (text >= 150 && band == failed && (failed || coloured >= 40));
        });
        if (window) {
            const win::RECT place = mDesk.Place(window);
            // Where it stands and what stands on it, smaller or not.
            looked = "at " + std::to_string(place.left) + "," + std::to_string(place.top) + " " +
                     std::to_string(place.Width()) + "x" + std::to_string(place.Height());
            for (const ::Window other : mDesk.Shown()) {
                const win::RECT at = mDesk.Place(other);
                if (other != window && at.left < place.right && at.right > place.left &&
                    at.top < place.bottom && at.bottom > place.top)
                    looked += ", under or over " + SizeAt(at);
            }
            std::vector<uint32_t> pixels;
            for (int y = place.top; y < place.bottom; ++y)
                for (int x = place.left; x < place.right; ++x) pixels.push_back(screen.At(x, y) | 0xFF000000u);
            gdi::WritePixelsPng(PicturePath(picture), pixels, win::SIZE{place.Width(), place.Height()});
        }
        return seen && !failedAnew ? window : ::Window{0};
    };
    const auto studio = [&] { return OfSize(kStudioWidth); };
    const auto message = [&] { return OfSize(242, 102); };
    const auto settings = [&] {
        for (const ::Window window : mDesk.Shown())
            if (mDesk.Title(window) == "系统设置") return window;
        return ::Window{0};
    };
    // The pet card: a right click on the leftmost figure, a pet, where it stands now (pets walk).
    const auto petBody = [&] {
        std::optional<win::RECT> pet;
        for (const ::Window window : mDesk.Shown()) {
            const win::RECT place = mDesk.Place(window);
            if (mDesk.Title(window) == "PiercedWnd" && place.Height() > 120 && (!pet || place.left < pet->left))
                pet = place;
        }
        if (!pet) pet = figures.front();
        return win::POINT{(pet->left + pet->right) / 2, pet->top + 90};
    };
    const auto items = samplegen::ReadSampleItems(IniConfig(mHome + "sample/items.ini"));
    int messages = 0;
    // A pet message's notice over the member's figure; its click opens the message window. A
    // message that comes while the figure is hidden, or while the one before is still worked off,
    // opens its window without a notice.
    const auto openMessage = [&] {
        PetMessageItemInf sent = testservice::DemoPetMessage(items);
        sent.value7 += messages++;
        if (!mPresence->PushPetMessage(sent)) return false;
        ::Window notice = 0;
        if (!WaitUntil(120, [&] { return (notice = OfSize(46, 54)) != 0 || message() != 0; })) return false;
        return !notice || Click(Centre(mDesk.Place(notice)));
    };

    // A pet may walk off between the look and the click: clicked again until its card comes.
    const auto openCard = [&] {
        for (int tries = 0; tries < 6; ++tries) {
            if (!Click(petBody(), 3)) return false;
            if (WaitUntil(20, [&] { return card() != 0; })) return true;
        }
        return false;
    };

    // The whole band is the link; its left end stands clear of the figures.
    const auto retry = [&](::Window window) {
        const win::RECT place = mDesk.Place(window);
        return Click({std::max<int>(place.left + 20, bandX + 20), bandRow});
    };
    // The page; while its load fails, as a member would, 重试 (a few times at most).
    const auto showsPage = [&](const std::function<::Window()>& find, const std::string& picture) {
        ::Window window = shows(find, false, picture);
        for (int tries = 0; tries < 3 && !window && failedAnew; ++tries) {
            const ::Window failedWindow = find();
            if (!failedWindow || !retry(failedWindow)) break;
            window = shows(find, false, picture);
        }
        return window;
    };

    // The web host answers: each window shows its page.
    ASSERT_TRUE(openCard()) << Log();
    ::Window shown = showsPage(card, "x11_page_card.png");
    EXPECT_NE(shown, 0u) << "the pet card: " << lastLook() << "\n" << Log();
    ASSERT_TRUE(Click(settingsButton));
    shown = showsPage(settings, "x11_page_settings.png");
    EXPECT_NE(shown, 0u) << "the settings: " << lastLook();
    if (shown) {
        EXPECT_TRUE(close(shown));
    }
    ASSERT_TRUE(openMessage()) << Log();
    shown = showsPage(message, "x11_page_message.png");
    EXPECT_NE(shown, 0u) << "the pet message: " << lastLook() << "\n" << Log();
    if (shown) {
        EXPECT_TRUE(close(shown));
    }
    for (const auto& [button, name] : {std::pair{friendsButton, "friends"}, std::pair{petsButton, "pets"}}) {
        ASSERT_TRUE(Click(button));
        shown = showsPage(studio, std::string("x11_page_") + name + ".png");
        EXPECT_NE(shown, 0u) << name << ": " << lastLook() << "\n" << Log();
        if (shown) {
            EXPECT_TRUE(close(shown));
        }
    }

    // The web host is gone: each page window shows the page of what failed, and its "重试" once the
    // host is back shows the page; the settings draw their controls without the host.
    StopWebHost();
    ASSERT_TRUE(Click(settingsButton));
    shown = shows(settings, false, "x11_page_settings_no_host.png");
    EXPECT_NE(shown, 0u) << "the settings without the host: " << lastLook();
    if (shown) {
        EXPECT_TRUE(close(shown));
    }
    const struct {
        std::string name;
        std::function<bool()> open;
        std::function<::Window()> find;
    } windows[] = {
        {"card", openCard, card},
        {"message", openMessage, message},
        {"friends", [&] { return Click(friendsButton); }, studio},
        {"pets", [&] { return Click(petsButton); }, studio},
    };
    for (const auto& window : windows) {
        ASSERT_TRUE(window.open()) << window.name << "\n" << Log();
        const ::Window failed = shows(window.find, true, "x11_page_" + window.name + "_failed.png");
        EXPECT_NE(failed, 0u) << window.name << " without the host: " << lastLook() << "\n" << Log();
        if (!failed) continue;
        StartWebHost();
        ::Window again = 0;
        for (int click = 0; click < 3 && !again; ++click) {  // again if a click went astray
            EXPECT_TRUE(retry(failed));
            again = shows(window.find, false, "x11_page_" + window.name + "_again.png");
        }
        EXPECT_NE(again, 0u) << window.name << " after 重试: " << lastLook() << "\n" << Log();
        StopWebHost();
        if (again) {
            EXPECT_TRUE(close(again));
        }
    }
}

}  // namespace
}  // namespace tavlin::test
