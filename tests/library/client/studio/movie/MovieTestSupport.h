#pragma once

#include <cstdint>

#include "library/common/HelperHooks.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/window/PanelTestSupport.h"

namespace tavlin::test {

// The panel fixture with erase DCs, skin colours that tell the timeline's elements apart (element id e gives
// colour 0x00010101 × e) and a pixel reader of the screen.
class MovieFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        gdi::InstallWindowDcHooks();
        Helper::Hooks().skinBackgroundColor = [](int32_t id) { return 0x00010101u * static_cast<uint32_t>(id); };
    }
    void TearDown() override {
        Helper::Hooks().skinBackgroundColor = nullptr;
        PanelFixture::TearDown();
    }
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
