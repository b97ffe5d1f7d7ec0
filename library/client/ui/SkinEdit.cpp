/*
 * Creates two edit controls, one painted in skin colours and one plain. SkinEdit::Create looks the
 * colours up once, and the colour messages its parent reflects back then use the stored values.
 */
#include "library/client/ui/SkinEdit.h"

#include "library/client/ui/WndMethod.h"
#include "library/common/Logger.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"

namespace tavlin {

struct SkinEditHandlers {
    // As under Windows, a read-only or disabled edit asks for its colours with WM_CTLCOLORSTATIC,
    // so both messages share one handler.
    static constexpr ui::HandlerEntry kEntries[] = {
        ui::OnReflect<&SkinEdit::OnCtlColor>(ui::WM_CTLCOLOREDIT),
        ui::OnReflect<&SkinEdit::OnCtlColor>(ui::WM_CTLCOLORSTATIC),
    };
};

const ui::HandlerTable SkinEdit::kHandlers = ui::MakeHandlerTable(&ui::Edit::kHandlers, SkinEditHandlers::kEntries);

bool SkinEdit::Create(win::DWORD style, const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t backgroundSkinId,
                      int32_t textSkinId) {
    if (!ui::Edit::Create(style, rect, parent, id)) return false;
    WndMethod::NoSkinWindow(GetSafeHwnd());
    mBackgroundColor = WndMethod::GetSkinBackgroundColor(backgroundSkinId);
    mBrush = gdi::Brush::Solid(mBackgroundColor);
    mTextColor = WndMethod::GetSkinBackgroundColor(textSkinId);
    return true;
}

win::LRESULT SkinEdit::OnCtlColor(win::WPARAM dc, win::LPARAM) {
    if (auto* target = reinterpret_cast<gdi::Dc*>(dc)) {
        target->SetTextColor(mTextColor);
        target->SetBkColor(mBackgroundColor);
    }
    // The caller gets the brush's address, so the brush is a member and lives as long as the edit.
    return reinterpret_cast<win::LRESULT>(&mBrush);
}

bool SearchEdit::Create(const win::RECT& rect, ui::Wnd* parent, win::UINT id) {
    if (ui::Edit::Create(win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER | ui::ES_AUTOHSCROLL, rect, parent, id)) {
        return true;
    }
    TV_LOG_ERROR(" create fail" << GetRuntimeClassName());
    return false;
}

}  // namespace tavlin
