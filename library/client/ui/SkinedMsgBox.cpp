/*
 * Builds a message box with one visible button, a text and a link on a skin background. The
 * constructor registers the layout in two languages, OnInitDialog then sizes the window, takes
 * over the template's buttons and creates the two lines of text, and OnDestroy hands the
 * background back.
 */
#include "library/client/ui/SkinedMsgBox.h"

#include <mutex>

#include "library/client/ui/ResourceFormat.h"
#include "library/client/ui/WndMethod.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kFrameSkinId = 80, kBackgroundSkinId = 81, kOkSkinId = 96;
constexpr int32_t kTextSkinId = 29, kLinkSkinId = 87;
constexpr gdi::ColorRef kWindowColor = 0x00FFFFFF;

constexpr win::DWORD kOkStyle = ui::BS_DEFPUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE;
constexpr win::DWORD kCancelStyle = ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE;

// The box in each language.
const ui::DialogItem kItemsChinese[] = {
    {"Button", ui::IDOK, "确定", kOkStyle, 0, 178, 70, 50, 14},
    {"Button", ui::IDCANCEL, "取消", kCancelStyle, 0, 232, 70, 50, 14},
};
// Ids and places match the Chinese items, so OnInitDialog finds the same buttons in either
// language.
const ui::DialogItem kItemsEnglish[] = {
    {"Button", ui::IDOK, "OK", kOkStyle, 0, 178, 70, 50, 14},
    {"Button", ui::IDCANCEL, "Cancel", kCancelStyle, 0, 232, 70, 50, 14},
};

void AddTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr win::DWORD kStyle = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | ui::DS_SETFONT | ui::DS_CENTER;
        static const ui::DialogTemplate kChinese[] = {
            {SkinedMsgBox::kTemplateId, kStyle, 0, "", "MS Shell Dlg", 8, 0, 0, 266, 117, kItemsChinese}};
        static const ui::DialogTemplate kEnglish[] = {
            {SkinedMsgBox::kTemplateId, kStyle, 0, "", "MS Shell Dlg", 8, 0, 0, 266, 117, kItemsEnglish}};
        ui::AddDialogTemplates(kChinese, ui::kLanguageChinese);
        ui::AddDialogTemplates(kEnglish, ui::kLanguageEnglish);
    });
}

}  // namespace

SkinedMsgBox::SkinedMsgBox(ui::Wnd* parent) : ui::Dialog(kTemplateId, parent) { AddTemplate(); }

bool SkinedMsgBox::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    WndMethod::SkinWindow(GetSafeHwnd(), WndMethod::kDialogSkinType, kFrameSkinId);
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    // SWP_NOMOVE and SWP_NOZORDER make the two zeros and the null count for nothing; just the size
    // of 400 by 180 pixels applies.
    win::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, 400, 180, win::SWP_NOMOVE | win::SWP_NOZORDER);
    // The size is in tenths of a point, so 85 is 8.5 points. The font is a member because the
    // controls are handed its address.
    mFont.CreatePointFont(85, "宋体");
    const win::WPARAM font = reinterpret_cast<win::WPARAM>(&mFont);
    if (mOk.SubclassDlgItem(ui::IDOK, this)) {
        WndMethod::SkinButton(mOk.GetSafeHwnd(), kOkSkinId);
        mOk.SendMessage(ui::WM_SETFONT, font, 1);
        WndMethod::MoveTo(mOk.GetSafeHwnd(), 267, 105);
    }
    // The template makes Cancel visible, so it is hidden here and OK is left as the box's one
    // button.
    if (mCancel.SubclassDlgItem(ui::IDCANCEL, this)) mCancel.ShowWindow(win::SW_HIDE);
    if (WndMethod::CreateStatic(mText, {70, 29, 370, 48}, this, 0xFFFF, kTextStringId, kTextSkinId,
                                win::WS_CHILD | win::WS_VISIBLE)) {
        mText.SendMessage(ui::WM_SETFONT, font, 1);
    }
    // Created without WS_VISIBLE and shown after its font is set. SS_NOTIFY lets a static control
    // report clicks.
    if (WndMethod::CreateStatic(mLink, {70, 69, 370, 88}, this, 0xFFFF, kLinkStringId, kLinkSkinId,
                                win::WS_CHILD | ui::SS_NOTIFY)) {
        mLink.SendMessage(ui::WM_SETFONT, font, 1);
        mLink.ShowWindow(win::SW_SHOW);
    }
    mLink.SetCommand(std::make_unique<HyperStaticUrlCmd>(FormatWithWebHost(kAddressStringId)));
    return true;
}

bool SkinedMsgBox::OnEraseBkgnd(win::WPARAM dc) {
    if (!dc) return true;
    gdi::Dc& target = *reinterpret_cast<gdi::Dc*>(dc);
    const win::RECT client = GetClientRect();
    // A white fill steps in when there is no background or it cannot be drawn.
    if (!mBackground || !WndMethod::SkinBkDraw(mBackground, target, client)) target.FillSolidRect(client, kWindowColor);
    return true;
}

void SkinedMsgBox::OnDestroy() {
    WndMethod::SkinBkRelease(mBackground);
    // Zeroed so that a later erase takes the white fill and not the released handle.
    mBackground = 0;
    ui::Dialog::OnDestroy();
}

}  // namespace tavlin
