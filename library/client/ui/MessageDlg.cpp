#include "library/client/ui/MessageDlg.h"

#include <mutex>

#include "library/common/Helper.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

const ui::DialogItem kItems[] = {
    {"Static", MessageDlg::kTextId, "", ui::SS_CENTER | win::WS_VISIBLE, 0, 7, 14, 172, 10},
    {"Button", ui::IDOK, "OK", ui::BS_DEFPUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 68, 36, 50, 14},
};

void AddTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        static const ui::DialogTemplate kTemplates[] = {
            {MessageDlg::kTemplateId, win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | ui::DS_SETFONT | ui::DS_CENTER,
             0, "", "MS Shell Dlg", 8, 0, 0, 186, 57, kItems},
        };
        ui::AddDialogTemplates(kTemplates);
    });
}

}  // namespace

MessageDlg::MessageDlg() : ui::Dialog(kTemplateId, nullptr) { AddTemplate(); }

void MessageDlg::ShowModal(const std::string& text) {
    // One box a call: a box kept for the whole run would hold its font past the font library's
    // teardown at exit.
    MessageDlg box;
    box.mMessage = text;
    box.DoModal();
    box.DestroyWindow();
}

bool MessageDlg::OnInitDialog() {
    SetWindowText(Helper::LoadResourceString(kTitleStringId));
    ui::Dialog::OnInitDialog();
    if (mText.GetSafeHwnd()) mText.UnsubclassWindow();
    if (mText.SubclassDlgItem(kTextId, this)) mText.SetWindowText(mMessage);
    win::SetForegroundWindow(GetSafeHwnd());
    return true;
}

}  // namespace tavlin
