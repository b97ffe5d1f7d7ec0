#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "library/client/net/ChatRecords.h"
#include "library/common/TextEncoding.h"
#include "tools/testservice/RecordServer.h"

namespace tavlin::testservice {

// The one room of the stand-in chat server and who is in it.
struct ChatScript {
    int32_t roomId = 0;
    std::string roomText;
    std::vector<ChatPlayer> players;
};

// A login to the scripted room gets the reply, the room and its players in one frame (another room
// gets result 6); every chat line comes back to its sender as the server's line from that member;
// a logout is answered with the member's leave notice.
class ChatServer : public RecordServer {
public:
    explicit ChatServer(const ChatScript& script) {
        using C = ChatProtocol;
        Answer<LoginChatReq>(C::C_REQ_LOGIN_CHAT, [this, script](const LoginChatReq& request) {
            mUserId = request.userId;
            const LoginChatRsp reply{request.roomId == script.roomId ? 0 : 6, request.seqId};
            CommandBody body;
            body.Add(C::S_RSP_LOGIN_CHAT, reply);
            if (reply.result == 0) {
                body.Add(C::S_INF_ROOM, RoomInf{script.roomId, script.roomText});
                body.Add(C::S_INF_PLAY_LIST, PlayerListInf{script.players});
            }
            return std::vector<std::string>{body.Bytes()};
        });
        Answer<ClientChatInf>(C::C_INF_CHAT, [this](const ClientChatInf& line) {
            std::string gbk;
            Utf8ToGbk(line.text, gbk, Unconvertible::Replace);
            const ServerChatInf echo{
                line.chatType,    mUserId.load(),         line.toUserId,
                line.animationId, line.secondAnimationId, static_cast<int32_t>(gbk.size()),
                line.text,        line.animationName};
            return std::vector<std::string>{CommandBody().Add(C::S_INF_CHAT, echo).Bytes()};
        });
        Answer<LogoutInf>(C::C_INF_LOGOUT_CHAT, [this](const LogoutInf&) {
            return std::vector<std::string>{
                CommandBody().Add(C::S_INF_PLAYER_LEAVE, PlayerLeaveInf{mUserId.load()}).Bytes()};
        });
    }

private:
    std::atomic<int32_t> mUserId{0};
};

}  // namespace tavlin::testservice
