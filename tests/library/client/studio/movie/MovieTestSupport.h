#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/client/studio/movie/MovieWindows.h"
#include "library/common/HelperHooks.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/window/PanelTestSupport.h"
#include "tests/support/MessagePump.h"

namespace tavlin::test {

// The panel fixture with the movie windows registered, prompt boxes written down, erase DCs, skin colours that tell the timeline's elements apart (element id e gives
// colour 0x00010101 × e) and a pixel reader of the screen.
class MovieFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        gdi::InstallWindowDcHooks();
        Helper::Hooks().skinBackgroundColor = [](int32_t id) { return 0x00010101u * static_cast<uint32_t>(id); };
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t milliseconds) {
            prompts.push_back(text);
            promptTimes.push_back(milliseconds);
        };
        InstallMovieWindows();
    }
    void TearDown() override {
        RemoveMovieWindows();
        Helper::Hooks().promptBox = nullptr;
        Helper::Hooks().skinBackgroundColor = nullptr;
        PanelFixture::TearDown();
    }
    // Handles queued messages as the program's loop does, dialogs' keys first.
    static void PumpFrame() { PumpLikeTheLoop(); }
    // A key press and release through the loop, as a person types it.
    static void Press(win::UINT key, char32_t character = 0) {
        win::InjectKey(key, true, character);
        PumpFrame();
        win::InjectKey(key, false);
        PumpFrame();
    }
    // Each code point typed into the focused window.
    static void Type(const std::u32string& text) {
        for (char32_t c : text) Press(c == U' ' ? win::VK_SPACE : c < 0x80 ? 0x41 : 0xE5, c);
    }

    std::vector<std::string> prompts;
    std::vector<uint32_t> promptTimes;  // how long each prompt stays
    static uint32_t SkinColor(int32_t id) { return 0x00010101u * static_cast<uint32_t>(id); }
    // The colour (0x00RRGGBB) of a window's client pixel as its top-level window shows it.
    static uint32_t PixelOf(win::HWND hwnd, int32_t x, int32_t y) {
        PumpMessages();
        win::WindowImage image;
        if (!win::GetWindowImage(win::GetAncestorRoot(hwnd), &image)) return 0xFFFFFFFF;
        win::POINT at{x, y};
        win::ClientToScreen(hwnd, &at);
        const int32_t width = image.screenRect.Width();
        const int32_t px = at.x - image.screenRect.left, py = at.y - image.screenRect.top;
        if (px < 0 || py < 0 || px >= width || py >= image.screenRect.Height()) return 0xFFFFFFFF;
        return image.pixels[static_cast<size_t>(py * width + px)] & 0x00FFFFFF;
    }
    // The window's rectangle in its parent's client coordinates.
    static win::RECT PlaceOf(const ui::Wnd& window) {
        const win::RECT screen = window.GetWindowRect();
        win::POINT topLeft{screen.left, screen.top};
        win::ScreenToClient(window.GetParent(), &topLeft);
        return {topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height()};
    }
};

}  // namespace tavlin::test
