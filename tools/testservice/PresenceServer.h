#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/client/net/Linkman.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "tools/testservice/PresenceCatalogue.h"
#include "tools/testservice/PresenceShop.h"
#include "tools/testservice/RecordServer.h"

namespace tavlin::testservice {

// A figure's idle animations: the basic one and further ones.
struct IdleAnimations {
    ItemInfo basic;
    std::vector<ItemInfo> extras;
};

// How the server answers one member's idle-animation request.
struct MemberIdleScript {
    int32_t result = 0;   // 0 success
    bool silent = false;  // true: no answer
    IdleAnimations animations;
};

// What the stand-in presence server knows: the one member it signs in, its domain answer, the
// server version, the member's role record with its reward parameters and balance, the item
// records it knows, the figures' items and idle animations and how it answers token and
// chat-invitation requests.
struct PresenceScript {
    int32_t accountId = 0;
    std::string sessionId;
    DomainRsp domain;
    std::string version = "1.1.8";
    RoleInfo role;
    OnlineParamInf onlineParam;
    UpdateCoinsTokenInf coinsToken;
    std::vector<ItemInfo> items;  // answered by template id
    std::vector<ItemInfo> usingItems;  // what the member wears
    IdleAnimations idleAnimations;     // the member's own; other members' unless scripted below
    std::map<std::pair<int32_t, int32_t>, MemberIdleScript> memberIdles;  // by user id and body card
    std::map<int32_t, std::vector<ItemInfo>> memberOutfits;              // what other members wear
    std::vector<PetInfo> pets;  // the member's pets, sent after the role record when any
    int32_t token = 0;         // the balance token requests get, less what the shop charges later
    int32_t tokenResult = 0;   // 0 success; anything else a failed reply
    bool answersToken = true;  // false: token requests get no answer
    int32_t queryChatResult = 0;        // the answer to an invitation the member sends
    int32_t cancelQueryChatResult = 0;  // 0 success; anything else a failed hang-up
    PresenceCatalogue catalogue;        // the studio's categories, lists and introductions
    ShopScript shop;                    // what the member owns and wears, and the points
    std::vector<ItemInfo> chatAnimations;       // the chat animations of every body card
    std::vector<ItemInfo> pairedChatAnimations;  // their paired ones, at the same positions (may be shorter)
    std::string scriptFile;    // the web host's path every script use is answered with (a sample script)
    int32_t scriptResult = 0;  // the script use's result: 0 success, 4 too few points
    bool followsShop = false;  // the worn items and the sign-in's points are the shop's of the moment
};

// Sign-in rules a test changes while the server runs.
class SignInRules {
public:
    void SetRefusals(int32_t count) {
        std::lock_guard<std::mutex> lock(mMutex);
        mRefusals = count;
    }
    void SetSession(const std::string& sessionId) {
        std::lock_guard<std::mutex> lock(mMutex);
        mSession = sessionId;
    }
    bool Accepts(const std::string& sessionId) const {
        std::lock_guard<std::mutex> lock(mMutex);
        return !mSession.empty() && sessionId == mSession;
    }
    // True (and one fewer left) while refusals are left.
    bool Refuse() {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mRefusals <= 0) return false;
        --mRefusals;
        return true;
    }

private:
    mutable std::mutex mMutex;
    int32_t mRefusals = 0;
    std::string mSession;
};

// A value a test sets while the server's thread reads it.
template <class T>
class Guarded {
public:
    void Set(const T& value) {
        std::lock_guard<std::mutex> lock(mMutex);
        mValue = value;
    }
    std::optional<T> Get() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mValue;
    }

private:
    mutable std::mutex mMutex;
    std::optional<T> mValue;
};

// Signs in the scripted member (any other account or session gets result 1; tests may add refusals
// and a second session). The domain request
// gets the scripted domain followed by the version notice; the role request the role record, the
// reward parameters and the balance notice; the worn-items request the worn items; the idle-animation
// requests the idle animations; the other members' worn-items request the outfits it knows; the
// studio's category, list and introduction requests the catalogue; the purchase, outfit, card and
// face requests the member's shop (PresenceShop.h); the chat-animation request the scripted chat
// animations; a script use the scripted script's address (none with a refusal), whose item ids the
// item-record request answers from the known records; the role request also brings the member's pets
// when any. Keep-alives and the client's logout get no answer. Tests push notices: a logout with a
// reason, an invitation, the unread pet-message count, a notice to the member, a pet's new look, a
// chat host, pet messages and play orders, a bought or lost pet; pet-message replies are recorded.
class PresenceServer : public RecordServer {
public:
    explicit PresenceServer(const PresenceScript& script)
        : mScriptResult(std::make_shared<std::atomic<int32_t>>(script.scriptResult)) {
        using P = PresenceProtocol;
        Answer<LoginPresenceReq>(P::C_REQ_LOGIN_PRESENCE, [script, rules = mSignIn](const LoginPresenceReq& request) {
            bool known = request.accountId == script.accountId &&
                         (request.sessionId == script.sessionId || rules->Accepts(request.sessionId));
            if (known && rules->Refuse()) known = false;
            const LoginPresenceRsp reply{known ? 0 : 1, 0};
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_LOGIN_PRESENCE, reply).Bytes()};
        });
        Answer<DomainReq>(P::C_REQ_DOMAIN, [script](const DomainReq&) {
            return std::vector<std::string>{
                CommandBody().Add(P::S_RSP_DOMAIN, script.domain).Add(P::S_INF_VERSION, VersionInf{script.version}).Bytes()};
        });
        mShop = std::make_shared<MemberShop>(script.shop);
        Expect(P::C_REQ_ROLE, [script, memberShop = mShop](const std::string&) {
            RoleInfo role = script.role;
            UpdateCoinsTokenInf balance = script.coinsToken;
            if (script.followsShop) {
                const int32_t spent = script.shop.points - memberShop->Get().points;
                role.token -= spent;
                balance.token -= spent;
            }
            std::vector<std::string> bodies{CommandBody()
                                                .Add(P::S_INF_ROLE, RoleInf{role})
                                                .Add(P::S_INF_ONLINE_PARAM, script.onlineParam)
                                                .Add(P::S_INF_UPDATE_COINS_TOKEN, balance)
                                                .Bytes()};
            if (!script.pets.empty()) bodies.push_back(CommandBody().Add(P::S_INF_PET_LIST, PetListInf{script.pets}).Bytes());
            return bodies;
        });
        Expect(P::C_REQ_USING_ITEMS, [script, memberShop = mShop](const std::string&) {
            const std::vector<ItemInfo> worn = script.followsShop ? memberShop->Get().outfit : script.usingItems;
            return std::vector<std::string>{CommandBody().Add(P::S_INF_USING_ITEMS, UsingItemsInf{worn}).Bytes()};
        });
        Answer<IdleAnimationReq>(P::C_REQ_GET_IDLE_ANIMATION, [script](const IdleAnimationReq&) {
            const IdleAnimationRsp reply{script.idleAnimations.basic, script.idleAnimations.extras};
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_GET_IDLE_ANIMATION, reply).Bytes()};
        });
        Answer<PlayerIdleAnimationReq>(P::C_REQ_PLAYER_IDLE_ANIMATION, [script](const PlayerIdleAnimationReq& request) {
            MemberIdleScript answer{0, false, script.idleAnimations};
            const auto found = script.memberIdles.find({request.userId, request.bodyCardId});
            if (found != script.memberIdles.end()) answer = found->second;
            if (answer.silent) return std::vector<std::string>{};
            const PlayerIdleAnimationRsp reply{request.seqId,      answer.result,          request.userId,
                                               request.bodyCardId, answer.animations.basic, answer.animations.extras};
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_PLAYER_IDLE_ANIMATION, reply).Bytes()};
        });
        Answer<PlayerUsingItemReq>(P::C_REQ_PLAYER_USING_ITEMS_LIST, [script](const PlayerUsingItemReq& request) {
            PlayerUsingItemRsp reply;
            reply.seqId = request.seqId;
            for (const int32_t userId : request.userIds) {
                const auto found = script.memberOutfits.find(userId);
                if (found != script.memberOutfits.end()) reply.players.push_back(PlayerItems{userId, found->second});
            }
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_PLAYER_USING_ITEMS_LIST, reply).Bytes()};
        });
        // The balance falls by what the shop has charged since the start.
        Answer<TokenReq>(P::C_REQ_TOKEN, [script, memberShop = mShop](const TokenReq& request) {
            if (!script.answersToken) return std::vector<std::string>{};
            const int32_t spent = script.shop.points - memberShop->Get().points;
            const TokenRsp reply{request.seqId, script.tokenResult, script.token - spent};
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_TOKEN, reply).Bytes()};
        });
        Answer<ItemInfoListReq>(P::C_REQ_ITEM_INFO_LIST, [script](const ItemInfoListReq& request) {
            ItemInfoListRsp reply;
            reply.seqId = request.seqId;
            for (const int32_t id : request.itemIds) {
                for (const ItemInfo& item : script.items) {
                    if (item.GetTemplateId() == id) reply.itemInfos.push_back(item);
                }
            }
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_ITEM_INFO_LIST, reply).Bytes()};
        });
        Answer<ClientQueryChatReq>(P::C_REQ_QUERY_CHAT, [script](const ClientQueryChatReq& request) {
            ServerQueryChatRsp reply;
            reply.userId = request.inviteeId;
            reply.result = script.queryChatResult;
            reply.seqId = request.seqId;
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_QUERY_CHAT, reply).Bytes()};
        });
        // An accepted invitation brings the room's chat host.
        Answer<ClientQueryChatRsp>(P::C_RSP_QUERY_CHAT, [room = mInvitationRoom](const ClientQueryChatRsp& reply) {
            std::optional<ChatHostInf> host = room->Get();
            if (reply.result != 0 || !host) return std::vector<std::string>{};
            return std::vector<std::string>{CommandBody().Add(P::S_INF_CHAT_HOST, *host).Bytes()};
        });
        Answer<CancelQueryChatReq>(P::C_REQ_CANCEL_QUERY_CHAT, [script](const CancelQueryChatReq& request) {
            const CancelQueryChatRsp reply{request.inviteeId, script.cancelQueryChatResult};
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_CANCEL_QUERY_CHAT, reply).Bytes()};
        });
        Answer<ChatAnimationsReq>(P::C_REQ_CHAT_ANIMATIONS, [script](const ChatAnimationsReq& request) {
            const ChatAnimationsRsp reply{0, request.seqId, script.chatAnimations, script.pairedChatAnimations};
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_CHAT_ANIMATIONS, reply).Bytes()};
        });
        Answer<UseScriptReq>(P::C_REQ_USE_SCRIPT, [script, result = mScriptResult](const UseScriptReq&) {
            UseScriptRsp reply;
            reply.result = result->load();
            if (reply.result == 0) reply.file = script.scriptFile;
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_USE_SCRIPT, reply).Bytes()};
        });
        AnswerCatalogue(*this, script.catalogue);
        AnswerShop(*this, mShop, [script](int32_t templateId) -> const ItemInfo* {
            if (const ItemInfo* item = shop::FindTemplate(script.items, templateId)) return item;
            for (const CatalogueItem& entry : script.catalogue.items) {
                if (entry.item.templateId == templateId) return &entry.item;
            }
            return nullptr;
        });
    }

    // What the member owns and wears now.
    MemberShop& Shop() { return *mShop; }
    std::shared_ptr<MemberShop> SharedShop() { return mShop; }

    // The next count sign-ins of the member are refused.
    void RefuseSignIns(int32_t count) { mSignIn->SetRefusals(count); }
    // Script uses are answered with this result from now on (4: too few points).
    void SetScriptResult(int32_t result) { mScriptResult->store(result); }
    // The member may also sign in with this session (the one a web re-login named).
    void AcceptSession(const std::string& sessionId) { mSignIn->SetSession(sessionId); }

    bool PushLogout(uint16_t reason) { return Notify(BaseProtocol::S_INF_LOGOUT, SLogoutInf{reason}); }
    // The chat host an accepted invitation brings.
    void SetInvitationRoom(const ChatHostInf& host) { mInvitationRoom->Set(host); }
    bool PushInvitation(const ServerQueryChatReq& invitation) {
        return Notify(PresenceProtocol::S_REQ_QUERY_CHAT, invitation);
    }
    bool PushNotPlayedPetMessage(int32_t messageId) {
        return Notify(PresenceProtocol::S_INF_NOT_PLAY_PET_MSG, NotPlayPetMsgInf{messageId});
    }
    bool PushVersion(const std::string& version) {
        return Notify(PresenceProtocol::S_INF_VERSION, VersionInf{version});
    }
    bool PushNotifyUser(const std::string& content, int32_t value = 0) {
        return Notify(PresenceProtocol::S_INF_NOTIFY_USER, NotifyUserInf{content, value});
    }
    // The chat server and room the member is to enter.
    bool PushChatHost(const ChatHostInf& host) { return Notify(PresenceProtocol::S_INF_CHAT_HOST, host); }
    bool PushPetChangeAppearance(const PetChangeAppearanceInf& inf) {
        return Notify(PresenceProtocol::S_INF_PET_CHANGE_APPEARANCE, inf);
    }
    // A pet message (shown after the notice) or a play order (performed at once) for a figure.
    bool PushPetMessage(const PetMessageItemInf& message) {
        return Notify(PresenceProtocol::S_INF_PET_MESSAGE_ITEM, message);
    }
    bool PushPlayPetItem(const PetMessageItemInf& message) {
        return Notify(PresenceProtocol::S_INF_PLAY_PET_ITEM, message);
    }
    bool PushBuyPet(const BuyPetInf& pet) { return Notify(PresenceProtocol::S_INF_BUY_PET, pet); }
    bool PushLostPet(const LostPetInf& pet) { return Notify(PresenceProtocol::S_INF_LOST_PET, pet); }
    // The member's replies to pet messages, in arrival order.
    std::vector<PetMessageItemInf> PetMessageReplies() {
        return Received<PetMessageItemInf>(PresenceProtocol::C_INF_PET_MESSAGE_REPLY);
    }
    // The numbers the member's own idle-animation requests carried, in arrival order.
    std::vector<int32_t> IdleRequestNumbers() {
        std::vector<int32_t> numbers;
        for (const IdleAnimationReq& request : Received<IdleAnimationReq>(PresenceProtocol::C_REQ_GET_IDLE_ANIMATION)) {
            numbers.push_back(request.figureValue);
        }
        return numbers;
    }

private:
    std::shared_ptr<std::atomic<int32_t>> mScriptResult;
    std::shared_ptr<SignInRules> mSignIn = std::make_shared<SignInRules>();
    std::shared_ptr<Guarded<ChatHostInf>> mInvitationRoom = std::make_shared<Guarded<ChatHostInf>>();
    std::shared_ptr<MemberShop> mShop;
};

}  // namespace tavlin::testservice
