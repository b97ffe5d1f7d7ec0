/*
 * Runs the studio's main window, which swaps its content by tab and blocks its own input while
 * other work is in progress. Events arrive in Handle, which raises or lowers a count per kind of
 * step; input returns when all counts are zero. ShowMainPanel looks up a tab kind in a table and
 * makes the named class, either a panel deleted here or a page that frees itself. The previous one
 * must first go through DestroyActivePanel. Closing asks about unsaved work, and the agreement
 * returns as an event that destroys the window; OnDestroy then takes down the children before the
 * destructor runs.
 */
#include "library/client/studio/window/TavlinWnd.h"

#include <algorithm>

#include <boost/format.hpp>

#include "library/client/net/NetworkEvent.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/session/MainWnd.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/TabPanel.h"
#include "library/client/ui/HtmlView.h"
#include "library/client/ui/PanelWnd.h"
#include "library/client/ui/PromptBox.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/LoginStatus.h"
#include "library/common/RedirectUrl.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "library/common/UsingType.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

int32_t TavlinWnd::sNewsFlag = 1;

namespace {

constexpr int32_t kBackgroundSkinId = 122;
constexpr int32_t kSkinType = 102;
constexpr int32_t kSkinId = 82;
constexpr int32_t kFrameButtonSkinId = 124;
constexpr win::WPARAM kFrameButtonClick = 512;
constexpr win::LPARAM kHelpFrameButton = 636;
constexpr uint32_t kTabPanelId = 2;
constexpr int32_t kTabPanelSkinId = 2;
constexpr uint32_t kMainPanelId = 0xFFFF;
constexpr uint32_t kUntilClosed = 0xFFFFFFFF;
constexpr int32_t kLoadingStringId = 283;
constexpr int32_t kReconnectingStringId = 310;
constexpr int32_t kNewsStringId = 289;
constexpr int32_t kAboutStringId = 308;
constexpr int32_t kFriendStringId = 325;
constexpr int32_t kPetMainStringId = 376;
constexpr int32_t kPetActionStringId = 382;
constexpr int32_t kCloseTextStringId = 900;
constexpr int32_t kCloseCaptionStringId = 901;

// The eight tabs in their order: caption, tab kind, selected and normal skin.
struct TabRow {
    int32_t captionId;
    int32_t usingType;
    int32_t selectedSkin;
    int32_t normalSkin;
};
// The row order fixes each tab's place in the column, because AddTabButton numbers tabs as they
// are added. Every kind listed here also needs a row in kMainPanels, or ShowMainPanel asserts.
constexpr TabRow kTabs[] = {
    {309, UsingType::Information, 142, 141}, {268, UsingType::Movie, 47, 43},
    {326, UsingType::Friend, 150, 149},      {375, UsingType::Pet, 204, 203},
    {316, UsingType::Expression, 145, 144},  {269, UsingType::Cast, 48, 44},
    {270, UsingType::Pack, 49, 45},          {284, UsingType::WebPage, 121, 120},
};

// The main panel of each tab kind: the class made by name, a page or a panel, and the caption.
struct MainPanelRow {
    int32_t usingType;
    const char* className;
    // True sends the row through ShowMainPanelHtml, which needs an HtmlView; false sends it
    // through ShowMainPanelWnd, which needs a PanelWnd.
    bool page;
    int32_t captionId;  // 0: unchanged
};
// The class names must match those registered with the runtime class system before a tab is shown.
// The cast row has caption 0 because its title follows the material kind, set in
// OnSelectCategoryType.
constexpr MainPanelRow kMainPanels[] = {
    {UsingType::Movie, "MovieMakerPanel", false, 268},  {UsingType::Cast, "CastPanel", false, 0},
    {UsingType::Friend, "FriendHtml", true, 326},       {UsingType::Pack, "PackPanel", false, 270},
    {UsingType::Information, "InformationHtml", true, 309}, {UsingType::WebPage, "HtmlView", true, 284},
    {UsingType::Expression, "ExpressionPanel", false, 316}, {UsingType::Pet, "PetUserHtml", true, 375},
};

// The caption of the cast tab for its material kinds.
int32_t CategoryCaptionId(int32_t categoryType) {
    switch (categoryType) {
        case CategoryType::Aspect: return 387;
        case CategoryType::BodyCard: return 388;
        case CategoryType::Face: return 386;
        // Zero tells the caller to leave the title alone.
        default: return 0;
    }
}

// The resource string must take exactly two arguments: boost::format throws on too many or too
// few, and the result is then an empty string instead of an exception passing through the window
// code.
std::string FormatNumbers(int32_t stringId, int32_t first, int32_t second) {
    try {
        return (boost::format(Helper::LoadResourceString(stringId)) % first % second).str();
    } catch (const boost::io::format_error& error) {
        TV_LOG_ERROR("bad page path " << TV_NV(stringId) << TV_NV(error.what()));
        return std::string();
    }
}

}  // namespace

TavlinWnd* TavlinWnd::CreateInstance(ui::Wnd* parent) {
    // An existing studio is returned as it is, and the parent argument is then ignored.
    if (TavlinWnd* existing = Helper::GetTavlinWnd()) return existing;
    auto* studio = new TavlinWnd();
    // A failed creation frees the object with its window.
    if (!studio->Create(kTemplateId, parent)) return nullptr;
    // Read back from the Helper, where the constructor stored it, rather than from the local
    // pointer: if the studio was destroyed during creation, its destructor has cleared the entry
    // and the caller gets null.
    return Helper::GetTavlinWnd();
}

TavlinWnd::TavlinWnd() : NormalDialog(kTemplateId, nullptr), mTabPanel(std::make_unique<TabPanel>()) {
    mWndLogic = std::make_unique<TavlinWndLogic>(this);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::UserInterface, this);
    }
    if (!Helper::GetTavlinWnd()) Helper::SetTavlinWnd(this);
}

TavlinWnd::~TavlinWnd() {
    // Unregistering comes first so that no event reaches the object while its members are being
    // freed.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    mTabPanel.reset();
    mWndLogic.reset();
    if (Helper::GetTavlinWnd() == this) Helper::SetTavlinWnd(nullptr);
    // The caches are trimmed last, after the tab panel and the logic have gone.
    if (ResourceManager* resources = Helper::GetResourceManager()) {
        resources->TrimTextureCache();
        resources->TrimImageCache();
    }
}

bool TavlinWnd::OnInitDialog() {
    const win::HWND hwnd = GetSafeHwnd();
    mBkSkin = WndMethod::SkinBkCreate(kBackgroundSkinId);
    WndMethod::SkinWindow(hwnd, kSkinType, kSkinId);
    // The size is set before centring, since the centred position depends on it.
    MoveWindow(gLayout.TAVLIN_WND_RECT);
    CenterOnScreen();
    NormalDialog::OnInitDialog();
    WndMethod::SkinFrameBtn(hwnd, kFrameButtonSkinId);
    SetWindowText("");
    if (mTabPanel->Create(gLayout.TAB_PANEL_RECT, this, kTabPanelId, kTabPanelSkinId, win::WS_CHILD)) {
        // The panel is hidden but its buttons must exist: tab requests are delivered as commands
        // carrying a button's id.
        mTabPanel->ShowWindow(win::SW_HIDE);
        for (const TabRow& tab : kTabs) {
            mTabPanel->AddTabButton(Helper::LoadResourceString(tab.captionId), tab.usingType, tab.selectedSkin,
                                    tab.normalSkin);
        }
    }
    ShowWindow(win::SW_SHOWNORMAL);
    return true;
}

void TavlinWnd::ShowMainPanel(int32_t usingType) {
    const auto row = std::find_if(std::begin(kMainPanels), std::end(kMainPanels),
                                  [usingType](const MainPanelRow& panel) { return panel.usingType == usingType; });
    if (row == std::end(kMainPanels)) {
        TV_ASSERT(0);
        // The argument is cleared on this path too, so it cannot leak into a later tab.
        mTabParam.clear();
        return;
    }
    if (!row->page) {
        ShowMainPanelWnd(row->className);
    } else {
        std::string address;
        switch (usingType) {
            case UsingType::Friend:
                address = Helper::MakeRedirectUrlById(kFriendStringId);
                break;
            case UsingType::Information:
                address = Helper::MakeRedirectUrl(
                    FormatNumbers(kNewsStringId, UserInfo::GetInstance().mDomainId, std::exchange(sNewsFlag, 0)));
                break;
            case UsingType::WebPage:
                address = Helper::FormatWebAddress(gClientConst.WebHost, kAboutStringId, {});
                break;
            default:
                // Only the pets page reaches this branch, as the other page rows have their own
                // case; a new page row without a case would get the pets address.
                address = Helper::MakeRedirectUrlById(mTabParam == "NotReply" ? kPetActionStringId : kPetMainStringId);
                break;
        }
        ShowMainPanelHtml(row->className, address);
    }
    if (row->captionId != 0) WndMethod::SetResourceText(GetSafeHwnd(), row->captionId);
    mTabParam.clear();
}

bool TavlinWnd::ShowMainPanelWnd(const char* className) {
    TV_ASSERT(mActivePanel == 0);
    std::unique_ptr<ui::Wnd> object = ui::CreateObject(className);
    // The cast gives null both for an unknown class name and for a class that is not a PanelWnd,
    // so one check covers both.
    auto* panel = dynamic_cast<PanelWnd*>(object.get());
    if (!panel || !panel->Create(gLayout.TAVLIN_MAIN_PANEL_RECT, this, kMainPanelId, 0, win::WS_CHILD)) {
        TV_LOG_DEBUG("create fail");
        TV_ASSERT(0);
        return false;
    }
    // Until here the unique_ptr deletes the panel on failure. From now on mActivePanel is its only
    // owner, and DestroyActivePanel deletes it.
    object.release();
    panel->ShowWindow(win::SW_SHOW);
    mActivePanel = panel;
    ShowOnTop(GetSafeHwnd());
    return true;
}

bool TavlinWnd::ShowMainPanelHtml(const char* className, const std::string& address) {
    TV_ASSERT(mActivePanel == 0);
    std::unique_ptr<ui::Wnd> object = ui::CreateObject(className);
    // A page kind whose library is not there yet shows the plain page at its address.
    if (!object) object = ui::CreateObject("HtmlView");
    auto* page = dynamic_cast<HtmlView*>(object.get());
    if (!page) {
        TV_LOG_ERROR("new mFriendPanel fail");
        return false;
    }
    // Given up before Create, because a page frees itself with its window and must not be deleted
    // by the unique_ptr as well.
    object.release();
    if (!page->Create(gLayout.TAVLIN_MAIN_PANEL_RECT, this, nullptr)) {
        TV_LOG_ERROR("create mFriendPanel fail");
        return false;
    }
    // Unlike a panel, the page is hidden before it starts to load, and this class does not show it
    // afterwards.
    page->ShowWindow(win::SW_HIDE);
    page->Navigate2(address);
    mActivePanel = page;
    ShowOnTop(GetSafeHwnd());
    return true;
}

void TavlinWnd::DestroyActivePanel() {
    if (!mActivePanel) return;
    // The member is cleared before the window is destroyed, so a nested call during DestroyWindow
    // finds nothing to do.
    ui::Wnd* panel = std::exchange(mActivePanel, nullptr);
    panel->ShowWindow(win::SW_HIDE);
    // The type has to be tested before DestroyWindow: a page is freed by that call, and looking at
    // it afterwards would read freed memory. For the same reason only a panel is deleted below.
    const bool page = dynamic_cast<HtmlView*>(panel) != nullptr;
    panel->DestroyWindow();
    if (!page) delete panel;
}

void TavlinWnd::ShowOnTop(win::HWND hwnd) {
    win::ShowWindow(hwnd, win::SW_SHOWNORMAL);
    // The zeros are not used as position or size, because SWP_NOMOVE and SWP_NOSIZE keep both.
    win::SetWindowPos(hwnd, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
}

void TavlinWnd::Enable() {
    TV_LOG_FUNC();
    const win::HWND hwnd = GetSafeHwnd();
    win::SetActiveWindow(hwnd);
    EnableWindow(true);
    win::SetActiveWindow(hwnd);
    // Enable also brings the studio to the foreground; code that must not take the focus calls
    // EnableWindow directly, as OnLoginStatusChange does.
    win::SetForegroundWindow(hwnd);
}

void TavlinWnd::Disable() {
    TV_LOG_FUNC();
    EnableWindow(false);
}

bool TavlinWnd::NoStepOpen() const {
    return std::all_of(mSteps.begin(), mSteps.end(), [](int32_t count) { return count == 0; });
}

void TavlinWnd::OpenStep(ModalStep step) {
    // Counting lets steps overlap. With an export window and a confirm box open, each count is 1;
    // closing the box leaves the export window at 1, so the studio stays disabled until that
    // closes too.
    ++mSteps[static_cast<size_t>(step)];
    Disable();
}

void TavlinWnd::CloseStep(ModalStep step) {
    int32_t& count = mSteps[static_cast<size_t>(step)];
    // Returning here keeps the count from going below zero, which would make NoStepOpen fail, and
    // also avoids raising the studio for a step that never began.
    if (count == 0) return;  // a close without its open
    --count;
    if (NoStepOpen()) Enable();
}

void TavlinWnd::Handle(Event* event) {
    // A handler may close the studio: the object goes once this call has returned.
    KeepAlive alive(*this);
    const int32_t code = event->GetCode();
    if (event->GetType() == EventType::UserInterface) {
        switch (code) {
            case UEC::OpenExportAnimationWnd: return OpenStep(ModalStep::ExportWindow);
            case UEC::CloseExportAnimationWnd: return CloseStep(ModalStep::ExportWindow);
            case UEC::OpenConfirmBox: return OpenStep(ModalStep::ConfirmBox);
            case UEC::CloseConfirmBox: return CloseStep(ModalStep::ConfirmBox);
            case UEC::OpenProgressWnd: return OpenStep(ModalStep::ProgressBox);
            case UEC::CloseProgressWnd: return CloseStep(ModalStep::ProgressBox);
            case UEC::OpenExportBox: return OpenStep(ModalStep::ExportBox);
            case UEC::CloseExportBox: return CloseStep(ModalStep::ExportBox);
            case UEC::ConfirmClose:
                TV_LOG_EVENT_BEGIN(UEC::ConfirmClose);
                // This is the event OnSysClose gave to the confirm box. The handle is checked
                // because the window may already be gone when the event arrives.
                if (GetSafeHwnd()) DestroyWindow();
                return;
            default: return;
        }
    }
    if (event->GetType() != EventType::Logic) return;
    switch (code) {
        case LEC::StartOutputing: return OpenStep(ModalStep::Output);
        case LEC::StopOutputing: return CloseStep(ModalStep::Output);
        case LEC::StartUploading: return OpenStep(ModalStep::Upload);
        case LEC::StopUploading: return CloseStep(ModalStep::Upload);
        case LEC::SelectCategoryType:
            TV_LOG_EVENT_BEGIN(LEC::SelectCategoryType);
            OnSelectCategoryType(event);
            TV_LOG_EVENT_END(LEC::SelectCategoryType);
            return;
        case LEC::StartLoadingScript:
            TV_LOG_EVENT_BEGIN(LEC::StartLoadingScript);
            OnStartLoadingScript();
            TV_LOG_EVENT_END(LEC::StartLoadingScript);
            return;
        case LEC::EndLoadingScript:
            TV_LOG_EVENT_BEGIN(LEC::EndLoadingScript);
            OnEndLoadingScript(event);
            TV_LOG_EVENT_END(LEC::EndLoadingScript);
            return;
        case LEC::LoginStatusChange:
            TV_LOG_EVENT_BEGIN(LEC::LoginStatusChange);
            OnLoginStatusChange(event);
            TV_LOG_EVENT_END(LEC::LoginStatusChange);
            return;
        default: return;
    }
}

void TavlinWnd::OnSelectCategoryType(Event* event) {
    CategoryType::Enum type{};
    event->GetUserData().Get(type);
    if (const int32_t captionId = CategoryCaptionId(type)) WndMethod::SetResourceText(GetSafeHwnd(), captionId);
}

PromptBox* TavlinWnd::GetPromptBox() const {
    // The prompt frees itself, so the stored pointer may be stale and must not be dereferenced.
    // Looking up the handle and comparing addresses tells whether it still lives; a handle since
    // reused by another window maps to another object and yields null.
    return mPromptBox && ui::Wnd::FromHandlePermanent(mPromptHwnd) == mPromptBox ? mPromptBox : nullptr;
}

PromptBox* TavlinWnd::TakePrompt() {
    PromptBox* prompt = GetPromptBox();
    // Both members are cleared even when the prompt has already gone. A caller that lets the
    // returned prompt fade out therefore frees the slot for the next one at once.
    mPromptBox = nullptr;
    mPromptHwnd = nullptr;
    return prompt;
}

void TavlinWnd::FadeOutPrompt() {
    if (PromptBox* prompt = TakePrompt()) prompt->StartFadeOut();
}

void TavlinWnd::ShowWaitingPrompt(const std::string& text) {
    auto* prompt = new PromptBox(this);
    if (!prompt->Popup(text, GetSafeHwnd(), false, kUntilClosed)) {
        // Without a window the prompt has nothing whose end would free it, so it is deleted by
        // hand.
        delete prompt;
        return;
    }
    prompt->ShowWindow(win::SW_SHOW);
    prompt->mCloseOnClick = false;
    // This overwrites any earlier prompt, so callers take the old one out first and close it or
    // fade it out.
    mPromptBox = prompt;
    mPromptHwnd = prompt->GetSafeHwnd();
}

void TavlinWnd::OnStartLoadingScript() {
    OpenStep(ModalStep::ScriptLoading);
    // A prompt still up would stay for good: it closes first.
    if (PromptBox* older = TakePrompt()) older->Close();
    ShowWaitingPrompt(Helper::LoadResourceString(kLoadingStringId));
}

void TavlinWnd::OnEndLoadingScript(Event* event) {
    // The step is closed before the prompt is looked at, so the studio is released even when no
    // prompt is left.
    CloseStep(ModalStep::ScriptLoading);
    PromptBox* prompt = TakePrompt();
    TV_ASSERT(prompt);
    if (!prompt) return;
    const bool* ok = PointerParam<bool>(event->GetUserData());
    // A missing result counts as failure. Success fades the prompt out, failure removes it at
    // once.
    if (ok && *ok) {
        prompt->StartFadeOut();
    } else {
        prompt->Close();
    }
}

void TavlinWnd::OnLoginStatusChange(Event* event) {
    LoginStatus::Enum status{};
    event->GetUserData().Get(status);
    if (status == LoginStatus::Login) {
        // Set to 0 or 1 rather than counted, because a status may be reported repeatedly: two
        // losses followed by one login must still clear the step.
        mSteps[static_cast<size_t>(ModalStep::LinkLost)] = 0;
        if (NoStepOpen()) EnableWindow(true);
        FadeOutPrompt();
        UsingType::Enum current{};
        Helper::SendEvent(EventType::Logic, LEC::GetUsingType, &current);
        // The news page is made anew after a login, with an address built from the current domain
        // id. The old page has to go first, since ShowMainPanelHtml asserts that no panel is
        // active.
        if (current == UsingType::Information) {
            DestroyActivePanel();
            ShowMainPanel(UsingType::Information);
        }
    } else if (status == LoginStatus::LinkLost) {
        mSteps[static_cast<size_t>(ModalStep::LinkLost)] = 1;
        EnableWindow(false);
        FadeOutPrompt();
        ShowWaitingPrompt(Helper::LoadResourceString(kReconnectingStringId));
    }
}

win::LRESULT TavlinWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // The skin's message is handled before the dialog sees it; any other message takes the normal
    // way.
    if (message == kFrameButtonMessage) return OnFrameBtn(wParam, lParam);
    return NormalDialog::WindowProc(message, wParam, lParam);
}

win::LRESULT TavlinWnd::OnFrameBtn(win::WPARAM wParam, win::LPARAM lParam) {
    TV_LOG_FUNC();
    if (wParam != kFrameButtonClick || lParam != kHelpFrameButton) return 0;
    if (MainWnd* main = Helper::GetMainWnd()) main->OpenHelpPage();
    return 1;
}

void TavlinWnd::OnSysCommand(win::UINT command, win::LPARAM lParam) {
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 becomes
    // 0xF060, which is SC_CLOSE.
    if ((command & 0xFFF0) == win::SC_CLOSE) {
        OnSysClose();
        return;
    }
    NormalDialog::OnSysCommand(command, lParam);
}

// Asks first when the current tab holds unsaved work; otherwise closes at once.
void TavlinWnd::OnSysClose() {
    bool unsaved = false;
    Helper::SendEvent(EventType::UserInterface, UEC::NeedConfirChangeUsingTab, &unsaved);
    if (!unsaved) {
        // The studio frees itself with its window, so nothing of the object may be used after this
        // call.
        DestroyWindow();
        return;
    }
    std::string text;
    try {
        text = (boost::format(Helper::LoadResourceString(kCloseTextStringId)) %
                mTabPanel->GetCaption(mTabPanel->GetCurrentType()))
                   .str();
    } catch (const boost::io::format_error& error) {
        // The question is still asked, only with an empty text, so a bad resource string cannot
        // close the studio over unsaved work.
        TV_LOG_ERROR("bad close text " << TV_NV(error.what()));
    }
    Event* held = Event::Acquire();
    held->SetType(EventType::UserInterface);
    held->SetCode(UEC::ConfirmClose);
    ConfirmBox::ShowMessage(held, Helper::LoadResourceString(kCloseCaptionStringId), text);
}

void TavlinWnd::OnDestroy() {
    // A held request may point into the tab logic, which goes with this object.
    ConfirmBox::DestroyInstance();
    // Only the window goes here; the TabPanel object lives on until the destructor, so GetTabPanel
    // stays valid in between.
    if (mTabPanel->GetSafeHwnd()) mTabPanel->DestroyWindow();
    DestroyActivePanel();
    // An open prompt is owned by this window and goes with it.
    if (PromptBox* prompt = TakePrompt()) prompt->Close();
    WndMethod::SkinBkRelease(mBkSkin);
    // Zeroed so that a later OnEraseBkgnd does not draw with the released skin.
    mBkSkin = 0;
    NormalDialog::OnDestroy();
}

bool TavlinWnd::OnEraseBkgnd(win::WPARAM dc) {
    // The parameter is taken as the address of a gdi::Dc. The result is true even when nothing was
    // drawn, which tells Windows not to erase the background itself.
    if (mBkSkin && dc) WndMethod::SkinBkDraw(mBkSkin, *reinterpret_cast<gdi::Dc*>(dc), GetClientRect());
    return true;
}

}  // namespace tavlin
