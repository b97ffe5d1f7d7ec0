#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Image.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Types.h"

namespace tavlin {

// Helpers every client window calls: skin wrappers that tolerate a missing skin manager, skinned
// buttons and statics, layered alpha, topmost by z-order group, moving and anchored placement.
// UI thread.
class WndMethod {
public:
    static constexpr int32_t kDialogSkinType = 101;
    static constexpr int32_t kButtonSkinType = 208;
    static constexpr int32_t kControlSkinType = 215;

    static bool SkinWindow(win::HWND hwnd, int32_t skinType, int32_t skinId);
    static bool SkinControl(win::HWND hwnd, int32_t skinId);
    // Makes a push button owner-drawn (a button of another kind keeps its style), then skins it.
    static void SkinButton(win::HWND hwnd, int32_t skinId);
    static bool NoSkinWindow(win::HWND hwnd);
    static bool SkinFrameBtn(win::HWND hwnd, int32_t skinId);
    static int32_t SkinBkCreate(int32_t skinId);
    static void SkinBkRelease(int32_t handle);
    static bool SkinBkDraw(int32_t handle, gdi::Dc& dc, const gdi::Rect& rect);
    // Draws the element's background over the whole image.
    static bool SkinBkDrawToImage(int32_t skinId, gdi::Image& image);
    // Draws the picture element over the image with the mask element's red channel as alpha; the
    // colours are multiplied by that alpha (premultiplied, as layered pushes take them).
    static bool SkinBkDrawImage(int32_t pictureSkinId, int32_t maskSkinId, gdi::Image& image);

    // The caption is string `captionId` (empty for 0); a skin id other than 0 makes it owner-drawn.
    static bool CreateButton(ui::Button& button, const win::RECT& rect, ui::Wnd* parent, uint32_t id,
                             int32_t captionId, int32_t skinId, bool show, win::DWORD style);
    static bool CreateStatic(ui::Static& text, const win::RECT& rect, ui::Wnd* parent, uint32_t id, int32_t captionId,
                             int32_t skinId, win::DWORD style);
    static void SetResourceText(win::HWND hwnd, int32_t stringId);

    static void ToggleLayered(win::HWND hwnd);
    static void SetAlpha(win::HWND hwnd, uint8_t alpha);

    // A window of a z-order group is placed by its group; others become (no)topmost.
    static void SetTopmost(win::HWND hwnd, bool topmost, bool activate);
    static void MoveTo(win::HWND hwnd, int32_t x, int32_t y);
    static void ResizeTo(win::HWND hwnd, int32_t width, int32_t height);
    // Kind 0 right middle, 1 left middle, 2 bottom middle, 3 top middle, 4 bottom right, 5 top right,
    // 6 bottom left, other top left: that point of the window lands on target + offset.
    static void MoveAnchored(win::HWND hwnd, win::POINT target, int32_t kind, win::POINT offset);
    // The start of a span of `length` from `start`, moved by the least to lie within [low, high); a
    // span longer than that starts at low. One axis of a window kept in the work area.
    static int32_t KeepInside(int64_t start, int64_t length, int32_t low, int32_t high);
    static win::RECT GetClientRect(win::HWND hwnd);
    static win::RECT GetWindowRect(win::HWND hwnd);
    // The window's text measured in the window's font (the default font when it has none).
    static gdi::Size MeasureText(win::HWND hwnd);
    // Widens a check box or radio button to its box and whole caption, its right edge never past
    // maxRight (client x of the parent), and makes it a line and its focus frame high about its
    // middle; false when the caption still does not fit.
    static bool FitCheckCaption(win::HWND hwnd, int32_t maxRight);
    // Makes a static or button, about its middle, as high as its text in its font: a line, or the
    // lines a wrapping static breaks it into at its width.
    static void FitCaptionHeight(win::HWND hwnd);

    // The Helper's skin hooks; the colour is pixel (0, 0) of the background drawn 32 x 32, as a COLORREF.
    static bool DrawSkinBackground(int32_t skinId, gdi::Image& image);
    static uint32_t GetSkinBackgroundColor(int32_t skinId);
};

}  // namespace tavlin
