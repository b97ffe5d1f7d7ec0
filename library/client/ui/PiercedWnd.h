#pragma once

#include <cstdint>

#include "platform/gdi/Image.h"
#include "platform/ui/Wnd.h"

namespace tavlin {

// Base of the layered desktop windows: a topmost popup owned by the hidden main window that never
// takes the activation and shows only pictures pushed into it (premultiplied BGRA); the desktop
// shows through, and clicks pass through, wherever the picture is transparent. UI thread.
class PiercedWnd : public ui::Wnd {
public:
    static constexpr uint32_t kArrowCursor = 0x7F00;

    std::string_view GetRuntimeClassName() const override { return "PiercedWnd"; }

    // Hidden, just off the top-left of the screen, layered; false (logged) when it cannot be made.
    virtual bool Create(win::SIZE size);

    // The whole image becomes the window's picture (and size) at the given constant alpha.
    bool PushImage(gdi::Image& image, uint8_t constantAlpha);

protected:
    int OnCreate(win::CREATESTRUCT* create) override;
    void OnDestroy() override;
    bool OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) override;
    void OnActivate(win::UINT state, win::HWND other) override;
};

}  // namespace tavlin
