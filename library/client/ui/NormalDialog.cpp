/*
 * Runs a modeless dialog that exists once for each pair of template and register id. Create asks
 * DialogManager for a live twin before it makes a window and registers itself only once the window
 * exists. OK, Cancel and the close command all end in DestroyWindow, which leads through OnDestroy
 * to the object's deletion.
 */
#include "library/client/ui/NormalDialog.h"

#include <memory>

#include "library/client/ui/DialogManager.h"
#include "library/common/Logger.h"
#include "platform/ui/Pictures.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

NormalDialog::NormalDialog(uint32_t templateId, ui::Wnd* parent) : ui::Dialog(templateId, parent) {}

bool NormalDialog::Create(uint32_t templateId, ui::Wnd* parent) {
    mTemplateId = templateId;
    TV_LOG_DEBUG(TV_NV(mRegisterId) << TV_NV(mTemplateId));
    DialogManager& manager = DialogManager::GetInstance();
    if (ui::Wnd* twin = manager.GetRegisteredDialog(mTemplateId, mRegisterId)) {
        if (win::IsIconic(twin->GetSafeHwnd())) twin->ShowWindow(win::SW_SHOWNORMAL);
        win::SetForegroundWindow(twin->GetSafeHwnd());
        TV_LOG_DEBUG("delete this");
        // Deletion is put off because this method, and perhaps its callers, still run on the
        // object.
        manager.DeleteLater(std::unique_ptr<ui::Wnd>(this));
        return false;
    }
    if (!ui::Dialog::Create(templateId, parent)) return false;
    manager.RegisterDialog(mTemplateId, mRegisterId, this);
    mRegistered = true;
    return true;
}

bool NormalDialog::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    SetIcon(ui::LoadIcon(kProgramIconId), true);
    CenterOnScreen();
    return true;
}

void NormalDialog::CenterOnScreen() {
    const win::RECT self = GetWindowRect();
    const int32_t x = (win::GetSystemMetrics(win::SM_CXSCREEN) - self.Width()) / 2;
    const int32_t y = (win::GetSystemMetrics(win::SM_CYSCREEN) - self.Height()) / 2;
    win::SetWindowPos(GetSafeHwnd(), nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void NormalDialog::OnOK() { DestroyWindow(); }

void NormalDialog::OnCancel() { DestroyWindow(); }

void NormalDialog::OnSysCommand(win::UINT command, win::LPARAM lParam) {
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 still
    // counts as SC_CLOSE, 0xF060.
    if ((command & 0xFFF0) == win::SC_CLOSE) {
        DestroyWindow();
        return;
    }
    ui::Dialog::OnSysCommand(command, lParam);
}

void NormalDialog::OnDestroy() {
    // Only a dialog that registered itself may remove the entry. The id is part of the key, so it
    // is cleared afterwards.
    if (mRegistered) DialogManager::GetInstance().UnregisterDialog(mTemplateId, mRegisterId);
    mRegistered = false;
    mRegisterId = 0;
    ui::Dialog::OnDestroy();
}

}  // namespace tavlin
