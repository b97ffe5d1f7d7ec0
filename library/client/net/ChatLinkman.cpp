/*
 * Translates in both directions between the program's events and the chat server's commands.
 * Outgoing, HandleLogicEvent picks the command code and record type for a logic event. Incoming,
 * DoExecuteCommand chooses a record type by code, and Deliver decodes it from the stream and sends
 * a network event with pointers into it. The connection callbacks report state the same way, and
 * mLogoutReason carries the cause of a disconnect from the call that started it to the event that
 * announces it.
 */
#include "library/client/net/ChatLinkman.h"

#include <ace/CDR_Stream.h>

#include <string>
#include <type_traits>

#include "library/client/net/ChatRecords.h"
#include "library/client/net/NetworkEvent.h"
#include "library/common/EventDispatcher.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"

namespace tavlin {

namespace {

struct ReceivedRow {
    uint16_t code;
    const char* name;
};

// Both the gate for incoming commands and the source of their log names. A code without a row here
// is treated as unknown, even if DoExecuteCommand has a case for it.
constexpr ReceivedRow kReceived[] = {
    {ChatProtocol::S_RSP_LOGIN_CHAT, "ChatProtocol::S_RSP_LOGIN_CHAT"},
    {ChatProtocol::S_INF_ROOM, "ChatProtocol::S_INF_ROOM"},
    {ChatProtocol::S_INF_PLAY_LIST, "ChatProtocol::S_INF_PLAY_LIST"},
    {ChatProtocol::S_INF_PLAYER_LEAVE, "ChatProtocol::S_INF_PLAYER_LEAVE"},
    {ChatProtocol::S_INF_CLEAR_ROOM, "ChatProtocol::S_INF_CLEAR_ROOM"},
    {ChatProtocol::S_INF_CHAT, "ChatProtocol::S_INF_CHAT"},
    {ChatProtocol::S_INF_PLAYER_CHANGE_APPEARANCE, "ChatProtocol::S_INF_PLAYER_CHANGE_APPEARANCE"},
};

const char* ReceivedName(uint16_t code) {
    for (const ReceivedRow& row : kReceived) {
        if (row.code == code) return row.name;
    }
    return nullptr;
}

}  // namespace

ChatLinkman::ChatLinkman(EventDispatcher& dispatcher, std::function<bool()> isAppRunning)
    : Linkman(dispatcher, std::move(isAppRunning)), mDispatcher(dispatcher) {}

void ChatLinkman::HandleLogicEvent(Event* event) {
    const int32_t code = event->GetCode();
    // Handled ahead of the filter and the log lines, so this event leaves no Begin and End pair in
    // the debug log.
    if (code == LEC::ChatSurvivalInf) {
        OnSurvivalInf(event);
        return;
    }
    // Other logic events are ignored without a log line. A new code must be added here and given
    // its own case below, or it would fall into the default branch and be sent as an appearance
    // change.
    if (code != LEC::ConnectChatServer && code != LEC::DisconnectChatServer && code != LEC::LoginChat &&
        code != LEC::LogoutChat && code != LEC::SendChatInf && code != LEC::PlayerChangeAppearance) {
        return;
    }
    TV_LOG_DEBUG("LEC::" << LEC::Name(code) << "Begin");
    switch (code) {
        case LEC::ConnectChatServer:
            OnConnectChatServer(event);
            break;
        case LEC::DisconnectChatServer:
            DisconnectByClient();
            break;
        case LEC::LoginChat:
            DirectSendMessage<LoginChatReq>(ChatProtocol::C_REQ_LOGIN_CHAT, event);
            break;
        case LEC::LogoutChat:
            DirectSendMessage<LogoutInf>(ChatProtocol::C_INF_LOGOUT_CHAT, event);
            break;
        case LEC::SendChatInf:
            DirectSendMessage<ClientChatInf>(ChatProtocol::C_INF_CHAT, event);
            break;
        // Only PlayerChangeAppearance gets past the filter to this branch. It is sent as a bare
        // code, with nothing taken from the event.
        default:
            DirectSendMessage(ChatProtocol::C_INF_PLAYER_CHANGE_APPEARANCE);
            break;
    }
    TV_LOG_DEBUG("LEC::" << LEC::Name(code) << "End");
}

void ChatLinkman::OnConnectChatServer(Event* event) {
    const int32_t* port = PointerParam<int32_t>(event->GetUserData());
    const std::string* host = PointerParam<std::string>(event->GetPayload3());
    // With either pointer missing no connection is tried and the logout reason keeps its value.
    if (port == nullptr || host == nullptr) {
        TV_LOG_ERROR("req is null ");
        return;
    }
    ConnectServer(*host, *port);
    mLogoutReason = LogoutReason::Enum{0};
}

void ChatLinkman::DisconnectByClient() {
    // Set before disconnecting, so that OnDisconnected already finds 1 if it runs as part of the
    // call below.
    mLogoutReason = LogoutReason::Enum{1};
    DisconnectServer();
}

void ChatLinkman::OnConnectError() {
    mDispatcher.Send(MakeNetworkEvent(NEC::ChatConnected, int32_t{0}));
}

void ChatLinkman::OnConnected() {
    mDispatcher.Send(MakeNetworkEvent(NEC::ChatConnected, int32_t{1}));
}

void ChatLinkman::OnDisconnected() {
    if (IsClientTest()) {
        return;
    }
    // The event gets the address of a member, not of a local, because a posted event may be
    // handled after this function has returned.
    mDispatcher.Post(MakeNetworkEvent(NEC::ChatDisconnected, &mLogoutReason));
}

template <class R>
void ChatLinkman::Deliver(int32_t necCode, ACE_InputCDR& in) {
    // The record lives on this stack frame and the event points into it, so a handler that needs
    // the data later must copy it. If decoding fails, no event goes out.
    R record;
    if (!Archive(record, in)) {
        return;
    }
    if constexpr (std::is_same_v<R, LoginChatRsp>) {
        mDispatcher.Send(MakeNetworkEvent(necCode, &record, &record.seqId, &record.result));
    } else {
        mDispatcher.Send(MakeNetworkEvent(necCode, &record));
    }
}

void ChatLinkman::DoExecuteCommand(uint16_t code, ACE_InputCDR& in) {
    if (code == 3) {
        return;
    }
    const char* name = ReceivedName(code);
    if (name == nullptr) {
        // The payload of an unknown command cannot be told from further commands: drop the rest.
        const int32_t cmd = code;
        TV_LOG_ERROR("there some thing no due " << TV_NV(cmd));
        // Leaves the stream empty, which ends the loop in WalkCommands normally instead of reading
        // payload bytes as a command code.
        in.skip_bytes(in.length());
        return;
    }
    TV_LOG_DEBUG(name << "Begin");
    switch (code) {
        case ChatProtocol::S_RSP_LOGIN_CHAT:
            Deliver<LoginChatRsp>(NEC::LoginChat, in);
            break;
        case ChatProtocol::S_INF_ROOM:
            Deliver<RoomInf>(NEC::RoomInfo, in);
            break;
        case ChatProtocol::S_INF_PLAY_LIST:
            Deliver<PlayerListInf>(NEC::PlayerList, in);
            break;
        case ChatProtocol::S_INF_PLAYER_LEAVE:
            Deliver<PlayerLeaveInf>(NEC::PlayerLeave, in);
            break;
        case ChatProtocol::S_INF_CLEAR_ROOM:
            Deliver<ClearRoomInf>(NEC::ClearRoom, in);
            break;
        case ChatProtocol::S_INF_CHAT:
            Deliver<ServerChatInf>(NEC::RecieveChatInf, in);
            break;
        // Reached only by S_INF_PLAYER_CHANGE_APPEARANCE, the one code in kReceived without its
        // own case. A row added there without a case here would be decoded as this record.
        default:
            Deliver<PlayerChangeAppearanceInf>(NEC::PlayerChangeApperance, in);
            break;
    }
    TV_LOG_DEBUG(name << "End");
}

}  // namespace tavlin
