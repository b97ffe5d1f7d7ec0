/*
 * Shows one text in a modal box with an OK button. ShowModal makes a box on the stack, and its
 * constructor registers the Chinese and English templates before DoModal needs them. The text
 * waits in mMessage until OnInitDialog has a window to put it in, after which FitText widens the
 * box if the text doesn't fit.
 */
#include "library/client/ui/MessageDlg.h"

#include <algorithm>
#include <mutex>

#include "library/client/ui/WndMethod.h"
#include "library/common/Helper.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr win::DWORD kTextStyle = ui::SS_CENTER | win::WS_VISIBLE;
constexpr win::DWORD kOkStyle = ui::BS_DEFPUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE;

// The box in each language.
const ui::DialogItem kItemsChinese[] = {
    {"Static", MessageDlg::kTextId, "", kTextStyle, 0, 7, 14, 172, 10},
    {"Button", ui::IDOK, "确定", kOkStyle, 0, 68, 36, 50, 14},
};
const ui::DialogItem kItemsEnglish[] = {
    {"Static", MessageDlg::kTextId, "", kTextStyle, 0, 7, 14, 172, 10},
    {"Button", ui::IDOK, "OK", kOkStyle, 0, 68, 36, 50, 14},
};

// The templates are static because they stay in use after this function returns, and call_once
// keeps them from being added again with each new box.
void AddTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr win::DWORD kStyle = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | ui::DS_SETFONT | ui::DS_CENTER;
        static const ui::DialogTemplate kChinese[] = {
            {MessageDlg::kTemplateId, kStyle, 0, "", "MS Shell Dlg", 8, 0, 0, 186, 57, kItemsChinese}};
        static const ui::DialogTemplate kEnglish[] = {
            {MessageDlg::kTemplateId, kStyle, 0, "", "MS Shell Dlg", 8, 0, 0, 186, 57, kItemsEnglish}};
        ui::AddDialogTemplates(kChinese, ui::kLanguageChinese);
        ui::AddDialogTemplates(kEnglish, ui::kLanguageEnglish);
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
    // A handle already held by mText is let go first, so that the control can be subclassed here.
    // The text has to be set before FitText, which measures what the control shows.
    if (mText.GetSafeHwnd()) mText.UnsubclassWindow();
    if (mText.SubclassDlgItem(kTextId, this)) {
        mText.SetWindowText(mMessage);
        FitText();
    }
    win::SetForegroundWindow(GetSafeHwnd());
    return true;
}

void MessageDlg::FitText() {
    // A text longer than its line widens the line and the box, as far as the screen allows; the
    // button stays in the middle and the box centred.
    const win::HWND text = mText.GetSafeHwnd();
    const win::RECT line = WndMethod::GetClientRect(text);
    const win::RECT box = GetWindowRect();
    const int32_t room = win::GetSystemMetrics(win::SM_CXSCREEN) - box.Width();
    // The growth stops at the width left on the screen. With a line of 258 pixels and a text of
    // 300, extra is 300 + 8 - 258 = 50: the box and the text grow by 50 and the button moves right
    // by 25. A text that already fits gives 0 or less, and nothing moves.
    const int32_t extra = std::min(WndMethod::MeasureText(text).cx + kTextMargin - line.Width(), room);
    if (extra <= 0) return;
    win::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, box.Width() + extra, box.Height(),
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    for (const win::HWND item : {text, GetDlgItem(ui::IDOK)}) {
        win::RECT place = WndMethod::GetWindowRect(item);
        win::POINT corner{place.left, place.top};
        win::ScreenToClient(GetSafeHwnd(), &corner);
        const int32_t width = place.Width() + (item == text ? extra : 0);
        win::MoveWindow(item, corner.x + (item == text ? 0 : extra / 2), corner.y, width, place.Height(), true);
    }
    CenterWindow();
}

}  // namespace tavlin
