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

// A login to the scripted room gets the reply, the room and its players (the member among them) in
// one frame (another room gets result 6); the member's chat lines are kept (Received) and not sent
// back; a logout is answered with the clearing of that room. Tests and the demo
// push scripted members joining, speaking, changing their look and leaving, clear the room and drop
// the link.
class ChatServer : public RecordServer {
public:
    explicit ChatServer(const ChatScript& script) {
        using C = ChatProtocol;
        Answer<LoginChatReq>(C::C_REQ_LOGIN_CHAT, [this, script](const LoginChatReq& request) {
            const LoginChatRsp reply{request.roomId == script.roomId ? 0 : 6, request.seqId};
            CommandBody body;
            body.Add(C::S_RSP_LOGIN_CHAT, reply);
            if (reply.result == 0) {
                mLoggedIn = true;
                body.Add(C::S_INF_ROOM, RoomInf{script.roomId, script.roomText});
                PlayerListInf list{script.players};
                bool listed = false;
                for (const ChatPlayer& player : list.players) listed = listed || player.userId == request.userId;
                if (!listed) list.players.insert(list.players.begin(), ChatPlayer{request.userId, mUserName});
                body.Add(C::S_INF_PLAY_LIST, list);
            }
            return std::vector<std::string>{body.Bytes()};
        });
        // The sender shows its own line at once; the server tells only the others.
        Answer<ClientChatInf>(C::C_INF_CHAT, [](const ClientChatInf&) { return std::vector<std::string>{}; });
        Answer<LogoutInf>(C::C_INF_LOGOUT_CHAT, [this](const LogoutInf& logout) {
            mLoggedIn = false;
            return std::vector<std::string>{CommandBody().Add(C::S_INF_CLEAR_ROOM, ClearRoomInf{logout.roomId}).Bytes()};
        });
    }

    // The name the member gets in the room's list when the script does not list it.
    void SetMemberName(const std::string& name) { mUserName = name; }
    bool IsLoggedIn() const { return mLoggedIn; }

    bool PushJoin(const ChatPlayer& player) {
        return Notify(ChatProtocol::S_INF_PLAY_LIST, PlayerListInf{{player}});
    }
    bool PushLeave(int32_t userId) { return Notify(ChatProtocol::S_INF_PLAYER_LEAVE, PlayerLeaveInf{userId}); }
    bool PushLine(const ServerChatInf& line) { return Notify(ChatProtocol::S_INF_CHAT, line); }
    // A member's line to the room (to 0) or to one member, its length counted in the service's code page.
    bool Say(int32_t from, int32_t to, const std::string& text, int32_t animationId = 0,
             const std::string& animationName = "") {
        std::string gbk;
        Utf8ToGbk(text, gbk, Unconvertible::Replace);
        return PushLine(ServerChatInf{to != 0 ? 1 : 0, from, to, animationId, 0, static_cast<int32_t>(gbk.size()), text,
                                      animationName});
    }
    bool PushAppearance(const PlayerChangeAppearanceInf& change) {
        return Notify(ChatProtocol::S_INF_PLAYER_CHANGE_APPEARANCE, change);
    }
    bool PushClearRoom(int32_t roomId) {
        mLoggedIn = false;
        return Notify(ChatProtocol::S_INF_CLEAR_ROOM, ClearRoomInf{roomId});
    }
    // The link breaks without a goodbye.
    void DropLink() {
        mLoggedIn = false;
        ResetClient();
    }

private:
    std::atomic<bool> mLoggedIn{false};
    std::string mUserName = "me";
};

}  // namespace tavlin::testservice
