/*
 * Registers the handlers through which a server prices, sells and dresses a member in items, all
 * working on one shared MemberShop. A decoded request first takes its result from ResultFor, and a
 * non-zero one leaves the shop unchanged. Handlers that change the shop do so inside With, under
 * its lock, while read-only ones work on the copy Get returns. A purchase adds copies with fresh
 * item ids to the owned items, and later outfit and card requests name those ids, whereas cart and
 * purchase requests name template ids.
 */
#include "tools/testservice/PresenceShop.h"

#include <algorithm>

namespace tavlin::testservice {
namespace {

// The garments of the suits among these template ids that the member does not own yet: bought with
// their suit, they come with it.
std::vector<int32_t> GarmentsComingWithSuits(const std::vector<int32_t>& templateIds, const ShopScript& state,
                                           const std::function<const ItemInfo*(int32_t)>& catalogue) {
    // May hold a garment twice when two suits share it, and ids the catalogue does not know, so
    // callers must check for both.
    std::vector<int32_t> garments;
    for (int32_t id : templateIds) {
        const ItemInfo* sold = catalogue(id);
        // A suit already owned brings nothing along: a garment missing from it is then charged
        // like a single item.
        if (!sold || sold->GetItemType() != ItemType::Aspect || sold->GetAspectPart() != AspectPart::Suit ||
            shop::FindTemplate(state.owned, id))
            continue;
        std::vector<int32_t> suitGarments;
        sold->GetSuitItemIds(suitGarments);
        for (int32_t garment : suitGarments) {
            if (!shop::FindTemplate(state.owned, garment)) garments.push_back(garment);
        }
    }
    return garments;
}

bool Contains(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The handlers hold the server by reference, but share ownership of the shop and keep their own
// copy of the catalogue function. That function is called on the server's thread, during a
// purchase with the shop locked, so it must not call back into MemberShop, whose mutex is not
// recursive.
void AnswerShop(RecordServer& server, std::shared_ptr<MemberShop> memberShop,
                std::function<const ItemInfo*(int32_t)> catalogue) {
    using P = PresenceProtocol;
    server.Answer<GetPurchaseCarReq>(
        P::C_REQ_GET_PURCHASE_CAR, [&server, memberShop, catalogue](const GetPurchaseCarReq& r) {
            GetPurchaseCarRsp rsp{r.seqId, server.ResultFor(P::C_REQ_GET_PURCHASE_CAR), {}, {}};
            if (rsp.result == 0) {
                const ShopScript state = memberShop->Get();
                const std::vector<int32_t> free = GarmentsComingWithSuits(r.templateIds, state, catalogue);
                for (int32_t id : r.templateIds) {
                    // An owned template gets a mapping and no price, and one that is neither owned
                    // nor in the catalogue is left out of both lists. With suit 100 at 300 points
                    // containing garment 101 at 120, a cart of 100 and 101 shows 300 and 0.
                    if (const ItemInfo* owned = shop::FindTemplate(state.owned, id)) {
                        rsp.idMappings.push_back({id, owned->id});
                    } else if (const ItemInfo* sold = catalogue(id)) {
                        rsp.prices.push_back({id, Contains(free, id) ? 0 : sold->price, 0});
                    }
                }
            }
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_GET_PURCHASE_CAR, rsp).Bytes()};
        });
    server.Answer<BuyItemReq>(P::C_REQ_BUY_ITEM, [&server, memberShop, catalogue](const BuyItemReq& r) {
        BuyItemRsp rsp{r.seqId, server.ResultFor(P::C_REQ_BUY_ITEM), {}};
        if (rsp.result == 0) {
            // The whole purchase runs under one lock, so the points checked are the points
            // charged. The first pass only checks and adds up, which lets both early returns leave
            // the shop as it was.
            memberShop->With([&](ShopScript& state) {
                const std::vector<int32_t> free = GarmentsComingWithSuits(r.templateIds, state, catalogue);
                int32_t total = 0;
                std::vector<int32_t> charged;  // a template named twice is bought once
                for (int32_t id : r.templateIds) {
                    // The catalogue is asked before ownership, so one unknown id fails the whole
                    // purchase, even if the member owns that template.
                    const ItemInfo* sold = catalogue(id);
                    if (!sold) {
                        rsp.result = 1;
                        return;
                    }
                    // With suit 100 at 300 containing garment 101, and item 200 at 150, a request
                    // for 100, 101, 200, 200 totals 450. A member with 500 points keeps 50; one
                    // with 400 gets result 4.
                    if (Contains(free, id) || Contains(charged, id) || shop::FindTemplate(state.owned, id))
                        continue;
                    charged.push_back(id);
                    total += sold->price;
                }
                if (total > state.points) {
                    rsp.result = 4;
                    return;
                }
                state.points -= total;
                std::vector<int32_t> given = r.templateIds;
                for (int32_t garment : free) {
                    // Garments the catalogue does not know are dropped here because the loop below
                    // dereferences its record unchecked; the requested ids already passed that
                    // test above.
                    if (!Contains(given, garment) && catalogue(garment)) given.push_back(garment);
                }
                // Items join the owned list as the loop runs, so a template named twice finds its
                // first copy the second time. With the next item id at 5000, a request for 100,
                // 100 maps both entries to 5000 and uses up one id.
                for (int32_t id : given) {
                    // What the member owns is not bought again: the purchase maps it to the owned copy.
                    if (const ItemInfo* owned = shop::FindTemplate(state.owned, id)) {
                        rsp.itemsMapping.push_back({id, owned->id});
                        continue;
                    }
                    ItemInfo bought = *catalogue(id);
                    bought.id = state.nextItemId++;
                    state.owned.push_back(bought);
                    rsp.itemsMapping.push_back({id, bought.id});
                }
            });
        }
        std::vector<std::string> replies{CommandBody().Add(P::S_RSP_BUY_ITEM, rsp).Bytes()};
        // Get locks the mutex again, so it has to wait until With has returned.
        const ShopScript state = memberShop->Get();
        if (rsp.result == 0 && state.tellsBalance) {
            // The notice is a body of its own after the reply. While purchases are held, the two
            // count as separate held answers and need a release each.
            replies.push_back(
                CommandBody()
                    .Add(P::S_INF_UPDATE_COINS_TOKEN, UpdateCoinsTokenInf{state.coins, state.points})
                    .Bytes());
        }
        return replies;
    });
    server.Answer<UseAspectReq>(P::C_REQ_USE_ASPECT, [&server, memberShop](const UseAspectReq& r) {
        UseAspectRsp rsp{server.ResultFor(P::C_REQ_USE_ASPECT), r.seqId, {}, {}};
        if (rsp.result == 0) {
            memberShop->With([&](ShopScript& state) {
                // Taking off comes before putting on, so an item named in both lists ends up worn.
                for (int32_t itemId : r.currentItemIds)
                    std::erase_if(state.outfit, [&](const ItemInfo& i) { return i.id == itemId; });
                for (int32_t itemId : r.itemIds) {
                    const ItemInfo* owned = shop::FindItemId(state.owned, itemId);
                    // An item id the member does not own is passed over without changing the
                    // result.
                    if (!owned) continue;
                    // Keeps a template from being worn twice when another copy of it is already
                    // on.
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
        // The requested ids are matched against template ids, and pieces the member does not own
        // are simply missing from the reply.
        for (int32_t id : r.suitItemIds) {
            if (const ItemInfo* owned = shop::FindTemplate(state.owned, id)) rsp.itemInfos.push_back(*owned);
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_USER_ITEMS, rsp).Bytes()};
    });
    // Registered with Expect and not Answer, so the body is not decoded, and neither a scripted
    // result nor a hold applies. Items of other types stay on.
    server.Expect(P::C_INF_RESTORE_ASPECT, [memberShop](const std::string&) {
        memberShop->With([](ShopScript& state) {
            std::erase_if(state.outfit, [](const ItemInfo& i) { return i.itemType == ItemType::Aspect; });
        });
        return std::vector<std::string>{};
    });
    server.Answer<GetBodycardContentReq>(
        P::C_REQ_GET_BODYCARD_CONTENT, [&server, memberShop](const GetBodycardContentReq& r) {
            GetBodycardContentRsp rsp;
            rsp.seqId = r.seqId;
            rsp.result = server.ResultFor(P::C_REQ_GET_BODYCARD_CONTENT);
            const ShopScript state = memberShop->Get();
            const auto found = state.cardContents.find(r.templateId);
            // Looks the card up by template id without asking whether the member owns it. Turning
            // a missing entry into result 1 here is what makes reading found below valid.
            if (rsp.result == 0 && found == state.cardContents.end()) rsp.result = 1;
            if (rsp.result == 0) rsp.itemInfos = found->second;
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_GET_BODYCARD_CONTENT, rsp).Bytes()};
        });
    server.Answer<UseBodycardReq>(P::C_REQ_USE_BODYCARD, [&server, memberShop](const UseBodycardReq& r) {
        UseBodycardRsp rsp{server.ResultFor(P::C_REQ_USE_BODYCARD), r.seqId, {}};
        if (rsp.result == 0) {
            memberShop->With([&](ShopScript& state) {
                const ItemInfo* card = shop::FindItemId(state.owned, r.itemId);
                // The request names an owned item, while contents are kept by template id. A card
                // not owned and a card without contents both end at the same iterator, giving
                // result 1 and an unchanged outfit.
                const auto content =
                    card ? state.cardContents.find(card->templateId) : state.cardContents.end();
                if (content == state.cardContents.end()) {
                    rsp.result = 1;
                    return;
                }
                // The contents replace the whole outfit, then the card itself is added last. The
                // card pointer stays valid because it points into the owned items, not the outfit.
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
            // The lambda returns a copy made under the lock, so the reply shows exactly the outfit
            // this request set.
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
        // Only reads the default body; the worn outfit stays as it is.
        if (rsp.result == 0) rsp.itemInfos = memberShop->Get().defaultBody;
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_DEFAULT_BODY, rsp).Bytes()};
    });
    server.Answer<SeqIdReq>(P::C_REQ_RESTORE_FACE, [&server, memberShop](const SeqIdReq& r) {
        RestoreFaceRsp rsp;
        rsp.seqId = r.seqId;
        rsp.result = server.ResultFor(P::C_REQ_RESTORE_FACE);
        if (rsp.result == 0) {
            rsp.itemInfos = memberShop->With([](ShopScript& state) {
                // The reply carries the outfit left after the removal, not the items taken off.
                std::erase_if(state.outfit, [](const ItemInfo& i) { return i.itemType == 7; });
                return state.outfit;
            });
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_RESTORE_FACE, rsp).Bytes()};
    });
}

}  // namespace tavlin::testservice
