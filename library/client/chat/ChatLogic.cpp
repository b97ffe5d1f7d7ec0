/*
 * Keeps one chat room going from login to logout: its member list, the members' figures, the input
 * and message windows and the log. Events of three channels arrive at Handle, which passes them on
 * by channel and code; queries are answered through pointers in the event. A player list fills
 * mRoom first, then one request asks for the newcomers' items, and the reply makes the figures and
 * attaches this object to their sprites, whose clicks open the input window or the player's info.
 * LeaveRoom must run before deletion, because the destructor detaches no sprite.
 */
#include "library/client/chat/ChatLogic.h"

#include "library/client/desktop/IdentityWnd.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "library/client/chat/ChatBubbleWndLogic.h"
#include "library/client/chat/ChatInputWnd.h"
#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/chat/ChatMessageWnd.h"
#include "library/client/chat/Room.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/net/ChatRecords.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/session/SpriteMenuShower.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/NEC.h"
#include "library/common/TextHelpers.h"
#include "library/common/UEC.h"
#include "platform/dx/Vector.h"
#include "platform/ui/Format.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr uint32_t kDayTimerPeriod = 1000;
constexpr int32_t kEveryoneStringId = 327;
constexpr int32_t kLeftStringId = 346;
constexpr uint32_t kPromptMilliseconds = 1000;

ChatLogic::WallClock gWallClock = nullptr;
// The time of the day timer's last run, one per process.
int64_t gLastDayTime = 0;
// False until the first run of the day timer, which then takes its own time as the last one and so
// adds no alarm.
bool gDayKnown = false;

int64_t WallNow() { return gWallClock ? gWallClock() : static_cast<int64_t>(std::time(nullptr)); }

// The day of the month in local time; 0 when the time cannot be converted.
int DayOfMonth(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&time, &local)) return 0;
    return local.tm_mday;
}

ChatMessageLogger* ChatLog() { return ChatMessageLogger::GetInstance(); }

// Null when the user has no scene logic or that has no sprite; the code below uses this as its
// test for having a figure.
SceneSprite* FigureSprite(int32_t userId) {
    SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(userId);
    return logic ? logic->GetSprite() : nullptr;
}

SceneSprite* OwnSprite() { return FigureSprite(Helper::GetUserId()); }

win::RECT ClientRectOf(ui::Wnd* window) { return window ? window->GetClientRect() : win::RECT{}; }

}  // namespace

void ChatLogic::SetWallClock(WallClock clock) { gWallClock = clock; }

void ChatLogic::ForgetDayForTests() {
    gLastDayTime = 0;
    gDayKnown = false;
}

// Makes only the window object; the window itself comes with EnterRoom. mInputWnd is a plain
// pointer because the object frees itself once its window is destroyed.
ChatLogic::ChatLogic()
    : mInputWnd(new ChatInputWnd(Helper::GetMainWnd())),
      mBubbles(std::make_unique<ChatBubbleWndLogic>()),
      mRoom(std::make_unique<Room>()) {
    // Events can arrive from here on, before EnterRoom, so the handlers must cope with an input
    // window not created yet and an empty room.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        for (int32_t channel : {EventType::Logic, EventType::UserInterface, EventType::Network}) {
            dispatcher->Register(channel, this);
        }
    }
}

// Unregisters before the windows go, so that events sent while they close no longer reach this
// half-destroyed object.
ChatLogic::~ChatLogic() {
    Helper::TerminateTask(mDayTimerId);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    DestroyWindows();
}

int32_t ChatLogic::GetRoomId() const { return mRoom->GetRoomId(); }

// ---- entering and leaving ----

void ChatLogic::EnterRoom() {
    TV_LOG_FUNC();
    mDayTimerId = Helper::ScheduleTimeTask(this, 0, kDayTimerPeriod);
    mChatVisible = true;
    mIdentityThread = std::make_unique<IdentityWndThread>(Helper::GetMainWindowHandle());
    // When the thread cannot start, the null pointer turns flashing and minimizing into nothing
    // and the room goes on without the identity window.
    if (!mIdentityThread->CreateThread()) mIdentityThread.reset();
    if (mInputWnd && mInputWnd->Create(ChatInputWnd::kTemplateId, Helper::GetMainWnd())) {
        // Must be the first entry, so that AddPlayer selects it and a fresh window talks to
        // everyone.
        mInputWnd->AddPlayer(0, Helper::LoadResourceString(kEveryoneStringId));
    }
    SceneSprite* own = OwnSprite();
    // Without an own figure the window goes to the bottom centre of the screen. The target is left
    // alone.
    ShowChatInputWnd(own, false);
    if (own) FillAnimationList();
}

void ChatLogic::LeaveRoom() {
    TV_LOG_FUNC();
    Helper::TerminateTask(mDayTimerId);
    Helper::SendEvent(EventType::Logic, LEC::ClearRoom);
    if (ChatMessageLogger* logger = ChatLog()) {
        // Added before Save, so that the room's end is part of what is saved.
        logger->AddRoomClear();
        logger->Save();
    }
    DestroyWindows();
    DesktopLogic* desktop = DesktopLogic::Instance();
    std::vector<int32_t> ids;
    // Works on a copy of the ids, since DelPlayerInfo changes the room during the loop.
    mRoom->GetPlayerIds(ids);
    for (int32_t userId : ids) {
        // The own figure stays on the desktop: it loses its room name and returns to the desktop's
        // setting for showing it, which AddRoomPlayer had overridden.
        if (Helper::IsSelf(userId)) {
            if (SceneSprite* own = OwnSprite()) {
                own->ShowSceneName("", false, false);
                own->Show(desktop->GetShowSelf());
            }
            continue;
        }
        // Deleted from the room first: LEC::IsChatPlayer is answered from mRoom, so anyone who
        // asks while the desktop looks whether the figure is still used hears that it has left.
        mRoom->DelPlayerInfo(userId);
        desktop->RemovePlayerIfUnused(userId);
    }
    // Figures that stay on the desktop would otherwise keep pointing to this object after its
    // deletion.
    DetachDesktopPlayers();
    desktop->GetSpriteMenuShower().ResetChatTarget();
    if (GetSessionHooks().destroyPlayerInfo) GetSessionHooks().destroyPlayerInfo();
    // Joins the identity thread: its window is gone when the room is.
    if (mIdentityThread) mIdentityThread->Quit();
    mIdentityThread.reset();
}

// Each pointer is cleared before its window is destroyed, so that an event arriving meanwhile
// finds null, not a dying window. The input window goes first, because it holds a plain pointer to
// the message window and uses it when moved.
void ChatLogic::DestroyWindows() {
    if (mInputWnd) {
        ChatInputWnd* input = mInputWnd;
        mInputWnd = nullptr;
        // An object with a window is freed by DestroyWindow, and a delete as well would free it
        // twice. One whose window was never created has to be deleted here.
        if (input->GetSafeHwnd()) {
            input->DestroyWindow();  // frees it
        } else {
            delete input;
        }
    }
    if (mMessageWnd) {
        ChatMessageWnd* message = mMessageWnd;
        mMessageWnd = nullptr;
        if (message->GetSafeHwnd()) {
            message->DestroyWindow();
        } else {
            delete message;
        }
    }
}

void ChatLogic::DetachDesktopPlayers() {
    std::vector<int32_t> ids;
    DesktopLogic::Instance()->GetPlayerIds(ids);
    for (int32_t userId : ids) {
        if (SceneSprite* sprite = FigureSprite(userId)) sprite->DetachListener(this);
    }
}

int32_t ChatLogic::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    if (id == 0 || id != mDayTimerId) return 0;
    const int64_t now = WallNow();
    if (!gDayKnown) {
        gLastDayTime = now;
        gDayKnown = true;
    }
    // A run at 23:59:59 on the 31st followed by one at 00:00:00 compares 31 with 1 and adds the
    // alarm. The last time outlives this object, so a midnight between two logins is noticed at
    // the first run after the second.
    if (DayOfMonth(gLastDayTime) != DayOfMonth(now)) {
        if (ChatMessageLogger* logger = ChatLog()) logger->AddDailyAlarm();
    }
    gLastDayTime = now;
    return 0;
}

// ---- events ----

void ChatLogic::Handle(Event* event) {
    switch (event->GetType()) {
        case EventType::Network:
            HandleNetwork(event);
            return;
        case EventType::Logic:
            HandleLogic(event);
            return;
        case EventType::UserInterface:
            HandleUi(event);
            return;
        default:
            return;
    }
}

void ChatLogic::HandleNetwork(Event* event) {
    switch (event->GetCode()) {
        case NEC::RoomInfo:
            TV_LOG_EVENT_BEGIN(NEC::RoomInfo);
            OnNetRoomInfo(PointerParam<RoomInf>(event->GetUserData()));
            TV_LOG_EVENT_END(NEC::RoomInfo);
            return;
        case NEC::PlayerList:
            TV_LOG_EVENT_BEGIN(NEC::PlayerList);
            OnNetPlayerList(PointerParam<PlayerListInf>(event->GetUserData()));
            TV_LOG_EVENT_END(NEC::PlayerList);
            return;
        case NEC::PlayerLeave: {
            TV_LOG_EVENT_BEGIN(NEC::PlayerLeave);
            if (const PlayerLeaveInf* inf = PointerParam<PlayerLeaveInf>(event->GetUserData())) {
                OnNetPlayerLeave(inf->userId);
            } else {
                TV_LOG_ERROR("inf is null ");
            }
            TV_LOG_EVENT_END(NEC::PlayerLeave);
            return;
        }
        case NEC::SetPlayerInfoList:
            TV_LOG_FUNC();
            return;
        case NEC::SetPlayerUsingItem:
            TV_LOG_EVENT_BEGIN(NEC::SetPlayerUsingItem);
            OnNetSetPlayerUsingItem(event);
            TV_LOG_EVENT_END(NEC::SetPlayerUsingItem);
            return;
        case NEC::RecieveChatInf: {
            TV_LOG_EVENT_BEGIN(NEC::RecieveChatInf);
            if (const ServerChatInf* inf = PointerParam<ServerChatInf>(event->GetUserData())) {
                ShowChatInf(*inf);
            } else {
                TV_LOG_ERROR("inf is null ");
            }
            TV_LOG_EVENT_END(NEC::RecieveChatInf);
            return;
        }
        case NEC::ChatAnimation:
            TV_LOG_EVENT_BEGIN(NEC::ChatAnimation);
            OnNetChatAnimation(event);
            TV_LOG_EVENT_END(NEC::ChatAnimation);
            return;
        case NEC::PlayerChangeApperance: {
            TV_LOG_EVENT_BEGIN(NEC::PlayerChangeApperance);
            const auto* inf = PointerParam<PlayerChangeAppearanceInf>(event->GetUserData());
            if (!inf) {
                TV_LOG_ERROR("inf is null ");
            } else if (Helper::IsSelf(inf->userId)) {
                RequestChatAnimations();
            }
            TV_LOG_EVENT_END(NEC::PlayerChangeApperance);
            return;
        }
        default:
            return;
    }
}

void ChatLogic::HandleLogic(Event* event) {
    switch (event->GetCode()) {
        case LEC::SendChatInf:
            TV_LOG_EVENT_BEGIN(LEC::SendChatInf);
            OnLogicSendChat(PointerParam<ClientChatInf>(event->GetUserData()));
            TV_LOG_EVENT_END(LEC::SendChatInf);
            return;
        case LEC::GetChatMessageWnd:
            TV_LOG_EVENT_BEGIN(LEC::GetChatMessageWnd);
            if (ui::Wnd** answer = PointerParam<ui::Wnd*>(event->GetUserData())) {
                // Left untouched without a message window, so the asker must set its pointer to
                // null beforehand. The input window's answer below is written even when it is
                // null.
                if (mMessageWnd) *answer = mMessageWnd;
            } else {
                TV_LOG_ERROR("chatWnd is null ");
            }
            TV_LOG_EVENT_END(LEC::GetChatMessageWnd);
            return;
        case LEC::GetChatInputWnd:
            TV_LOG_EVENT_BEGIN(LEC::GetChatInputWnd);
            if (ui::Wnd** answer = PointerParam<ui::Wnd*>(event->GetUserData())) {
                *answer = mInputWnd;
            } else {
                TV_LOG_ERROR("chatInputWnd is null ");
            }
            TV_LOG_EVENT_END(LEC::GetChatInputWnd);
            return;
        case LEC::IsChatPlayer:
            TV_LOG_EVENT_BEGIN(LEC::IsChatPlayer);
            OnIsChatPlayer(event);
            TV_LOG_EVENT_END(LEC::IsChatPlayer);
            return;
        case LEC::FlashMessage:
            TV_LOG_EVENT_BEGIN(LEC::FlashMessage);
            if (mIdentityThread) mIdentityThread->FlashWindow();
            TV_LOG_EVENT_END(LEC::FlashMessage);
            return;
        case LEC::IsChatIsVisible:
            TV_LOG_EVENT_BEGIN(LEC::IsChatIsVisible);
            if (bool* answer = PointerParam<bool>(event->GetUserData())) *answer = mChatVisible;
            TV_LOG_EVENT_END(LEC::IsChatIsVisible);
            return;
        case LEC::PlayerPreloadDone:
            TV_LOG_EVENT_BEGIN(LEC::PlayerPreloadDone);
            OnPlayerPreloadDone(event);
            TV_LOG_EVENT_END(LEC::PlayerPreloadDone);
            return;
        default:
            return;
    }
}

void ChatLogic::HandleUi(Event* event) {
    switch (event->GetCode()) {
        case UEC::SendChat:
            TV_LOG_EVENT_BEGIN(UEC::SendChat);
            OnUISendChat(event);
            TV_LOG_EVENT_END(UEC::SendChat);
            return;
        case UEC::ChatHistory:
            TV_LOG_EVENT_BEGIN(UEC::ChatHistory);
            ToggleChatMessageWnd();
            TV_LOG_EVENT_END(UEC::ChatHistory);
            return;
        case UEC::CloseChatHistroy:
            TV_LOG_EVENT_BEGIN(UEC::CloseChatHistroy);
            // The input window sends this whenever it is hidden, also when no message window was
            // made yet or it is hidden already.
            if (mMessageWnd && mMessageWnd->GetSafeHwnd() && mMessageWnd->IsWindowVisible()) HideMessageWnd();
            TV_LOG_EVENT_END(UEC::CloseChatHistroy);
            return;
        case UEC::CloseChatMessageWnd:
            TV_LOG_EVENT_BEGIN(UEC::CloseChatMessageWnd);
            HideMessageWnd();
            TV_LOG_EVENT_END(UEC::CloseChatMessageWnd);
            return;
        case UEC::IsFriendChating:
            TV_LOG_EVENT_BEGIN(UEC::IsFriendChating);
            OnUIIsFriendChating(event);
            TV_LOG_EVENT_END(UEC::IsFriendChating);
            return;
        case UEC::ChatMessageWndActivity:
            // Use of the message window counts as use of the input window. Otherwise the input
            // window would fade out and take the message window with it while someone reads.
            if (mInputWnd) mInputWnd->ResetHoldTime();
            return;
        case UEC::ChatTargetBtnClick:
            TV_LOG_EVENT_BEGIN(UEC::ChatTargetBtnClick);
            OnUIChatTargetBtnClick(PointerParam<int32_t>(event->GetUserData()));
            TV_LOG_EVENT_END(UEC::ChatTargetBtnClick);
            return;
        case UEC::GetCurrChatPlayerId:
            TV_LOG_EVENT_BEGIN(UEC::GetCurrChatPlayerId);
            if (int32_t* answer = PointerParam<int32_t>(event->GetUserData())) {
                *answer = 0;
                // Without a window the answer stays 0, which is also the id of the "everyone"
                // entry.
                if (mInputWnd && mInputWnd->GetSafeHwnd()) *answer = mInputWnd->GetSelectedPlayerId();
            }
            TV_LOG_EVENT_END(UEC::GetCurrChatPlayerId);
            return;
        case UEC::ShowDesktop:
            TV_LOG_EVENT_BEGIN(UEC::ShowDesktop);
            OnUIShowDesktop();
            TV_LOG_EVENT_END(UEC::ShowDesktop);
            return;
        case UEC::HideDesktop:
            TV_LOG_EVENT_BEGIN(UEC::HideDesktop);
            OnUIHideDesktop();
            TV_LOG_EVENT_END(UEC::HideDesktop);
            return;
        case UEC::ClickHideDesktop:
            TV_LOG_EVENT_BEGIN(UEC::ClickHideDesktop);
            if (mIdentityThread) mIdentityThread->MinimizeWindow();
            TV_LOG_EVENT_END(UEC::ClickHideDesktop);
            return;
        case UEC::SwitchDesktop:
            TV_LOG_EVENT_BEGIN(UEC::SwitchDesktop);
            OnUISwitchDesktop();
            TV_LOG_EVENT_END(UEC::SwitchDesktop);
            return;
        default:
            return;
    }
}

void ChatLogic::OnIsChatPlayer(Event* event) {
    const int32_t* userId = PointerParam<int32_t>(event->GetUserData());
    if (!userId) {
        TV_LOG_ERROR("id is null ");
        return;
    }
    // Membership in mRoom decides, so a member without a figure counts too, and so does the own id
    // once the player list has named it.
    if (bool* answer = PointerParam<bool>(event->GetPayload3())) *answer = mRoom->GetPlayerInfo(*userId) != nullptr;
}

void ChatLogic::OnUIIsFriendChating(Event* event) {
    const int32_t* userId = PointerParam<int32_t>(event->GetUserData());
    if (!userId) {
        TV_LOG_ERROR("friendId is null ");
        return;
    }
    bool* answer = PointerParam<bool>(event->GetPayload3());
    if (!answer) {
        TV_LOG_ERROR("ret is null ");
        return;
    }
    *answer = mRoom->GetPlayerInfo(*userId) != nullptr;
}

// ---- the room's members ----

void ChatLogic::OnNetRoomInfo(const RoomInf* inf) {
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    mRoom->SetRoomId(inf->roomId);
    mRoom->SetName(inf->roomText);
    if (ChatMessageLogger* logger = ChatLog()) logger->AddRoomCreate();
}

void ChatLogic::OnNetPlayerList(const PlayerListInf* inf) {
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    std::vector<int32_t> newIds;
    // The newcomers are gathered so that one request covers them all. The own id is not among
    // them, so a list with only the own member sends nothing.
    for (const ChatPlayer& player : inf->players) AddRoomPlayer(player.userId, player.userName, &newIds);
    if (!newIds.empty()) RequestPlayerUsingItems(newIds);
}

void ChatLogic::AddRoomPlayer(int32_t userId, const std::string& name, std::vector<int32_t>* newIds) {
    // Stored before anything else, as AddPlayerItem later takes the name from here and refuses ids
    // that have no entry.
    mRoom->AddPlayerInfo(Room::PlayerInfo{userId, name});
    // The own member gets no list entry, no log line and no item request; an own figure already on
    // the desktop just shows the room name and is made visible.
    if (Helper::IsSelf(userId)) {
        if (SceneSprite* own = OwnSprite()) {
            own->ShowSceneName(name, true, false);
            own->Show(true);
        }
        RequestChatAnimations();
        return;
    }
    // Id 0 is the list's "everyone" entry: a member of that id is not offered as a target.
    if (userId != 0 && mInputWnd && mInputWnd->GetSafeHwnd()) mInputWnd->AddPlayer(userId, name);
    if (ChatMessageLogger* logger = ChatLog()) logger->AddUserEnter(userId, name);
    if (newIds) newIds->push_back(userId);
}

void ChatLogic::RequestPlayerUsingItems(const std::vector<int32_t>& userIds) {
    // The new id is what the reply is checked against in OnNetSetPlayerUsingItem. The request is a
    // local variable, so a receiver must copy it to use it after the call.
    PlayerUsingItemReq request{NewSeqId(), userIds};
    Helper::SendEvent(EventType::Logic, LEC::GetPlayerUsingItem, &request);
}

void ChatLogic::OnNetSetPlayerUsingItem(Event* event) {
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    // A reply without an id, or with one that CheckSeqId refuses, is dropped before its result is
    // read, so the failure of some other request is not reported here.
    if (!seqId || !CheckSeqId(*seqId)) return;
    // A missing result counts as success; only a result that is there and not 0 ends the handling.
    if (result && *result != 0) {
        TV_LOG_ERROR("result fail" << TV_NV(*result));
        return;
    }
    const PlayerUsingItemRsp* rsp = PointerParam<PlayerUsingItemRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    // The desktop shows at most kMostFigures members of the room; the rest stay in its list.
    std::vector<int32_t> ids;
    mRoom->GetPlayerIds(ids);
    // The own figure does not use up a place under the cap.
    size_t figures = static_cast<size_t>(std::count_if(ids.begin(), ids.end(), [this](int32_t userId) {
        return !Helper::IsSelf(userId) && FigureSprite(userId);
    }));
    for (const PlayerItems& player : rsp->players) {
        const bool shown = FigureSprite(player.userId) != nullptr;
        // Skips instead of ending the loop, because a later entry may belong to a member who
        // already has a figure and whose items must still be applied. With one place left and two
        // newcomers in the reply, the first takes it and the second gets no figure.
        if (!shown && figures >= kMostFigures) continue;
        AddPlayerItem(player);
        if (!shown) ++figures;
    }
    // Comes after the loop, which is where new figures arise. It goes over the whole room, so
    // AttachListener is also called again for sprites this object already listens to.
    AttachRoomPlayers();
}

void ChatLogic::AddPlayerItem(const PlayerItems& player) {
    const Room::PlayerInfo* info = mRoom->GetPlayerInfo(player.userId);
    if (!info) {
        TV_LOG_ERROR(FormatNameValue("player.userId", player.userId));
        TV_ASSERT(0 && "no player");
        return;
    }
    RoleInfo role;
    role.userId = player.userId;
    // The name is the one from the player list, held in the room.
    role.name = info->name;
    DesktopLogic::Instance()->AddPlayer(role, player.itemInfos);
}

void ChatLogic::AttachRoomPlayers() {
    std::vector<int32_t> ids;
    mRoom->GetPlayerIds(ids);
    for (int32_t userId : ids) AttachPlayerSprite(userId);
}

void ChatLogic::AttachPlayerSprite(int32_t userId) {
    // A member beyond the figure cap has none.
    if (SceneSprite* sprite = FigureSprite(userId)) sprite->AttachListener(this);
}

void ChatLogic::OnNetPlayerLeave(int32_t userId) { RemoveRoomPlayer(userId); }

void ChatLogic::RemoveRoomPlayer(int32_t userId) {
    const Room::PlayerInfo* info = mRoom->GetPlayerInfo(userId);
    if (!info) {
        // Nobody of that id is here: nothing to show or log, but no list entry or bubble of it stays.
        TV_LOG_NOTICE("no player " << TV_NV(userId));
        if (userId != 0 && mInputWnd && mInputWnd->GetSafeHwnd()) mInputWnd->RemovePlayer(userId);
        mBubbles->RemoveUserBubbles(userId);
        return;
    }
    // A copy, because DelPlayerInfo below removes the entry that info points to.
    const std::string name = info->name;
    // Remembered before the prompt box and the list change, either of which could take the focus
    // from a member who is typing.
    const win::HWND focus = win::GetFocus();
    const std::optional<std::string> text =
        ui::FormatString(Helper::LoadResourceString(kLeftStringId), {std::string_view(name)});
    // If the text cannot be formatted, the bare name is shown.
    Helper::ShowPromptBox(text ? *text : name, nullptr, true, kPromptMilliseconds);
    const bool self = Helper::IsSelf(userId);
    if (!self) {
        if (ChatMessageLogger* logger = ChatLog()) logger->AddUserLeave(userId, name);
    }
    mRoom->DelPlayerInfo(userId);
    if (!self) {
        DesktopLogic::Instance()->RemovePlayerIfUnused(userId);
        // Looked up again, because the figure may be gone after RemovePlayerIfUnused. One that
        // stays for another use must no longer notify this object.
        if (SceneSprite* sprite = FigureSprite(userId)) sprite->DetachListener(this);
    }
    if (mInputWnd && mInputWnd->GetSafeHwnd()) {
        // Id 0 is the "everyone" entry, which has to stay, and RemovePlayer asserts against it.
        if (userId != 0) mInputWnd->RemovePlayer(userId);
        // The focus is given back only if it was inside the input window; with any other window it
        // is left alone.
        if (focus && win::IsChild(mInputWnd->GetSafeHwnd(), focus)) win::SetFocus(focus);
    }
    mBubbles->RemoveUserBubbles(userId);
}

// ---- figures and windows ----

void ChatLogic::OnSpriteNotify(Sprite* sprite, int32_t code, void*) {
    auto* scene = dynamic_cast<SceneSprite*>(sprite);
    if (!scene) return;
    const int32_t userId = scene->mId;
    SpriteMenuShower& menu = DesktopLogic::Instance()->GetSpriteMenuShower();
    switch (code) {
        case SpriteEvent::MouseHover:
            menu.RequestChatTargetButton(userId);
            return;
        case SpriteEvent::MouseLeave:
            menu.CancelChatTargetButton(userId);
            return;
        case SpriteEvent::LeftBtnDown:
            // Opens the window but keeps the chosen target; changing it is left to the chat-target
            // button, through OnUIChatTargetBtnClick.
            ShowChatInputWnd(scene, false);
            menu.HideChatTargetButton();
            return;
        case SpriteEvent::RightBtnDown:
            menu.ShowPlayerInfoWnd(userId);
            return;
        default:
            return;
    }
}

void ChatLogic::OnUIChatTargetBtnClick(const int32_t* userId) {
    if (!userId) {
        TV_LOG_ERROR("id is null ");
        return;
    }
    SceneSprite* sprite = FigureSprite(*userId);
    if (!sprite) {
        TV_LOG_ERROR("sl is null ");
        return;
    }
    ShowChatInputWnd(sprite, true);
}

// Centres the window below the figure and then pushes it back onto the screen. A figure of 200 x
// 300 at (1800, 900) with a window of 300 x 100 on a screen of 1920 x 1080 gives left 100 + 1800 -
// 150 = 1750 and top 1200; both run over, so the result is (1620, 980). The right and bottom
// limits come last and win over the left and top ones.
win::POINT ChatLogic::PlaceUnderFigure(win::SIZE figure, float x, float y, win::SIZE window, win::SIZE screen) {
    int32_t left = figure.cx / 2 + static_cast<int32_t>(x) - window.cx / 2;
    if (left < 0) left = 0;
    if (left + window.cx > screen.cx) left = screen.cx - window.cx;
    int32_t top = static_cast<int32_t>(y) + figure.cy;
    if (top < 0) top = 0;
    if (top + window.cy > screen.cy) top = screen.cy - window.cy;
    return {left, top};
}

void ChatLogic::ShowChatInputWnd(SceneSprite* sprite, bool selectTarget) {
    if (!mInputWnd || !mInputWnd->GetSafeHwnd()) return;
    const win::RECT client = ClientRectOf(mInputWnd);
    const win::SIZE window{client.right - client.left, client.bottom - client.top};
    const win::SIZE screen = Helper::GetScreenSize();
    win::POINT place{(screen.cx - window.cx) / 2, screen.cy - window.cy};  // without a figure
    if (sprite) {
        place = PlaceUnderFigure(sprite->GetRenderSize(), sprite->GetPositionX(), sprite->GetPositionY(), window, screen);
        // A click for the own figure means "everyone", as the own member is not in the list. Any
        // other member must have an entry there, or SelectPlayer asserts.
        if (selectTarget) mInputWnd->SelectPlayer(Helper::IsSelf(sprite->mId) ? 0 : sprite->mId);
    }
    const win::HWND hwnd = mInputWnd->GetSafeHwnd();
    if (!mInputWnd->IsWindowVisible()) {
        mInputWnd->ShowWindow(win::SW_SHOWNOACTIVATE);
        win::SetForegroundWindow(hwnd);
        // Only the first showing places the window; later it comes back where the member has
        // dragged it.
        if (mFirstPlacement) {
            mInputWnd->MoveTo(place);
            mFirstPlacement = false;
        }
        WndMethod::SetTopmost(hwnd, true, false);
        return;
    }
    // A window already in view is not moved: it comes to the front with the focus in its edit.
    win::SetActiveWindow(hwnd);
    win::SetForegroundWindow(hwnd);
    mInputWnd->FocusEdit();
}

win::HWND ChatLogic::GetIdentityWindow() const {
    return mIdentityThread ? mIdentityThread->GetWindowHandle() : nullptr;
}

void ChatLogic::ToggleChatMessageWnd() {
    // Made at the first use and kept from then on. Lines that came before that are filled in from
    // the log.
    if (!mMessageWnd) {
        auto* window = new ChatMessageWnd(Helper::GetMainWnd());
        if (!window->Create(ChatMessageWnd::kTemplateId, Helper::GetMainWnd())) {
            TV_LOG_ERROR("create fail");
            return;
        }
        mMessageWnd = window;
        if (mInputWnd) mInputWnd->SetMessageWnd(mMessageWnd);
        if (ChatMessageLogger* logger = ChatLog()) {
            // Makes sure that the logger still keeps as many records as are asked for below.
            static_assert(ChatMessageCtrl::kMaxRecords <= ChatMessageLogger::kKeptRecords);
            const int32_t count = logger->GetMessageCount();
            // Takes only the newest records: with a limit of 100 and 250 logged the first is 150,
            // with 30 logged it is 0.
            const int32_t first = std::max<int32_t>(0, count - static_cast<int32_t>(ChatMessageCtrl::kMaxRecords));
            for (int32_t i = first; i < count; ++i) {
                if (const ChatMessageItem* record = logger->GetMessage(i)) mMessageWnd->AddMessage(*record);
            }
        }
    }
    if (mMessageWnd->IsWindowVisible()) {
        HideMessageWnd();
        return;
    }
    // Placed before it is shown, so that it does not appear in one spot and jump to another.
    if (mInputWnd) mInputWnd->PlaceMessageWnd();
    mMessageWnd->ShowWindow(win::SW_SHOW);
}

// Hides without destroying, so the window keeps its lines for the next showing.
void ChatLogic::HideMessageWnd() {
    if (mMessageWnd && mMessageWnd->GetSafeHwnd()) mMessageWnd->ShowWindow(win::SW_HIDE);
}

void ChatLogic::OnUIShowDesktop() {
    mChatVisible = true;
    if (mInputWnd && mInputWnd->GetSafeHwnd()) mInputWnd->ShowWindow(win::SW_SHOWNOACTIVATE);
}

void ChatLogic::OnUIHideDesktop() {
    mChatVisible = false;
    // Hiding the input window makes it send UEC::CloseChatHistroy, which hides the message window
    // as well. OnUIShowDesktop brings back the input window alone.
    if (mInputWnd && mInputWnd->GetSafeHwnd()) mInputWnd->ShowWindow(win::SW_HIDE);
}

void ChatLogic::OnUISwitchDesktop() {
    // Sent as an event, not called directly, so that other listeners of the channel can follow.
    // mChatVisible changes only when the event comes back here through HandleUi.
    Helper::SendEvent(EventType::UserInterface, mChatVisible ? UEC::HideDesktop : UEC::ShowDesktop);
}

}  // namespace tavlin
