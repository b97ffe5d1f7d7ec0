#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/studio/itemuse/UseItemLogic.h"

namespace tavlin {

class Role;

// The dress-up items of the dress-up tab: tries items and suits on the edited figure, buys single
// items, saves the outfit (in the shop through the cart, buying what is not owned) and restores the
// default clothes; a saved or restored look rebuilds the desktop figure and queues
// LEC::PlayerChangeAppearance. The purchase lists are copies kept here, never pointers into pages
// or the item store; names hidden for a confirmation are hidden in those copies only.
class UseAspectItemLogic : public UseItemLogic {
public:
    UseAspectItemLogic();
    virtual void OnNetUseAspect(Event* event);

    // The items of the purchase in progress, as the link reads them.
    const std::vector<ItemInfo*>& GetPayItems() const { return mPayView; }
    const UseAspectReq& GetUseAspectReq() const { return mUseAspectReq; }

    // Every id present in both lists, and every 0, leaves both; the order stays.
    static void RemoveCommonIds(std::vector<int32_t>& a, std::vector<int32_t>& b);
    // Blanks the names of the garments of the first suit in the list.
    static void HideSuitGarmentNames(const std::vector<ItemInfo*>& items);

protected:
    void OnGiveUp() override;
    std::string PurchaseNote() const override;

private:
    void OnUIAddAspectItem(Event* event);
    void OnUIBuyAspectItem(Event* event);
    void OnUIConfirmUseAspect(Event* event);
    void OnUISaveCast();
    void OnUIRestoreCast();
    void OnUIConfirmRestorCast();
    void OnSpriteLoaded(Event* event);
    void OnNetGetPurchaseCar(Event* event);
    void OnNetBuyItemRsp(Event* event);
    void OnNetUserItems(Event* event);
    void OnNetItemInfoList(Event* event);

    void TrySuit(const ItemInfo& suit);
    void BuyItems(const std::vector<const ItemInfo*>& items);
    void GetPurchaseCar();
    // Asks the cart whether the member owns the item before it is offered for sale.
    void AskWhetherOwned(const ItemInfo& item);
    void UseAspect();
    void SaveToDesktop();
    void SetPayItems(std::vector<std::unique_ptr<ItemInfo>> items);
    // A held event of the code with the purchase list.
    Event* PrepareHeldPurchase(int32_t channel, int32_t code);

    int32_t mTakeoffAllId = 0;
    ItemInfo mSuitItem;
    std::vector<std::unique_ptr<ItemInfo>> mPayItems;
    std::vector<ItemInfo*> mPayView;
    // Copies of the owned items a cart confirmation names.
    std::vector<std::unique_ptr<ItemInfo>> mOwnedItems;
    bool mBuyAndSave = false;
    bool mBuySuit = false;
    // The shop's item whose cart answer decides between the purchase and the owned note.
    std::optional<ItemInfo> mAskedItem;
    UseAspectReq mUseAspectReq;
};

}  // namespace tavlin
