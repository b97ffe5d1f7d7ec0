/*
 * Implements two child windows that lie over a thumbnail, a hover highlight and a half-transparent
 * mask. The highlight asks for a leave notice each time it is shown and passes that notice to its
 * thumbnail. It holds a skin background handle from creation until destruction, while the mask
 * draws its skin into an image once and blends that image at every paint.
 */
#include "library/client/ui/Thumbnail.h"

#include "library/client/ui/WndMethod.h"
#include "platform/gdi/WindowDc.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

constexpr win::UINT kNoId = 0xFFFF;
constexpr gdi::ColorRef kWindowColor = 0x00FFFFFF;  // COLOR_WINDOW

}  // namespace

bool ThumbnailHighLight::Create(const win::RECT* rect, ui::Wnd* parent, int32_t skinId) {
    if (!rect || !CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "ThumbnailHighLight",
                           win::WS_CHILD | win::WS_CLIPSIBLINGS, *rect, parent ? parent->GetSafeHwnd() : nullptr,
                           kNoId))
        return false;
    // Creation succeeds even when the skin handle comes back as 0; erasing then falls back to the
    // white fill.
    if (skinId != 0) mBackground = WndMethod::SkinBkCreate(skinId);
    return true;
}

win::LRESULT ThumbnailHighLight::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_MOUSELEAVE) {
        if (mThumbnail) mThumbnail->CheckMouseLeave();
        return 1;
    }
    return ui::Wnd::WindowProc(message, wParam, lParam);
}

void ThumbnailHighLight::OnShowWindow(bool show, win::UINT status) {
    ui::Wnd::OnShowWindow(show, status);
    if (!show) return;
    // Leave tracking ends as soon as its notice is delivered, so it has to be requested again at
    // each show.
    win::TRACKMOUSEEVENT track;
    track.dwFlags = win::TME_LEAVE;
    track.hwndTrack = GetSafeHwnd();
    win::TrackMouseEvent(&track);
}

bool ThumbnailHighLight::OnEraseBkgnd(win::WPARAM dc) {
    if (!dc) return ui::Wnd::OnEraseBkgnd(dc);
    gdi::Dc& target = *reinterpret_cast<gdi::Dc*>(dc);
    const win::RECT client = GetClientRect();
    if (mBackground) {
        WndMethod::SkinBkDraw(mBackground, target, client);
        return true;
    }
    target.FillSolidRect(client, kWindowColor);
    return ui::Wnd::OnEraseBkgnd(dc);
}

void ThumbnailHighLight::OnDestroy() {
    WndMethod::SkinBkRelease(mBackground);
    // Zeroed so that a later erase cannot draw with the released handle.
    mBackground = 0;
    ui::Wnd::OnDestroy();
}

bool ThumbnailUseItMask::Create(const win::RECT* rect, ui::Wnd* parent) {
    if (!rect || !CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "ThumbnailUseItMask", win::WS_CHILD, *rect,
                           parent ? parent->GetSafeHwnd() : nullptr, kNoId))
        return false;
    const win::RECT client = GetClientRect();
    // A missing picture does not fail the window; OnPaint checks for the image itself.
    if (!mImage.Create(client.Width(), client.Height(), 32)) return true;
    const int32_t background = WndMethod::SkinBkCreate(kSkinId);
    WndMethod::SkinBkDraw(background, *mImage.GetDC(), client);
    mImage.ReleaseDC();
    WndMethod::SkinBkRelease(background);
    return true;
}

void ThumbnailUseItMask::OnPaint() {
    // The paint DC is made before the early return, because WM_PAINT keeps coming until the update
    // region is validated.
    gdi::PaintDc dc(GetSafeHwnd());
    if (mImage.IsNull()) return;
    mImage.AlphaBlend(dc, 0, 0, kAlpha);
}

}  // namespace tavlin
