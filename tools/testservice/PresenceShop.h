#pragma once

// The member's possessions as the stand-in presence server keeps them while it runs: the items the
// member owns (with their item ids), what the desktop figure wears, the points, and the answers to
// the purchase, outfit, transform-card, default-body and face requests built on them.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "tools/testservice/RecordServer.h"

namespace tavlin::testservice {

struct ShopScript {
    std::vector<ItemInfo> owned;   // the member's items, item ids set
    std::vector<ItemInfo> outfit;  // what the desktop figure wears
    std::map<int32_t, std::vector<ItemInfo>> cardContents;  // by the card's template id
    std::vector<ItemInfo> defaultBody;  // the figure a card or face restore goes back to
    int32_t points = 0;
    int32_t nextItemId = 5000;
    int32_t coins = 0;
    bool tellsBalance = false;  // a balance notice (coins and points) follows every purchase
};

// The shop's state, shared by the server's thread and the test. Every operation locks.
class MemberShop {
public:
    explicit MemberShop(ShopScript script) : mState(std::move(script)) {}

    ShopScript Get() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mState;
    }
    template <class F>
    auto With(F f) {
        std::lock_guard<std::mutex> lock(mMutex);
        return f(mState);
    }

private:
    mutable std::mutex mMutex;
    ShopScript mState;
};

namespace shop {

inline const ItemInfo* FindTemplate(const std::vector<ItemInfo>& items, int32_t templateId) {
    auto found = std::find_if(items.begin(), items.end(), [&](const ItemInfo& i) { return i.templateId == templateId; });
    return found != items.end() ? &*found : nullptr;
}

inline const ItemInfo* FindItemId(const std::vector<ItemInfo>& items, int32_t itemId) {
    if (itemId == 0) return nullptr;
    auto found = std::find_if(items.begin(), items.end(), [&](const ItemInfo& i) { return i.id == itemId; });
    return found != items.end() ? &*found : nullptr;
}

inline void EraseTemplate(std::vector<ItemInfo>& items, int32_t templateId) {
    std::erase_if(items, [&](const ItemInfo& i) { return i.templateId == templateId; });
}

}  // namespace shop

// Answers the cart (10049), purchase (10047: result 4 when the points are short; a balance notice
// follows a purchase when the script tells it), outfit (10051),
// suit-piece (10103), dress-up restore notice (10061, no answer), card content (10057), card use
// (10055), card restore (10059), default body (10045) and face restore (10062) requests from the
// shop; catalogue gives the shop's record of a template id (null when unknown). A result scripted
// with SetResult is answered instead (nothing changes); HoldReplies keeps a reply back.
inline void AnswerShop(RecordServer& server, std::shared_ptr<MemberShop> memberShop,
                       std::function<const ItemInfo*(int32_t)> catalogue) {
    using P = PresenceProtocol;
    server.Answer<GetPurchaseCarReq>(P::C_REQ_GET_PURCHASE_CAR, [&server, memberShop, catalogue](const GetPurchaseCarReq& r) {
        GetPurchaseCarRsp rsp{r.seqId, server.ResultFor(P::C_REQ_GET_PURCHASE_CAR), {}, {}};
        if (rsp.result == 0) {
            const ShopScript state = memberShop->Get();
            for (int32_t id : r.templateIds) {
                if (const ItemInfo* owned = shop::FindTemplate(state.owned, id)) {
                    rsp.idMappings.push_back({id, owned->id});
                } else if (const ItemInfo* sold = catalogue(id)) {
                    rsp.prices.push_back({id, sold->price, 0});
                }
            }
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_GET_PURCHASE_CAR, rsp).Bytes()};
    });
    server.Answer<BuyItemReq>(P::C_REQ_BUY_ITEM, [&server, memberShop, catalogue](const BuyItemReq& r) {
        BuyItemRsp rsp{r.seqId, server.ResultFor(P::C_REQ_BUY_ITEM), {}};
        if (rsp.result == 0) {
            memberShop->With([&](ShopScript& state) {
                int32_t total = 0;
                for (int32_t id : r.templateIds) {
                    const ItemInfo* sold = catalogue(id);
                    if (!sold) {
                        rsp.result = 1;
                        return;
                    }
                    total += sold->price;
                }
                if (total > state.points) {
                    rsp.result = 4;
                    return;
                }
                state.points -= total;
                for (int32_t id : r.templateIds) {
                    ItemInfo bought = *catalogue(id);
                    bought.id = state.nextItemId++;
                    state.owned.push_back(bought);
                    rsp.itemsMapping.push_back({id, bought.id});
                }
            });
        }
        std::vector<std::string> replies{CommandBody().Add(P::S_RSP_BUY_ITEM, rsp).Bytes()};
        const ShopScript state = memberShop->Get();
        if (rsp.result == 0 && state.tellsBalance) {
            replies.push_back(
                CommandBody().Add(P::S_INF_UPDATE_COINS_TOKEN, UpdateCoinsTokenInf{state.coins, state.points}).Bytes());
        }
        return replies;
    });
    server.Answer<UseAspectReq>(P::C_REQ_USE_ASPECT, [&server, memberShop](const UseAspectReq& r) {
        UseAspectRsp rsp{server.ResultFor(P::C_REQ_USE_ASPECT), r.seqId, {}, {}};
        if (rsp.result == 0) {
            memberShop->With([&](ShopScript& state) {
                for (int32_t itemId : r.currentItemIds) std::erase_if(state.outfit, [&](const ItemInfo& i) { return i.id == itemId; });
                for (int32_t itemId : r.itemIds) {
                    const ItemInfo* owned = shop::FindItemId(state.owned, itemId);
                    if (!owned) continue;
                    shop::EraseTemplate(state.outfit, owned->templateId);
                    state.outfit.push_back(*owned);
                }
            });
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_USE_ASPECT, rsp).Bytes()};
    });
    server.Answer<UserItemsReq>(P::C_REQ_USER_ITEMS, [&server, memberShop](const UserItemsReq& r) {
        UserItemsRsp rsp{server.ResultFor(P::C_REQ_USER_ITEMS), r.seqId, {}};
        const ShopScript state = memberShop->Get();
        for (int32_t id : r.suitItemIds) {
            if (const ItemInfo* owned = shop::FindTemplate(state.owned, id)) rsp.itemInfos.push_back(*owned);
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_USER_ITEMS, rsp).Bytes()};
    });
    server.Expect(P::C_INF_RESTORE_ASPECT, [memberShop](const std::string&) {
        memberShop->With([](ShopScript& state) {
            std::erase_if(state.outfit, [](const ItemInfo& i) { return i.itemType == ItemType::Aspect; });
        });
        return std::vector<std::string>{};
    });
    server.Answer<GetBodycardContentReq>(P::C_REQ_GET_BODYCARD_CONTENT, [&server, memberShop](const GetBodycardContentReq& r) {
        GetBodycardContentRsp rsp;
        rsp.seqId = r.seqId;
        rsp.result = server.ResultFor(P::C_REQ_GET_BODYCARD_CONTENT);
        const ShopScript state = memberShop->Get();
        const auto found = state.cardContents.find(r.templateId);
        if (rsp.result == 0 && found == state.cardContents.end()) rsp.result = 1;
        if (rsp.result == 0) rsp.itemInfos = found->second;
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_GET_BODYCARD_CONTENT, rsp).Bytes()};
    });
    server.Answer<UseBodycardReq>(P::C_REQ_USE_BODYCARD, [&server, memberShop](const UseBodycardReq& r) {
        UseBodycardRsp rsp{server.ResultFor(P::C_REQ_USE_BODYCARD), r.seqId, {}};
        if (rsp.result == 0) {
            memberShop->With([&](ShopScript& state) {
                const ItemInfo* card = shop::FindItemId(state.owned, r.itemId);
                const auto content = card ? state.cardContents.find(card->templateId) : state.cardContents.end();
                if (content == state.cardContents.end()) {
                    rsp.result = 1;
                    return;
                }
                state.outfit = content->second;
                state.outfit.push_back(*card);
                rsp.itemInfos = state.outfit;
            });
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_USE_BODYCARD, rsp).Bytes()};
    });
    server.Answer<SeqIdReq>(P::C_REQ_RESTORE_BODYCARD, [&server, memberShop](const SeqIdReq& r) {
        RestoreBodycardRsp rsp;
        rsp.seqId = r.seqId;
        rsp.result = server.ResultFor(P::C_REQ_RESTORE_BODYCARD);
        if (rsp.result == 0) {
            rsp.itemInfos = memberShop->With([](ShopScript& state) {
                state.outfit = state.defaultBody;
                return state.outfit;
            });
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_RESTORE_BODYCARD, rsp).Bytes()};
    });
    server.Answer<DefaultBodyReq>(P::C_REQ_DEFAULT_BODY, [&server, memberShop](const DefaultBodyReq& r) {
        DefaultBodyRsp rsp;
        rsp.seqId = r.seqId;
        rsp.result = server.ResultFor(P::C_REQ_DEFAULT_BODY);
        if (rsp.result == 0) rsp.itemInfos = memberShop->Get().defaultBody;
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_DEFAULT_BODY, rsp).Bytes()};
    });
    server.Answer<SeqIdReq>(P::C_REQ_RESTORE_FACE, [&server, memberShop](const SeqIdReq& r) {
        RestoreFaceRsp rsp;
        rsp.seqId = r.seqId;
        rsp.result = server.ResultFor(P::C_REQ_RESTORE_FACE);
        if (rsp.result == 0) {
            rsp.itemInfos = memberShop->With([](ShopScript& state) {
                std::erase_if(state.outfit, [](const ItemInfo& i) { return i.itemType == 7; });
                return state.outfit;
            });
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_RESTORE_FACE, rsp).Bytes()};
    });
}

}  // namespace tavlin::testservice
