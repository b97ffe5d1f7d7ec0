#pragma once

#include <cstdint>
#include <functional>

#include "library/client/net/Linkman.h"

namespace tavlin {

// Command codes of the presence server (C_ sent by the client, S_ by the server).
struct PresenceProtocol {
    enum Enum : uint16_t {
        C_REQ_LOGIN_PRESENCE = 10000,
        S_RSP_LOGIN_PRESENCE = 10001,
        S_INF_VERSION = 10002,
        C_REQ_ROLE = 10003,
        S_RSP_ROLE = 10004,
        C_REQ_UPDATE_LIST = 10008,
        S_RSP_UPDATE_LIST = 10009,
        S_INF_NOTIFY_USER = 10010,
        S_INF_ROLE = 10011,
        C_REQ_GET_IDLE_ANIMATION = 10012,
        S_RSP_GET_IDLE_ANIMATION = 10013,
        C_REQ_PLAYER_IDLE_ANIMATION = 10014,
        S_RSP_PLAYER_IDLE_ANIMATION = 10015,
        C_REQ_TOKEN = 10016,
        S_RSP_TOKEN = 10017,
        S_INF_UPDATE_COINS_TOKEN = 10018,
        C_REQ_PLAYER_INFO_LIST = 10019,
        S_RSP_PLAYER_INFO_LIST = 10020,
        C_REQ_SCRIPT_CATEGORIES = 10021,
        S_RSP_SCRIPT_CATEGORIES = 10022,
        C_REQ_ANIMATION_CATEGORIES = 10023,
        S_RSP_ANIMATION_CATEGORIES = 10024,
        C_REQ_ASPECT_CATEGORIES = 10025,
        S_RSP_ASPECT_CATEGORIES = 10026,
        C_REQ_BODYCARD_CATEGORIES = 10027,
        S_RSP_BODYCARD_CATEGORIES = 10028,
        C_REQ_BACKGROUND_CATEGORIES = 10029,
        S_RSP_BACKGROUND_CATEGORIES = 10030,
        C_REQ_SCRIPT_LIST = 10031,
        S_RSP_SCRIPT_LIST = 10032,
        C_REQ_ANIMATION_LIST = 10033,
        S_RSP_ANIMATION_LIST = 10034,
        C_REQ_ASPECT_LIST = 10035,
        S_RSP_ASPECT_LIST = 10036,
        C_REQ_BODYCARD_LIST = 10037,
        S_RSP_BODYCARD_LIST = 10038,
        C_REQ_BACKGROUND_LIST = 10039,
        S_RSP_BACKGROUND_LIST = 10040,
        C_REQ_FACE_LIST = 10041,
        S_RSP_FACE_LIST = 10042,
        C_REQ_ITEM_INFO_LIST = 10043,
        S_RSP_ITEM_INFO_LIST = 10044,
        C_REQ_DEFAULT_BODY = 10045,
        S_RSP_DEFAULT_BODY = 10046,
        C_REQ_BUY_ITEM = 10047,
        S_RSP_BUY_ITEM = 10048,
        C_REQ_GET_PURCHASE_CAR = 10049,
        S_RSP_GET_PURCHASE_CAR = 10050,
        C_REQ_USE_ASPECT = 10051,
        S_RSP_USE_ASPECT = 10052,
        C_REQ_USE_SCRIPT = 10053,
        S_RSP_USE_SCRIPT = 10054,
        C_REQ_USE_BODYCARD = 10055,
        S_RSP_USE_BODYCARD = 10056,
        C_REQ_GET_BODYCARD_CONTENT = 10057,
        S_RSP_GET_BODYCARD_CONTENT = 10058,
        C_REQ_RESTORE_BODYCARD = 10059,
        S_RSP_RESTORE_BODYCARD = 10060,
        C_INF_RESTORE_ASPECT = 10061,
        C_REQ_RESTORE_FACE = 10062,
        S_RSP_RESTORE_FACE = 10063,
        C_REQ_USING_ITEMS = 10064,
        S_RSP_USING_ITEMS = 10065,
        S_INF_USING_ITEMS = 10066,
        C_REQ_PLAYER_USING_ITEMS_LIST = 10067,
        S_RSP_PLAYER_USING_ITEMS_LIST = 10068,
        C_REQ_ASPECT_PACK = 10069,
        S_RSP_ASPECT_PACK = 10070,
        C_REQ_BODYCARD_PACK = 10071,
        S_RSP_BODYCARD_PACK = 10072,
        C_REQ_INTRO = 10073,
        S_RSP_INTRO = 10074,
        C_REQ_DOMAIN = 10076,
        S_RSP_DOMAIN = 10077,
        C_REQ_QUERY_CHAT = 10078,
        S_REQ_QUERY_CHAT = 10079,
        C_RSP_QUERY_CHAT = 10080,
        S_RSP_QUERY_CHAT = 10081,
        S_INF_CHAT_HOST = 10082,
        C_REQ_CHAT_ANIMATIONS = 10083,
        S_RSP_CHAT_ANIMATIONS = 10084,
        C_REQ_CANCEL_QUERY_CHAT = 10085,
        S_RSP_CANCEL_QUERY_CHAT = 10086,
        S_INF_CANCEL_QUERY_CHAT = 10087,
        S_INF_ONLINE_PARAM = 10088,
        C_INF_UPDATE_SIGNATURE = 10089,
        S_INF_PET_MESSAGE_ITEM = 10091,
        C_INF_PET_MESSAGE_READ = 10092,
        C_INF_PET_MESSAGE_REPLY = 10093,
        S_INF_PLAY_PET_ITEM = 10094,
        S_INF_NOT_PLAY_PET_MSG = 10095,
        S_INF_PET_LIST = 10096,
        S_INF_BUY_PET = 10097,
        S_INF_LOST_PET = 10098,
        C_INF_PLAYER_CHANGE_APPEARANCE = 10099,
        S_INF_PET_CHANGE_APPEARANCE = 10100,
        C_REQ_USE_SUIT = 10101,
        S_RSP_USE_SUIT = 10102,
        C_REQ_USER_ITEMS = 10103,
        S_RSP_USER_ITEMS = 10104,
        C_REQ_EXPRESSION_CATEGORIES = 10105,
        S_RSP_EXPRESSION_CATEGORIES = 10106,
        C_REQ_EXPRESSION_LIST = 10107,
        S_RSP_EXPRESSION_LIST = 10108,
    };
};

// The link to the presence server. Logic events (channel 2) become presence commands; every
// command the server sends becomes one network event (channel 1) whose pointers point into a record
// that lives only for that delivery. Until the server accepts the login on a connection, only its
// answer and a logout notice are delivered; the rest is dropped with a debug line. Reply events
// carry the sequence id in parameter 2 and the result in parameter 3.
class PresenceLinkman : public Linkman {
public:
    explicit PresenceLinkman(
        EventDispatcher& dispatcher, std::function<bool()> isAppRunning = [] { return true; });

    // Sending operations of the rows that do not send a plain record.
    void OnConnectPresenceServer(Event* event);
    void OnGetUpdateList(Event* event);
    void OnUseScriptReq(Event* event);
    void OnBuyItemReq(Event* event);
    void OnRestoreBodyCardReq(Event* event);
    void OnRestoreFaceReq(Event* event);

    struct RequestRow;
    struct ResponseRow;

protected:
    void OnConnectError() override;
    void OnDisconnected() override;
    void OnConnected() override;
    void DoExecuteCommand(uint16_t code, ACE_InputCDR& in) override;
    void HandleLogicEvent(Event* event) override;

private:
    // Which pointers into the record an event carries after the record itself.
    enum class Extra { None, Seq, SeqResult };

    template <class R, uint16_t Code>
    void SendRecord(Event* event);
    template <uint16_t Code>
    void SendBare(Event* event);
    void SendSeqIdAlone(uint16_t code, Event* event);
    void OnSurvival(Event* event);
    void OnDisconnectRequest(Event* event);

    template <class R, int32_t Nec, Extra E>
    void OnRecord(ACE_InputCDR& in);
    void OnSLogoutInf(ACE_InputCDR& in);
    void OnLoginPresenceRsp(ACE_InputCDR& in);
    void OnDropInteger(ACE_InputCDR& in);
    void OnVersionInf(ACE_InputCDR& in);
    void OnUpdateListRsp(ACE_InputCDR& in);
    void OnNotifyUserInf(ACE_InputCDR& in);
    void OnRoleInf(ACE_InputCDR& in);
    void OnIdleAnimationRsp(ACE_InputCDR& in);
    void OnUpdateCoinsTokenInf(ACE_InputCDR& in);
    void OnUseScriptRsp(ACE_InputCDR& in);
    void OnUsingItemsInf(ACE_InputCDR& in);
    void OnServerQueryChatReq(ACE_InputCDR& in);
    void OnCancelQueryChatRsp(ACE_InputCDR& in);
    void OnCancelQueryChatInf(ACE_InputCDR& in);

    // The server's commands that are acted on before it has accepted the login.
    static bool ActsBeforeSignIn(uint16_t code);
    // Sends a decoded command's event, or releases it while the command is being dropped.
    void Deliver(Event* event);

    static const RequestRow* FindRequest(int32_t lec);
    static const ResponseRow* FindResponse(uint16_t code);

    EventDispatcher& mDispatcher;
    bool mSignedIn = false;  // the server accepted the login on this connection
    bool mDropping = false;  // the command being read arrived before the login was accepted
};

}  // namespace tavlin
