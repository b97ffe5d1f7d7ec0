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
// when any; an invitation the member sends the scripted answer, and when accepted the invitation
// room. Keep-alives and the client's logout get no answer. Tests push notices: a logout with a
// reason, an invitation, the unread pet-message count, a notice to the member, a pet's new look, a
// chat host, pet messages and play orders, a bought or lost pet; pet-message replies are recorded.
class PresenceServer : public RecordServer {
public:
    explicit PresenceServer(const PresenceScript& script);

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
    // The chat host an accepted invitation brings, the member's or one the member sent.
    void SetInvitationRoom(const ChatHostInf& host) { mInvitationRoom->Set(host); }
    bool PushInvitation(const ServerQueryChatReq& invitation) {
        mLastInviter->Set(invitation);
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
    // The last invitation pushed: its inviter's name answers the member's invitation back.
    std::shared_ptr<Guarded<ServerQueryChatReq>> mLastInviter = std::make_shared<Guarded<ServerQueryChatReq>>();
    std::shared_ptr<MemberShop> mShop;
};

}  // namespace tavlin::testservice
