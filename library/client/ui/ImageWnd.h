#pragma once

#include <cstdint>

#include "platform/gdi/Image.h"
#include "platform/ui/Wnd.h"

namespace tavlin {

// The picture that follows the mouse while something is dragged: a layered popup at 75 %
// opacity showing a private copy of a picture 1:1, centred in the window.
class ImageWnd : public ui::Wnd {
public:
    static constexpr uint8_t kAlpha = 192;

    std::string_view GetRuntimeClassName() const override { return "ImageWnd"; }

    // `rect` in screen coordinates.
    bool Create(gdi::Image& picture, const win::RECT& rect, win::HWND owner);
    // Keeps an opaque copy of the picture.
    void SetImage(gdi::Image& picture);

    // Draws the picture 1:1 with its middle on the middle of `client`: a larger picture is cut
    // round its middle, a smaller one sits in the middle.
    static void DrawCentred(gdi::Image& picture, gdi::Dc& dc, const win::RECT& client);

protected:
    void OnPaint() override;

private:
    gdi::Image mImage;
};

}  // namespace tavlin
