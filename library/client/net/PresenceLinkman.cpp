/*
 * Translates logic events into requests to the presence server. HandleLogicEvent looks the event
 * code up in a fixed table and calls the member function found there, which either sends a message
 * or opens or closes the connection. Plain requests are covered by the templates SendRecord and
 * SendBare; requests whose fields must be gathered or filtered have a handler of their own. Those
 * handlers read pointers from the event's payload slots, and a missing pointer is logged and
 * nothing is sent.
 */
#include "library/client/net/PresenceLinkman.h"

#include <ace/CDR_Stream.h>

#include <string>
#include <vector>

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/common/EventDispatcher.h"
#include "library/common/LEC.h"

namespace tavlin {

// Pairs an event code with its handler. All handlers share the signature void(Event*), which is
// why even those that ignore the event take one.
struct PresenceLinkman::RequestRow {
    int32_t lec;
    void (PresenceLinkman::*send)(Event*);
};

PresenceLinkman::PresenceLinkman(EventDispatcher& dispatcher, std::function<bool()> isAppRunning)
    : Linkman(dispatcher, std::move(isAppRunning)), mDispatcher(dispatcher) {}

// Finds the row of an event code, or null when the code has none. The result points into a static
// table, so it stays valid after the call.
const PresenceLinkman::RequestRow* PresenceLinkman::FindRequest(int32_t lec) {
    using P = PresenceProtocol;
    using L = PresenceLinkman;
    // To add a request, add a row: SendRecord when the event carries a record of the named type,
    // SendBare when the code alone is the message, or a separate handler otherwise. A record type
    // may serve several codes: UseAspectReq and UseSuitReq both send a UseAspectReq record, and
    // the protocol code tells them apart.
    static constexpr RequestRow kRows[] = {
        {LEC::ConnectPresenceServer, &L::OnConnectPresenceServer},
        {LEC::DisconnectPresenceServer, &L::OnDisconnectRequest},
        {LEC::LoginOut, &L::SendRecord<CLogoutInf, BaseProtocol::C_INF_LOGOUT>},
        {LEC::LoginPresence, &L::SendRecord<LoginPresenceReq, P::C_REQ_LOGIN_PRESENCE>},
        {LEC::DomainReq, &L::SendRecord<DomainReq, P::C_REQ_DOMAIN>},
        {LEC::RoleInfoReq, &L::SendBare<P::C_REQ_ROLE>},
        {LEC::GetDefaultBody, &L::SendRecord<DefaultBodyReq, P::C_REQ_DEFAULT_BODY>},
        {LEC::GetToken, &L::SendRecord<TokenReq, P::C_REQ_TOKEN>},
        {LEC::PresenceSurvivalInf, &L::OnSurvival},
        {LEC::ReqUsingItems, &L::SendBare<P::C_REQ_USING_ITEMS>},
        {LEC::ReqIdleAnimation, &L::SendRecord<IdleAnimationReq, P::C_REQ_GET_IDLE_ANIMATION>},
        {LEC::ReqPlayIdleAnimation, &L::SendRecord<PlayerIdleAnimationReq, P::C_REQ_PLAYER_IDLE_ANIMATION>},
        {LEC::GetUpdateList, &L::OnGetUpdateList},
        {LEC::GetScriptCategories, &L::SendRecord<CategoriesReq, P::C_REQ_SCRIPT_CATEGORIES>},
        {LEC::GetAnimationCategories, &L::SendRecord<CategoriesReq, P::C_REQ_ANIMATION_CATEGORIES>},
        {LEC::GetExpressionCategories, &L::SendRecord<CategoriesReq, P::C_REQ_EXPRESSION_CATEGORIES>},
        {LEC::GetBackgroundCategories, &L::SendRecord<CategoriesReq, P::C_REQ_BACKGROUND_CATEGORIES>},
        {LEC::GetAspectCategories, &L::SendRecord<CategoriesReq, P::C_REQ_ASPECT_CATEGORIES>},
        {LEC::GetBodycardCategories, &L::SendRecord<CategoriesReq, P::C_REQ_BODYCARD_CATEGORIES>},
        {LEC::GetScriptList, &L::SendRecord<ScriptListReq, P::C_REQ_SCRIPT_LIST>},
        {LEC::GetAnimationList, &L::SendRecord<AnimationListReq, P::C_REQ_ANIMATION_LIST>},
        {LEC::GetExpressionList, &L::SendRecord<ExpressionListReq, P::C_REQ_EXPRESSION_LIST>},
        {LEC::GetBackgroundList, &L::SendRecord<BackgroundListReq, P::C_REQ_BACKGROUND_LIST>},
        {LEC::GetAspectList, &L::SendRecord<AspectListReq, P::C_REQ_ASPECT_LIST>},
        {LEC::GetBodyCardList, &L::SendRecord<BodycardListReq, P::C_REQ_BODYCARD_LIST>},
        {LEC::GetFaceList, &L::SendRecord<FaceListReq, P::C_REQ_FACE_LIST>},
        {LEC::GetPackAspectList, &L::SendRecord<AspectPackReq, P::C_REQ_ASPECT_PACK>},
        {LEC::GetPackBodyCardList, &L::SendRecord<BodycardPackReq, P::C_REQ_BODYCARD_PACK>},
        {LEC::UseScriptReq, &L::OnUseScriptReq},
        {LEC::BuyItemReq, &L::OnBuyItemReq},
        {LEC::GetUserItem, &L::SendRecord<UserItemsReq, P::C_REQ_USER_ITEMS>},
        {LEC::GetBodycardContent, &L::SendRecord<GetBodycardContentReq, P::C_REQ_GET_BODYCARD_CONTENT>},
        {LEC::UseAspectReq, &L::SendRecord<UseAspectReq, P::C_REQ_USE_ASPECT>},
        {LEC::UseSuitReq, &L::SendRecord<UseAspectReq, P::C_REQ_USE_SUIT>},
        {LEC::UseBodyCardReq, &L::SendRecord<UseBodycardReq, P::C_REQ_USE_BODYCARD>},
        {LEC::GetPurchaseCar, &L::SendRecord<GetPurchaseCarReq, P::C_REQ_GET_PURCHASE_CAR>},
        {LEC::RestoreAspectInf, &L::SendBare<P::C_INF_RESTORE_ASPECT>},
        {LEC::RestoreBodyCardReq, &L::OnRestoreBodyCardReq},
        {LEC::RestoreFaceReq, &L::OnRestoreFaceReq},
        {LEC::GetChatAnimation, &L::SendRecord<ChatAnimationsReq, P::C_REQ_CHAT_ANIMATIONS>},
        {LEC::GetItemInfoList, &L::SendRecord<ItemInfoListReq, P::C_REQ_ITEM_INFO_LIST>},
        {LEC::GetIntroInfo, &L::SendRecord<IntroReq, P::C_REQ_INTRO>},
        {LEC::QueryChatReq, &L::SendRecord<ClientQueryChatReq, P::C_REQ_QUERY_CHAT>},
        {LEC::QueryChatRsp, &L::SendRecord<ClientQueryChatRsp, P::C_RSP_QUERY_CHAT>},
        {LEC::CancelQueryChat, &L::SendRecord<CancelQueryChatReq, P::C_REQ_CANCEL_QUERY_CHAT>},
        {LEC::GetPlayerInfoList, &L::SendRecord<PlayerInfoListReq, P::C_REQ_PLAYER_INFO_LIST>},
        {LEC::GetPlayerUsingItem, &L::SendRecord<PlayerUsingItemReq, P::C_REQ_PLAYER_USING_ITEMS_LIST>},
        {LEC::PlayerChangeAppearance, &L::SendBare<P::C_INF_PLAYER_CHANGE_APPEARANCE>},
        {LEC::ClientModifySignature, &L::SendRecord<UpdateSignatureInf, P::C_INF_UPDATE_SIGNATURE>},
        {LEC::PetMessageRead, &L::SendRecord<PetMessageItemInf, P::C_INF_PET_MESSAGE_READ>},
        {LEC::PetMessageReply, &L::SendRecord<PetMessageItemInf, P::C_INF_PET_MESSAGE_REPLY>},
    };
    // The scan stops at the first match, so a second row with the same code would never be
    // reached.
    for (const RequestRow& row : kRows) {
        if (row.lec == lec) return &row;
    }
    return nullptr;
}

// Dispatches one logic event. A code without a row is dropped without a log line, so an unanswered
// request may simply be missing from the table.
void PresenceLinkman::HandleLogicEvent(Event* event) {
    const int32_t code = event->GetCode();
    const RequestRow* row = FindRequest(code);
    if (row == nullptr) {
        return;
    }
    // Handled ahead of the general path, so it is sent without the Begin and End debug lines. Its
    // table row is still needed, because the lookup above would otherwise return first.
    if (code == LEC::PresenceSurvivalInf) {
        OnSurvival(event);
        return;
    }
    TV_LOG_DEBUG("LEC::" << LEC::Name(code) << "Begin");
    (this->*row->send)(event);
    TV_LOG_DEBUG("LEC::" << LEC::Name(code) << "End");
}

// Binds the record type and protocol code at compile time, so that each instance fits the table's
// handler signature. LEC::DomainReq, for example, ends up as
// DirectSendMessage<DomainReq>(P::C_REQ_DOMAIN, event).
template <class R, uint16_t Code>
void PresenceLinkman::SendRecord(Event* event) {
    DirectSendMessage<R>(Code, event);
}

// The counterpart for messages without a record: the event is ignored and just the code is passed
// on.
template <uint16_t Code>
void PresenceLinkman::SendBare(Event*) {
    DirectSendMessage(Code);
}

void PresenceLinkman::OnSurvival(Event* event) {
    OnSurvivalInf(event);
}

void PresenceLinkman::OnDisconnectRequest(Event*) {
    DisconnectServer();
}

void PresenceLinkman::OnConnectPresenceServer(Event* event) {
    // The port comes from the first slot and the host from the third. Each slot must hold a
    // pointer of exactly this type; an int32_t stored by value reads as null.
    const int32_t* port = PointerParam<int32_t>(event->GetUserData());
    const std::string* host = PointerParam<std::string>(event->GetPayload3());
    // Checked before anything changes, so an incomplete event leaves mLogoutReason and the current
    // connection as they were.
    if (port == nullptr || host == nullptr) {
        TV_LOG_ERROR("req is null ");
        return;
    }
    // A new connection starts without the previous session's logout reason.
    mLogoutReason = LogoutReason::Enum{0};
    ConnectServer(*host, *port);
}

void PresenceLinkman::OnGetUpdateList(Event* event) {
    // Both versions are strings and differ only by slot: client in the second, server in the
    // third. Swapping them would pass every check here and send them in the wrong order.
    const std::string* clientVer = PointerParam<std::string>(event->GetPayload2());
    const std::string* serverVer = PointerParam<std::string>(event->GetPayload3());
    if (clientVer == nullptr || serverVer == nullptr) {
        TV_LOG_ERROR("req is null ");
        return;
    }
    const UpdateListReq request{*clientVer, *serverVer};
    // The writer holds a reference to the local request, so it may run only during this call. The
    // other handlers that build a request here follow the same rule.
    SendCommand(PresenceProtocol::C_REQ_UPDATE_LIST,
                [&request](ACE_OutputCDR& out) { return CdrWrite(out, request); });
}

void PresenceLinkman::OnUseScriptReq(Event* event) {
    const ScriptItemInfo* script = PointerParam<ScriptItemInfo>(event->GetUserData());
    if (script == nullptr) {
        TV_LOG_ERROR("scriptItemInfo is null ");
        return;
    }
    // Of the script just the mediaId is used; the request's first field is set to 0.
    const UseScriptReq request{0, script->mediaId};
    SendCommand(PresenceProtocol::C_REQ_USE_SCRIPT,
                [&request](ACE_OutputCDR& out) { return CdrWrite(out, request); });
}

// Builds one purchase request from a list of items in the first slot and a sequence id in the
// second. Both must be present before anything is built.
void PresenceLinkman::OnBuyItemReq(Event* event) {
    const std::vector<ItemInfo*>* items = PointerParam<std::vector<ItemInfo*>>(event->GetUserData());
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    if (items == nullptr) {
        TV_LOG_ERROR("itemInfos is null ");
        return;
    }
    if (seqId == nullptr) {
        TV_LOG_ERROR("seqId is null ");
        return;
    }
    BuyItemReq request{*seqId, {}};
    for (const ItemInfo* item : *items) {
        // Null entries and items with a non-zero id are left out. Given items with id 0 and
        // template 7, id 5 and template 8, and a null, templateIds becomes {7}. The order of the
        // list is kept, and repeated templates stay repeated.
        if (item != nullptr && item->GetId() == 0) {
            request.templateIds.push_back(item->GetTemplateId());
        }
    }
    // Sent even when the filter left templateIds empty.
    SendCommand(PresenceProtocol::C_REQ_BUY_ITEM,
                [&request](ACE_OutputCDR& out) { return CdrWrite(out, request); });
}

void PresenceLinkman::OnRestoreBodyCardReq(Event* event) {
    SendSeqIdAlone(PresenceProtocol::C_REQ_RESTORE_BODYCARD, event);
}

void PresenceLinkman::OnRestoreFaceReq(Event* event) {
    SendSeqIdAlone(PresenceProtocol::C_REQ_RESTORE_FACE, event);
}

// Shared by both restore requests, which differ only in their protocol code. The sequence id is
// read from the second slot, as in OnBuyItemReq, and the first and third slots are not looked at.
void PresenceLinkman::SendSeqIdAlone(uint16_t code, Event* event) {
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    if (seqId == nullptr) {
        TV_LOG_ERROR("seqId is null ");
        return;
    }
    const SeqIdReq request{*seqId};
    SendCommand(code, [&request](ACE_OutputCDR& out) { return CdrWrite(out, request); });
}

}  // namespace tavlin
