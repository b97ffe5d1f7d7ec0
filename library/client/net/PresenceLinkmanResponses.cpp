// The receiving side of the presence link: commands of the server to network events.

#include <ace/CDR_Stream.h>

#include <string>

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/common/Assert.h"
#include "library/common/EventDispatcher.h"
#include "library/common/NEC.h"

namespace tavlin {

// Ties a command code to the member function that reads its payload. The decoder is a member
// function pointer, so plain handlers and instances of the OnRecord template fit the same column.
// The name serves the log only, and two codes may share one.
struct PresenceLinkman::ResponseRow {
    uint16_t code;
    const char* name;
    void (PresenceLinkman::*decode)(ACE_InputCDR&);
};

// Returns the row for a command code, or null for a code with no row, which the caller has to
// check. The table has static storage, so the returned pointer stays valid after the call. A new
// server command needs a row here; without one, DoExecuteCommand throws away its payload and
// whatever follows it in the stream.
const PresenceLinkman::ResponseRow* PresenceLinkman::FindResponse(uint16_t code) {
    using P = PresenceProtocol;
    using L = PresenceLinkman;
    // The template arguments of a row pick the record type, the event code and the extra pointers.
    // Extra::SeqResult compiles only for a record with both seqId and result, and Extra::Seq only
    // for one with seqId. Extra::None compiles for any record, so choosing it for a reply silently
    // leaves those parameters out. Login answers arrive under two codes, 3 and 10001, and both
    // rows lead to the same decoder.
    static constexpr ResponseRow kRows[] = {
        {BaseProtocol::S_INF_LOGOUT, "BaseProtocol::S_INF_LOGOUT", &L::OnSLogoutInf},
        {3, "PresenceProtocol::S_RSP_LOGIN_PRESENCE", &L::OnLoginPresenceRsp},
        {P::S_RSP_LOGIN_PRESENCE, "PresenceProtocol::S_RSP_LOGIN_PRESENCE", &L::OnLoginPresenceRsp},
        {P::S_INF_VERSION, "PresenceProtocol::S_INF_VERSION", &L::OnVersionInf},
        {P::S_RSP_ROLE, "PresenceProtocol::S_RSP_ROLE", &L::OnDropInteger},
        {P::S_RSP_UPDATE_LIST, "PresenceProtocol::S_RSP_UPDATE_LIST", &L::OnUpdateListRsp},
        {P::S_INF_NOTIFY_USER, "PresenceProtocol::S_INF_NOTIFY_USER", &L::OnNotifyUserInf},
        {P::S_INF_ROLE, "PresenceProtocol::S_INF_ROLE", &L::OnRoleInf},
        {P::S_RSP_GET_IDLE_ANIMATION, "PresenceProtocol::S_RSP_GET_IDLE_ANIMATION", &L::OnIdleAnimationRsp},
        {P::S_RSP_PLAYER_IDLE_ANIMATION, "PresenceProtocol::S_RSP_PLAYER_IDLE_ANIMATION",
         &L::OnRecord<PlayerIdleAnimationRsp, NEC::PlayIdleAnimation, Extra::SeqResult>},
        {P::S_RSP_TOKEN, "PresenceProtocol::S_RSP_TOKEN",
         &L::OnRecord<TokenRsp, NEC::TokenInfo, Extra::SeqResult>},
        {P::S_INF_UPDATE_COINS_TOKEN, "PresenceProtocol::S_INF_UPDATE_COINS_TOKEN",
         &L::OnUpdateCoinsTokenInf},
        {P::S_RSP_PLAYER_INFO_LIST, "PresenceProtocol::S_RSP_PLAYER_INFO_LIST",
         &L::OnRecord<PlayerInfoListRsp, NEC::SetPlayerInfoList, Extra::SeqResult>},
        {P::S_RSP_SCRIPT_CATEGORIES, "PresenceProtocol::S_RSP_SCRIPT_CATEGORIES",
         &L::OnRecord<CategoriesRsp, NEC::ScriptCategories, Extra::SeqResult>},
        {P::S_RSP_ANIMATION_CATEGORIES, "PresenceProtocol::S_RSP_ANIMATION_CATEGORIES",
         &L::OnRecord<CategoriesRsp, NEC::AnimationCategories, Extra::SeqResult>},
        {P::S_RSP_ASPECT_CATEGORIES, "PresenceProtocol::S_RSP_ASPECT_CATEGORIES",
         &L::OnRecord<CategoriesRsp, NEC::AspectCategories, Extra::SeqResult>},
        {P::S_RSP_BODYCARD_CATEGORIES, "PresenceProtocol::S_RSP_BODYCARD_CATEGORIES",
         &L::OnRecord<CategoriesRsp, NEC::BodycardCategories, Extra::SeqResult>},
        {P::S_RSP_BACKGROUND_CATEGORIES, "PresenceProtocol::S_RSP_BACKGROUND_CATEGORIES",
         &L::OnRecord<CategoriesRsp, NEC::BackgroundCategories, Extra::SeqResult>},
        {P::S_RSP_SCRIPT_LIST, "PresenceProtocol::S_RSP_SCRIPT_LIST",
         &L::OnRecord<ScriptListRsp, NEC::ScriptList, Extra::SeqResult>},
        {P::S_RSP_ANIMATION_LIST, "PresenceProtocol::S_RSP_ANIMATION_LIST",
         &L::OnRecord<AnimationListRsp, NEC::AnimationList, Extra::SeqResult>},
        {P::S_RSP_ASPECT_LIST, "PresenceProtocol::S_RSP_ASPECT_LIST",
         &L::OnRecord<AspectListRsp, NEC::AspectList, Extra::SeqResult>},
        {P::S_RSP_BODYCARD_LIST, "PresenceProtocol::S_RSP_BODYCARD_LIST",
         &L::OnRecord<BodycardListRsp, NEC::BodycardList, Extra::SeqResult>},
        {P::S_RSP_BACKGROUND_LIST, "PresenceProtocol::S_RSP_BACKGROUND_LIST",
         &L::OnRecord<BackgroundListRsp, NEC::BackgroundList, Extra::SeqResult>},
        {P::S_RSP_FACE_LIST, "PresenceProtocol::S_RSP_FACE_LIST",
         &L::OnRecord<FaceListRsp, NEC::FaceList, Extra::SeqResult>},
        {P::S_RSP_ITEM_INFO_LIST, "PresenceProtocol::S_RSP_ITEM_INFO_LIST",
         &L::OnRecord<ItemInfoListRsp, NEC::ItemInfoList, Extra::Seq>},
        {P::S_RSP_DEFAULT_BODY, "PresenceProtocol::S_RSP_DEFAULT_BODY",
         &L::OnRecord<DefaultBodyRsp, NEC::DefaultBodyRsp, Extra::SeqResult>},
        {P::S_RSP_BUY_ITEM, "PresenceProtocol::S_RSP_BUY_ITEM",
         &L::OnRecord<BuyItemRsp, NEC::BuyItemRsp, Extra::SeqResult>},
        {P::S_RSP_GET_PURCHASE_CAR, "PresenceProtocol::S_RSP_GET_PURCHASE_CAR",
         &L::OnRecord<GetPurchaseCarRsp, NEC::GetPurchaseCar, Extra::SeqResult>},
        {P::S_RSP_USE_ASPECT, "PresenceProtocol::S_RSP_USE_ASPECT",
         &L::OnRecord<UseAspectRsp, NEC::UseAspect, Extra::SeqResult>},
        {P::S_RSP_USE_SCRIPT, "PresenceProtocol::S_RSP_USE_SCRIPT", &L::OnUseScriptRsp},
        {P::S_RSP_USE_BODYCARD, "PresenceProtocol::S_RSP_USE_BODYCARD",
         &L::OnRecord<UseBodycardRsp, NEC::UseBodyCard, Extra::SeqResult>},
        {P::S_RSP_GET_BODYCARD_CONTENT, "PresenceProtocol::S_RSP_GET_BODYCARD_CONTENT",
         &L::OnRecord<GetBodycardContentRsp, NEC::BodycardContent, Extra::SeqResult>},
        {P::S_RSP_RESTORE_BODYCARD, "PresenceProtocol::S_RSP_RESTORE_BODYCARD",
         &L::OnRecord<RestoreBodycardRsp, NEC::RestoreBodyCard, Extra::SeqResult>},
        {P::S_RSP_RESTORE_FACE, "PresenceProtocol::S_RSP_RESTORE_FACE",
         &L::OnRecord<RestoreFaceRsp, NEC::RestoreFace, Extra::SeqResult>},
        {P::S_RSP_USING_ITEMS, "PresenceProtocol::S_RSP_USING_ITEMS", &L::OnDropInteger},
        {P::S_INF_USING_ITEMS, "PresenceProtocol::S_INF_USING_ITEMS", &L::OnUsingItemsInf},
        {P::S_RSP_PLAYER_USING_ITEMS_LIST, "PresenceProtocol::S_RSP_PLAYER_USING_ITEMS_LIST",
         &L::OnRecord<PlayerUsingItemRsp, NEC::SetPlayerUsingItem, Extra::SeqResult>},
        {P::S_RSP_ASPECT_PACK, "PresenceProtocol::S_RSP_ASPECT_PACK",
         &L::OnRecord<AspectPackRsp, NEC::PackAspectList, Extra::SeqResult>},
        {P::S_RSP_BODYCARD_PACK, "PresenceProtocol::S_RSP_BODYCARD_PACK",
         &L::OnRecord<BodycardPackRsp, NEC::PackBodyCardList, Extra::SeqResult>},
        {P::S_RSP_INTRO, "PresenceProtocol::S_RSP_INTRO",
         &L::OnRecord<IntroRsp, NEC::IntroInfo, Extra::SeqResult>},
        {P::S_RSP_DOMAIN, "PresenceProtocol::S_RSP_DOMAIN",
         &L::OnRecord<DomainRsp, NEC::DomainInf, Extra::None>},
        {P::S_REQ_QUERY_CHAT, "PresenceProtocol::S_REQ_QUERY_CHAT", &L::OnServerQueryChatReq},
        {P::S_RSP_QUERY_CHAT, "PresenceProtocol::S_RSP_QUERY_CHAT",
         &L::OnRecord<ServerQueryChatRsp, NEC::QueryChatRsp, Extra::SeqResult>},
        {P::S_INF_CHAT_HOST, "PresenceProtocol::S_INF_CHAT_HOST",
         &L::OnRecord<ChatHostInf, NEC::ChatHost, Extra::None>},
        {P::S_RSP_CHAT_ANIMATIONS, "PresenceProtocol::S_RSP_CHAT_ANIMATIONS",
         &L::OnRecord<ChatAnimationsRsp, NEC::ChatAnimation, Extra::SeqResult>},
        {P::S_RSP_CANCEL_QUERY_CHAT, "PresenceProtocol::S_RSP_CANCEL_QUERY_CHAT", &L::OnCancelQueryChatRsp},
        {P::S_INF_CANCEL_QUERY_CHAT, "PresenceProtocol::S_INF_CANCEL_QUERY_CHAT", &L::OnCancelQueryChatInf},
        {P::S_INF_ONLINE_PARAM, "PresenceProtocol::S_INF_ONLINE_PARAM",
         &L::OnRecord<OnlineParamInf, NEC::OnlineParam, Extra::None>},
        {P::S_INF_PET_MESSAGE_ITEM, "PresenceProtocol::S_INF_PET_MESSAGE_ITEM",
         &L::OnRecord<PetMessageItemInf, NEC::PetMessage, Extra::None>},
        {P::S_INF_PLAY_PET_ITEM, "PresenceProtocol::S_INF_PLAY_PET_ITEM",
         &L::OnRecord<PetMessageItemInf, NEC::PlayPetItem, Extra::None>},
        {P::S_INF_NOT_PLAY_PET_MSG, "PresenceProtocol::S_INF_NOT_PLAY_PET_MSG",
         &L::OnRecord<NotPlayPetMsgInf, NEC::NotPlayPetMsg, Extra::None>},
        {P::S_INF_PET_LIST, "PresenceProtocol::S_INF_PET_LIST",
         &L::OnRecord<PetListInf, NEC::PetList, Extra::None>},
        {P::S_INF_BUY_PET, "PresenceProtocol::S_INF_BUY_PET",
         &L::OnRecord<BuyPetInf, NEC::BuyPet, Extra::None>},
        {P::S_INF_LOST_PET, "PresenceProtocol::S_INF_LOST_PET",
         &L::OnRecord<LostPetInf, NEC::LostPet, Extra::None>},
        {P::S_INF_PET_CHANGE_APPEARANCE, "PresenceProtocol::S_INF_PET_CHANGE_APPEARANCE",
         &L::OnRecord<PetChangeAppearanceInf, NEC::PetChangeAppearance, Extra::None>},
        {P::S_RSP_USE_SUIT, "PresenceProtocol::S_RSP_USE_SUIT",
         &L::OnRecord<UseAspectRsp, NEC::UseSuit, Extra::SeqResult>},
        {P::S_RSP_USER_ITEMS, "PresenceProtocol::S_RSP_USER_ITEMS",
         &L::OnRecord<UserItemsRsp, NEC::UserItems, Extra::SeqResult>},
        {P::S_RSP_EXPRESSION_CATEGORIES, "PresenceProtocol::S_RSP_EXPRESSION_CATEGORIES",
         &L::OnRecord<CategoriesRsp, NEC::ExpressionCategories, Extra::SeqResult>},
        {P::S_RSP_EXPRESSION_LIST, "PresenceProtocol::S_RSP_EXPRESSION_LIST",
         &L::OnRecord<ExpressionListRsp, NEC::ExpressionList, Extra::SeqResult>},
    };
    // The scan stops at the first match, so a second row with the same code would never be
    // reached.
    for (const ResponseRow& row : kRows) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

// Looks up the decoder, decides whether the command may raise an event, then runs the decoder on
// the stream. For example, code 10011 before the login is accepted sets mDropping, OnRoleInf still
// reads the whole record, and Deliver releases the event. After a login answer with result 0 the
// same code reaches the dispatcher.
void PresenceLinkman::DoExecuteCommand(uint16_t code, ACE_InputCDR& in) {
    const ResponseRow* row = FindResponse(code);
    if (row == nullptr) {
        // The payload of an unknown command cannot be told from further commands: drop the rest.
        const int32_t cmd = code;
        TV_LOG_ERROR("there some thing no due " << TV_NV(cmd));
        // The condition is constantly false, so this fires wherever assertions are active. The
        // lines below handle the case where execution goes on.
        TV_ASSERT(0 && "there some thing no due ");
        // Consumes everything still unread, which leaves the stream empty rather than positioned
        // inside a payload of unknown length.
        in.skip_bytes(in.length());
        return;
    }
    // Until the server has accepted the login, only its answer and a logout are acted on; the rest
    // is still read so that the commands after it are found.
    mDropping = !mSignedIn && !ActsBeforeSignIn(code);
    if (mDropping) TV_LOG_DEBUG("dropped before sign-in: " << row->name);
    TV_LOG_DEBUG(row->name << "Begin");
    (this->*row->decode)(in);
    TV_LOG_DEBUG(row->name << "End");
    // The flag describes one command and holds only while its decoder runs.
    mDropping = false;
}

// Both login codes have to be listed here as well as in the table. If one were left out,
// OnLoginPresenceRsp would still set mSignedIn, but its LoginPresence event would be released and
// no listener would learn the outcome.
bool PresenceLinkman::ActsBeforeSignIn(uint16_t code) {
    return code == BaseProtocol::S_INF_LOGOUT || code == 3 || code == PresenceProtocol::S_RSP_LOGIN_PRESENCE;
}

// Takes over the event: it goes either to the dispatcher or to Release, so a decoder must not
// touch it afterwards. Decoders send through here and not through mDispatcher, because otherwise
// their events would get past the sign-in check.
void PresenceLinkman::Deliver(Event* event) {
    if (mDropping) {
        // The dispatcher never sees this event, so it has to be released here.
        event->Release();
        return;
    }
    mDispatcher.Send(event);
}

// The decoder for commands whose whole record goes to the listeners. The table takes the address
// of its instances, so the definition has to stay visible in the same translation unit as the
// table. The choice of parameters is made at compile time, which lets records without seqId or
// result use the same template.
template <class R, int32_t Nec, PresenceLinkman::Extra E>
void PresenceLinkman::OnRecord(ACE_InputCDR& in) {
    // A local on the stack: the event carries its address, so a listener that needs the data later
    // has to copy it during delivery.
    R record;
    // A record that cannot be read completely raises no event, so listeners never see a
    // half-filled one.
    if (!Archive(record, in)) {
        return;
    }
    if constexpr (E == Extra::SeqResult) {
        Deliver(MakeNetworkEvent(Nec, &record, &record.seqId, &record.result));
    } else if constexpr (E == Extra::Seq) {
        Deliver(MakeNetworkEvent(Nec, &record, &record.seqId));
    } else {
        Deliver(MakeNetworkEvent(Nec, &record));
    }
}

// Keeps the reason in two places. The event points to the local copy, while mLogoutReason remains
// for the PresenceDisconnected event that OnConnectError or OnDisconnected sends later.
void PresenceLinkman::OnSLogoutInf(ACE_InputCDR& in) {
    SLogoutInf record;
    if (!Archive(record, in)) {
        return;
    }
    auto reason = static_cast<LogoutReason::Enum>(record.reason);
    mLogoutReason = reason;
    TV_LOG_DEBUG("mLogoutReason=" << static_cast<int32_t>(mLogoutReason) << ' ');
    Deliver(MakeNetworkEvent(NEC::NetLogout, &reason));
}

// Moves the link between its signed-out and signed-in states. Result 0 opens it for the other
// commands, and any other value closes it, even if an earlier answer had opened it. An unreadable
// answer leaves the state as it was.
void PresenceLinkman::OnLoginPresenceRsp(ACE_InputCDR& in) {
    LoginPresenceRsp record;
    if (Archive(record, in)) {
        // Set before the event goes out, so the link is already in its new state while listeners
        // run.
        mSignedIn = record.result == 0;
        // The parameter is the outcome itself, true for result 0, and not a pointer into the
        // record.
        Deliver(MakeNetworkEvent(NEC::LoginPresence, record.result == 0));
    }
}

// Serves replies that raise no event. The integer still has to be read, or the next command would
// be looked for in the wrong place.
void PresenceLinkman::OnDropInteger(ACE_InputCDR& in) {
    int32_t dropped = 0;
    Archive(dropped, in);
}

void PresenceLinkman::OnVersionInf(ACE_InputCDR& in) {
    VersionInf record;
    if (Archive(record, in)) {
        Deliver(MakeNetworkEvent(NEC::CheckVersion, &record.version));
    }
}

void PresenceLinkman::OnUpdateListRsp(ACE_InputCDR& in) {
    UpdateListRsp record;
    if (Archive(record, in)) {
        // Only the list is passed on; the count from the wire stays behind.
        Deliver(MakeNetworkEvent(NEC::UpdateList, &record.files));
    }
}

void PresenceLinkman::OnNotifyUserInf(ACE_InputCDR& in) {
    NotifyUserInf record;
    if (Archive(record, in)) {
        Deliver(MakeNetworkEvent(NEC::NotifyUser, &record.content, &record.value));
    }
}

void PresenceLinkman::OnRoleInf(ACE_InputCDR& in) {
    RoleInf record;
    if (Archive(record, in)) {
        Deliver(MakeNetworkEvent(NEC::RoleInf, &record.roleInfo));
    }
}

// The record has neither seqId nor result, so the event carries the record pointer alone.
void PresenceLinkman::OnIdleAnimationRsp(ACE_InputCDR& in) {
    OnRecord<IdleAnimationRsp, NEC::IdleAnimation, Extra::None>(in);
}

void PresenceLinkman::OnUpdateCoinsTokenInf(ACE_InputCDR& in) {
    UpdateCoinsTokenInf record;
    if (Archive(record, in)) {
        // The parameters are in the reverse of the wire order: token first, then coins, followed
        // by a constant 0.
        Deliver(MakeNetworkEvent(NEC::UpdateCoinsToken, &record.token, &record.coins, int32_t{0}));
    }
}

// The record has no seqId, so OnRecord's reply forms do not fit. Listeners get file, text and
// result as parameters 1 to 3; value1 and value2 are read but not passed on.
void PresenceLinkman::OnUseScriptRsp(ACE_InputCDR& in) {
    TV_LOG_FUNC();
    UseScriptRsp record;
    if (Archive(record, in)) {
        Deliver(MakeNetworkEvent(NEC::UseScript, &record.file, &record.text, &record.result));
    }
}

void PresenceLinkman::OnUsingItemsInf(ACE_InputCDR& in) {
    UsingItemsInf record;
    if (Archive(record, in)) {
        Deliver(MakeNetworkEvent(NEC::UsingItemInf, &record.itemInfos));
    }
}

void PresenceLinkman::OnServerQueryChatReq(ACE_InputCDR& in) {
    ServerQueryChatReq record;
    if (Archive(record, in)) {
        // The second parameter is the server's queryId, not a sequence id chosen by the client.
        Deliver(MakeNetworkEvent(NEC::QueryChatReq, &record, &record.queryId));
    }
}

void PresenceLinkman::OnCancelQueryChatRsp(ACE_InputCDR& in) {
    CancelQueryChatRsp record;
    // Only a failure is reported: result 0 raises nothing, while a result of 2 raises an event
    // without parameters. The result is looked at only once the record has been read.
    if (Archive(record, in) && record.result != 0) {
        Deliver(MakeNetworkEvent(NEC::CancelQueryChatFailed));
    }
}

void PresenceLinkman::OnCancelQueryChatInf(ACE_InputCDR& in) {
    CancelQueryChatInf record;
    if (Archive(record, in)) {
        Deliver(MakeNetworkEvent(NEC::CancelQueryChat, &record.inviterId));
    }
}

// A new connection starts signed out, so an acceptance from the previous connection cannot let
// commands through. The link handlers send directly, because no command is being decoded and
// mDropping does not apply.
void PresenceLinkman::OnConnected() {
    mSignedIn = false;
    mDispatcher.Send(MakeNetworkEvent(NEC::PresenceConnected, int32_t{1}));
}

// A failed attempt is reported with the same event as a lost connection, so listeners need one
// handler for both. The parameter points to whatever reason is currently stored.
void PresenceLinkman::OnConnectError() {
    mSignedIn = false;
    mDispatcher.Send(MakeNetworkEvent(NEC::PresenceDisconnected, &mLogoutReason));
}

void PresenceLinkman::OnDisconnected() {
    // Reset ahead of the test-client exit, so the sign-in state is cleared in that mode too and
    // only the event is left out.
    mSignedIn = false;
    if (IsClientTest()) {
        return;
    }
    // The pointer leads to a member and not to a local, so it remains valid after this function
    // returns, for as long as the link object exists.
    mDispatcher.Post(MakeNetworkEvent(NEC::PresenceDisconnected, &mLogoutReason));
}

}  // namespace tavlin
