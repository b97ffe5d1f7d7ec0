/*
 * Runs the trying on, buying, saving and resetting of garments on the edited figure. Buying and
 * saving go through the same steps: ask the cart, fill the pay list, show a box that holds the
 * next request, then act on its reply. Replies arrive separately, so members such as mBuySuit,
 * mAskedItem and mBuyAndSave carry what a reply is for, and pending ids decide whether it belongs
 * here. The desktop figure changes only in SaveToDesktop, after the server accepted the outfit or
 * after the clothes were taken off in a reset.
 */
#include "library/client/studio/itemuse/UseAspectItemLogic.h"

#include <algorithm>
#include <set>
#include <utility>

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/ItemInfos.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/Role.h"
#include "library/client/studio/itemuse/ItemUseStrings.h"
#include "library/client/studio/itemuse/SelfFigure.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"

namespace tavlin {
namespace {

// The purchase result that gets a prompt of its own in OnNetBuyItemRsp.
constexpr int32_t kNotEnoughMoney = 4;

bool IsSuit(const ItemInfo& item) {
    return item.GetItemType() == ItemType::Aspect && item.GetAspectPart() == AspectPart::Suit;
}

// The records of the list that are garments of its first suit.
std::vector<ItemInfo*> GarmentsOfFirstSuit(const std::vector<ItemInfo*>& items) {
    // Null entries are skipped, and a list without a suit gives an empty result. For a suit
    // listing ids 11 and 12, the list {suit 10, 11, 12, 20} gives the records 11 and 12; a second
    // suit's garments are not looked at.
    const auto suit = std::find_if(items.begin(), items.end(),
                                   [](const ItemInfo* item) { return item && item->GetAspectPart() == AspectPart::Suit; });
    if (suit == items.end()) return {};
    std::vector<int32_t> ids;
    (*suit)->GetSuitItemIds(ids);
    std::vector<ItemInfo*> garments;
    for (ItemInfo* item : items) {
        if (item && std::find(ids.begin(), ids.end(), item->GetTemplateId()) != ids.end())
            garments.push_back(item);
    }
    return garments;
}

}  // namespace

// Pack items share the handler of single garments and suits.
UseAspectItemLogic::UseAspectItemLogic() {
    On(EventType::UserInterface, UEC::AddAspectItem, [this](Event* event) { OnUIAddAspectItem(event); });
    On(EventType::UserInterface, UEC::AddPackItem, [this](Event* event) { OnUIAddAspectItem(event); });
    On(EventType::UserInterface, UEC::BuyAspectItem, [this](Event* event) { OnUIBuyAspectItem(event); });
    On(EventType::UserInterface, UEC::ConfirmUseAspect, [this](Event* event) { OnUIConfirmUseAspect(event); });
    On(EventType::UserInterface, UEC::SaveCast, [this](Event*) { OnUISaveCast(); });
    On(EventType::UserInterface, UEC::RestoreCast, [this](Event*) { OnUIRestoreCast(); });
    On(EventType::UserInterface, UEC::ConfirmRestorCast, [this](Event*) { OnUIConfirmRestorCast(); });
    On(EventType::Logic, LEC::SpriteLoaded, [this](Event* event) { OnSpriteLoaded(event); });
    On(EventType::Network, NEC::GetPurchaseCar, [this](Event* event) { OnNetGetPurchaseCar(event); });
    On(EventType::Network, NEC::BuyItemRsp, [this](Event* event) { OnNetBuyItemRsp(event); });
    On(EventType::Network, NEC::UserItems, [this](Event* event) { OnNetUserItems(event); });
    On(EventType::Network, NEC::UseAspect, [this](Event* event) { OnNetUseAspect(event); });
    On(EventType::Network, NEC::ItemInfoList, [this](Event* event) { OnNetItemInfoList(event); });
}

// Clears what would steer a late answer: with mTakeoffAllId at 0, OnSpriteLoaded ignores the last
// take-off, and without mAskedItem a cart reply is read as one about the whole outfit.
void UseAspectItemLogic::OnGiveUp() {
    mTakeoffAllId = 0;
    mBuyAndSave = false;
    mBuySuit = false;
    mAskedItem.reset();
}

void UseAspectItemLogic::OnUIAddAspectItem(Event* event) {
    const ItemInfo* item = PointerParam<ItemInfo>(event->GetUserData());
    if (!item) {
        TV_LOG_ERROR("itemInfo is null ");
        return;
    }
    if (IsSuit(*item)) {
        // The item list reply serves both trying on and buying; left true from an earlier
        // purchase, the flag would open a purchase box here.
        mBuySuit = false;
        TrySuit(*item);
    } else if (mComposeSceneLogic) {
        mComposeSceneLogic->AddAspect(item);
    }
}

// The suit is kept in mSuitItem because the replies are read for its garments only. A suit with an
// instance id asks for the member's own garments, answered in OnNetUserItems; one with id 0 asks
// for the plain records by template id, answered in OnNetItemInfoList.
void UseAspectItemLogic::TrySuit(const ItemInfo& suit) {
    mSuitItem = suit;
    std::vector<int32_t> garments;
    suit.GetSuitItemIds(garments);
    if (suit.GetId() != 0) {
        UserItemsReq request{NewSeqId(), {}, garments};
        SendRequest(LEC::GetUserItem, &request);
    } else {
        ItemInfoListReq request{NewSeqId(), garments};
        SendRequest(LEC::GetItemInfoList, &request);
    }
}

void UseAspectItemLogic::OnNetUserItems(Event* event) {
    if (!TakeReply(event)) return;
    const UserItemsRsp* rsp = PointerParam<UserItemsRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    if (mComposeSceneLogic) {
        // The id comes from Helper and is not stored as mTakeoffAllId, so the load that follows is
        // not mistaken for the end of a reset.
        mComposeSceneLogic->ToggleAspectAsUserAction(mSuitItem, &rsp->itemInfos, GetRoleName(), Helper::NewSeqId());
    }
}

void UseAspectItemLogic::OnNetItemInfoList(Event* event) {
    if (!TakeReply(event)) return;
    const ItemInfoListRsp* rsp = PointerParam<ItemInfoListRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    if (mBuySuit) {
        // The suit goes first, since PurchaseNote names the front item of a shop purchase. The
        // pointers into the reply need to last only through the call, as BuyItems copies the
        // records.
        std::vector<const ItemInfo*> items{&mSuitItem};
        for (const ItemInfo& garment : rsp->itemInfos) items.push_back(&garment);
        BuyItems(items);
    } else if (mComposeSceneLogic) {
        mComposeSceneLogic->ToggleAspectAsUserAction(mSuitItem, &rsp->itemInfos, GetRoleName(), Helper::NewSeqId());
    }
}

// A suit has its garments fetched first, because the purchase lists them with it. Anything else is
// first checked against the cart, so that an owned item is not sold again.
void UseAspectItemLogic::OnUIBuyAspectItem(Event* event) {
    if (RefuseWhileWaiting()) return;
    const ItemInfo* item = PointerParam<ItemInfo>(event->GetUserData());
    if (!item) {
        TV_LOG_ERROR("itemInfo is null ");
        return;
    }
    if (RefuseOut({item->GetTemplateId()})) return;
    if (IsSuit(*item)) {
        mBuySuit = true;
        TrySuit(*item);
    } else {
        AskWhetherOwned(*item);
    }
}

void UseAspectItemLogic::AskWhetherOwned(const ItemInfo& item) {
    // Marks the next cart reply as the answer about this one item. The record is copied because
    // the reply is searched only for ids, while the prompt and the purchase need the name and the
    // rest.
    mAskedItem = item;
    GetPurchaseCarReq request;
    request.templateIds.push_back(item.GetTemplateId());
    request.seqId = NewSeqId();
    SendRequest(LEC::GetPurchaseCar, &request, &request.seqId);
}

// mPayView holds bare pointers into mPayItems, so the two must change together. Held purchase
// events point at mPayView itself, and a new list therefore changes what an unanswered box would
// buy.
void UseAspectItemLogic::SetPayItems(std::vector<std::unique_ptr<ItemInfo>> items) {
    mPayItems = std::move(items);
    mPayView.clear();
    for (const auto& item : mPayItems) mPayView.push_back(item.get());
}

Event* UseAspectItemLogic::PrepareHeldPurchase(int32_t channel, int32_t code) {
    Event* event = PrepareHeld(channel, code);
    event->SetUserData(&mPayView);
    return event;
}

// The names and prices are changed on copies, so the caller's records stay as they are. With a
// suit at 300 and garments at 120 and 200, the pay list ends up with 300, 0 and 0, a total of 300.
void UseAspectItemLogic::BuyItems(const std::vector<const ItemInfo*>& items) {
    // The confirmation names what the member clicked; the store keeps its first copy.
    std::vector<std::unique_ptr<ItemInfo>> copies;
    for (const ItemInfo* item : items) {
        if (ItemInfoMap* store = Helper::GetItemInfoMap()) store->AddIfAbsent(item->GetTemplateId(), *item);
        copies.push_back(std::make_unique<ItemInfo>(*item));
    }
    SetPayItems(std::move(copies));
    // A suit's garments come with it: the suit's price is what the purchase costs.
    for (ItemInfo* garment : GarmentsOfFirstSuit(mPayView)) garment->price = 0;
    Event* event = PrepareHeldPurchase(EventType::Logic, LEC::BuyItemReq);
    ConfirmBox::ShowBuyAspect(mPayView, event);
    // A purchase from the shop ends with its note; with the flag true, OnNetBuyItemRsp would go on
    // to save the outfit.
    mBuyAndSave = false;
}

void UseAspectItemLogic::OnUISaveCast() {
    if (!BeginSave()) return;
    // When buying, prices and ownership of the worn items are needed before anything can be
    // confirmed, so the cart comes first and UseAspect follows later.
    if (mBuying) {
        GetPurchaseCar();
    } else {
        UseAspect();
    }
}

// Asks about all garments the edited figure wears. mAskedItem is not set here, which is how the
// reply is told from the one to AskWhetherOwned.
void UseAspectItemLogic::GetPurchaseCar() {
    Role* role = GetRole();
    if (!role) {
        TV_LOG_ERROR("role is null ");
        return;
    }
    GetPurchaseCarReq request;
    role->GetAspectIds(request.templateIds);
    request.seqId = NewSeqId();
    SendRequest(LEC::GetPurchaseCar, &request, &request.seqId);
}

void UseAspectItemLogic::OnNetGetPurchaseCar(Event* event) {
    if (!CheckReply(event, ItemUseStrings::kBuyFailed)) {
        mAskedItem.reset();
        return;
    }
    const GetPurchaseCarRsp* rsp = PointerParam<GetPurchaseCarRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        mAskedItem.reset();
        return;
    }
    if (mAskedItem) {
        // Taken out of the member before the answer is acted on, so the next cart reply is read as
        // one about the outfit unless another item is asked for.
        const ItemInfo asked = *std::exchange(mAskedItem, std::nullopt);
        const int32_t templateId = asked.GetTemplateId();
        // The reply lists what has a price and what has an instance id separately. An item found
        // only among the ids is refused as owned; one with a price, or in neither list, goes on to
        // the purchase box.
        const bool priced = std::any_of(rsp->prices.begin(), rsp->prices.end(),
                                        [templateId](const PriceEntry& entry) { return entry.itemId == templateId; });
        const bool owned = std::any_of(rsp->idMappings.begin(), rsp->idMappings.end(),
                                       [templateId](const IdMapping& entry) { return entry.itemId == templateId; });
        // What the member owns is not sold again: the bag already holds it.
        if (owned && !priced) {
            ShowStudioPromptText(FormatResourceString(ItemUseStrings::kOwnedAlready, asked.GetName()), true);
            return;
        }
        BuyItems({&asked});
        return;
    }
    Role* role = GetRole();
    if (!role) {
        TV_LOG_ERROR("role is null ");
        return;
    }
    std::vector<std::unique_ptr<ItemInfo>> toBuy;
    for (const PriceEntry& entry : rsp->prices) {
        const ItemInfo* findItem = role->FindItemInfo(entry.itemId);
        // A priced item that the figure no longer wears ends the whole save, before the pay list
        // or the figure's records have been touched.
        if (!findItem) {
            TV_LOG_ERROR("findItem is null ");
            return;
        }
        auto copy = std::make_unique<ItemInfo>(*findItem);
        // The cart prices what the member does not own: the link buys it, so the total is what is paid.
        copy->id = 0;
        // The cart's price wins over the local record: a garment known at 80 and priced at 100 is
        // shown and paid at 100.
        if (copy->price != entry.price) {
            TV_LOG_NOTICE("price not the same");
            copy->price = entry.price;
        }
        toBuy.push_back(std::move(copy));
    }
    std::vector<int32_t> toBuyIds;
    for (const auto& item : toBuy) toBuyIds.push_back(item->GetTemplateId());
    if (RefuseOut(toBuyIds)) return;
    mOwnedItems.clear();
    for (const IdMapping& owned : rsp->idMappings) {
        // This points at the figure's own record, so the id written here is the one UseAspect
        // later sends. The copy in mOwnedItems is for the box, whose names may be blanked without
        // touching the figure.
        ItemInfo* worn = role->FindItemInfo(owned.itemId);
        if (!worn) continue;  // not worn: nothing to confirm
        worn->id = owned.newId;
        mOwnedItems.push_back(std::make_unique<ItemInfo>(*worn));
    }
    SetPayItems(std::move(toBuy));
    // Outside the buying flow nothing is offered for sale: UseAspect shows its own box and
    // replaces the pay list with the worn items.
    if (!mBuying) {
        UseAspect();
        return;
    }
    // With nothing left to pay, the box's answer goes straight to saving. Otherwise it sends the
    // purchase, and saving waits for the reply: five worn items with two priced give a BuyItemReq
    // for those two, none priced gives ConfirmUseAspect.
    Event* held = mPayItems.empty() ? PrepareHeld(EventType::UserInterface, UEC::ConfirmUseAspect)
                                    : PrepareHeldPurchase(EventType::Logic, LEC::BuyItemReq);
    std::vector<ItemInfo*> owned;
    for (const auto& item : mOwnedItems) owned.push_back(item.get());
    HideSuitGarmentNames(mPayView);
    HideSuitGarmentNames(owned);
    ConfirmBox::ShowBuyAndSaveAspect(mPayView, owned, held);
    // Tells OnNetBuyItemRsp to go on with the save, and PurchaseNote to list each named item.
    mBuyAndSave = true;
}

// Leaves the suit to stand for its garments. The names are cleared in place, so pass copies and
// not the figure's records; PurchaseNote skips the empty names.
void UseAspectItemLogic::HideSuitGarmentNames(const std::vector<ItemInfo*>& items) {
    for (ItemInfo* garment : GarmentsOfFirstSuit(items)) garment->name.clear();
}

void UseAspectItemLogic::OnUIConfirmUseAspect(Event* event) {
    // The box's id must still be pending, so an answer whose request was given up saves nothing.
    if (TakeReply(event)) UseAspect();
}

// Reads the result itself instead of using CheckReply, because a lack of points has its own
// prompt. A shop purchase ends with its note, while one made for a save continues with UseAspect.
void UseAspectItemLogic::OnNetBuyItemRsp(Event* event) {
    if (!TakeReply(event)) return;
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    if (!result || *result != 0) {
        ShowStudioPrompt(result && *result == kNotEnoughMoney ? ItemUseStrings::kNotEnoughPoints
                                                                : ItemUseStrings::kBuyFailed,
                         true);
        TV_LOG_ERROR("result fail");
        return;
    }
    const BuyItemRsp* rsp = PointerParam<BuyItemRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    if (mBuyAndSave) {
        // Reported before the figure is looked up, so the member hears of the purchase even if the
        // save cannot go on. It also has to come before UseAspect, which may replace the pay list
        // the note is made from.
        ReportBought(PurchaseNote());
        Role* role = GetRole();
        if (!role) {
            TV_LOG_ERROR("role is null ");
            return;
        }
        // The bought items get their instance ids on the figure itself, from which UseAspect
        // builds its request. A record still at 0 would be dropped there by RemoveCommonIds.
        for (const ItemMapping& mapping : rsp->itemsMapping) {
            if (ItemInfo* worn = role->FindItemInfo(mapping.templateId)) worn->id = mapping.itemId;
        }
        UseAspect();
        return;
    }
    if (mPayItems.empty()) return;
    ReportBought(PurchaseNote());
}

// Built from the current pay list and mBuyAndSave, so call it before either changes. A shop
// purchase names its first item, the suit if it was one; a save joins the names, so "Coat", "" and
// "Hat" give "Coat、Hat".
std::string UseAspectItemLogic::PurchaseNote() const {
    if (!mBuyAndSave) {
        return mPayItems.empty()
                   ? std::string()
                   : FormatResourceString(ItemUseStrings::kBoughtAspect, mPayItems.front()->GetName());
    }
    std::string names;
    for (const auto& item : mPayItems) {
        if (item->GetName().empty()) continue;
        if (!names.empty()) names += "、";
        names += item->GetName();
    }
    return FormatResourceString(ItemUseStrings::kBought, names);
}

// Leaves in each list the ids that only that list has, without zeros. Both sets are filled before
// anything is erased, otherwise a shared id removed from a would stay in b: {0, 7, 8} and {7, 9}
// become {8} and {9}.
void UseAspectItemLogic::RemoveCommonIds(std::vector<int32_t>& a, std::vector<int32_t>& b) {
    const std::set<int32_t> inA(a.begin(), a.end());
    const std::set<int32_t> inB(b.begin(), b.end());
    std::erase_if(a, [&](int32_t id) { return id == 0 || inB.contains(id); });
    std::erase_if(b, [&](int32_t id) { return id == 0 || inA.contains(id); });
}

// Sends the server only the difference between the edited figure and the desktop one. The request
// is a member because a held event points at it until the member answers the box.
void UseAspectItemLogic::UseAspect() {
    mUseAspectReq.itemIds.clear();
    mUseAspectReq.currentItemIds.clear();
    Role* wndRole = GetRole();
    if (!wndRole) {
        TV_LOG_ERROR("wndRole is null ");
        return;
    }
    std::vector<int32_t> ids;
    wndRole->GetAspectIds(ids);
    std::vector<std::unique_ptr<ItemInfo>> worn;
    for (int32_t templateId : ids) {
        // The lookup counts on GetAspectIds naming only items that the same role has a record of.
        const ItemInfo* item = wndRole->FindItemInfo(templateId);
        mUseAspectReq.itemIds.push_back(item->GetId());
        worn.push_back(std::make_unique<ItemInfo>(*item));
    }
    Role* role = SelfFigure::Get().GetRole();
    if (!role) {
        TV_LOG_ERROR("role is null ");
        return;
    }
    ids.clear();
    role->GetAspectIds(ids);
    for (int32_t templateId : ids) mUseAspectReq.currentItemIds.push_back(role->FindItemInfo(templateId)->GetId());
    RemoveCommonIds(mUseAspectReq.itemIds, mUseAspectReq.currentItemIds);
    // In the buying flow the member has already confirmed in a box, so the request goes out at
    // once. Otherwise it is held by the save box below.
    if (mBuying) {
        mUseAspectReq.seqId = NewSeqId();
        SendRequest(LEC::UseAspectReq, &mUseAspectReq);
        return;
    }
    Event* event = PrepareHeld(EventType::Logic, LEC::UseAspectReq);
    // The request carries the same id as the held event, so the reply finds it pending whichever
    // of the two the sender reads.
    mUseAspectReq.seqId = mHeldSeqId;
    event->SetUserData(&mUseAspectReq);
    SetPayItems(std::move(worn));
    HideSuitGarmentNames(mPayView);
    ConfirmBox::ShowSaveAspect(mPayView, event);
}

// The desktop figure is changed only once the server has accepted the outfit; a refusal leaves it
// as it was. The response must be present, but its content is not used.
void UseAspectItemLogic::OnNetUseAspect(Event* event) {
    if (!CheckReply(event, ItemUseStrings::kSaveAspectFailed)) return;
    if (!PointerParam<UseAspectRsp>(event->GetUserData())) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    SaveToDesktop();
    Helper::SendEvent(EventType::Logic, LEC::RevertUserAction);
}

void UseAspectItemLogic::SaveToDesktop() {
    Role* wndRole = GetRole();
    if (!wndRole) {
        TV_LOG_ERROR("wndRole is null ");
        return;
    }
    ItemInfos items;
    // Takes the figure's whole item set and not just its garments, because Replace rebuilds the
    // desktop figure from this list.
    wndRole->GetAllItems(items);
    SelfFigure::Get().Replace(items);
    Helper::SendEvent(EventType::Logic, LEC::ClearCategoryCache);
    Helper::PostEvent(EventType::Logic, LEC::PlayerChangeAppearance);
}

// The event carries no held id, so OnUIConfirmRestorCast has no reply to check.
void UseAspectItemLogic::OnUIRestoreCast() {
    Event* event = Event::Acquire();
    event->SetType(EventType::UserInterface);
    event->SetCode(UEC::ConfirmRestorCast);
    ConfirmBox::ShowRestoreAspect(event);
}

void UseAspectItemLogic::OnUIConfirmRestorCast() {
    Role* role = GetRole();
    if (!role) {
        TV_LOG_ERROR("role is null ");
        return;
    }
    std::vector<int32_t> ids;
    role->GetAspectIds(ids);
    // With nothing worn there is no take-off whose load could trigger the save, so it happens
    // right here.
    if (ids.empty()) {
        Helper::SendEvent(EventType::Logic, LEC::RestoreAspectInf);
        Helper::SendEvent(EventType::Logic, LEC::RevertUserAction);
        SaveToDesktop();
        return;
    }
    // The items and the role's name are copied because the take-offs change the role while the
    // loop is still running.
    ItemInfos worn;
    for (int32_t templateId : ids) worn.PushCopy(*role->FindItemInfo(templateId));
    const std::string roleName = role->mName;
    // Retires the id of a reset still under way, so that its last load cannot save the figure in
    // the middle of this one.
    if (mTakeoffAllId != 0) CheckSeqId(mTakeoffAllId);
    mTakeoffAllId = 0;
    // Only the last take-off is waited for; a take-off may also end within its own call.
    size_t left = worn.Size();
    ItemInfos::ConstIterator walk(worn);
    while (const ItemInfo* item = walk.Next()) {
        // With three items, left runs 2, 1, 0 and only the third take-off gets the awaited id. The
        // id is stored before TakeoffAspect is called, so a load that ends inside that call is
        // already recognised.
        const int32_t seqId = --left == 0 ? (mTakeoffAllId = NewSeqId()) : Helper::NewSeqId();
        TV_LOG_DEBUG(TV_NV(mTakeoffAllId));
        if (mComposeSceneLogic) mComposeSceneLogic->TakeoffAspect(*item, roleName, seqId);
    }
    RequestSent();
    Helper::SendEvent(EventType::Logic, LEC::RestoreAspectInf);
    Helper::SendEvent(EventType::Logic, LEC::RevertUserAction);
}

void UseAspectItemLogic::OnSpriteLoaded(Event* event) {
    const int32_t* seqId = event->GetUserData().Get<int32_t>();
    // Loads of other sprites arrive here too. Zero means that no reset is waiting, and the
    // comparison comes before CheckSeqId so that only the awaited id is used up.
    if (!seqId || *seqId == 0 || *seqId != mTakeoffAllId || !CheckSeqId(*seqId)) return;
    // Cleared before saving, so the finished reset cannot be matched again by a load that the
    // rebuild sets off.
    mTakeoffAllId = 0;
    SaveToDesktop();
}

}  // namespace tavlin
