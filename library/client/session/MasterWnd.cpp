/*
 * Builds the skinned window and its three child panels, then follows the login through events from
 * the dispatcher. OnInitDialog sizes the window, creates the panels, places the window and
 * registers for Logic events last, so Handle meets a finished window. Login status events switch
 * the window on or off and swap the prompt held in mPrompt, while the settings dialog is created
 * at its first request and then reused. OnDestroy undoes this in the opposite direction, starting
 * with the events.
 */
#include "library/client/session/MasterWnd.h"

#include <utility>
#include <vector>

#include "library/client/session/ComponentPanel.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/UserInfoPanel.h"
#include "library/client/ui/PromptBox.h"
#include "library/client/ui/SystemSettingDlg.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/LoginStatus.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kSkinType = 102;
constexpr int32_t kSkinId = 215;
constexpr int32_t kFrameButtonSkinId = 189;
constexpr win::WPARAM kFrameButtonClick = 512;
// A click on the help button arrives with lParam 512 + 189 = 701, which OnFrameBtn compares as a
// whole.
constexpr win::LPARAM kHelpFrameButton = 512 + kFrameButtonSkinId;
constexpr int32_t kActiveBackground = 217;
constexpr int32_t kSystemBackground = 218;
constexpr int32_t kUserBackground = 216;
constexpr uint32_t kPanelId = 0xFFFF;
constexpr uint32_t kToolTipDelay = 100;
constexpr int32_t kReconnectingStringId = 310;
constexpr uint32_t kUntilFaded = 0xFFFFFFFF;
// The x value counts leftwards from the right edge of the screen: on a screen 1920 wide the
// window's left edge lands at 1920 - 500 = 1420.
constexpr win::POINT kDefaultPosition{500, 50};

int32_t Width(const win::RECT& rect) { return rect.right - rect.left; }
int32_t Height(const win::RECT& rect) { return rect.bottom - rect.top; }

}  // namespace

MasterWnd::MasterWnd(ui::Wnd* parent)
    : NormalDialog(kTemplateId, parent),
      mActivePanel(std::make_unique<ComponentPanel>()),
      mSystemPanel(std::make_unique<ComponentPanel>()),
      mUserPanel(std::make_unique<UserInfoPanel>()) {}

// OnDestroy unregisters as well; this covers an object whose window was never created, and the
// dispatcher must not keep a pointer to a dead handler.
MasterWnd::~MasterWnd() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

bool MasterWnd::OnInitDialog() {
    const win::HWND hwnd = GetSafeHwnd();
    WndMethod::SkinWindow(hwnd, kSkinType, kSkinId);
    mBackground = WndMethod::SkinBkCreate(kSkinId);
    const win::RECT size = gLayout.MASTER_WND_RECT;
    // Only the size is set here, hence SWP_NOMOVE; the position follows from MoveTo once the
    // panels exist.
    win::SetWindowPos(hwnd, nullptr, 0, 0, Width(size), Height(size),
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    const bool result = NormalDialog::OnInitDialog();
    WndMethod::SkinFrameBtn(hwnd, kFrameButtonSkinId);
    CreatePanels();
    const IniConfig* store = gSysCfg;
    const win::POINT position =
        store ? store->GetPoint("DebugOption", "MASTER_POSITION", kDefaultPosition) : kDefaultPosition;
    WndMethod::MoveTo(hwnd, Helper::GetScreenSize().cx - position.x, position.y);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
    return result;
}

// The tooltip control comes first because AddTool needs it, and each component panel is given its
// strategy before its Create. Tips are collected from the system panel alone, after its window is
// made.
void MasterWnd::CreatePanels() {
    mToolTip.Create(this, ui::TTS_ALWAYSTIP);
    mToolTip.Activate(true);
    mToolTip.SetDelayTime(kToolTipDelay);
    const LayoutKeys& keys = gLayout;
    const win::DWORD style = win::WS_CHILD | win::WS_VISIBLE;
    mActivePanel->UseActiveStrategy();
    mActivePanel->Create(keys.ACTIVE_COMPONENT_PANEL_RECT, this, kPanelId, kActiveBackground, style);
    mSystemPanel->UseSystemStrategy();
    mSystemPanel->Create(keys.SYSTEM_COMPONENT_PANEL_RECT, this, kPanelId, kSystemBackground, style);
    std::vector<std::pair<ui::Button*, int32_t>> tips;
    mSystemPanel->CollectToolTips(tips);
    for (const auto& [button, tipId] : tips) mToolTip.AddTool(button, Helper::LoadResourceString(tipId));
    mUserPanel->Create(keys.MASTER_USER_PANEL_RECT, this, kPanelId, kUserBackground, style);
}

// The tooltip sees the message before the dialog's own handling, which may consume it. The handle
// check covers messages that come before CreatePanels or after OnDestroy.
bool MasterWnd::PreTranslateMessage(win::MSG* msg) {
    if (mToolTip.GetSafeHwnd()) mToolTip.RelayEvent(msg);
    return NormalDialog::PreTranslateMessage(msg);
}

win::LRESULT MasterWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
        case win::WM_ERASEBKGND:
            // The panels cover nearly all of the window; what they leave shows the window's skin.
            if (mBackground && wParam) {
                WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(wParam), GetClientRect());
            }
            // A nonzero result tells the system the background is done, so it does not erase it
            // again.
            return 1;
        case win::WM_NCHITTEST:
            // Reporting the whole window as a caption lets the system drag it from any bare spot.
            // In return, such spots give no ordinary client mouse messages.
            return win::HTCAPTION;
        case win::WM_PARENTNOTIFY:
            // The system reports a button press in a child window through this message, with the
            // child's message in the low word. The member's panel thus learns of clicks in its
            // sibling panels too.
            if ((wParam & 0xFFFF) == win::WM_LBUTTONDOWN) mUserPanel->OnMasterClick();
            return NormalDialog::WindowProc(message, wParam, lParam);
        case kFrameButtonMessage:
            return OnFrameBtn(wParam, lParam);
        default:
            return NormalDialog::WindowProc(message, wParam, lParam);
    }
}

win::LRESULT MasterWnd::OnFrameBtn(win::WPARAM wParam, win::LPARAM lParam) {
    if (wParam != kFrameButtonClick || lParam != kHelpFrameButton) return 0;
    if (MainWnd* main = Helper::GetMainWnd()) main->OpenHelpPage();
    return 1;
}

void MasterWnd::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    switch (event->GetCode()) {
        case LEC::LoginStatusChange:
            TV_LOG_EVENT_BEGIN(LEC::LoginStatusChange);
            OnLoginStatusChange(event);
            TV_LOG_EVENT_END(LEC::LoginStatusChange);
            return;
        case LEC::ShowSystemSetting:
            TV_LOG_EVENT_BEGIN(LEC::ShowSystemSetting);
            OpenSystemSetting();
            TV_LOG_EVENT_END(LEC::ShowSystemSetting);
            return;
        default:
            return;
    }
}

void MasterWnd::FadeOutPrompt() {
    // The prompt frees itself after fading, so the pointer is dropped at once; a later call would
    // otherwise reach a dead object.
    if (mPrompt) mPrompt->StartFadeOut();
    mPrompt = nullptr;
}

// Statuses other than Login and LinkLost change nothing here, so a window disabled by a lost link
// stays disabled until the next Login.
void MasterWnd::OnLoginStatusChange(Event* event) {
    LoginStatus::Enum status{};
    event->GetUserData().Get(status);
    if (status == LoginStatus::Login) {
        EnableWindow(true);
        FadeOutPrompt();
    } else if (status == LoginStatus::LinkLost) {
        EnableWindow(false);
        // A second LinkLost in a row would otherwise leave the earlier prompt on screen with no
        // pointer to it.
        FadeOutPrompt();
        auto* prompt = new PromptBox(this);
        if (!prompt->Popup(Helper::LoadResourceString(kReconnectingStringId), GetSafeHwnd(), false, kUntilFaded)) {
            // A prompt that failed to pop up never reaches the fade that frees it, so it is
            // deleted here. The window stays disabled all the same.
            delete prompt;
            return;
        }
        prompt->ShowWindow(win::SW_SHOW);
        // The prompt has to last until the status changes, so a click must not close it.
        prompt->mCloseOnClick = false;
        mPrompt = prompt;
    }
}

void MasterWnd::OpenSystemSetting() {
    if (!mSettings) {
        mSettings = std::make_unique<SystemSettingDlg>(this);
        if (!mSettings->Create()) {
            // Dropping the failed dialog lets the next request try again instead of showing one
            // without a window.
            mSettings.reset();
            return;
        }
    }
    mSettings->Show();
}

// Events are cut off first so that no status change reaches a half-dismantled window. The child
// windows go while their C++ objects are still alive, and the handle checks skip those that were
// never created.
void MasterWnd::OnDestroy() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    if (mSettings) {
        if (mSettings->GetSafeHwnd()) mSettings->DestroyWindow();
        mSettings.reset();
    }
    for (ui::Wnd* panel : {static_cast<ui::Wnd*>(mActivePanel.get()), static_cast<ui::Wnd*>(mSystemPanel.get()),
                           static_cast<ui::Wnd*>(mUserPanel.get()), static_cast<ui::Wnd*>(&mToolTip)}) {
        if (panel->GetSafeHwnd()) panel->DestroyWindow();
    }
    WndMethod::SkinBkRelease(mBackground);
    // WindowProc draws the background only while this is nonzero, so a late erase message cannot
    // use the released picture.
    mBackground = 0;
    NormalDialog::OnDestroy();
}

}  // namespace tavlin
