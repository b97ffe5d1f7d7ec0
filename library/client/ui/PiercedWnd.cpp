/*
 * Shows images with per-pixel transparency in a topmost popup that takes no activation when
 * clicked. Create prepares the window, and each PushImage replaces its whole content and size.
 * Activation and destruction are passed on to the z-order manager when there is one.
 */
#include "library/client/ui/PiercedWnd.h"

#include "library/client/ui/WndMethod.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/gdi/LayeredWindow.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

constexpr int32_t kOffScreen = 128;

}  // namespace

bool PiercedWnd::Create(win::SIZE size) {
    const std::string windowClass = ui::AfxRegisterWndClass(win::CS_DBLCLKS);
    // Shifting both corners by the same amount keeps the size: a width of 100 runs from -128 to
    // -28.
    const win::RECT rect{-kOffScreen, -kOffScreen, size.cx - kOffScreen, size.cy - kOffScreen};
    if (!CreateEx(win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE, windowClass, "PiercedWnd",
                  win::WS_POPUP, rect, Helper::GetMainWindowHandle(), 0)) {
        TV_LOG_ERROR("create failed " << TV_NV(size.cx) << TV_NV(size.cy));
        return false;
    }
    WndMethod::NoSkinWindow(GetSafeHwnd());
    WndMethod::SetTopmost(GetSafeHwnd(), true, false);
    // UpdateLayeredWindow in PushImage needs the layered style, which is not among the styles
    // given to CreateEx.
    WndMethod::ToggleLayered(GetSafeHwnd());
    return true;
}

bool PiercedWnd::PushImage(gdi::Image& image, uint8_t constantAlpha) {
    if (image.IsNull()) return false;
    const gdi::Size size{image.GetWidth(), image.GetHeight()};
    const gdi::Point origin{0, 0};
    // The constant alpha scales each pixel's own: 200 with a constant of 128 comes out near 100,
    // and 255 leaves it as it is. AC_SRC_ALPHA expects colours already multiplied by their alpha.
    const gdi::BlendFunction blend{gdi::AC_SRC_OVER, 0, constantAlpha, gdi::AC_SRC_ALPHA};
    gdi::Dc* source = image.GetDC();
    // The null position leaves the window where it is; only size and content change.
    const bool pushed = gdi::UpdateLayeredWindow(GetSafeHwnd(), nullptr, nullptr, &size, source, &origin, 0, &blend,
                                                 win::ULW_ALPHA);
    image.ReleaseDC();
    return pushed;
}

int PiercedWnd::OnCreate(win::CREATESTRUCT* create) { return ui::Wnd::OnCreate(create) == -1 ? -1 : 0; }

void PiercedWnd::OnDestroy() {
    if (WndZOrderManager* manager = Helper::GetWndZOrderManager()) manager->RemoveWnd(GetSafeHwnd());
    ui::Wnd::OnDestroy();
}

bool PiercedWnd::OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) {
    if (hwnd == GetSafeHwnd() && hitTest == win::HTCLIENT) {
        win::SetCursor(Helper::GetCursor(kArrowCursor));
        return true;
    }
    return ui::Wnd::OnSetCursor(hwnd, hitTest, message);
}

void PiercedWnd::OnActivate(win::UINT state, win::HWND) {
    TV_LOG_FUNC();
    // WA_ACTIVE and WA_CLICKACTIVE are both reported as active and WA_INACTIVE as not; higher
    // values are ignored.
    if (state > win::WA_CLICKACTIVE) return;
    if (WndZOrderManager* manager = Helper::GetWndZOrderManager())
        manager->OnWndActive(GetSafeHwnd(), state != win::WA_INACTIVE);
}

}  // namespace tavlin
