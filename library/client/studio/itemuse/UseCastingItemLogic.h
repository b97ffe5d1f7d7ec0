#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/studio/itemuse/UseItemLogic.h"

namespace tavlin {

// The transform cards of the dress-up tab: tries a card on the edited figure (its content from the
// server), buys a card into the backpack, buys and uses the tried card in the shop, uses an owned
// card from the backpack, and restores the default figure. A used or restored card rebuilds the
// desktop figure and queues LEC::PlayerChangeAppearance. The purchase list is a copy kept here.
class UseCastingItemLogic : public UseItemLogic {
public:
    UseCastingItemLogic();
    ~UseCastingItemLogic() override;

    const std::vector<ItemInfo*>& GetPayItems() const { return mPayView; }
    const ItemInfo* GetTriedCard() const { return mTryedBodyCardItem.get(); }

protected:
    void OnGiveUp() override { mBuyToUse = false; }
    std::string PurchaseNote() const override;

private:
    void OnUIAddBodycardItem(Event* event, bool owned);
    void OnUIBuyCastItem(Event* event);
    void OnUISaveCast();
    void BuyTringItemReq();
    void UseBodyCard();
    void OnUIRestoreCast();
    void OnNetBodycardContent(Event* event);
    void OnBuyItemRsp(Event* event);
    void OnNetUseBodyCard(Event* event);
    void OnNetRestoreBodyCard(Event* event);
    void OnSpriteLoaded(Event* event);
    void SetPayItem(const ItemInfo& card);

    int32_t mReplaceSeqId = 0;
    int32_t mUseItemId = 0;
    std::unique_ptr<ItemInfo> mTryedBodyCardItem;
    std::unique_ptr<ItemInfo> mPayItem;
    std::vector<ItemInfo*> mPayView;
    bool mBuyToUse = false;
    UseBodycardReq mUseReq;
};

}  // namespace tavlin
