/*
 * Turns clicks on figures into window calls and runs the one chat-target button that the desktop
 * figures share. A request records the wanted user and starts a one-shot delay; when the delay
 * ends, Execute takes the user pending at that moment, and the button is placed at that figure and
 * shown. A click on the button sends its target user to the interface and hides it. The pending
 * user and the delay task id are the state shared by requests, cancels and resets.
 */
#include "library/client/session/SpriteMenuShower.h"

#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/SceneLogic.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/SessionHooks.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/win/Window.h"

#include <algorithm>

namespace tavlin {

namespace {

constexpr int32_t kDefaultChatTargetDelay = 500;
constexpr int32_t kDefaultChatTargetOffsetX = 23;

int32_t ReadDebugOption(const char* key, int32_t defaultValue) {
    return gSysCfg->GetInt(gClientConst.DEBUG_SEC, key, defaultValue);
}

}  // namespace

SpriteMenuShower::~SpriteMenuShower() {
    // The scheduler was given this object as the task to run, so a waiting delay must end before
    // the object does.
    Helper::TerminateTask(mDelayTaskId);
    if (mChatTargetFrameButton) mChatTargetFrameButton->Hide();
    mChatTargetFrameButton.reset();
}

void SpriteMenuShower::OnSpriteNotify(Sprite*, int32_t code, void*) {
    MainWnd* mainWnd = Helper::GetMainWnd();
    switch (code) {
        case SpriteEvent::LeftBtnDblClk:
            TV_LOG_DEBUG("LeftBtnDblClkBegin");
            if (mainWnd) mainWnd->ShowMasterWnd();
            TV_LOG_DEBUG("LeftBtnDblClkEnd");
            return;
        case SpriteEvent::RightBtnUp:
            TV_LOG_DEBUG("RightBtnUpBegin");
            if (mainWnd) mainWnd->ShowMainMenu();
            TV_LOG_DEBUG("RightBtnUpEnd");
            return;
        default:
            return;
    }
}

int32_t SpriteMenuShower::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    // mDelayTaskId is 0 when nothing waits, so an id of 0 must be refused separately or it would
    // match.
    if (id == 0 || id != mDelayTaskId) return 0;
    const int32_t user = mPendingUserId;
    // Cleared before showing, because a request schedules a new delay only while this is 0.
    mDelayTaskId = 0;
    if (user != 0) ShowChatTargetButton(user);
    return 0;
}

void SpriteMenuShower::RequestChatTargetButton(int32_t userId) {
    mPendingUserId = userId;
    if (mChatTargetFrameButton && mChatTargetFrameButton->IsShown() &&
        mChatTargetFrameButton->targetUserId == userId) {
        // Takes back an earlier cancel for the same figure without a new delay.
        mChatTargetFrameButton->keep = true;
        return;
    }
    // A running delay is not restarted. With 500 ms, a request for user 7 at 0 ms and one for user
    // 9 at 300 ms show the button for 9 at about 500 ms.
    if (mDelayTaskId == 0) {
        const int32_t delay = ReadDebugOption("ShowChatTargetDelay", kDefaultChatTargetDelay);
        // A negative setting becomes 0; cast directly, -1 would turn into a wait of 4294967295 ms.
        mDelayTaskId = Helper::ScheduleTimeTaskOnce(this, 0, static_cast<uint32_t>(std::max(delay, 0)));
    }
}

void SpriteMenuShower::CancelChatTargetButton(int32_t userId) {
    if (userId == mPendingUserId) mPendingUserId = 0;
    Helper::TerminateTask(mDelayTaskId);
    // The button is not hidden here, just marked as no longer wanted.
    if (mChatTargetFrameButton) mChatTargetFrameButton->keep = false;
}

void SpriteMenuShower::HideChatTargetButton() {
    if (mChatTargetFrameButton && mChatTargetFrameButton->IsShown()) mChatTargetFrameButton->Hide();
    // A delay still running is left alone: it finds user 0 when it fires and shows nothing.
    mPendingUserId = 0;
}

void SpriteMenuShower::ResetChatTarget() {
    mPendingUserId = 0;
    mDelayTaskId = 0;
    if (mChatTargetFrameButton) mChatTargetFrameButton->Hide();
}

void SpriteMenuShower::ShowPlayerInfoWnd(int32_t userId) {
    HideChatTargetButton();
    if (userId == Helper::GetUserId() || Helper::GetPresenceLoginStatus() != LoginStatus::Login) return;
    int32_t user = userId;
    // Stays false when no handler writes to it, and the chat form of the window opens.
    bool petShown = false;
    Helper::SendEvent(EventType::Logic, LEC::IsPetPlayerShow, &user, {}, &petShown);
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    PlayerInfoView* view = CallSessionHook(GetSessionHooks().playerInfo, "PlayerInfoWnd");
    if (!view) return;
    if (petShown)
        view->ShowPetPlayerInfo(userId, cursor);
    else
        view->ShowChatPlayerInfo(userId, cursor);
}

void SpriteMenuShower::ShowChatTargetButton(int32_t userId) {
    SceneLogic* logic = DesktopFigureLookup::GetSceneLogic(userId);
    // The figure may have gone while the delay ran.
    if (!logic || !logic->GetSprite()) return;
    CreateChatTargetButton();
    if (!mChatTargetFrameButton) return;
    ChatTargetButtonView& button = *mChatTargetFrameButton;
    SceneSprite* sprite = logic->GetSprite();
    const float x = sprite->GetPositionX();
    const float y = sprite->GetPositionY();
    const win::SIZE render = sprite->GetRenderSize();
    const win::SIZE size = button.GetClientSize();
    const int32_t offsetX = ReadDebugOption("CharRargetOffsetX", kDefaultChatTargetOffsetX);
    // Centres the button on x, then shifts it: x 400, width 100 and offset 23 give 400 - 50 + 23 =
    // 373.
    int32_t buttonX = static_cast<int32_t>(x - static_cast<float>(size.cx / 2) + static_cast<float>(offsetX));
    int32_t buttonY = static_cast<int32_t>(static_cast<float>(render.cy / 2) + y);
    button.placedAbove = false;
    // Moves the button above the figure when it would pass the screen's bottom. With y 1000,
    // figure height 200, button height 30 and screen height 1080, 1100 + 30 is too low, so the top
    // becomes 1000 - 100 - 30 = 870.
    if (Helper::GetScreenSize().cy < buttonY + size.cy) {
        buttonY = static_cast<int32_t>(y - static_cast<float>(render.cy / 2) - static_cast<float>(size.cy));
        button.placedAbove = true;
    }
    int32_t partner = 0;
    Helper::SendEvent(EventType::UserInterface, UEC::GetCurrChatPlayerId, &partner);
    button.self = userId == Helper::GetUserId();
    // On the own figure, the button counts as current when there is no chat partner, that is, when
    // partner is still 0.
    button.currentTarget = button.self ? partner == 0 : partner == userId;
    button.targetUserId = userId;
    button.keep = true;
    button.ShowAt(buttonX, buttonY);
}

void SpriteMenuShower::CreateChatTargetButton() {
    if (mChatTargetFrameButton) return;
    mChatTargetFrameButton = CallSessionHook(GetSessionHooks().createChatTargetButton, "ChatTargetFrameButton");
    if (!mChatTargetFrameButton) return;
    mChatTargetFrameButton->onClick = [this] { OnChatTargetButtonClick(); };
    if (!mChatTargetFrameButton->CreateWnd()) TV_LOG_ERROR("create frame button failed");
}

void SpriteMenuShower::OnChatTargetButtonClick() {
    TV_ASSERT(mChatTargetFrameButton);
    if (!mChatTargetFrameButton) {
        TV_LOG_ERROR("mChatTargetFrameButton is null ");
        return;
    }
    int32_t target = mChatTargetFrameButton->targetUserId;
    TV_ASSERT(target != 0);
    if (target == 0) return;
    Helper::SendEvent(EventType::UserInterface, UEC::ChatTargetBtnClick, &target);
    mChatTargetFrameButton->Hide();
}

}  // namespace tavlin
