/*
 * Shows a floating card with a web page about a member or a pet. ShowChatInfo and ShowPetInfo
 * choose a strategy that supplies layout, address and caption, store the user id and call
 * StartLoad, which opens a new page and animates a loading text until the page completes or fails.
 * Script calls from the page arrive at the methods PlayerInfoHtml registers and are passed on as
 * events. The single card lives in gPlayerInfoWnd, made on first use and freed by DestroyInstance,
 * and the session hooks give access to it.
 */
#include "library/client/desktop/PlayerInfoWnd.h"

#include <algorithm>
#include <utility>

#include "library/client/session/MainWnd.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/WindowRegion.h"
#include "platform/ui/Format.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kChatUrlStringId = 365;
constexpr int32_t kChatCaptionStringId = 366;
constexpr int32_t kPetUrlStringId = 379;
constexpr int32_t kPetCaptionStringId = 383;
constexpr int32_t kChatSkinId = 174;
constexpr int32_t kPetSkinId = 213;
constexpr int32_t kCaptionPointSize = -90;
constexpr float kDefaultAlpha = 0.8f;
constexpr int32_t kDefaultLoadingInterval = 200;

PlayerInfoWnd* gPlayerInfoWnd = nullptr;

// If formatting fails, the raw pattern is returned, so the caller still gets a text.
std::string Format(int32_t stringId, std::initializer_list<ui::FormatArg> args) {
    const std::string pattern = Helper::LoadResourceString(stringId);
    return ui::FormatString(pattern, args).value_or(pattern);
}

std::string PlayerName(int32_t userId) {
    int32_t id = userId;
    std::string name;
    // The answer is written into the local string through its pointer before SendEvent returns. If
    // nobody answers, the name stays empty.
    Helper::SendEvent(EventType::UserInterface, UEC::GetPlayerName, &id, &name);
    return name;
}

}  // namespace

// ---- the page ----

PlayerInfoHtml::PlayerInfoHtml() {
    using com::VarType;
    using com::Variant;
    // The type list and the indexes used in the lambda describe the same arguments, so they have
    // to be changed together; the same holds for the registrations below.
    AddExternalMethod("OnShowPetItem", {VarType::Int, VarType::Int, VarType::Int}, VarType::Empty,
                      [this](const std::vector<Variant>& args, Variant*) {
                          OnShowPetItem(args[0].Int(), args[1].Int(), args[2].Int());
                          return com::S_OK;
                      });
    AddExternalMethod("OnShowPet", {VarType::Bool, VarType::Int, VarType::String}, VarType::Empty,
                      [this](const std::vector<Variant>& args, Variant*) {
                          OnShowPet(args[0].Bool(), args[1].Int(), args[2].String());
                          return com::S_OK;
                      });
    AddExternalMethod("OnInviteChat", {VarType::Int, VarType::String}, VarType::Empty,
                      [this](const std::vector<Variant>& args, Variant*) {
                          OnInviteChat(args[0].Int(), args[1].String());
                          return com::S_OK;
                      });
    AddExternalMethod("OnShowPetBuyWnd", {VarType::Int}, VarType::Empty,
                      [this](const std::vector<Variant>& args, Variant*) {
                          OnShowPetBuyWnd(args[0].Int());
                          return com::S_OK;
                      });
}

com::HRESULT PlayerInfoHtml::OnGetHostInfo(DOCHOSTUIINFO* info) {
    // The base class fills the structure first, and the two flags are then added to whatever it
    // set.
    HtmlView::OnGetHostInfo(info);
    if (info) info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
    return com::S_OK;
}

void PlayerInfoHtml::OnShowPetItem(int32_t userId, int32_t actionType, int32_t category) {
    // The 1 marks the request as coming from the card, which PetUserLogic reads as a request for
    // its one own item window.
    std::pair<int32_t, int32_t> kind{category, 1};
    Helper::SendEvent(EventType::UserInterface, UEC::ShowPetItem, &userId, &actionType, &kind);
}

void PlayerInfoHtml::OnShowPet(bool show, int32_t userId, const std::string& name) {
    std::string shown = name;
    Helper::SendEvent(EventType::UserInterface, UEC::ShowPet, &userId, &shown, &show);
    // PeekInstance is used because GetInstance would create a card just to hide it.
    if (PlayerInfoWnd* card = PlayerInfoWnd::PeekInstance()) card->Hide();
}

void PlayerInfoHtml::OnInviteChat(int32_t userId, const std::string& name) {
    // Starts as false, so the chat request goes out unless a handler reports a running chat.
    bool chatting = false;
    Helper::SendEvent(EventType::UserInterface, UEC::IsFriendChating, &userId, &chatting);
    if (chatting) {
        Helper::ShowPromptBoxById(kChattingStringId, Helper::GetTavlinWndHandle(), true, kChattingMilliseconds);
        return;
    }
    std::string invitee = name;
    Helper::SendEvent(EventType::UserInterface, UEC::QueryChatReq, &userId, &invitee);
}

void PlayerInfoHtml::OnShowPetBuyWnd(int32_t id) { Helper::SendEvent(EventType::UserInterface, UEC::ShowPetBuyWnd, id); }

// ---- the strategies ----

class PlayerInfoWnd::ChatInfoStrategy : public PlayerInfoStrategy {
public:
    using PlayerInfoStrategy::PlayerInfoStrategy;
    bool IsPet() const override { return false; }
    std::string GetUrl() override {
        return Helper::MakeRedirectUrl(Format(kChatUrlStringId, {mOwner.GetUserId()}));
    }
    win::RECT GetWndRect() override { return gLayout.PLAYER_INFO_WND_RECT; }
    win::RECT GetHtmlRect() override { return gLayout.PLAYER_INFO_HTML_RECT; }
    win::RECT GetCloseBtnRect() override { return gLayout.PLAYER_INFO_CLOSE_BTN_RECT; }
    std::string GetCaption() override { return Format(kChatCaptionStringId, {PlayerName(mOwner.GetUserId())}); }
    int32_t GetSkinId() override { return mSkinId; }

private:
    int32_t mSkinId = kChatSkinId;
};

// Reads the user id from the card on each call and keeps no copy, so the same strategy object
// serves one pet after another.
class PlayerInfoWnd::PetInfoStrategy : public PlayerInfoStrategy {
public:
    using PlayerInfoStrategy::PlayerInfoStrategy;
    bool IsPet() const override { return true; }
    std::string GetUrl() override {
        int32_t userId = mOwner.GetUserId();
        bool inRoom = false;
        Helper::SendEvent(EventType::Logic, LEC::IsChatPlayer, &userId, &inRoom);
        // The second number is 0 for a pet in the room and 1 otherwise: user 12 gives {12, 0} or
        // {12, 1}. If the event is not answered, the result is 1.
        return Helper::MakeRedirectUrl(Format(kPetUrlStringId, {userId, inRoom ? 0 : 1}));
    }
    win::RECT GetWndRect() override { return gLayout.PET_INFO_WND_RECT; }
    win::RECT GetHtmlRect() override { return gLayout.PET_INFO_HTML_RECT; }
    win::RECT GetCloseBtnRect() override { return gLayout.PET_INFO_CLOSE_BTN_RECT; }
    std::string GetCaption() override {
        const std::string name = PlayerName(mOwner.GetUserId());
        com::Variant status;
        std::string text;
        // Asks the loaded page's own script, which is why the caption is fetched only after the
        // document completes. No page, a failed call or an empty status leaves just the name.
        if (PlayerInfoHtml* page = mOwner.GetPage(); page && page->CallJScript("getPetStatus", true, &status)) {
            text = status.IsEmpty() ? std::string() : status.ToText();
        }
        return text.empty() ? name : Format(kPetCaptionStringId, {name, text});
    }
    int32_t GetSkinId() override { return mSkinId; }

private:
    int32_t mSkinId = kPetSkinId;
};

// ---- the card ----

PlayerInfoWnd::PlayerInfoWnd() : FloatDialog(nullptr) {}

// The task calls back into this object, so it must be stopped before the object goes.
PlayerInfoWnd::~PlayerInfoWnd() { Helper::TerminateTask(mLoadingTaskId); }

PlayerInfoWnd* PlayerInfoWnd::GetInstance() {
    if (gPlayerInfoWnd) return gPlayerInfoWnd;
    // Until creation succeeds the unique_ptr owns the card and frees it on failure. The global is
    // set only afterwards, so a later call can try again.
    auto card = std::make_unique<PlayerInfoWnd>();
    if (!card->Create(kTemplateId, Helper::GetMainWnd())) {
        TV_LOG_ERROR("create PlayerInfoWnd failed");
        return nullptr;
    }
    gPlayerInfoWnd = card.release();
    return gPlayerInfoWnd;
}

PlayerInfoWnd* PlayerInfoWnd::PeekInstance() { return gPlayerInfoWnd; }

void PlayerInfoWnd::DestroyInstance() {
    // The global is cleared before the window is destroyed, so PeekInstance gives null to anything
    // that runs during the teardown.
    PlayerInfoWnd* card = std::exchange(gPlayerInfoWnd, nullptr);
    if (!card) return;
    card->DestroyWindow();
    delete card;
}

bool PlayerInfoWnd::OnInitDialog() {
    const bool result = FloatDialog::OnInitDialog();
    const win::HWND hwnd = GetSafeHwnd();
    WndMethod::NoSkinWindow(hwnd);
    // No strategy exists yet, so the chat skin stands in until Layout replaces it.
    mBackground = WndMethod::SkinBkCreate(kChatSkinId);
    const float alpha = gSysCfg->GetFloat("DebugOption", "PlayerInfoWndAlpha", kDefaultAlpha);
    // The clamp keeps the product within a byte: 0.8 gives 204, 1.7 is cut to 1.0 and gives 255,
    // and a negative value gives 0.
    mAlpha = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255);
    // The call toggles the style, so it is made only when the style is absent; otherwise it would
    // take it away. The alpha set next needs a layered window.
    if (!(win::GetWindowLongPtr(hwnd, win::GWL_EXSTYLE) & win::WS_EX_LAYERED)) WndMethod::ToggleLayered(hwnd);
    WndMethod::SetAlpha(hwnd, mAlpha);
    WndMethod::CreateButton(mClose, gLayout.PLAYER_INFO_CLOSE_BTN_RECT, this, kCloseId, 0, kCloseSkinId, true, 0);
    WndMethod::CreateStatic(mCaption, gLayout.PLAYER_INFO_CAPTION_RECT, this, 0xFFFF, 0, kTextSkinId,
                            win::WS_VISIBLE);
    mCaptionFont.CreatePointFont(kCaptionPointSize, Helper::LoadResourceString(kFaceStringId));
    // The control receives the address of the font, which is a member so that it stays valid as
    // long as the caption uses it.
    mCaption.SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&mCaptionFont), 1);
    // Created without the visible style; StartLoad shows it and StopLoading hides it.
    WndMethod::CreateStatic(mLoadingText, gLayout.PLAYER_INFO_LOADING_TEXT_RECT, this, 0xFFFF, 0, kTextSkinId, 0);
    return result;
}

// Keeps a strategy of the same kind and lays out only when the kind changes. It has to run before
// StartLoad, which takes the page's rectangle and address from the strategy.
template <class Strategy>
void PlayerInfoWnd::SetStrategy() {
    if (mStrategy && dynamic_cast<Strategy*>(mStrategy.get())) return;
    mStrategy = std::make_unique<Strategy>(*this);
    Layout();
}

void PlayerInfoWnd::Layout() {
    const win::HWND hwnd = GetSafeHwnd();
    // The old background is released before its handle is overwritten, or it would leak at each
    // change of layout.
    WndMethod::SkinBkRelease(mBackground);
    mBackground = WndMethod::SkinBkCreate(mStrategy->GetSkinId());
    const win::RECT size = mStrategy->GetWndRect();
    const int32_t width = size.right - size.left, height = size.bottom - size.top;
    WndMethod::ResizeTo(hwnd, width, height);
    // The extra 1 makes up for the right and bottom edges, which a GDI round-rectangle region
    // leaves out.
    const gdi::Region region = gdi::Region::RoundRect(0, 0, width + 1, height + 1, 4, 4);
    gdi::SetWindowRgn(hwnd, &region, true);
    mCaption.SetWindowText("");
    mClose.MoveWindow(mStrategy->GetCloseBtnRect());
    Invalidate();
}

void PlayerInfoWnd::ShowChatInfo(int32_t userId, win::POINT at) {
    SetStrategy<ChatInfoStrategy>();
    // Set before StartLoad, because the strategy builds the page address from this id.
    mUserId = userId;
    StartLoad();
    Show(at);
}

void PlayerInfoWnd::ShowPetInfo(int32_t userId, win::POINT at) {
    // The pet kind lays out every time (which empties the caption until the page completes).
    if (mStrategy && mStrategy->IsPet()) Layout();
    // Does nothing if the pet kind was already in place, as the layout was done above. Coming from
    // the chat kind, it switches and lays out here, so there is one layout either way.
    SetStrategy<PetInfoStrategy>();
    mUserId = userId;
    StartLoad();
    Show(at);
}

void PlayerInfoWnd::StartLoad() {
    // A card shown again before its page has loaded still has a running task, which must end
    // before its id is replaced.
    Helper::TerminateTask(mLoadingTaskId);
    const int32_t interval = gSysCfg->GetInt("DebugOption", "LoadingInfoTaskInterval", kDefaultLoadingInterval);
    // At least 1 is passed, because a negative setting would wrap in the conversion: -5 would
    // become 4294967291.
    mLoadingTaskId = Helper::ScheduleTimeTask(this, 0, static_cast<uint32_t>(std::max(interval, 1)));
    mDotCount = 0;
    mLoadingText.SetWindowText(Helper::LoadResourceString(kLoadingStringId));
    mLoadingText.ShowWindow(win::SW_SHOWNOACTIVATE);
    if (mPage) mPage->DestroyWindow();  // frees itself
    mPage = new PlayerInfoHtml();
    if (!mPage->Create(mStrategy->GetHtmlRect(), this, this)) {
        TV_LOG_ERROR("create PlayerInfoHtml failed");
        // A page that was never created has no window whose destruction would free it, so it is
        // deleted by hand.
        delete mPage;
        mPage = nullptr;
        return;
    }
    mPage->Navigate2(mStrategy->GetUrl());
}

int32_t PlayerInfoWnd::Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) {
    // An id of 0 is not taken for the loading task, even while mLoadingTaskId itself is 0.
    if (id != 0 && id == mLoadingTaskId) {
        mLoadingText.SetWindowText(Helper::LoadResourceString(kLoadingStringId) + std::string(mDotCount, '.'));
        // The count runs 0, 1, 2 and back to 0, so the text is followed by no dot, one dot, two
        // dots and then none again.
        mDotCount = (mDotCount + 1) % 3;
        return 0;
    }
    return FloatDialog::Execute(id, time, frames, userParam);
}

void PlayerInfoWnd::StopLoading() {
    Helper::TerminateTask(mLoadingTaskId);
    mLoadingText.ShowWindow(win::SW_HIDE);
    mDotCount = 0;
}

void PlayerInfoWnd::OnDocumentComplete(const std::string&) {
    // The caption waits until this point because the pet strategy calls a function of the loaded
    // page.
    if (mStrategy) mCaption.SetWindowText(mStrategy->GetCaption());
    StopLoading();
}

void PlayerInfoWnd::OnNavigateError(const std::string&) { StopLoading(); }

bool PlayerInfoWnd::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    if (win::LOWORD(wParam) == kCloseId) {
        Hide();
        return true;
    }
    return FloatDialog::OnCommand(wParam, lParam);
}

void PlayerInfoWnd::OnDestroy() {
    // The task is stopped first, as its callback writes to a text control of this window.
    Helper::TerminateTask(mLoadingTaskId);
    mClose.DestroyWindow();
    if (mPage) mPage->DestroyWindow();
    // The page frees itself when its window is destroyed, so the pointer must not be used again.
    mPage = nullptr;
    mStrategy.reset();
    FloatDialog::OnDestroy();
}

void InstallPlayerInfoHooks() {
    // The card is created on the first call of the hook, not when it is installed, and the caller
    // gets null if creation fails.
    GetSessionHooks().playerInfo = []() -> PlayerInfoView* { return PlayerInfoWnd::GetInstance(); };
    GetSessionHooks().destroyPlayerInfo = &PlayerInfoWnd::DestroyInstance;
}

// Only cuts the access from the session side; a card that exists stays until DestroyInstance is
// called.
void RemovePlayerInfoHooks() {
    GetSessionHooks().playerInfo = nullptr;
    GetSessionHooks().destroyPlayerInfo = nullptr;
}

}  // namespace tavlin
