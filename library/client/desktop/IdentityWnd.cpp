/*
 * Gives the chat a taskbar button whose system commands become event codes posted to the main
 * window. The identity thread creates the dialog, publishes its handle and destroys it, while the
 * flash and minimise calls reach it through that atomic handle alone.
 */
#include "library/client/desktop/IdentityWnd.h"

#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/ui/Menu.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

// WM_USER is 1024, so this is message 1125.
constexpr win::UINT kPostEventMessage = win::WM_USER + 101;

}  // namespace

IdentityWnd::Texts IdentityWnd::Texts::Load() {
    return Texts{Helper::LoadResourceString(kHideStringId), Helper::LoadResourceString(kRestoreStringId),
                 Helper::LoadResourceString(kLeaveStringId), Helper::LoadResourceString(kTitleStringId)};
}

bool IdentityWnd::OnInitDialog() {
    const bool result = ui::Dialog::OnInitDialog();
    const win::HWND hwnd = GetSafeHwnd();
    if (ui::Menu* menu = ui::GetSystemMenu(hwnd, false)) {
        while (menu->GetMenuItemCount() > 0) menu->RemoveMenu(0, ui::MF_BYPOSITION);
        menu->AppendMenu(ui::MF_STRING, win::SC_MINIMIZE, mTexts.hide);
        menu->AppendMenu(ui::MF_STRING, win::SC_RESTORE, mTexts.restore);
        menu->AppendMenu(ui::MF_STRING, kLeaveCommand, mTexts.leave);
    }
    // On the screen's corner, where nothing of it shows or takes a click, its frame neither.
    win::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    win::SetWindowRgn(hwnd, {}, false, false);
    SetWindowText(mTexts.title);
    SetIcon(kIconId, true);
    SetIcon(kIconId, false);
    return result;
}

void IdentityWnd::OnSysCommand(win::UINT command, win::LPARAM lParam) {
    // A close (the taskbar's or Alt+F4) is swallowed; anything else happens first.
    if ((command & 0xFFF0) != win::SC_CLOSE) ui::Dialog::OnSysCommand(command, lParam);
    // The system uses the low four bits of its own commands, so 0xF022 still counts as SC_MINIMIZE
    // (0xF020). The leave command is 18 (0x12) and is compared whole, since the mask would turn it
    // into 0x10.
    if (command == kLeaveCommand) Post(UEC::LogoutChat);
    else if ((command & 0xFFF0) == win::SC_MINIMIZE) Post(UEC::HideDesktop);
    else if ((command & 0xFFF0) == win::SC_RESTORE) Post(UEC::ShowDesktop);
}

void IdentityWnd::Post(int32_t code) {
    win::PostMessage(mMainWindow, kPostEventMessage, EventType::UserInterface, code);
}

// Quit runs here, while mWnd still exists and the virtual ExitInstance still resolves to this
// class.
IdentityWndThread::~IdentityWndThread() { Quit(); }

bool IdentityWndThread::InitInstance() {
    mWnd = std::make_unique<IdentityWnd>(mMainWindow, mTexts);
    if (!mWnd->Create(IdentityWnd::kTemplateId, nullptr)) {
        TV_LOG_ERROR("create IdentityWnd failed");
        mWnd.reset();
        return false;
    }
    mWnd->ShowWindow(win::SW_SHOW);
    // Set last, so a failed creation leaves it null and the main thread's calls do nothing.
    mHwnd = mWnd->GetSafeHwnd();
    return true;
}

void IdentityWndThread::ExitInstance() {
    mHwnd = nullptr;
    if (mWnd) mWnd->DestroyWindow();
    mWnd.reset();
}

void IdentityWndThread::FlashWindow() {
    if (const win::HWND hwnd = mHwnd.load()) win::FlashWindow(hwnd, true);
}

void IdentityWndThread::MinimizeWindow() {
    // Posted, so OnSysCommand runs on the identity thread and reports HideDesktop just as for a
    // click.
    if (const win::HWND hwnd = mHwnd.load()) win::PostMessage(hwnd, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
}

}  // namespace tavlin
