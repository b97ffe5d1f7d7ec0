/*
 * Shows a popup at a point and polls the keyboard focus to decide when to hide it. Show places the
 * window, takes the focus and starts a frame task; Execute runs on that task and calls Hide once
 * the focus lies outside the dialog and its children. Hiding keeps the window.
 */
#include "library/client/ui/FloatDialog.h"

#include <mutex>

#include "library/client/ui/WndMethod.h"
#include "library/common/Helper.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

void AddTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        static const ui::DialogTemplate kTemplates[] = {
            {FloatDialog::kTemplateId, win::WS_POPUP | ui::DS_SETFONT, 0, "", "MS Shell Dlg", 8, 0, 0, 320, 200, {}},
        };
        ui::AddDialogTemplates(kTemplates);
    });
}

}  // namespace

FloatDialog::FloatDialog(ui::Wnd* parent) : ui::Dialog(kTemplateId, parent) { AddTemplate(); }

FloatDialog::~FloatDialog() { Helper::TerminateTask(mTaskId); }

void FloatDialog::Show(const win::POINT& point) {
    PlaceAt(point);
    WndMethod::SetTopmost(GetSafeHwnd(), true, false);
    win::SetForegroundWindow(GetSafeHwnd());
    ShowWindow(win::SW_SHOWNORMAL);
    SetFocus();
    // Scheduled last, so that Execute runs only after SetFocus; started earlier, it could find the
    // focus elsewhere and hide the dialog at once.
    if (mTaskId == 0) mTaskId = Helper::ScheduleFrameTask(this, 0, 1);
}

void FloatDialog::Hide() {
    Helper::TerminateTask(mTaskId);
    ShowWindow(win::SW_HIDE);
}

void FloatDialog::PlaceAt(const win::POINT& point) {
    const win::RECT client = GetClientRect();
    // With a client width of 300, x 500 gives 200, while x 100 would give -200 and so stays 100.
    const int32_t x = point.x - client.Width() < 0 ? point.x : point.x - client.Width();
    const int32_t y = point.y - client.Height() < 0 ? point.y : point.y - client.Height();
    WndMethod::MoveTo(GetSafeHwnd(), x, y);
}

int32_t FloatDialog::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    if (id != mTaskId || mTaskId == 0) return 0;
    const win::HWND focus = win::GetFocus();
    if (focus && (focus == GetSafeHwnd() || win::IsChild(GetSafeHwnd(), focus))) return 0;
    Hide();
    return 0;
}

void FloatDialog::OnSysCommand(win::UINT command, win::LPARAM lParam) {
    // Windows uses the low four bits of the command internally, so 0xF063 must still match
    // SC_CLOSE (0xF060).
    if ((command & 0xFFF0) == win::SC_CLOSE) {
        Hide();
        return;
    }
    ui::Dialog::OnSysCommand(command, lParam);
}

bool FloatDialog::OnEraseBkgnd(win::WPARAM dc) {
    if (mBackground && dc) WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(dc), GetClientRect());
    return true;
}

void FloatDialog::OnDestroy() {
    WndMethod::SkinBkRelease(mBackground);
    mBackground = 0;
    ui::Dialog::OnDestroy();
}

}  // namespace tavlin
