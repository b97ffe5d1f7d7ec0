/*
 * Bundles the window helpers for skins, controls, placement and caption sizes. Skin calls fetch
 * the skin manager from Helper each time and give false, 0 or no effect when there is none.
 * Background pictures go through create, draw and release, and SkinBkDrawImage joins two of them
 * into one premultiplied picture. The caption helpers measure with the window's own font, only
 * ever enlarge the window, and move it just when its rectangle has changed.
 */
#include "library/client/ui/WndMethod.h"

#include <algorithm>

#include "library/client/ui/SkinManager.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/Assert.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr win::DWORD kOwnerDraw = ui::BS_OWNERDRAW;
constexpr int32_t kColorProbeSize = 32;

std::string ClassName(win::HWND hwnd) {
    const ui::Wnd* wnd = ui::Wnd::FromHandlePermanent(hwnd);
    // A handle without a permanent window object is logged under the plain name "Wnd".
    return std::string(wnd ? wnd->GetRuntimeClassName() : "Wnd");
}

std::string Caption(int32_t captionId) { return captionId ? Helper::LoadResourceString(captionId) : std::string(); }

void SetPosition(win::HWND hwnd, int32_t x, int32_t y) {
    const win::RECT now = WndMethod::GetWindowRect(hwnd);
    // An unchanged position returns early, which spares the window the messages of SetWindowPos.
    if (now.left == x && now.top == y) return;
    win::SetWindowPos(hwnd, nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

// Draws a created background over the image and releases it.
bool DrawBackgroundHandle(SkinManager& manager, int32_t handle, gdi::Image& image) {
    gdi::Dc* dc = image.GetDC();
    const gdi::Rect all{0, 0, image.GetWidth(), image.GetHeight()};
    // The handle is released below whether or not a DC was available and the drawing worked, so
    // the caller must not use it again.
    const bool drawn = dc && manager.SkinBkDraw(handle, *dc, &all);
    if (dc) image.ReleaseDC();
    manager.SkinBkRelease(handle);
    return drawn;
}

}  // namespace

bool WndMethod::SkinWindow(win::HWND hwnd, int32_t skinType, int32_t skinId) {
    SkinManager* manager = Helper::GetSkinManager();
    return manager && manager->SkinWindow(hwnd, skinType, skinId);
}

bool WndMethod::SkinControl(win::HWND hwnd, int32_t skinId) { return SkinWindow(hwnd, kControlSkinType, skinId); }

void WndMethod::SkinButton(win::HWND hwnd, int32_t skinId) {
    const win::DWORD style = static_cast<win::DWORD>(win::GetWindowLongPtr(hwnd, win::GWL_STYLE));
    // Push buttons, the default one too, are drawn by their skin; check boxes and the like stay.
    const win::DWORD type = style & ui::BS_TYPEMASK;
    if (Helper::GetSkinManager() && skinId != 0 && (type == ui::BS_PUSHBUTTON || type == ui::BS_DEFPUSHBUTTON)) {
        // The button type is a number in the low style bits, not a set of flags, so the old type
        // is cleared before the new one is put in.
        win::SetWindowLongPtr(hwnd, win::GWL_STYLE, static_cast<win::LONG_PTR>((style & ~ui::BS_TYPEMASK) | kOwnerDraw));
    }
    SkinWindow(hwnd, kButtonSkinType, skinId);
}

bool WndMethod::NoSkinWindow(win::HWND hwnd) {
    SkinManager* manager = Helper::GetSkinManager();
    // Without a manager the result is a silent false; the log line is kept for a manager that
    // refuses the window.
    if (!manager) return false;
    if (manager->NoSkinWindow(hwnd)) return true;
    TV_LOG_ERROR(ClassName(hwnd) << "fail");
    return false;
}

bool WndMethod::SkinFrameBtn(win::HWND hwnd, int32_t skinId) {
    SkinManager* manager = Helper::GetSkinManager();
    return manager && manager->SkinFrameBtn(hwnd, skinId);
}

int32_t WndMethod::SkinBkCreate(int32_t skinId) {
    SkinManager* manager = Helper::GetSkinManager();
    return manager ? manager->SkinBkCreate(skinId) : 0;
}

void WndMethod::SkinBkRelease(int32_t handle) {
    if (SkinManager* manager = Helper::GetSkinManager()) manager->SkinBkRelease(handle);
}

bool WndMethod::SkinBkDraw(int32_t handle, gdi::Dc& dc, const gdi::Rect& rect) {
    SkinManager* manager = Helper::GetSkinManager();
    return manager && manager->SkinBkDraw(handle, dc, &rect);
}

bool WndMethod::SkinBkDrawToImage(int32_t skinId, gdi::Image& image) {
    SkinManager* manager = Helper::GetSkinManager();
    if (!manager || image.IsNull()) return false;
    const int32_t handle = manager->SkinBkCreate(skinId);
    // A handle of 0 means that no background was made, so there is nothing to draw or release.
    return handle && DrawBackgroundHandle(*manager, handle, image);
}

// Draws the colours into the image and the mask into a second one of the same size, then scales
// each colour by the mask's alpha. A failure at the mask returns false with the unscaled colours
// already in the image.
bool WndMethod::SkinBkDrawImage(int32_t pictureSkinId, int32_t maskSkinId, gdi::Image& image) {
    if (!SkinBkDrawToImage(pictureSkinId, image)) return false;
    gdi::Image mask;
    if (!mask.Create(image.GetWidth(), -image.GetHeight(), 32) || !SkinBkDrawToImage(maskSkinId, mask)) return false;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            // The mask's alpha is read from bits 16 to 23, its red component; green and blue are
            // ignored.
            const uint32_t alpha = (mask.GetBitmap()->Pixel(x, y) >> 16) & 0xFF;
            const uint32_t pixel = image.GetBitmap()->Pixel(x, y);
            uint32_t out = alpha << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                // Adding 127 rounds to the nearest value: a component of 100 with alpha 127 gives
                // 12827 / 255 = 50, where plain division would give 49. Alpha 0 turns the whole
                // pixel into 0.
                out |= (((pixel >> shift) & 0xFF) * alpha + 127) / 255 << shift;
            }
            image.GetBitmap()->SetPixel(x, y, out);
        }
    }
    return true;
}

bool WndMethod::CreateButton(ui::Button& button, const win::RECT& rect, ui::Wnd* parent, uint32_t id,
                             int32_t captionId, int32_t skinId, bool show, win::DWORD style) {
    // Set before the window exists, so a push button is owner-drawn from the start; SkinButton
    // then finds the type already changed and just passes the window to the skin manager.
    if (skinId != 0) style |= kOwnerDraw;
    if (!button.Create(Caption(captionId), style, rect, parent, id)) {
        TV_LOG_ERROR("create fail");
        return false;
    }
    if (skinId != 0) SkinButton(button.GetSafeHwnd(), skinId);
    if (show) button.ShowWindow(win::SW_SHOWNORMAL);
    return true;
}

bool WndMethod::CreateStatic(ui::Static& text, const win::RECT& rect, ui::Wnd* parent, uint32_t id,
                             int32_t captionId, int32_t skinId, win::DWORD style) {
    if (!text.Create(Caption(captionId), style, rect, parent, id)) {
        TV_LOG_ERROR("create fail");
        return false;
    }
    if (skinId != 0) {
        SkinWindow(text.GetSafeHwnd(), kControlSkinType, skinId);
    } else {
        // A static without a skin is explicitly taken out of skinning, whereas CreateButton makes
        // no skin call at all for id 0.
        NoSkinWindow(text.GetSafeHwnd());
    }
    return true;
}

void WndMethod::SetResourceText(win::HWND hwnd, int32_t stringId) {
    win::SetWindowText(hwnd, Helper::LoadResourceString(stringId));
}

// Flips the style bit instead of setting it, so a second call undoes the first; the caller has to
// know the current state.
void WndMethod::ToggleLayered(win::HWND hwnd) {
    const win::LONG_PTR exStyle = win::GetWindowLongPtr(hwnd, win::GWL_EXSTYLE);
    win::SetWindowLongPtr(hwnd, win::GWL_EXSTYLE, exStyle ^ static_cast<win::LONG_PTR>(win::WS_EX_LAYERED));
}

// Windows accepts these attributes only for a window with WS_EX_LAYERED, so that style must be set
// beforehand; otherwise the call fails, is logged and asserts.
void WndMethod::SetAlpha(win::HWND hwnd, uint8_t alpha) {
    if (win::SetLayeredWindowAttributes(hwnd, 0, alpha, win::LWA_ALPHA)) return;
    TV_LOG_ERROR(ClassName(hwnd) << "can not set SetLayeredWindowAttributes");
    TV_ASSERT(0);
}

void WndMethod::SetTopmost(win::HWND hwnd, bool topmost, bool activate) {
    WndZOrderManager* manager = Helper::GetWndZOrderManager();
    if (!manager) return;
    // For a managed window the z-order manager does the work, and the activate argument has no
    // effect.
    if (manager->IsManaged(hwnd)) {
        manager->SetTopmost(hwnd, topmost);
        return;
    }
    // Keeps the place of the owner window in the z-order while this window changes its own.
    win::UINT flags = win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOOWNERZORDER;
    if (!activate) flags |= win::SWP_NOACTIVATE;
    win::SetWindowPos(hwnd, topmost ? win::HWND_TOPMOST : win::HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

void WndMethod::MoveTo(win::HWND hwnd, int32_t x, int32_t y) { SetPosition(hwnd, x, y); }

void WndMethod::ResizeTo(win::HWND hwnd, int32_t width, int32_t height) {
    const win::RECT client = GetClientRect(hwnd);
    if (client.right - client.left == width && client.bottom - client.top == height) return;
    win::SetWindowPos(hwnd, nullptr, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

// Places the window beside the target point: 0 left, 1 right, 2 above, 3 below, 4 above left, 5
// below left, 6 above right, and other values below right. For a 40 by 20 window, target (100,
// 100) and no offset, kind 0 gives (60, 90) and kind 2 gives (80, 80).
void WndMethod::MoveAnchored(win::HWND hwnd, win::POINT target, int32_t kind, win::POINT offset) {
    const int32_t x = target.x + offset.x, y = target.y + offset.y;
    const win::RECT client = GetClientRect(hwnd);
    const int32_t w = client.right - client.left, h = client.bottom - client.top;
    switch (kind) {
    case 0: return SetPosition(hwnd, x - w, y - h / 2);
    case 1: return SetPosition(hwnd, x, y - h / 2);
    case 2: return SetPosition(hwnd, x - w / 2, y - h);
    case 3: return SetPosition(hwnd, x - w / 2, y);
    case 4: return SetPosition(hwnd, x - w, y - h);
    case 5: return SetPosition(hwnd, x - w, y);
    case 6: return SetPosition(hwnd, x, y - h);
    default: return SetPosition(hwnd, x, y);
    }
}

// Shifts a span so that it ends by `high`, with `low` winning when it does not fit. In the range 0
// to 1000, start 950 with length 100 gives 900, and with length 1200 it gives 0. The 64-bit
// arithmetic keeps high - length from overflowing.
int32_t WndMethod::KeepInside(int64_t start, int64_t length, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(start, high - length), low));
}

win::RECT WndMethod::GetClientRect(win::HWND hwnd) {
    // Zeroed first, so a failed call yields an empty rectangle instead of undefined values.
    win::RECT rect{};
    win::GetClientRect(hwnd, &rect);
    return rect;
}

win::RECT WndMethod::GetWindowRect(win::HWND hwnd) {
    win::RECT rect{};
    win::GetWindowRect(hwnd, &rect);
    return rect;
}

bool WndMethod::DrawSkinBackground(int32_t skinId, gdi::Image& image) { return SkinBkDrawToImage(skinId, image); }

// Takes the corner pixel of a small probe picture as the colour of the whole skin, so it suits
// backgrounds of a single colour. A failure returns 0, which is also the value for black.
uint32_t WndMethod::GetSkinBackgroundColor(int32_t skinId) {
    gdi::Image probe;
    if (!probe.Create(kColorProbeSize, -kColorProbeSize, 32) || !SkinBkDrawToImage(skinId, probe)) return 0;
    const uint32_t pixel = probe.GetBitmap()->Pixel(0, 0);
    // The pixel holds red in bits 16 to 23, a ColorRef in the lowest byte: 0x112233 becomes
    // 0x332211.
    return gdi::Rgb(static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel));
}

namespace {

// Selects the window's font (the default font when it has none) into the DC.
void SelectWindowFont(gdi::Dc& dc, win::HWND hwnd) {
    // The message result is used as a pointer to a gdi::Font object here, not as a font handle;
    // null selects the default font.
    const auto* font = reinterpret_cast<const gdi::Font*>(win::SendMessage(hwnd, ui::WM_GETFONT, 0, 0));
    dc.SelectFont(font ? *font : gdi::Font::Default());
}

}  // namespace

gdi::Size WndMethod::MeasureText(win::HWND hwnd) {
    if (!win::IsWindow(hwnd)) return {};
    // Measuring draws nothing, so a bitmap of one pixel is enough to carry the font.
    gdi::Dc dc(gdi::Bitmap::Create(1, 1, true));
    SelectWindowFont(dc, hwnd);
    return dc.GetTextExtent(win::GetWindowText(hwnd));
}

namespace {

// The window's rectangle in its parent's client coordinates.
win::RECT PlaceInParent(win::HWND hwnd) {
    win::RECT rect = WndMethod::GetWindowRect(hwnd);
    if (const win::HWND parent = win::GetParent(hwnd)) {
        win::POINT corner{rect.left, rect.top};
        win::ScreenToClient(parent, &corner);
        // MoveWindow expects a child's position in the parent's client coordinates, so the screen
        // corner is converted and the size is kept.
        rect = {corner.x, corner.y, corner.x + rect.Width(), corner.y + rect.Height()};
    }
    return rect;
}

// Makes the rectangle at least `height` high about its middle.
void GrowAboutMiddle(win::RECT& rect, int32_t height) {
    if (rect.Height() >= height) return;
    // Growing from 15 to 20 moves the top up by 2 and the bottom down by 3. The bottom is set last
    // because it is derived from the new top.
    rect.top -= (height - rect.Height()) / 2;
    rect.bottom = rect.top + height;
}

}  // namespace

// Widens a check box to the right until its caption fits, but not beyond maxRight, and returns
// whether the caption fits. With left 10, width 60, a wanted width of 100 and maxRight 90 the
// width becomes 80 and the result is false.
bool WndMethod::FitCheckCaption(win::HWND hwnd, int32_t maxRight) {
    if (!win::IsWindow(hwnd)) return false;
    const win::RECT place = PlaceInParent(hwnd);
    win::RECT rect = place;
    const gdi::Size words = MeasureText(hwnd);
    const int32_t wanted = ui::kCheckCaptionLeft + words.cx;
    // The outer maximum keeps the present width when it is already larger, even if the window
    // reaches past maxRight.
    rect.right = rect.left + std::max(rect.Width(), std::min(wanted, maxRight - rect.left));
    // A line of the caption and the focus frame around it.
    GrowAboutMiddle(rect, words.cy + 2);
    if (rect != place) win::MoveWindow(hwnd, rect.left, rect.top, rect.Width(), rect.Height(), true);
    return rect.Width() >= wanted;
}

// Makes the window high enough for its text at the present width. A wrapping static is measured
// over its broken lines; other windows, and empty texts, are measured as one line.
void WndMethod::FitCaptionHeight(win::HWND hwnd) {
    if (!win::IsWindow(hwnd)) return;
    const win::RECT place = PlaceInParent(hwnd);
    const std::string text = win::GetWindowText(hwnd);
    // A static without a one-line style breaks its text into lines at its width.
    const auto style = static_cast<win::DWORD>(win::GetWindowLongPtr(hwnd, win::GWL_STYLE));
    const bool wraps = win::GetClassName(hwnd) == "Static" && (style & ui::SS_TYPEMASK) != ui::SS_LEFTNOWORDWRAP &&
                       (style & ui::SS_WORDELLIPSIS) != ui::SS_WORDELLIPSIS && !(style & ui::SS_CENTERIMAGE);
    int32_t height = 0;
    if (wraps && !text.empty()) {
        gdi::Dc dc(gdi::Bitmap::Create(1, 1, true));
        SelectWindowFont(dc, hwnd);
        gdi::Rect lines{0, 0, place.Width(), 0};
        // DT_CALCRECT draws nothing; together with DT_WORDBREAK it breaks the text at the given
        // width and returns the height of the lines, so the 0 in the rectangle's bottom does not
        // matter.
        height = dc.DrawText(text, lines, gdi::DT_WORDBREAK | gdi::DT_CALCRECT);
    } else {
        height = MeasureText(hwnd).cy;
    }
    win::RECT rect = place;
    GrowAboutMiddle(rect, height);
    if (rect != place) win::MoveWindow(hwnd, rect.left, rect.top, rect.Width(), rect.Height(), true);
}

}  // namespace tavlin
