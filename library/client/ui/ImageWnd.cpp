/*
 * Shows a picture unscaled in a translucent popup. Create makes the window, copies the picture and
 * then sets the opacity; painting uses only the copy, so the caller's picture is not needed
 * afterwards.
 */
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
    // A layered window stays invisible until its attributes are set, so painting at once puts the
    // picture in place before the window appears.
    win::RedrawWindow(GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
    win::SetLayeredWindowAttributes(GetSafeHwnd(), 0, kAlpha, win::LWA_ALPHA);
    WndMethod::NoSkinWindow(GetSafeHwnd());
    return true;
}

void ImageWnd::SetImage(gdi::Image& picture) {
    // The old copy goes first, so a null picture leaves the window with nothing to draw.
    mImage.Destroy();
    if (picture.IsNull() || !mImage.Create(picture.GetWidth(), picture.GetHeight(), 32)) return;
    picture.Draw(*mImage.GetDC(), 0, 0);
    mImage.ReleaseDC();
}

void ImageWnd::OnPaint() {
    gdi::PaintDc dc(GetSafeHwnd());
    DrawCentred(mImage, dc, GetClientRect());
}

void ImageWnd::DrawCentred(gdi::Image& picture, gdi::Dc& dc, const win::RECT& client) {
    if (picture.IsNull()) return;
    // A picture 100 wide in a client 60 wide gives sourceX 20, and columns 20 to 80 fill the
    // client. One 40 wide gives -10, and the whole picture lands on 10 to 50.
    const int32_t sourceX = (picture.GetWidth() - client.Width()) / 2;
    const int32_t sourceY = (picture.GetHeight() - client.Height()) / 2;
    const int32_t left = std::max(0, -sourceX);
    const int32_t top = std::max(0, -sourceY);
    const int32_t right = std::min(client.Width(), picture.GetWidth() - sourceX);
    const int32_t bottom = std::min(client.Height(), picture.GetHeight() - sourceY);
    if (right <= left || bottom <= top) return;
    picture.Draw(dc, gdi::Rect{client.left + left, client.top + top, client.left + right, client.top + bottom},
                 gdi::Rect{left + sourceX, top + sourceY, right + sourceX, bottom + sourceY});
}

}  // namespace tavlin
