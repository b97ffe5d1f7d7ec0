/*
 * Defines the chat command codes and the plain structs that hold their payloads. Each struct's
 * Wire returns a tuple of references to its fields, and the order in that tuple, not the order of
 * declaration, is the order on the wire. ChatLinkman pairs each code with its struct when it sends
 * or decodes, so a code, its struct and its Wire order have to change together with the server.
 */
#pragma once

// Records of the chat server's commands, coded by CdrRecord.h in their wire order.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "library/client/net/CdrRecord.h"
#include "library/client/net/ItemInfo.h"

namespace tavlin {

// The C_ codes are the ones ChatLinkman sends and the S_ codes the ones it receives. Both share
// one run of numbers, so a new code must not reuse a value from either side.
struct ChatProtocol {
    enum Enum : uint16_t {
        C_REQ_LOGIN_CHAT = 20001,
        S_RSP_LOGIN_CHAT = 20002,
        S_INF_ROOM = 20003,
        S_INF_PLAY_LIST = 20004,
        C_INF_LOGOUT_CHAT = 20005,
        S_INF_PLAYER_LEAVE = 20006,
        S_INF_CLEAR_ROOM = 20007,
        C_INF_CHAT = 20008,
        S_INF_CHAT = 20009,
        C_INF_PLAYER_CHANGE_APPEARANCE = 20010,
        S_INF_PLAYER_CHANGE_APPEARANCE = 20011,
    };
};

// Sent by the client.

struct LoginChatReq {
    int32_t seqId = 0;
    int32_t userId = 0;
    int32_t roomId = 0;
    std::string roomText;

    // Self is deduced as const or non-const, so one field list can serve both writing a record and
    // filling it.
    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.userId, s.roomId, s.roomText);
    }
};

struct LogoutInf {
    int32_t roomId = 0;
    std::string roomText;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.roomId, s.roomText);
    }
};

// chatType 1: a private line to toUserId; 0: a line to the room.
struct ClientChatInf {
    int32_t chatType = 0;
    int32_t toUserId = 0;
    int32_t animationId = 0;
    int32_t secondAnimationId = 0;
    std::string text;
    std::string animationName;

    template <class Self>
    static auto Wire(Self& s) {
        // The text travels before the two animation ids although it is declared after them.
        // Sorting this list to match the declarations would change the wire format.
        return std::tie(s.chatType, s.toUserId, s.text, s.animationId, s.secondAnimationId, s.animationName);
    }
};

// Sent by the server.

struct LoginChatRsp {
    int32_t result = 0;
    int32_t seqId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        // The result comes first on the wire, while ChatLinkman passes seqId before result as the
        // extra event parameters.
        return std::tie(s.result, s.seqId);
    }
};

struct RoomInf {
    int32_t roomId = 0;
    std::string roomText;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.roomId, s.roomText);
    }
};

// One member of a room.
struct ChatPlayer {
    int32_t userId = 0;
    std::string userName;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.userId, s.userName);
    }
};

struct PlayerListInf {
    std::vector<ChatPlayer> players;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.players);
    }
};

struct PlayerLeaveInf {
    int32_t userId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.userId);
    }
};

struct ClearRoomInf {
    int32_t roomId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.roomId);
    }
};

struct ServerChatInf {
    int32_t chatType = 0;
    int32_t fromUserId = 0;
    int32_t toUserId = 0;
    int32_t animationId = 0;
    int32_t secondAnimationId = 0;
    int32_t textLength = 0;
    std::string text;
    std::string animationName;

    template <class Self>
    static auto Wire(Self& s) {
        // textLength is a field of its own beside text, and nothing here ties the two values
        // together.
        return std::tie(s.chatType, s.fromUserId, s.toUserId, s.animationId, s.secondAnimationId,
                        s.textLength, s.text, s.animationName);
    }
};

struct PlayerChangeAppearanceInf {
    int32_t userId = 0;
    std::vector<ItemInfo> items;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.userId, s.items);
    }
};

}  // namespace tavlin
