/*
 * Shows four on/off settings on a page inside a captioned dialog. Creating the dialog's window
 * builds the page, Show loads the stored values before each appearance, and clicks flip the page's
 * own copies, which Apply writes back. OK and Cancel hide the dialog rather than destroy it, so
 * its windows serve again the next time. The order of kControls ties the page together: the
 * buttons, the loaded states and the flipped flags share its indexes.
 */
#include "library/client/ui/SystemSettingDlg.h"

#include <mutex>

#include "library/client/ui/AutoStart.h"
#include "library/client/ui/UserSetting.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/UEC.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kDialogSkinType = 102, kDialogSkinId = 237;
constexpr int32_t kCheckBoxSkinType = 224;
constexpr int32_t kPageBackgroundSkinId = 241;
// The page and a small margin fill the dialog: the window manager draws the caption that took the
// rest of a window of 360 x 229 on the desktop the dialog was laid out for.
constexpr int32_t kPageWidth = 356, kPageHeight = 193;
// 193 + 8 makes the dialog 201 high, 8 more than the page; its width is 4 more.
constexpr int32_t kDialogWidth = 360, kDialogHeight = kPageHeight + 8;
constexpr gdi::ColorRef kWindowColor = 0x00FFFFFF;

// An auto check box flips its own mark on a click, so OnCommand has only the flag to flip.
constexpr win::DWORD kCheckBox = ui::BS_AUTOCHECKBOX | win::WS_TABSTOP | win::WS_VISIBLE;
constexpr win::DWORD kPushButton = ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE;

// The page and the dialog in each language.
const ui::DialogItem kPageItemsChinese[] = {
    {"Button", SystemSettingPanel::kAutoStartId, "启动windows时自动启动塔维林", kCheckBox, 0, 20, 20, 130, 10},
    {"Button", SystemSettingPanel::kAutoLoginId, "启动塔维林时自动登录", kCheckBox, 0, 20, 40, 130, 10},
    {"Button", SystemSettingPanel::kUseSoundId, "开启提示声音", kCheckBox, 0, 20, 60, 130, 10},
    {"Button", SystemSettingPanel::kShowSelfId, "显示我的桌面形象", kCheckBox, 0, 20, 80, 130, 10},
    {"Button", ui::IDOK, "确定", kPushButton, 0, 104, 110, 40, 14},
    {"Button", ui::IDCANCEL, "取消", kPushButton, 0, 149, 110, 40, 14},
    {"Button", SystemSettingPanel::kApplyId, "应用", kPushButton, 0, 194, 110, 40, 14},
};
const ui::DialogItem kPageItemsEnglish[] = {
    {"Button", SystemSettingPanel::kAutoStartId, "Start Tavlin when I log in", kCheckBox, 0, 20, 20, 130, 10},
    {"Button", SystemSettingPanel::kAutoLoginId, "Sign in when Tavlin starts", kCheckBox, 0, 20, 40, 130, 10},
    {"Button", SystemSettingPanel::kUseSoundId, "Play notice sounds", kCheckBox, 0, 20, 60, 130, 10},
    {"Button", SystemSettingPanel::kShowSelfId, "Show my desktop figure", kCheckBox, 0, 20, 80, 130, 10},
    {"Button", ui::IDOK, "OK", kPushButton, 0, 104, 110, 40, 14},
    {"Button", ui::IDCANCEL, "Cancel", kPushButton, 0, 149, 110, 40, 14},
    {"Button", SystemSettingPanel::kApplyId, "Apply", kPushButton, 0, 194, 110, 40, 14},
};

void AddTemplates() {
    static std::once_flag once;
    // Both constructors come here, and whichever is first adds the dialog and the page together,
    // in both languages.
    std::call_once(once, [] {
        constexpr win::DWORD kDialog = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | ui::DS_SETFONT;
        constexpr win::DWORD kPage = win::WS_CHILD | ui::DS_SETFONT;
        static const ui::DialogTemplate kChinese[] = {
            {SystemSettingDlg::kTemplateId, kDialog, 0, "系统设置", "MS Shell Dlg", 8, 0, 0, 240, 140, {}},
            {SystemSettingPanel::kTemplateId, kPage, 0, "", "MS Shell Dlg", 8, 0, 0, 237, 128, kPageItemsChinese},
        };
        static const ui::DialogTemplate kEnglish[] = {
            {SystemSettingDlg::kTemplateId, kDialog, 0, "Settings", "MS Shell Dlg", 8, 0, 0, 240, 140, {}},
            {SystemSettingPanel::kTemplateId, kPage, 0, "", "MS Shell Dlg", 8, 0, 0, 237, 128, kPageItemsEnglish},
        };
        ui::AddDialogTemplates(kChinese, ui::kLanguageChinese);
        ui::AddDialogTemplates(kEnglish, ui::kLanguageEnglish);
    });
}

}  // namespace

// One control of the page: its id, skin and client rectangle.
struct SystemSettingPanel::Control {
    int id;
    bool checkBox;
    int32_t skinId;
    // Left, top, right and bottom in pixels of the page, in place of the template's position: {30,
    // 30, 230, 43} is 200 wide and 13 high.
    win::RECT rect;
};

// The order is a contract. Entries 0 to 3 must match the flags in OnCommand and the states in
// LoadAndShow, and entry 6 must stay Apply, which is reached as mButtons[6]. The skin ids do not
// run in step: sound has 245 and the figure 244.
const SystemSettingPanel::Control SystemSettingPanel::kControls[] = {
    {kAutoStartId, true, 242, {30, 30, 230, 43}},   {kAutoLoginId, true, 243, {30, 60, 230, 73}},
    {kUseSoundId, true, 245, {30, 90, 230, 103}},   {kShowSelfId, true, 244, {30, 120, 230, 133}},
    {ui::IDOK, false, 238, {156, 170, 218, 193}},  {ui::IDCANCEL, false, 239, {223, 170, 285, 193}},
    {kApplyId, false, 240, {290, 170, 352, 193}},
};

SystemSettingPanel::SystemSettingPanel(ui::Wnd* parent) : ui::Dialog(kTemplateId, parent) { AddTemplates(); }

bool SystemSettingPanel::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    win::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, kPageWidth, kPageHeight, win::SWP_NOMOVE | win::SWP_NOZORDER);
    mBackground = WndMethod::SkinBkCreate(kPageBackgroundSkinId);
    for (size_t i = 0; i < std::size(kControls); ++i) {
        const Control& control = kControls[i];
        ui::Button& button = mButtons[i];
        if (!button.SubclassDlgItem(control.id, this)) continue;
        if (control.checkBox) {
            WndMethod::SkinWindow(button.GetSafeHwnd(), kCheckBoxSkinType, control.skinId);
        } else {
            WndMethod::SkinButton(button.GetSafeHwnd(), control.skinId);
        }
        button.MoveWindow(control.rect);
    }
    LoadAndShow();
    win::RedrawWindow(GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
    return true;
}

// Overwrites the flags with the stored values, so choices not applied are lost. Auto-start is
// asked of AutoStart and the other three of the user's setting. Apply goes off because marks and
// store now agree; mChanged is left alone.
void SystemSettingPanel::LoadAndShow() {
    mAutoStart = AutoStart::IsOn();
    const UserSetting* setting = UserSetting::GetCurrent();
    mAutoLogin = setting->GetAutoLogin();
    mShowSelf = setting->GetShowSelf();
    mUseSound = setting->GetUseSound();
    const bool states[] = {mAutoStart, mAutoLogin, mUseSound, mShowSelf};
    for (size_t i = 0; i < std::size(states); ++i) mButtons[i].SetCheck(states[i] ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    mButtons[6].EnableWindow(false);
}

void SystemSettingPanel::Apply() {
    if (!mChanged) return;
    UserSetting* setting = UserSetting::GetCurrent();
    // The later setters stand before && so that they run even after an earlier one failed. If
    // SetAutoLogin returns false, the other three are still tried and saved ends false.
    bool saved = setting->SetAutoLogin(mAutoLogin);
    saved = AutoStart::Set(mAutoStart) && saved;
    saved = setting->SetShowSelf(mShowSelf) && saved;
    saved = setting->SetUseSound(mUseSound) && saved;
    // Sent even after a failure, as some of the settings may have been stored.
    Helper::SendEvent(EventType::UserInterface, UEC::SystemSettingChange);
    if (!saved) return;  // logged; the member can try again
    mChanged = false;
    mButtons[6].EnableWindow(false);
}

// A check box command flips the flag at its index: kUseSoundId is found at 2 and flips mUseSound.
// Flipping back leaves mChanged set, as nothing is compared with the stored values. Ids other than
// the four and Apply go to the base dialog.
bool SystemSettingPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    bool* flags[] = {&mAutoStart, &mAutoLogin, &mUseSound, &mShowSelf};
    const int id = win::LOWORD(wParam);
    for (size_t i = 0; i < std::size(flags); ++i) {
        if (kControls[i].id != id) continue;
        *flags[i] = !*flags[i];
        mChanged = true;
        mButtons[6].EnableWindow(true);
        return true;
    }
    if (id == kApplyId) {
        Apply();
        LoadAndShow();
        // LoadAndShow has just switched Apply off; mChanged still being set means a setting was
        // not saved, so the button comes on again.
        if (mChanged) mButtons[6].EnableWindow(true);
        return true;
    }
    return ui::Dialog::OnCommand(wParam, lParam);
}

void SystemSettingPanel::OnOK() {
    Apply();
    if (mChanged) {
        mButtons[6].EnableWindow(true);
        return;
    }
    HideParent();
}

// Nothing is undone here; the flipped flags are replaced when Show loads the stored values.
void SystemSettingPanel::OnCancel() { HideParent(); }

// The page is a child of the dialog, so hiding the parent hides both and keeps them for the next
// Show.
void SystemSettingPanel::HideParent() {
    if (win::HWND parent = GetParent()) win::ShowWindow(parent, win::SW_HIDE);
}

void SystemSettingPanel::DrawBackground(gdi::Dc& dc) {
    const win::RECT client = GetClientRect();
    if (!mBackground || !WndMethod::SkinBkDraw(mBackground, dc, client)) dc.FillSolidRect(client, kWindowColor);
}

bool SystemSettingPanel::OnEraseBkgnd(win::WPARAM dc) {
    if (gdi::Dc* drawn = gdi::DcFromWParam(dc)) DrawBackground(*drawn);
    return true;
}

void SystemSettingPanel::OnPaint() {
    gdi::PaintDc dc(GetSafeHwnd());
    DrawBackground(dc);
}

void SystemSettingPanel::OnDestroy() {
    WndMethod::SkinBkRelease(mBackground);
    mBackground = 0;
    ui::Dialog::OnDestroy();
}

SystemSettingDlg::SystemSettingDlg(ui::Wnd* parent) : ui::Dialog(kTemplateId, parent), mParentWnd(parent) {
    AddTemplates();
}

// The page's window goes before its object does; there is no page if OnInitDialog never ran.
SystemSettingDlg::~SystemSettingDlg() {
    if (mPanel && mPanel->GetSafeHwnd()) mPanel->DestroyWindow();
}

bool SystemSettingDlg::Create() { return ui::Dialog::Create(kTemplateId, mParentWnd); }

bool SystemSettingDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    WndMethod::SkinWindow(GetSafeHwnd(), kDialogSkinType, kDialogSkinId);
    win::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, kDialogWidth, kDialogHeight, win::SWP_NOMOVE | win::SWP_NOZORDER);
    mPanel = std::make_unique<SystemSettingPanel>(this);
    mPanel->Create(SystemSettingPanel::kTemplateId, this);
    return true;
}

void SystemSettingDlg::Show() {
    CenterWindow();
    if (mPanel && mPanel->GetSafeHwnd()) {
        // Loaded before the page appears, so choices left by a Cancel are not seen. The page's
        // template lacks WS_VISIBLE, so the page has to be shown by itself.
        mPanel->LoadAndShow();
        mPanel->ShowWindow(win::SW_SHOW);
    }
    ShowWindow(win::SW_SHOW);
}

bool SystemSettingDlg::OnEraseBkgnd(win::WPARAM wParam) {
    // The client area the page does not cover.
    if (gdi::Dc* dc = gdi::DcFromWParam(wParam)) dc->FillSolidRect(GetClientRect(), kWindowColor);
    if (mPanel && mPanel->GetSafeHwnd()) {
        // The fill takes in the page's area too, so the page is redrawn at once.
        win::RedrawWindow(mPanel->GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
    }
    return true;
}

}  // namespace tavlin
