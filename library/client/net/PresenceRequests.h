/*
 * Plain value structs give the payload layouts of the client's commands, and the command code is
 * kept outside them. A sender fills in the fields, and the coding layer walks the tuple of
 * references that Wire returns, so the order in that tuple, not the order of declaration, fixes
 * the bytes. Integer fields start at 0 or at a preset page size, so a field nobody sets is still
 * sent with that value. Several structs have the same layout, and then only the command code tells
 * the server what is meant. Nothing here checks ranges or list lengths.
 */
#pragma once

// Records the client sends to the presence server, coded by CdrRecord.h in their wire order.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "library/client/net/CdrRecord.h"

namespace tavlin {

// Sign-in and sign-out.

struct LoginPresenceReq {
    int32_t accountId = 0;
    std::string sessionId;

    // Self is deduced as const or non-const, so one field list can serve both writing a constant
    // record and filling a fresh one. The two directions therefore cannot drift apart.
    template <class Self>
    static auto Wire(Self& s) {
        // std::tie holds references into s, so the tuple must not outlive the record. A field left
        // out of this list is neither sent nor read.
        return std::tie(s.accountId, s.sessionId);
    }
};

struct DomainReq {
    int32_t clientDomainId = 0;
    int32_t webDomainId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.clientDomainId, s.webDomainId);
    }
};

struct UpdateSignatureInf {
    std::string signature;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.signature);
    }
};

// The client's sign-out notice (base command 1).
struct CLogoutInf {
    int32_t userId = 0;
    std::string sessionId;

    template <class Self>
    static auto Wire(Self& s) {
        // The same layout as LoginPresenceReq, an integer followed by the session text.
        return std::tie(s.userId, s.sessionId);
    }
};

// The client's and the server's version texts.
struct UpdateListReq {
    std::string clientVer;
    std::string serverVer;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.clientVer, s.serverVer);
    }
};

// Categories, lists and items; the page size is fixed per list.

// One record for the six kinds; the command code gives the kind.
struct CategoriesReq {
    int32_t seqId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        // The kind appears neither here nor in CategoriesRsp, so a mix-up of command codes would
        // not show in the data.
        return std::tie(s.seqId);
    }
};

struct ScriptListReq {
    int32_t seqId = 0;
    int32_t categoryId = 0;
    // Has to stay in the tuple even though it is 0: without it, page would move into its position
    // and pageSize into that of page.
    int32_t reserved = 0;
    int32_t page = 0;
    int32_t pageSize = 9;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.categoryId, s.reserved, s.page, s.pageSize);
    }
};

struct AnimationListReq {
    int32_t seqId = 0;
    int32_t categoryId = 0;
    int32_t subCategoryId = 0;
    int32_t bodyType = 0;
    int32_t page = 0;
    int32_t pageSize = 9;

    template <class Self>
    static auto Wire(Self& s) {
        // All six fields are int32_t, so swapping two of them still compiles and gives a payload
        // of the same length with the wrong meaning.
        return std::tie(s.seqId, s.categoryId, s.subCategoryId, s.bodyType, s.page, s.pageSize);
    }
};

// Unlike AspectListReq it has no subCategoryId, so bodyType is the third value here and the fourth
// there.
struct ExpressionListReq {
    int32_t seqId = 0;
    int32_t categoryId = 0;
    int32_t bodyType = 0;
    int32_t page = 0;
    int32_t pageSize = 12;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.categoryId, s.bodyType, s.page, s.pageSize);
    }
};

struct BackgroundListReq {
    int32_t seqId = 0;
    int32_t categoryId = 0;
    int32_t page = 0;
    int32_t pageSize = 9;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.categoryId, s.page, s.pageSize);
    }
};

// Has the layout of AnimationListReq; only the preset page size differs, 12 here and 9 there.
struct AspectListReq {
    int32_t seqId = 0;
    int32_t categoryId = 0;
    int32_t subCategoryId = 0;
    int32_t bodyType = 0;
    int32_t page = 0;
    int32_t pageSize = 12;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.categoryId, s.subCategoryId, s.bodyType, s.page, s.pageSize);
    }
};

// Filters by subcategory but not by body type, so page comes fourth.
struct BodycardListReq {
    int32_t seqId = 0;
    int32_t categoryId = 0;
    int32_t subCategoryId = 0;
    int32_t page = 0;
    int32_t pageSize = 12;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.categoryId, s.subCategoryId, s.page, s.pageSize);
    }
};

struct FaceListReq {
    int32_t seqId = 0;
    int32_t bodyType = 0;
    int32_t page = 0;
    int32_t pageSize = 6;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.bodyType, s.page, s.pageSize);
    }
};

// The paging values come before the filters here, the other way round from the list requests
// above. AspectPackRsp returns the last two in the opposite order, filter before bodyType.
struct AspectPackReq {
    int32_t seqId = 0;
    int32_t page = 0;
    int32_t pageSize = 12;
    int32_t bodyType = 0;
    int32_t filter = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.page, s.pageSize, s.bodyType, s.filter);
    }
};

struct BodycardPackReq {
    int32_t seqId = 0;
    int32_t page = 0;
    int32_t pageSize = 12;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.page, s.pageSize);
    }
};

struct ItemInfoListReq {
    int32_t seqId = 0;
    std::vector<int32_t> itemIds;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.itemIds);
    }
};

// Both lists have the same type, so only their position tells them apart: with firstIds {1} and
// suitItemIds {2, 3}, the 1 has to go first.
struct UserItemsReq {
    int32_t seqId = 0;
    std::vector<int32_t> firstIds;
    std::vector<int32_t> suitItemIds;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.firstIds, s.suitItemIds);
    }
};

struct GetBodycardContentReq {
    int32_t seqId = 0;
    int32_t templateId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.templateId);
    }
};

struct DefaultBodyReq {
    int32_t seqId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId);
    }
};

struct IntroReq {
    int32_t seqId = 0;
    int32_t introId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.introId);
    }
};

// Buying, using and saving.

struct TokenReq {
    int32_t seqId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId);
    }
};

// Template ids of the items to buy.
struct BuyItemReq {
    int32_t seqId = 0;
    std::vector<int32_t> templateIds;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.templateIds);
    }
};

// The same layout as BuyItemReq; the command code alone separates the two.
struct GetPurchaseCarReq {
    int32_t seqId = 0;
    std::vector<int32_t> templateIds;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.templateIds);
    }
};

// Wearing items (10051) or a suit (10101).
struct UseAspectReq {
    int32_t seqId = 0;
    std::vector<int32_t> itemIds;
    std::vector<int32_t> currentItemIds;

    template <class Self>
    static auto Wire(Self& s) {
        // itemIds goes before currentItemIds, and swapping the two lists would compile unnoticed.
        return std::tie(s.seqId, s.itemIds, s.currentItemIds);
    }
};

struct UseBodycardReq {
    int32_t seqId = 0;
    int32_t itemId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.itemId);
    }
};

// reserved is sent as 0.
struct UseScriptReq {
    // Fills the first position, where most requests have their seqId. UseScriptRsp carries no
    // seqId either, so a reply cannot be matched to its request by number.
    int32_t reserved = 0;
    int32_t mediaId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.reserved, s.mediaId);
    }
};

// A request that is its sequence id alone.
struct SeqIdReq {
    int32_t seqId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId);
    }
};

// Desktop figures and pets.

struct IdleAnimationReq {
    // Neither this request nor IdleAnimationRsp has a seqId, so the pair cannot be matched by
    // number.
    int32_t figureValue = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.figureValue);
    }
};

struct PlayerIdleAnimationReq {
    int32_t seqId = 0;
    int32_t userId = 0;
    int32_t bodyCardId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.userId, s.bodyCardId);
    }
};

// One pet message; the server sends the same record.
struct PetMessageItemInf {
    // The value and text fields alternate on the wire, so they must not be grouped by type. A
    // change here affects both directions: the server's commands 10091 and 10094 are decoded into
    // this struct too.
    int32_t value1 = 0;
    int32_t value2 = 0;
    std::string text1;
    int32_t value3 = 0;
    int32_t value4 = 0;
    int32_t value5 = 0;
    int32_t value6 = 0;
    std::string text2;
    int32_t value7 = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.value1, s.value2, s.text1, s.value3, s.value4, s.value5, s.value6, s.text2,
                        s.value7);
    }
};

// Chat invitations and other members.

struct ClientQueryChatReq {
    int32_t inviteeId = 0;
    int32_t seqId = 0;
    int32_t roomId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.inviteeId, s.seqId, s.roomId);
    }
};

// The client's answer to the server's ServerQueryChatReq. It carries queryId instead of a seqId,
// and roomId and inviteeRoomId are separate values.
struct ClientQueryChatRsp {
    int32_t inviterId = 0;
    int32_t result = 0;
    int32_t reason = 0;
    int32_t queryId = 0;
    int32_t roomId = 0;
    int32_t inviteeRoomId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.inviterId, s.result, s.reason, s.queryId, s.roomId, s.inviteeRoomId);
    }
};

// The reply, CancelQueryChatRsp, has no seqId field, so the number sent here does not come back in
// it.
struct CancelQueryChatReq {
    int32_t inviteeId = 0;
    int32_t seqId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.inviteeId, s.seqId);
    }
};

// bodyCardId precedes seqId here, while ChatAnimationsRsp starts with result and then seqId.
struct ChatAnimationsReq {
    int32_t bodyCardId = 0;
    int32_t seqId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.bodyCardId, s.seqId);
    }
};

struct PlayerUsingItemReq {
    int32_t seqId = 0;
    std::vector<int32_t> userIds;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.userIds);
    }
};

// The same layout as PlayerUsingItemReq, but the replies differ: names here, item lists there.
struct PlayerInfoListReq {
    int32_t seqId = 0;
    std::vector<int32_t> userIds;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.userIds);
    }
};

}  // namespace tavlin
