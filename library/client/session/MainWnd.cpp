/*
 * Runs the hidden main window, which turns outside requests into actions of the client. Window
 * messages, tray clicks and records from other processes come in through WindowProc and
 * OnCopyData; events from the rest of the program come in through Handle. Most of them end in
 * ShowTavlinWnd, ShowMasterWnd or ShowLoginWnd, and the studio and login windows are reached
 * through session hooks. Requests that cannot be served at once are kept: a movie id until the
 * first figure has loaded, a category until the studio asks for it, and notices until a popup
 * closes.
 */
#include "library/client/session/MainWnd.h"

#include <boost/format.hpp>

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/session/ClientAct.h"
#include "library/client/session/MainMenu.h"
#include "library/client/session/MasterWnd.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/HtmlView.h"
#include "library/client/ui/MenuDialog.h"
#include "library/client/ui/PopupMsgWnd.h"
#include "library/client/session/SessionHooks.h"
#include "library/common/AEC.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/CommandLine.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/ForwardedAction.h"
#include "library/common/Helper.h"
#include "library/common/KeyValueParams.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/SecretText.h"
#include "library/common/SingleInstance.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "library/common/UsingType.h"
#include "platform/ui/Constants.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Pictures.h"
#include "platform/win/Constants.h"
#include "platform/win/Remote.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr uint32_t kSignedInIcon = 128;
constexpr uint32_t kSignedOutIcon = 129;
constexpr int32_t kTitleStringId = 128;
constexpr int32_t kRestoreStringId = 117;
constexpr int32_t kHelpStringId = 162;
constexpr int32_t kTrayTipStringId = 373;
// Sent back for kIsSignedInMessage while signed in; any other status answers 0.
constexpr int32_t kSignedInQueryAnswer = -1;

}  // namespace

// The movie asked for by action 1 or by a LoadScprit event; 0 stands for none. It is set before
// the studio is opened, so OnFirstUserLoaded can still act on a request that came too early.
int32_t MainWnd::sPendingMediaId = 0;

// Registration happens here, before the window is created, so Handle can run while there is no
// window handle yet. The destructor takes the object off all channels again.
MainWnd::MainWnd() : NormalDialog(kTemplateId) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        for (const EventType::Enum channel : {EventType::Logic, EventType::Application, EventType::UserInterface}) {
            dispatcher->Register(channel, this);
        }
    }
    // 0 means that no category is waiting; OnGetNeedSelectCategoryType then leaves the asker's
    // value alone.
    mPendingCategoryType = 0;
}

MainWnd::~MainWnd() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    mTrayIcon.Remove();
}

// The window is never meant to be seen: it exists for its messages, its tray icon and its timers.
// When publishing fails the result is false although the window has been created.
bool MainWnd::CreateHidden() {
    if (!Create(kTemplateId)) return false;
    ShowWindow(win::SW_HIDE);
    if (!win::PublishWindow(GetSafeHwnd(), ForwardedAction::ReceiverPolicy())) {
        TV_LOG_ERROR("cannot publish the main window " << gClientConst.MAIN_WND_TITLE);
        return false;
    }
    return true;
}

bool MainWnd::OnInitDialog() {
    // The call names ui::Dialog, so an OnInitDialog of NormalDialog is not run for this window.
    ui::Dialog::OnInitDialog();
    SetIcon(ui::LoadIcon(kSignedInIcon), true);
    SetIcon(ui::LoadIcon(kSignedInIcon), false);
    const std::string tip = Helper::LoadResourceString(kTitleStringId);
    // The tray starts with the signed-out icon; OnLoginStatusChange swaps it once the sign-in is
    // reported.
    mTrayIcon.Add(GetSafeHwnd(), kTrayIconId, ui::LoadIcon(kSignedOutIcon), tip.c_str(), kTrayMessage);
    SetWindowText(gClientConst.MAIN_WND_TITLE);
    MenuDialog::InitCommandSkins();
    return true;
}

void MainWnd::OnDestroy() {
    // Timers and waiting notices go first, so no new popup opens while the rest is being taken
    // down.
    KillTimer(kNoticeTimer);
    KillTimer(kWarmUpTimer);
    mWaitingNotices.clear();
    CallSessionHook(GetSessionHooks().destroyPlayerInfo, "PlayerInfoWnd");
    MenuDialog::ReleaseMenu();
    mTrayIcon.Delete();
    // Withdrawn before the base class runs, while the window handle is still at hand.
    win::UnpublishWindow(GetSafeHwnd());
    NormalDialog::OnDestroy();
}

// The answers matter to the sender: the show requests return 1 whether or not a window had to be
// opened, and a tray message returns 0. Messages not listed go to NormalDialog.
win::LRESULT MainWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
        case kIsSignedInMessage:
            return Helper::GetPresenceLoginStatus() == LoginStatus::Login ? kSignedInQueryAnswer : 0;
        case kShowLoginMessage:
            // Only a client that is signed out opens the login window; in other states the request
            // is still answered with 1.
            if (Helper::GetPresenceLoginStatus() == LoginStatus::UnLogin) ShowLoginWnd();
            return 1;
        case kPostEventMessage: {
            // wParam carries the channel and lParam the code. A channel from kFirst to kLast
            // becomes a queued event, for which no user data is set here; one outside that range
            // is ignored.
            const auto channel = static_cast<int32_t>(wParam);
            if (channel >= EventType::kFirst && channel <= EventType::kLast) {
                Event* event = Event::Acquire();
                event->SetType(channel);
                event->SetCode(static_cast<int32_t>(lParam));
                Helper::QueueEvent(event);
            }
            return win::DefWindowProc(GetSafeHwnd(), message, wParam, lParam);
        }
        case ForwardedAction::kShowMessage:
            TV_LOG_NOTICE("a second start asks for the client's window");
            // Signed out, the login window is what the user needs; in any other state it is the
            // master window.
            if (Helper::GetPresenceLoginStatus() == LoginStatus::UnLogin)
                ShowLoginWnd();
            else
                ShowMasterWnd();
            return 1;
        case kTrayMessage:
            OnTrayNotify(lParam);
            return 0;
        case kShowMenuMessage:
            ShowMainMenu();
            return 1;
        default:
            return NormalDialog::WindowProc(message, wParam, lParam);
    }
}

bool MainWnd::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    // The low 16 bits of wParam hold the command id, the high ones where it came from.
    if ((wParam & 0xFFFF) == kHelpCommand) {
        OpenHelpPage();
        return true;
    }
    return NormalDialog::OnCommand(wParam, lParam);
}

bool MainWnd::OnCopyData(win::HWND, const win::COPYDATASTRUCT* data) {
    // The results differ: no data or a record that does not parse gives false, while data with
    // another marker or size is taken as handled and ignored. The size is compared before the
    // record is read.
    if (!data) return false;
    if (data->dwData != 0 || data->cbData != ForwardedAction::kSize) return true;
    ClientAct act;
    if (!ClientAct::ParseRecord(data->lpData, data->cbData, act)) return false;
    // WM_COPYDATA is sent, not posted, so the sending process waits until this action has
    // returned.
    OnClientAct(act.uid, act.sessionId, act.action, act.reserved, act.params);
    return true;
}

void MainWnd::OnTrayNotify(win::LPARAM mouseMessage) {
    // The left button acts on its release, the right one already on its press.
    if (mouseMessage == win::WM_LBUTTONUP) {
        ShowMasterWnd();
    } else if (mouseMessage == win::WM_RBUTTONDOWN) {
        ShowMainMenu();
    }
}

// Codes are looked up within their channel, so the outer switch has to come first. Events with
// other codes are left without a trace.
void MainWnd::Handle(Event* event) {
    const int32_t code = event->GetCode();
    switch (event->GetType()) {
        case EventType::Logic:
            switch (code) {
                case LEC::LoginStatusChange:
                    TV_LOG_EVENT_BEGIN(LEC::LoginStatusChange);
                    OnLoginStatusChange(event);
                    TV_LOG_EVENT_END(LEC::LoginStatusChange);
                    return;
                case LEC::UpdateOnlineReward:
                    TV_LOG_EVENT_BEGIN(LEC::UpdateOnlineReward);
                    OnUpdateOnlineReward(event);
                    TV_LOG_EVENT_END(LEC::UpdateOnlineReward);
                    return;
                case LEC::FirstUserLoaded:
                    TV_LOG_EVENT_BEGIN(LEC::FirstUserLoaded);
                    // Runs before the master window is shown, so a question about an unsaved movie
                    // is answered first, and the master window then comes to the front of a studio
                    // opened here.
                    OnFirstUserLoaded();
                    ShowMasterWnd();
                    // Not at sign-in: its steps hold up the main thread, which the figure's load needs.
                    SetTimer(kWarmUpTimer, kWarmUpTimerMs);
                    TV_LOG_EVENT_END(LEC::FirstUserLoaded);
                    return;
                case LEC::GetNeedSelectCategoryType:
                    TV_LOG_EVENT_BEGIN(LEC::GetNeedSelectCategoryType);
                    OnGetNeedSelectCategoryType(event);
                    TV_LOG_EVENT_END(LEC::GetNeedSelectCategoryType);
                    return;
                default:
                    return;
            }
        case EventType::Application:
            if (code == AEC::StopApp) {
                TV_LOG_EVENT_BEGIN(AEC::StopApp);
                OnStopApp();
                TV_LOG_EVENT_END(AEC::StopApp);
            }
            return;
        case EventType::UserInterface:
            switch (code) {
                case UEC::NeedConfirmExit:
                    TV_LOG_EVENT_BEGIN(UEC::NeedConfirmExit);
                    OnUINeedConfirmExit(event);
                    TV_LOG_EVENT_END(UEC::NeedConfirmExit);
                    return;
                case UEC::ConfirmExit:
                    TV_LOG_EVENT_BEGIN(UEC::ConfirmExit);
                    OnUIConfirmExit();
                    TV_LOG_EVENT_END(UEC::ConfirmExit);
                    return;
                case UEC::LoadScprit:
                    TV_LOG_EVENT_BEGIN(UEC::LoadScprit);
                    OnUILoadScript(event);
                    TV_LOG_EVENT_END(UEC::LoadScprit);
                    return;
                case UEC::MenuItemCommand:
                    TV_LOG_EVENT_BEGIN(UEC::MenuItemCommand);
                    OnUIMenuItemCommand(event);
                    TV_LOG_EVENT_END(UEC::MenuItemCommand);
                    return;
                case UEC::PetMessageNotReply:
                    TV_LOG_EVENT_BEGIN(UEC::PetMessageNotReply);
                    OnUIPetMessageNotReply();
                    TV_LOG_EVENT_END(UEC::PetMessageNotReply);
                    return;
                case UEC::ShowTavlinWnd:
                    TV_LOG_EVENT_BEGIN(UEC::ShowTavlinWnd);
                    OnUIShowTavlinWnd(event);
                    TV_LOG_EVENT_END(UEC::ShowTavlinWnd);
                    return;
                default:
                    return;
            }
        default:
            return;
    }
}

// Services.

void MainWnd::ShowTavlinWnd(int32_t usingType, const std::string& argument, int32_t categoryType) {
    SessionHooks& hooks = GetSessionHooks();
    // Until the default figure is loaded nothing opens and nothing is kept here; a caller that
    // must not lose its request stores it beforehand, as OnUILoadScript does.
    if (!CallSessionHook(hooks.isDefaultLoaded, "DesktopLogic")) return;
    const win::HWND studio = CallSessionHook(hooks.createStudio, "TavlinWnd");
    // A disabled studio is left as it is; a window is typically disabled while a modal dialog of
    // its own is open.
    if (!studio || !win::IsWindowEnabled(studio)) return;
    // Stored before the tab is selected, so a GetNeedSelectCategoryType event sent during the
    // selection already finds it.
    mPendingCategoryType = categoryType;
    // -1 opens the studio on whatever tab it has; the category has been stored all the same.
    if (usingType == -1) return;
    CallSessionHook(hooks.setStudioTabParam, "TavlinWnd", argument);
    // The event carries the address of this local, which works because SendEvent runs the handlers
    // before it returns.
    int32_t tab = usingType;
    Helper::SendEvent(EventType::Logic, LEC::SelectTab, &tab);
}

void MainWnd::ShowMasterWnd() {
    // One master window at a time: the registered one is reused, and a new one is made only if
    // there is none.
    ui::Wnd* master = DialogManager::GetInstance().GetRegisteredDialog(MasterWnd::kTemplateId, 0);
    if (!master) {
        auto* made = new MasterWnd(nullptr);
        // Ownership stays here only until Create succeeds; after a failure the object is deleted
        // and nothing is shown.
        if (!made->Create(MasterWnd::kTemplateId, nullptr)) {
            delete made;
            return;
        }
        master = made;
    }
    master->ShowWindow(win::SW_SHOW);
    win::SetForegroundWindow(master->GetSafeHwnd());
    if (GetSessionHooks().windowShown) GetSessionHooks().windowShown(master->GetSafeHwnd());
}

void MainWnd::ShowLoginWnd() {
    CallSessionHook(GetSessionHooks().showLogin, "LoginWnd");
}

void MainWnd::ShowMainMenu() {
    ui::Menu menu;
    if (!menu.LoadMenu(kMainMenuId)) return;
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    const bool figureLoaded = CallSessionHook(GetSessionHooks().isDefaultLoaded, "DesktopLogic");
    const int32_t status = Helper::GetPresenceLoginStatus();
    TV_LOG_DEBUG("!DesktopLogic::Instance()->IsDefaultLoaded()=" << !figureLoaded
                 << " Helper::GetPresenceLoginStatus() == LoginStatus::UnLogin="
                 << (status == LoginStatus::UnLogin));
    // Filled in by whoever handles IsSelfShow; without an answer it stays false and the menu
    // offers to show the figure.
    bool selfShown = false;
    Helper::SendEvent(EventType::Logic, LEC::IsSelfShow, &selfShown);
    ui::Menu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    PrepareMainMenu(*popup, {Helper::GetChatLoginStatus() == 1, status == LoginStatus::Login, figureLoaded,
                             selfShown});
    MenuDialog::ShowMenu(popup, cursor);
}

void MainWnd::OpenHelpPage() {
    OpenRedirectPage(kHelpStringId);
}

void MainWnd::ShowPopupMessage(const std::string& text, int32_t x, int32_t y) {
    // Older notices get any free place first. The new one opens at once only if none is left
    // waiting, which keeps notices in the order they came.
    OpenWaitingNotices();
    if (mWaitingNotices.empty() && PopupMsgWnd::CountOfKind(0) < kMaxOpenNotices) {
        OpenPopupMessage(text, x, y);
        return;
    }
    // With the queue full it is the newest notice that is dropped; those already waiting keep
    // their places.
    if (mWaitingNotices.size() >= kMaxWaitingNotices) {
        TV_LOG_NOTICE("notice dropped: " << mWaitingNotices.size() << " notices wait already "
                                          << FormatNameValue("bytes", text.size()));
        return;
    }
    mWaitingNotices.push_back({text, x, y});
    // The timer looks for a free place again and again until OpenWaitingNotices finds the queue
    // empty and stops it.
    SetTimer(kNoticeTimer, kNoticeTimerMs);
}

void MainWnd::OpenWaitingNotices() {
    while (!mWaitingNotices.empty() && PopupMsgWnd::CountOfKind(0) < kMaxOpenNotices) {
        const Notice notice = std::move(mWaitingNotices.front());
        // Taken off the queue before it is opened, so a notice whose popup cannot be made is not
        // tried again. This also ends the loop, since a failed popup does not raise the count of
        // open ones.
        mWaitingNotices.pop_front();
        OpenPopupMessage(notice.text, notice.x, notice.y);
    }
    if (mWaitingNotices.empty()) KillTimer(kNoticeTimer);
}

void MainWnd::OpenPopupMessage(const std::string& text, int32_t x, int32_t y) {
    auto* popup = new PopupMsgWnd(0, nullptr);
    // Fetched before Create, because after a failure the object may be gone and can no longer be
    // asked.
    const std::weak_ptr<void> alive = popup->GetLifetime();
    if (!popup->Create(PopupMsgWnd::kTemplateId, nullptr)) {
        // A window that was made and destroyed again freed its object; one never made did not.
        if (!alive.expired()) delete popup;
        TV_LOG_ERROR("the notice popup cannot be created");
        return;
    }
    popup->SetPosition(x, y);
    popup->ShowHtml(text);
}

void MainWnd::OnTimer(uintptr_t id) {
    if (id == kNoticeTimer) {
        OpenWaitingNotices();
        return;
    }
    if (id == kWarmUpTimer) {
        // One step of the warm-up a tick, so the main thread gets back to its messages in between.
        // A false result ends the series.
        if (!HtmlView::WarmUpEngine()) KillTimer(kWarmUpTimer);
        return;
    }
    NormalDialog::OnTimer(id);
}

// Carries out a request from a web link, a second start or the command line. Action 0 opens the
// movie tab, 1 also loads a movie and 2 records who invited the member; other numbers are only
// logged.
void MainWnd::OnClientAct(int32_t uid, const std::string& sessionId, int32_t action, int32_t reserved,
                          const std::string& params) {
    TV_LOG_NOTICE("action " << TV_NV(action) << TV_NV(reserved) << TV_NV(uid) << TV_NV(params)
                            << FormatNameValue("session_id", RedactSecret(sessionId)));
    if (action == 0) {
        ShowTavlinWnd(UsingType::Movie, std::string(), 0);
        return;
    }
    if (action != 1 && action != 2) return;
    KeyValueParams values;
    if (!values.Parse(params, '=', ',', '\\')) {
        TV_LOG_ERROR("parse params fail " << params);
        TV_ASSERT(0 && "parse params fail ");
    }
    if (action == 1) {
        // With params "MediaId=42" this becomes 42. It is set before the studio is opened, so the
        // id remains if the figure is not loaded yet.
        sPendingMediaId = values.GetInt("MediaId");
        ShowTavlinWnd(UsingType::Movie, std::string(), 0);
        // Sent after ShowTavlinWnd, so a studio opened by this action is there to receive it.
        Helper::SendEvent(EventType::Logic, LEC::WebScriptLoad);
        return;
    }
    int32_t inviterId = values.GetInt("InviterId");
    std::string inviterName = values.GetString("InviterName");
    // Both parts are needed: "InviterId=7,InviterName=abc" sends the event with 7 and abc, while
    // "InviterId=7" alone sends nothing.
    if (inviterId != 0 && !inviterName.empty()) {
        Helper::SendEvent(EventType::Logic, LEC::AddInviter, &inviterId, &inviterName);
    }
}

void MainWnd::DoCommandLineAction() {
    const CommandLine* commandLine = SingleInstance::GetCommandLine();
    // A start without the "action" option is a plain start and does nothing here.
    if (!commandLine || !commandLine->HasOption("action")) return;
    const ClientAct act = ClientAct::FromCommandLine(*commandLine);
    OnClientAct(act.uid, act.sessionId, act.action, act.reserved, act.params);
}

// Events.

void MainWnd::OnLoginStatusChange(Event* event) {
    // Starts as signed out, and any status other than Login is shown that way, with the signed-out
    // icon and a cleared tip.
    LoginStatus::Enum status = LoginStatus::UnLogin;
    event->GetUserData().Get(status);
    if (status == LoginStatus::Login) {
        mTrayIcon.SetIcon(ui::LoadIcon(kSignedInIcon));
        UpdateTrayTip();
    } else {
        mTrayIcon.SetIcon(ui::LoadIcon(kSignedOutIcon));
        mTrayIcon.SetTip("");
    }
}

void MainWnd::UpdateTrayTip() {
    // A guest account keeps the tip it has; no points are asked for.
    if (Helper::IsGuestAccount(UserInfo::GetInstance().mAccountName)) return;
    int32_t points = 0;
    // The points come back through the pointer before SendEvent returns; without an answer the tip
    // shows 0.
    Helper::SendEvent(EventType::UserInterface, UEC::GetOnlineToken, &points);
    // The pattern is a string resource, and boost::format throws if its placeholders do not match
    // the one argument. The old tip then stays and the tray goes on working.
    try {
        const std::string tip =
            (boost::format(Helper::LoadResourceString(kTrayTipStringId)) % points).str();
        mTrayIcon.SetTip(tip.c_str());
    } catch (const boost::io::format_error& error) {
        TV_LOG_ERROR("bad tray tip " << TV_NV(error.what()));
    }
}

void MainWnd::OnUpdateOnlineReward(Event* event) {
    // The reward is only checked for being there; its value is not used, since UpdateTrayTip asks
    // for the current points.
    if (!PointerParam<int32_t>(event->GetUserData())) {
        TV_LOG_ERROR("reward is null ");
        return;
    }
    UpdateTrayTip();
}

void MainWnd::OnGetNeedSelectCategoryType(Event* event) {
    int32_t* out = PointerParam<int32_t>(event->GetUserData());
    if (!out || mPendingCategoryType == 0) return;
    *out = mPendingCategoryType;
    // Handed out once: with 5 waiting, the first asker gets 5 and the next finds its variable
    // unchanged.
    mPendingCategoryType = 0;
}

// Decides what opens after the figure's first load, and the first match wins: a studio already
// open, an unsaved movie the user wants back, a movie asked for earlier, then the command line.
void MainWnd::OnFirstUserLoaded() {
    SessionHooks& hooks = GetSessionHooks();
    if (Helper::GetTavlinWnd()) {
        win::SetForegroundWindow(Helper::GetTavlinWndHandle());
        return;
    }
    // The question is put only if the hook reports an unsaved movie. A refusal falls through to
    // the removal below.
    if (CallSessionHook(hooks.hasUnsavedMovie, "UnsavedScriptKeeper") && AskRestoreUnsavedMovie()) {
        ShowTavlinWnd(UsingType::Movie, std::string(), 0);
        return;
    }
    CallSessionHook(hooks.removeUnsavedMovie, "UnsavedScriptKeeper");
    if (sPendingMediaId != 0) {
        ShowTavlinWnd(UsingType::Movie, std::string(), 0);
        return;
    }
    CallSessionHook(hooks.removeUnsavedMovie, "UnsavedScriptKeeper");
    const CommandLine* commandLine = SingleInstance::GetCommandLine();
    // Of the command line's actions only 0 is run from here.
    if (commandLine && commandLine->HasOption("action") &&
        ClientAct::FromCommandLine(*commandLine).action == 0) {
        DoCommandLineAction();
    }
}

bool MainWnd::AskRestoreUnsavedMovie() {
    // The box is modal, so the caller waits for the answer; anything but OK counts as a refusal.
    return ui::MessageBox(GetSafeHwnd(), Helper::LoadResourceString(kRestoreStringId),
                          Helper::LoadResourceString(kTitleStringId), ui::MB_OKCANCEL) == ui::IDOK;
}

void MainWnd::OnStopApp() {
    if (Helper::GetPresenceLoginStatus() != LoginStatus::Login) {
        CallSessionHook(GetSessionHooks().keepUnsavedMovie, "UnsavedScriptKeeper");
    }
    CLogoutInf logout{Helper::GetUserId(), UserInfo::GetInstance().mSessionId};
    // The logout goes out before StopApp, and SendEvent returns only after its handlers have used
    // the local record.
    Helper::SendEvent(EventType::Logic, LEC::LoginOut, &logout);
    Helper::StopApp();
}

void MainWnd::OnUINeedConfirmExit(Event* event) {
    bool* ret = PointerParam<bool>(event->GetUserData());
    if (!ret) {
        TV_LOG_ERROR("ret is null ");
        return;
    }
    const auto& showQuit = GetSessionHooks().showQuit;
    if (!showQuit) {
        // The asker's flag is left as it was, so the Exit command, which starts it as false, stops
        // the program without a question.
        ReportMissingHook("ConfirmBox");
        return;
    }
    *ret = true;
    // Prepared for the quit box to hand back: when this event reaches Handle, OnUIConfirmExit
    // carries on with the exit.
    Event* held = Event::Acquire();
    held->SetType(EventType::UserInterface);
    held->SetCode(UEC::ConfirmExit);
    showQuit(held);
}

void MainWnd::OnUIConfirmExit() {
    Event* stop = Event::Acquire();
    stop->SetType(EventType::Application);
    stop->SetCode(AEC::StopApp);
    // Queued instead of sent, so the shutdown starts from the event queue and not inside the
    // confirm event's handler.
    Helper::QueueEvent(stop);
}

void MainWnd::OnUILoadScript(Event* event) {
    int32_t mediaId = 0;
    event->GetUserData().Get(mediaId);
    // Set first, because ShowTavlinWnd does nothing until the figure is loaded; OnFirstUserLoaded
    // then finds the id and opens the studio.
    sPendingMediaId = mediaId;
    ShowTavlinWnd(UsingType::Movie, std::string(), 0);
}

void MainWnd::OnUIMenuItemCommand(Event* event) {
    const uint32_t* command = PointerParam<uint32_t>(event->GetUserData());
    if (!command) {
        TV_LOG_ERROR("cmd is null ");
        return;
    }
    switch (*command) {
        case MenuCommand::Exit: {
            // OnUINeedConfirmExit sets this to true when it shows the quit box, and the exit then
            // waits for the ConfirmExit event. If it is still false nobody is asking, and the
            // program stops at once.
            bool confirming = false;
            Helper::SendEvent(EventType::UserInterface, UEC::NeedConfirmExit, &confirming);
            if (!confirming) Helper::StopApp();
            return;
        }
        case MenuCommand::Login:
            return ShowLoginWnd();
        case MenuCommand::Movie:
            return ShowTavlinWnd(UsingType::Movie, std::string(), 0);
        case MenuCommand::ShopDressUp:
            return ShowTavlinWnd(UsingType::Cast, std::string(), 0);
        case MenuCommand::Friends:
            return ShowTavlinWnd(UsingType::Friend, std::string(), 0);
        case MenuCommand::Backpack:
            return ShowTavlinWnd(UsingType::Pack, std::string(), 0);
        case MenuCommand::Information:
            return ShowTavlinWnd(UsingType::Information, std::string(), 0);
        case MenuCommand::WebPage:
            return ShowTavlinWnd(UsingType::WebPage, std::string(), 0);
        case MenuCommand::Expression:
            return ShowTavlinWnd(UsingType::Expression, std::string(), 0);
        case MenuCommand::Pets:
            return ShowTavlinWnd(UsingType::Pet, std::string(), 0);
        case MenuCommand::MasterWindow:
            return ShowMasterWnd();
        case MenuCommand::LeaveChat:
            return Helper::SendEvent(EventType::UserInterface, UEC::LogoutChat);
        case MenuCommand::ShowSelf:
            return Helper::SendEvent(EventType::UserInterface, UEC::ShowSelf, true);
        case MenuCommand::HideSelf:
            return Helper::SendEvent(EventType::UserInterface, UEC::ShowSelf, false);
        default:
            return;
    }
}

void MainWnd::OnUIPetMessageNotReply() {
    // The text goes to the studio as the tab's parameter before the pet tab is selected.
    ShowTavlinWnd(UsingType::Pet, "NotReply", 0);
}

void MainWnd::OnUIShowTavlinWnd(Event* event) {
    UsingType::Enum usingType{};
    int32_t categoryType = 0;
    event->GetUserData().Get(usingType);
    // The category travels in the third payload, apart from the tab in the user data; 0 asks for
    // no category.
    event->GetPayload3().Get(categoryType);
    ShowTavlinWnd(usingType, std::string(), categoryType);
}

}  // namespace tavlin
