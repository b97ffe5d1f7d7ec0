/*
 * Gives child panels their window, skin background and cursor. CreateEx sends the creation
 * message, so OnCreate and CreateChildren run before Create returns; a subclass must have the data
 * for its children ready by then. OnDestroy releases the background and lets the subclass drop its
 * children before the base acts.
 */
#include "library/client/ui/PanelWnd.h"

#include "library/client/ui/WndMethod.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {
constexpr uint32_t kArrowCursor = 32512;
}  // namespace

bool PanelWnd::Create(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinBkId, win::DWORD style) {
    if (!CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "", style, rect,
                  parent ? parent->GetSafeHwnd() : nullptr, id)) {
        TV_LOG_ERROR("create " << GetRuntimeClassName() << "failed");
        return false;
    }
    WndMethod::NoSkinWindow(GetSafeHwnd());
    // Loaded only after CreateEx, so mBackground is still 0 while CreateChildren runs.
    if (skinBkId != 0) mBackground = WndMethod::SkinBkCreate(skinBkId);
    return true;
}

int PanelWnd::OnCreate(win::CREATESTRUCT*) {
    const int result = static_cast<int>(Default());
    if (result != 0) {
        TV_LOG_ERROR("failed");
        return result;
    }
    CreateChildren();
    return 0;
}

void PanelWnd::OnDestroy() {
    WndMethod::SkinBkRelease(mBackground);
    DestroyChildren();
    ui::Wnd::OnDestroy();
}

bool PanelWnd::OnEraseBkgnd(win::WPARAM dc) {
    if (mBackground && dc) {
        gdi::Dc* target = reinterpret_cast<gdi::Dc*>(dc);
        BeforeDrawBk(target);
        const win::RECT client = GetClientRect();
        WndMethod::SkinBkDraw(mBackground, *target, client);
    }
    // True even when nothing was drawn, which keeps the system from filling the panel with a
    // brush.
    return true;
}

bool PanelWnd::OnSetCursor(win::HWND, win::UINT, win::UINT) {
    win::SetCursor(Helper::GetCursor(kArrowCursor));
    return true;
}

}  // namespace tavlin
