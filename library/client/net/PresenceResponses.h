/*
 * Value structs take in the payloads of the presence server's commands. A decoder creates one on
 * its stack, the coding layer fills it through the references from Wire, and the network event
 * then points to the record or to some of its fields. Those pointers end with the delivery, so
 * listeners copy what they keep. The position of seqId and result varies between replies, so a new
 * record cannot simply be modelled on its neighbour. Some structs are used only as elements or
 * members of others.
 */
#pragma once

// Records the presence server sends, coded by CdrRecord.h in their wire order. Where result
// comes before seqId on the wire, the record keeps that order.

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "library/client/net/CdrRecord.h"
#include "library/client/net/ItemInfo.h"

namespace tavlin {

// The fixed int32_t base matches the result fields of the replies, and the unscoped enum compares
// with them without a cast. A single code is named, so other non-zero results have to be handled
// as unnamed failures.
struct ProtocolResult {
    enum Enum : int32_t { NotEnougthMoney = 4 };
};

// Sign-in, session and chat invitations.

struct LoginPresenceRsp {
    // 0 means accepted and lets the link deliver further commands. As 0 is also the default, the
    // field says nothing until the record has been read successfully.
    int32_t result = 0;
    // No decoder uses it, but it has to be read so that the next command starts at the right
    // place.
    int32_t extra = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.result, s.extra);
    }
};

// The server's logout notice; the reason is a 16-bit value.
struct SLogoutInf {
    // The width is part of the format: an int32_t here would take four bytes where the server
    // sends two.
    uint16_t reason = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.reason);
    }
};

struct VersionInf {
    std::string version;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.version);
    }
};

// count does not bound the list.
struct UpdateListRsp {
    // With count 5 and two texts on the wire, files has two entries. Code that walks the list has
    // to use files.size().
    int32_t count = 0;
    std::vector<std::string> files;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.count, s.files);
    }
};

struct DomainRsp {
    int32_t domainId = 0;
    std::string skinPath;
    std::string checksum;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.domainId, s.skinPath, s.checksum);
    }
};

struct RoleInfo {
    int32_t userId = 0;
    int32_t bodyType = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
    int32_t coins = 0;
    int32_t token = 0;
    int32_t value4 = 0;
    std::string nickName;
    std::string name;
    std::string signature;
    // Stays empty after decoding. Adding it to Wire would make the decoder look for a text that
    // the server does not send.
    std::string extraText;  // not on the wire

    template <class Self>
    static auto Wire(Self& s) {
        // coins and token stand between value3 and value4, so the numbered names do not form one
        // unbroken run.
        return std::tie(s.userId, s.bodyType, s.value2, s.value3, s.coins, s.token, s.value4, s.nickName,
                        s.name, s.signature);
    }
};

// Wraps the role, and OnRoleInf passes on a pointer to the inner RoleInfo, so listeners never see
// this type.
struct RoleInf {
    RoleInfo roleInfo;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.roleInfo);
    }
};

struct NotifyUserInf {
    std::string content;
    int32_t value = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.content, s.value);
    }
};

// coins comes first on the wire, while the UpdateCoinsToken event gives token first.
struct UpdateCoinsTokenInf {
    int32_t coins = 0;
    int32_t token = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.coins, s.token);
    }
};

struct TokenRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    int32_t token = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.token);
    }
};

struct OnlineParamInf {
    int32_t rewardMinutes = 0;
    int32_t rewardPoints = 0;
    int32_t extra1 = 0;
    int32_t extra2 = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.rewardMinutes, s.rewardPoints, s.extra1, s.extra2);
    }
};

// An invitation that the server passes to this client. The client answers with ClientQueryChatRsp,
// which has a queryId field as well.
struct ServerQueryChatReq {
    int32_t inviterId = 0;
    int32_t queryId = 0;
    int32_t roomId = 0;
    std::string inviterName;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.inviterId, s.queryId, s.roomId, s.inviterName);
    }
};

// The outcome of the client's own invitation. seqId comes fourth, after reason, and the two fields
// outside Wire keep their 0 after decoding.
struct ServerQueryChatRsp {
    int32_t userId = 0;
    int32_t result = 0;
    int32_t reason = 0;
    int32_t seqId = 0;
    int32_t extraValue = 0;  // not on the wire
    int32_t gender = 0;      // not on the wire
    std::string firstName;
    std::string secondName;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.userId, s.result, s.reason, s.seqId, s.firstName, s.secondName);
    }
};

// Has no seqId, and OnCancelQueryChatRsp uses result only to tell whether the cancellation failed.
struct CancelQueryChatRsp {
    int32_t value = 0;
    int32_t result = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.value, s.result);
    }
};

struct CancelQueryChatInf {
    int32_t value = 0;
    // The one field the CancelQueryChat event hands on; value is read to get past it.
    int32_t inviterId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.value, s.inviterId);
    }
};

struct ChatHostInf {
    std::string host;
    // Sent as a full 32-bit integer, so its range is wider than that of a port number.
    int32_t port = 0;
    std::string text;
    int32_t roomId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.host, s.port, s.text, s.roomId);
    }
};

// Categories and item lists.

struct CategoryData {
    int32_t id = 0;
    int32_t parentId = 0;
    int32_t introId = 0;
    std::string name;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.id, s.parentId, s.introId, s.name);
    }
};

// Shared by the six category replies. The record does not say which kind it holds, so a listener
// has to go by the event code. result comes before seqId.
struct CategoriesRsp {
    int32_t result = 0;
    int32_t seqId = 0;
    std::vector<CategoryData> categories;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.result, s.seqId, s.categories);
    }
};

// One movie script of the catalogue.
struct ScriptItemInfo {
    int32_t mediaId = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
    std::string text1;
    std::string title;
    std::string text3;

    template <class Self>
    static auto Wire(Self& s) {
        // title lies between text1 and text3; the three texts have the same type, so only their
        // order tells them apart.
        return std::tie(s.mediaId, s.value1, s.value2, s.value3, s.text1, s.title, s.text3);
    }
};

// page comes before categoryId here, whereas the other catalogue lists put the category first.
// Both are int32_t, so copying the order of a sibling would compile and swap them.
struct ScriptListRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    int32_t page = 0;
    int32_t categoryId = 0;
    int32_t pageCount = 0;
    std::vector<ScriptItemInfo> scripts;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.page, s.categoryId, s.pageCount, s.scripts);
    }
};

// Repeats the filters of AnimationListReq before the page, so a listener can tell which selection
// the items belong to. AspectListRsp has the same layout but is a type of its own with its own
// event.
struct AnimationListRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    int32_t categoryId = 0;
    int32_t subCategoryId = 0;
    int32_t bodyType = 0;
    int32_t page = 0;
    int32_t pageCount = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.categoryId, s.subCategoryId, s.bodyType, s.page, s.pageCount,
                        s.itemInfos);
    }
};

struct AspectListRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    int32_t categoryId = 0;
    int32_t subCategoryId = 0;
    int32_t bodyType = 0;
    int32_t page = 0;
    int32_t pageCount = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.categoryId, s.subCategoryId, s.bodyType, s.page, s.pageCount,
                        s.itemInfos);
    }
};

// Like its request it has no subCategoryId, which moves bodyType up to the fourth position.
struct ExpressionListRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    int32_t categoryId = 0;
    int32_t bodyType = 0;
    int32_t page = 0;
    int32_t pageCount = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.categoryId, s.bodyType, s.page, s.pageCount, s.itemInfos);
    }
};

// Has a subcategory but no body type, so page is the fifth value and not the sixth as in
// AspectListRsp.
struct BodycardListRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    int32_t categoryId = 0;
    int32_t subCategoryId = 0;
    int32_t page = 0;
    int32_t pageCount = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.categoryId, s.subCategoryId, s.page, s.pageCount, s.itemInfos);
    }
};

struct BackgroundListRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    int32_t categoryId = 0;
    int32_t page = 0;
    int32_t pageCount = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.categoryId, s.page, s.pageCount, s.itemInfos);
    }
};

// result precedes seqId, the reverse of the other paged lists. Swapped, a successful reply to
// request 7 would read as result 7 with seqId 0.
struct FaceListRsp {
    int32_t result = 0;
    int32_t seqId = 0;
    int32_t bodyType = 0;
    int32_t page = 0;
    int32_t pageCount = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.result, s.seqId, s.bodyType, s.page, s.pageCount, s.itemInfos);
    }
};

// filter comes before bodyType, although AspectPackReq sends bodyType first. A second list of
// plain integers follows the items.
struct AspectPackRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    int32_t page = 0;
    int32_t pageCount = 0;
    int32_t filter = 0;
    int32_t bodyType = 0;
    std::vector<ItemInfo> itemInfos;
    std::vector<int32_t> values;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.page, s.pageCount, s.filter, s.bodyType, s.itemInfos, s.values);
    }
};

struct BodycardPackRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    int32_t page = 0;
    int32_t pageCount = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.page, s.pageCount, s.itemInfos);
    }
};

// The one reply here with a seqId and no result, which is why its row uses Extra::Seq. An empty
// list is the only sign that nothing was found.
struct ItemInfoListRsp {
    int32_t seqId = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.itemInfos);
    }
};

// Starts with result, unlike its request, which starts with seqId.
struct UserItemsRsp {
    int32_t result = 0;
    int32_t seqId = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.result, s.seqId, s.itemInfos);
    }
};

// A notice and not a reply, so it has no seqId. The event points straight to the list.
struct UsingItemsInf {
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.itemInfos);
    }
};

struct IntroInfo {
    int32_t id = 0;
    std::string name;
    std::string description;
    std::string imagePath;
    std::string urlText;
    std::string url;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.id, s.name, s.description, s.imagePath, s.urlText, s.url);
    }
};

// Contains the IntroInfo as a nested record, whose fields follow result in the order of its own
// Wire.
struct IntroRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    IntroInfo introInfo;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.introInfo);
    }
};

// Buying, using and restoring.

// The item whose id is itemId gets newId.
struct IdMapping {
    // An entry {7, 70} means that item 7 is to be known as 70.
    int32_t itemId = 0;
    int32_t newId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.itemId, s.newId);
    }
};

// The item whose id is itemId gets price; the third value is not used.
struct PriceEntry {
    int32_t itemId = 0;
    int32_t price = 0;
    // Has to be read all the same. With the integers 5, 100, 0, 6, 200, 0 the entries are item 5
    // at 100 and item 6 at 200; without this field the second entry would be read as item 0 at
    // price 6.
    int32_t unused = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.itemId, s.price, s.unused);
    }
};

// The two lists are independent, each entry naming its own item, so they need not have equal
// length or order.
struct GetPurchaseCarRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    std::vector<IdMapping> idMappings;
    std::vector<PriceEntry> prices;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.idMappings, s.prices);
    }
};

// A bought catalogue item and the user's new item.
struct ItemMapping {
    // An entry {12, 900} means that catalogue item 12 is now the user's item 900.
    int32_t templateId = 0;
    int32_t itemId = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.templateId, s.itemId);
    }
};

struct BuyItemRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    std::vector<ItemMapping> itemsMapping;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.itemsMapping);
    }
};

// Answers both the aspect and the suit command, which differ in the event they raise. result comes
// first.
struct UseAspectRsp {
    int32_t result = 0;
    int32_t seqId = 0;
    std::vector<int32_t> list1;
    std::vector<int32_t> list2;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.result, s.seqId, s.list1, s.list2);
    }
};

// Has the fields of SeqResultItemsRsp but with result first, so it cannot derive from that struct.
struct UseBodycardRsp {
    int32_t result = 0;
    int32_t seqId = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.result, s.seqId, s.itemInfos);
    }
};

// The reply layout that several body and face replies share: seqId, result and the items.
struct SeqResultItemsRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    std::vector<ItemInfo> itemInfos;

    // The derived replies inherit this function. Self is then deduced as the derived type, and the
    // fields are found in the base, so they need no Wire of their own.
    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.itemInfos);
    }
};

// An empty derived struct adds no fields but gives the reply its own type. A new field for one
// reply belongs in that struct together with its own Wire; adding it to the base would change the
// other replies as well.
struct GetBodycardContentRsp : SeqResultItemsRsp {};

struct RestoreBodycardRsp : SeqResultItemsRsp {};

struct RestoreFaceRsp : SeqResultItemsRsp {};

struct DefaultBodyRsp : SeqResultItemsRsp {};

// Opens with result and two further integers and has no seqId. OnUseScriptRsp passes on file, text
// and result only.
struct UseScriptRsp {
    int32_t result = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    std::string file;
    std::string text;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.result, s.value1, s.value2, s.file, s.text);
    }
};

// Figures, chat animations and pets.

struct IdleAnimationRsp {
    // A single item followed by a list, with no result ahead of them, so a reply that could be
    // read is always delivered as valid.
    ItemInfo animation;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.animation, s.itemInfos);
    }
};

// Extends the layout of IdleAnimationRsp with four leading integers that give the request number,
// the result, the user and the body card.
struct PlayerIdleAnimationRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    int32_t userId = 0;
    int32_t bodyCardId = 0;
    ItemInfo animation;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.userId, s.bodyCardId, s.animation, s.itemInfos);
    }
};

struct PlayerName {
    int32_t userId = 0;
    std::string name;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.userId, s.name);
    }
};

struct PlayerInfoListRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    std::vector<PlayerName> players;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.players);
    }
};

// One user's items, used as an element of PlayerUsingItemRsp, so each user brings an item list of
// his own length.
struct PlayerItems {
    int32_t userId = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.userId, s.itemInfos);
    }
};

struct PlayerUsingItemRsp {
    int32_t seqId = 0;
    int32_t result = 0;
    std::vector<PlayerItems> players;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.seqId, s.result, s.players);
    }
};

// animationItems[i] goes with pairedItems[i].
struct ChatAnimationsRsp {
    // result precedes seqId. The lists are sent separately, so equal length is not assured by the
    // format; PairChatAnimations deals with that.
    int32_t result = 0;
    int32_t seqId = 0;
    std::vector<ItemInfo> animationItems;
    std::vector<ItemInfo> pairedItems;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.result, s.seqId, s.animationItems, s.pairedItems);
    }
};

// Each chat animation with the item at its position in pairedItems. Lists of different lengths
// pair only the positions both have.
inline std::vector<std::pair<ItemInfo, ItemInfo>> PairChatAnimations(const ChatAnimationsRsp& reply) {
    // With three animations and two paired items the count is 2 and the third animation is left
    // out. If either list is empty, the result is empty.
    const size_t count = std::min(reply.animationItems.size(), reply.pairedItems.size());
    std::vector<std::pair<ItemInfo, ItemInfo>> pairs;
    pairs.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Copies both items, so the pairs stay usable after the reply is gone, which matters
        // because a delivered record lives only as long as its delivery.
        pairs.emplace_back(reply.animationItems[i], reply.pairedItems[i]);
    }
    return pairs;
}

struct NotPlayPetMsgInf {
    int32_t value = 0;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.value);
    }
};

// An element of PetListInf. BuyPetInf and LostPetInf have the same two fields but are separate
// types, each bound to its own command and event.
struct PetInfo {
    int32_t petId = 0;
    std::string name;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.petId, s.name);
    }
};

struct PetListInf {
    std::vector<PetInfo> pets;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.pets);
    }
};

struct BuyPetInf {
    int32_t petId = 0;
    std::string name;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.petId, s.name);
    }
};

struct LostPetInf {
    int32_t petId = 0;
    std::string name;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.petId, s.name);
    }
};

// userId tells whose figure the items belong to; there is no seqId because the server sends this
// unasked.
struct PetChangeAppearanceInf {
    int32_t userId = 0;
    std::vector<ItemInfo> itemInfos;

    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.userId, s.itemInfos);
    }
};

}  // namespace tavlin
