#include "library/client/ui/ImageWnd.h"

#include <algorithm>

#include "library/client/ui/WndMethod.h"
#include "platform/gdi/WindowDc.h"
#include "platform/win/Constants.h"

namespace tavlin {

bool ImageWnd::Create(gdi::Image& picture, const win::RECT& rect, win::HWND owner) {
    if (!CreateEx(win::WS_EX_LAYERED, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "MWD", win::WS_POPUP | win::WS_VISIBLE,
                  rect, owner, 0))
        return false;
    SetImage(picture);
    win::RedrawWindow(GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
    win::SetLayeredWindowAttributes(GetSafeHwnd(), 0, kAlpha, win::LWA_ALPHA);
    WndMethod::NoSkinWindow(GetSafeHwnd());
    return true;
}

void ImageWnd::SetImage(gdi::Image& picture) {
    mImage.Destroy();
    mWidth = picture.GetWidth();
    mHeight = picture.GetHeight();
    if (picture.IsNull() || !mImage.Create(mWidth, mHeight, 32)) return;
    picture.Draw(*mImage.GetDC(), 0, 0);
    mImage.ReleaseDC();
}

void ImageWnd::OnPaint() {
    gdi::PaintDc dc(GetSafeHwnd());
    if (mImage.IsNull()) return;
    const win::RECT client = GetClientRect();
    // The picture's middle on the window's middle: a larger picture is cut, a smaller one framed.
    const int32_t sourceX = (mWidth - client.Width()) / 2;
    const int32_t sourceY = (mHeight - client.Height()) / 2;
    const int32_t left = std::max(0, -sourceX);
    const int32_t top = std::max(0, -sourceY);
    const int32_t width = std::min(client.Width(), mWidth - sourceX) - left;
    const int32_t height = std::min(client.Height(), mHeight - sourceY) - top;
    if (width <= 0 || height <= 0) return;
    mImage.BitBlt(dc, left, top, width, height, left + sourceX, top + sourceY);
}

}  // namespace tavlin
