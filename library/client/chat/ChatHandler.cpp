/*
 * Takes the client through a chat session: a host notice is stored and connected to, the connected
 * notice sends the login, an accepted login creates and enters the room, and the clear-room notice
 * leaves it again. mChatHostInf holds the target of the current or next connection, mLogined tells
 * whether a login was accepted, and mSwitching marks a logout that leads on to another host.
 * Requests go out as Logic events and the replies reach Handle as Network events, once Init has
 * registered it.
 */
#include "library/client/chat/ChatHandler.h"

#include <string>

#include "library/client/chat/ChatLogic.h"
#include "library/client/net/ChatRecords.h"
#include "library/client/net/Linkman.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/SceneLogic.h"
#include "library/client/scene/SceneSprite.h"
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
#include "library/common/UEC.h"

namespace tavlin {

namespace {

constexpr int32_t kRoomClosedStringId = 347;
constexpr int32_t kLoginFailedStringId = 328;
constexpr int32_t kChatEndedStringId = 334;
constexpr int32_t kNetworkFailureStringId = 357;
constexpr int32_t kRoomClosedResult = 6;
constexpr uint32_t kPromptMilliseconds = 1000;
constexpr int32_t kDefaultSurvivalInterval = 10000;

bool SameHost(const ChatHostInf& a, const ChatHostInf& b) {
    return a.host == b.host && a.port == b.port && a.roomId == b.roomId && a.text == b.text;
}

// The window of the member's own figure, or null without the figure.
win::HWND OwnFigureWindow() {
    SceneLogic* logic = DesktopFigureLookup::GetSceneLogic(Helper::GetUserId());
    SceneSprite* sprite = logic ? logic->GetSprite() : nullptr;
    return sprite ? sprite->GetHwnd() : nullptr;
}

}  // namespace

ChatHandler::ChatHandler()
    : mChatHostInf(std::make_unique<ChatHostInf>()), mRoomFactory([] { return std::make_unique<ChatLogic>(); }) {}

ChatHandler::~ChatHandler() {
    Helper::TerminateTask(mSurvivalTaskId);
    DeleteRoom();
}

// Takes effect at the next accepted login; a room already entered stays.
void ChatHandler::SetRoomFactory(RoomFactory factory) { mRoomFactory = std::move(factory); }

void ChatHandler::Init() {
    TV_LOG_FUNC();
    EventDispatcher* dispatcher = Helper::GetEventDispatcher();
    if (!dispatcher) return;
    for (int32_t channel : {EventType::Network, EventType::UserInterface, EventType::Logic, EventType::Application}) {
        dispatcher->Register(channel, this);
    }
}

void ChatHandler::Fini() {
    TV_LOG_FUNC();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    Helper::TerminateTask(mSurvivalTaskId);
    DeleteRoom();
}

int32_t ChatHandler::GetRoomId() const {
    return mChatLogic ? mChatLogic->GetRoomId() : gClientConst.INVALID_ROOM_ID;
}

void ChatHandler::Handle(Event* event) {
    if (event->GetType() == EventType::Network) {
        switch (event->GetCode()) {
            TV_CASE(NEC::ChatConnected, OnNetChatConnected(event));
            TV_CASE(NEC::ChatDisconnected, OnNetChatDisconnected(event));
            TV_CASE(NEC::ChatHost, OnNetChatHost(event));
            TV_CASE(NEC::LoginChat, OnNetLoginChat(event));
            TV_CASE(NEC::ClearRoom, OnNetClearRoom(event));
            default:
                break;
        }
        return;
    }
    if (event->GetType() == EventType::UserInterface && event->GetCode() == UEC::LogoutChat) {
        TV_LOG_EVENT_BEGIN(UEC::LogoutChat);
        OnUILogoutChat();
        TV_LOG_EVENT_END(UEC::LogoutChat);
    }
}

int32_t ChatHandler::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    // A tick counts only for the current timer; id 0 is refused even if mSurvivalTaskId is 0 too.
    if (id != 0 && id == mSurvivalTaskId) Helper::SendEvent(EventType::Logic, LEC::ChatSurvivalInf);
    return 0;
}

// Ends the earlier timer first, so that a repeated login does not leave two running. An interval
// of zero or less becomes 1; cast directly, -1 would turn into 4294967295.
void ChatHandler::ScheduleSurvivalTask() {
    TerminateSurvivalTask();
    const int32_t interval = gSysCfg->GetInt(gClientConst.DEBUG_SEC, "ChatSurvivalInterval", kDefaultSurvivalInterval);
    mSurvivalTaskId = Helper::ScheduleTimeTask(this, 0, static_cast<uint32_t>(interval > 0 ? interval : 1));
}

void ChatHandler::TerminateSurvivalTask() { Helper::TerminateTask(mSurvivalTaskId); }

void ChatHandler::ConnectChatServer() {
    TV_LOG_DEBUG(FormatNameValue("host", mChatHostInf->host) << FormatNameValue("port", mChatHostInf->port));
    int32_t port = mChatHostInf->port;
    std::string host = mChatHostInf->host;
    Helper::SendEvent(EventType::Logic, LEC::ConnectChatServer, &port, &host);
}

void ChatHandler::DisconnectChatServer() {
    Helper::SendEvent(EventType::Logic, LEC::DisconnectChatServer);
    TerminateSurvivalTask();
}

// While logged in, the logout has to go out before the record is overwritten, since SendLogout
// reads the old room's roomId and text from it. Connecting then waits for OnNetClearRoom. Without
// a login the new host is connected to at once.
void ChatHandler::OnNetChatHost(Event* event) {
    const ChatHostInf* inf = PointerParam<ChatHostInf>(event->GetUserData());
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    TV_LOG_DEBUG(FormatNameValue("inf.host", inf->host) << FormatNameValue("inf.port", inf->port)
                                                         << FormatNameValue("inf.roomId", inf->roomId));
    if (mLogined) {
        // A repeated notice for the same host must not log the user out, so it is dropped.
        if (SameHost(*inf, *mChatHostInf)) return;
        // The switch ends with the old room's clear-room notice, which connects to the new host.
        SendLogout();
        *mChatHostInf = *inf;
        mSwitching = true;
        return;
    }
    *mChatHostInf = *inf;
    ConnectChatServer();
}

void ChatHandler::OnNetChatConnected(Event* event) {
    const int32_t* connected = event->GetUserData().Get<int32_t>();
    if (!connected || *connected == 0) return;
    TV_ASSERT(mChatHostInf);
    Event* login = Event::Acquire();
    // The new sequence id goes out with the login; OnNetLoginChat hands the id in the reply to
    // CheckSeqId and drops the reply if that fails.
    LoginChatReq request{NewSeqId(), Helper::GetUserId(), mChatHostInf->roomId, mChatHostInf->text};
    login->SetType(EventType::Logic);
    login->SetCode(LEC::LoginChat);
    login->SetUserData(&request);
    Helper::DispatchEvent(login);
}

void ChatHandler::OnNetLoginChat(Event* event) {
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    if (!seqId || !result) {
        TV_LOG_ERROR("seqId is null ");
        return;
    }
    if (!CheckSeqId(*seqId)) return;
    if (*result != 0) {
        TV_LOG_ERROR("result fail" << TV_NV(*result));
        // The link is closed; the record stays for the next host notice.
        DisconnectChatServer();
        Helper::ShowPromptBoxById(*result == kRoomClosedResult ? kRoomClosedStringId : kLoginFailedStringId, nullptr,
                                  true, kPromptMilliseconds);
        return;
    }
    if (!gSysCfg->GetBool(gClientConst.DEBUG_SEC, "ClientTest", false)) ScheduleSurvivalTask();
    mLogined = 1;
    TV_LOG_DEBUG("logined chat");
    // The room is stored before EnterRoom, so that GetRoomId already asks it while it is being
    // entered. If the factory gives null the login stands without a room, and GetRoomId returns
    // INVALID_ROOM_ID.
    mChatLogic = mRoomFactory ? mRoomFactory() : nullptr;
    if (mChatLogic) mChatLogic->EnterRoom();
}

void ChatHandler::OnNetClearRoom(Event* event) {
    const ClearRoomInf* inf = PointerParam<ClearRoomInf>(event->GetUserData());
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    TV_ASSERT(mChatLogic);
    DeleteRoom();
    mLogined = 0;
    DisconnectChatServer();
    // A switch to a host of the same room id moves on as well.
    const bool switching = mSwitching;
    mSwitching = false;
    // Without a switch, a notice for the recorded room ends the chat and empties the record. In a
    // switch from room 7 to room 9 the record already holds 9 when the notice for 7 arrives, so
    // the new host is connected to.
    if (!switching && inf->roomId == mChatHostInf->roomId) {
        ClearHostInf();
        Helper::ShowPromptBoxById(kChatEndedStringId, nullptr, true, kPromptMilliseconds);
    } else {
        ConnectChatServer();
    }
}

void ChatHandler::OnNetChatDisconnected(Event* event) {
    TerminateSurvivalTask();
    const LogoutReason::Enum* reason = PointerParam<LogoutReason::Enum>(event->GetUserData());
    // A nonzero reason has stopped the timer and nothing more: the room, the host record and
    // mSwitching are kept. A reason of 0, or none, counts as a network failure and resets them all
    // before the prompt.
    if (reason && *reason != 0) return;
    DeleteRoom();
    mLogined = 0;
    mSwitching = false;
    ClearHostInf();
    Helper::ShowPromptBoxById(kNetworkFailureStringId, OwnFigureWindow(), true, kPromptMilliseconds);
}

// Asks for the logout and changes nothing else; the room stays until the clear-room notice. As
// mSwitching is not set here, OnNetClearRoom then ends the chat if the room ids match.
void ChatHandler::OnUILogoutChat() { SendLogout(); }

void ChatHandler::SendLogout() {
    LogoutInf logout{mChatHostInf->roomId, mChatHostInf->text};
    Helper::SendEvent(EventType::Logic, LEC::LogoutChat, &logout);
}

// A second call finds no room and does nothing, so both Fini and the destructor can call it. While
// LeaveRoom runs, GetRoomId returns INVALID_ROOM_ID; the room is destroyed when this method
// returns.
void ChatHandler::DeleteRoom() {
    if (!mChatLogic) return;
    // Taken out first: leaving may ask the handler for the room id.
    std::unique_ptr<IChatRoom> room = std::move(mChatLogic);
    room->LeaveRoom();
}

// Replaces the contents and keeps the object, so the other methods can go on dereferencing
// mChatHostInf.
void ChatHandler::ClearHostInf() { *mChatHostInf = ChatHostInf{}; }

}  // namespace tavlin
