/*
 * Skins and sizes the box, paints its background and releases that background with the window.
 */
#include "library/client/ui/CommonBox.h"

#include "library/client/ui/WndMethod.h"
#include "library/common/LayoutKeys.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

bool CommonBox::OnInitDialog() {
    WndMethod::SkinWindow(GetSafeHwnd(), WndMethod::kDialogSkinType, kFrameSkinId);
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    const win::RECT& size = gLayout.COMMON_BOX_RECT;
    // SWP_NOMOVE makes the zero position ignored; only the size changes.
    win::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                      win::SWP_NOMOVE | win::SWP_NOZORDER);
    return NormalDialog::OnInitDialog();
}

bool CommonBox::OnEraseBkgnd(win::WPARAM dc) {
    if (mBackground && dc) {
        const win::RECT client = GetClientRect();
        WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(dc),
                              client);
    }
    // Reported as erased even when there was no background to draw.
    return true;
}

// Goes straight to ui::Dialog, passing over NormalDialog.
void CommonBox::OnSysCommand(win::UINT command, win::LPARAM lParam) { ui::Dialog::OnSysCommand(command, lParam); }

void CommonBox::OnDestroy() {
    WndMethod::SkinBkRelease(mBackground);
    // Zero stops OnEraseBkgnd from drawing a released background.
    mBackground = 0;
    NormalDialog::OnDestroy();
}

}  // namespace tavlin
