/*
 * Takes a transform card from trying on to wearing through pairs of requests and replies: UI
 * handlers send a request or open a confirmation box with a held event, and network handlers act
 * on the answer. The tried card is kept as a copy in mTryedBodyCardItem, which the content reply,
 * the purchase and the save read later. Saving splits on mBuying: in the shop the card is bought
 * first and the item id from the reply goes to UseBodyCard, otherwise the id of the copy goes
 * there at once. mBuyToUse tells the shared purchase reply which kind of purchase it answers.
 */
#include "library/client/studio/itemuse/UseCastingItemLogic.h"

#include "library/client/movie/ComposeSceneLogic.h"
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

// Result code of a purchase reply that selects the points prompt; any other non-zero code gets the
// general failure prompt.
constexpr int32_t kNotEnoughMoney = 4;

}  // namespace

UseCastingItemLogic::UseCastingItemLogic() {
    On(EventType::UserInterface, UEC::AddBodycardItem, [this](Event* event) { OnUIAddBodycardItem(event, false); });
    On(EventType::UserInterface, UEC::AddPackItem, [this](Event* event) { OnUIAddBodycardItem(event, true); });
    On(EventType::UserInterface, UEC::BuyBodyCardItem, [this](Event* event) { OnUIBuyCastItem(event); });
    On(EventType::UserInterface, UEC::SaveCast, [this](Event*) { OnUISaveCast(); });
    On(EventType::UserInterface, UEC::RestoreCast, [this](Event*) { OnUIRestoreCast(); });
    On(EventType::Network, NEC::BodycardContent, [this](Event* event) { OnNetBodycardContent(event); });
    On(EventType::Network, NEC::BuyItemRsp, [this](Event* event) { OnBuyItemRsp(event); });
    On(EventType::Network, NEC::UseBodyCard, [this](Event* event) { OnNetUseBodyCard(event); });
    On(EventType::Network, NEC::RestoreBodyCard, [this](Event* event) { OnNetRestoreBodyCard(event); });
    On(EventType::Logic, LEC::SpriteLoaded, [this](Event* event) { OnSpriteLoaded(event); });
}

UseCastingItemLogic::~UseCastingItemLogic() = default;

// Keeps its own copy of the card, because the content reply comes as a separate event that no
// longer has this pointer. The figure changes only in OnNetBodycardContent.
void UseCastingItemLogic::OnUIAddBodycardItem(Event* event, bool owned) {
    if (!IsEmpty()) return;
    const ItemInfo* itemInfo = PointerParam<ItemInfo>(event->GetUserData());
    if (!itemInfo) {
        TV_LOG_ERROR("itemInfo is null ");
        return;
    }
    // Only logged, and the try goes on: the content request needs the template id alone.
    if (owned && itemInfo->GetId() <= 0) TV_LOG_ERROR("itemInfo->GetId() > 0 is false ");
    mTryedBodyCardItem = std::make_unique<ItemInfo>(*itemInfo);
    GetBodycardContentReq request{NewSeqId(), itemInfo->GetTemplateId()};
    SendRequest(LEC::GetBodycardContent, &request);
}

void UseCastingItemLogic::OnNetBodycardContent(Event* event) {
    if (!CheckReply(event, ItemUseStrings::kCardContentFailed)) return;
    const GetBodycardContentRsp* rsp = PointerParam<GetBodycardContentRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    if (!mTryedBodyCardItem) {
        TV_LOG_ERROR("mTryedBodyCardItem is null ");
        return;
    }
    ItemInfos items;
    items.PushAll(rsp->itemInfos);
    // The reply brings the content of the card; the card itself is added from the kept copy.
    items.PushCopy(*mTryedBodyCardItem);
    int32_t templateId = mTryedBodyCardItem->GetTemplateId();
    // Both arguments are addresses of locals, so a receiver may use them only during this call.
    Helper::SendEvent(EventType::Logic, LEC::TryBodycardContent, &items, &templateId);
}

// Replaces the copy and the view together, since mPayView holds a bare pointer into mPayItem.
// Changing one without the other would leave the view pointing at a freed item.
void UseCastingItemLogic::SetPayItem(const ItemInfo& card) {
    mPayItem = std::make_unique<ItemInfo>(card);
    mPayView.assign(1, mPayItem.get());
}

void UseCastingItemLogic::OnUIBuyCastItem(Event* event) {
    if (RefuseWhileWaiting()) return;
    const ItemInfo* itemInfo = PointerParam<ItemInfo>(event->GetUserData());
    if (!itemInfo) {
        TV_LOG_ERROR("itemInfo is null ");
        return;
    }
    if (RefuseOut({itemInfo->GetTemplateId()})) return;
    SetPayItem(*itemInfo);
    Event* held = PrepareHeld(EventType::Logic, LEC::BuyItemReq);
    // The held event points at the member vector, not at a copy, so mPayView must stay in place
    // and unchanged until the member answers the box.
    held->SetUserData(&mPayView);
    ConfirmBox::ShowBuyCast(mPayView, held);
    // Makes OnBuyItemRsp stop after the bought note instead of going on to wear the card.
    mBuyToUse = false;
}

void UseCastingItemLogic::OnUISaveCast() {
    if (!BeginSave()) return;
    if (!mTryedBodyCardItem) {
        TV_LOG_DEBUG("no change");
        return;
    }
    if (mBuying) {
        BuyTringItemReq();
        return;
    }
    // A copy with id 0 ends quietly in UseBodyCard, before a box is shown.
    mUseItemId = mTryedBodyCardItem->GetId();
    UseBodyCard();
}

// Needs mTryedBodyCardItem to be set; OnUISaveCast checks that before calling.
void UseCastingItemLogic::BuyTringItemReq() {
    Role* role = GetRole();
    if (!role) {
        TV_LOG_ERROR("role is null ");
        return;
    }
    // The tried card is bought only while the edited figure wears it.
    if (role->mBodycardId != mTryedBodyCardItem->GetTemplateId()) return;
    if (RefuseOut({mTryedBodyCardItem->GetTemplateId()})) return;
    SetPayItem(*mTryedBodyCardItem);
    Event* held = PrepareHeld(EventType::Logic, LEC::BuyItemReq);
    held->SetUserData(&mPayView);
    Role* self = SelfFigure::Get().GetRole();
    ItemInfo* oldCard = self ? self->GetBodycardItem() : nullptr;
    // The box names the card being replaced; with no desktop figure or no card on it, the new card
    // takes that place, so the list never holds null.
    ConfirmBox::ShowBuyNewCast(mPayView, {oldCard ? oldCard : mPayItem.get()}, held);
    mBuyToUse = true;
}

// Serves both purchase kinds. The result code is judged before the body is read, and a missing
// code counts as failure.
void UseCastingItemLogic::OnBuyItemRsp(Event* event) {
    if (!TakeReply(event)) return;
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    if (!result || *result != 0) {
        if (result && *result == kNotEnoughMoney) {
            TV_LOG_DEBUG("ProtocolResult::NotEnougthMoney" << "Begin");
            ShowStudioPrompt(ItemUseStrings::kNotEnoughPoints, true);
            TV_LOG_DEBUG("ProtocolResult::NotEnougthMoney" << "End");
        } else {
            ShowStudioPrompt(ItemUseStrings::kBuyFailed, true);
        }
        TV_LOG_ERROR("result fail");
        return;
    }
    const BuyItemRsp* rsp = PointerParam<BuyItemRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    if (mBuyToUse) {
        // Reported before the mapping is checked, so the member hears of the purchase even when no
        // item id came back to wear.
        if (mPayItem) ReportBought(PurchaseNote());
        if (rsp->itemsMapping.empty()) {
            TV_LOG_ERROR("rsp->itemsMapping.size() is 0 ");
            return;
        }
        // The purchase list holds a single card, so the first mapping gives the id of the new
        // item.
        mUseItemId = rsp->itemsMapping.front().itemId;
        UseBodyCard();
        return;
    }
    if (!mPayItem) return;
    ReportBought(PurchaseNote());
}

std::string UseCastingItemLogic::PurchaseNote() const {
    if (!mPayItem) return {};
    return FormatResourceString(mBuyToUse ? ItemUseStrings::kBought : ItemUseStrings::kBoughtCard,
                                mPayItem->GetName());
}

// Wears the item in mUseItemId. In the shop the member has already confirmed the purchase, so the
// request goes out at once; otherwise a box comes first. The request is a member because the held
// event points at it until the box is answered.
void UseCastingItemLogic::UseBodyCard() {
    if (mUseItemId == 0) return;
    mUseReq = UseBodycardReq{0, mUseItemId};
    if (mBuying) {
        mHeldSeqId = NewSeqId();
        mUseReq.seqId = mHeldSeqId;
        SendRequest(LEC::UseBodyCardReq, &mUseReq, &mHeldSeqId);
        return;
    }
    if (!mTryedBodyCardItem) {
        TV_LOG_ERROR("mTryedBodyCardItem is null ");
        return;
    }
    Event* held = PrepareHeld(EventType::Logic, LEC::UseBodyCardReq);
    // Read after PrepareHeld, so the request carries the id that belongs to this confirmation.
    mUseReq.seqId = mHeldSeqId;
    held->SetUserData(&mUseReq);
    ConfirmBox::ShowSaveCast({mTryedBodyCardItem.get()}, held);
}

void UseCastingItemLogic::OnNetUseBodyCard(Event* event) {
    TV_LOG_FUNC();
    if (!CheckReply(event, ItemUseStrings::kUseCardFailed)) return;
    const UseBodycardRsp* rsp = PointerParam<UseBodycardRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    ItemInfos items;
    items.PushAll(rsp->itemInfos);
    SelfFigure::Get().Replace(items);
    Helper::SendEvent(EventType::Logic, LEC::RevertUserAction);
    if (!mBuying) Helper::SendEvent(EventType::Logic, LEC::ClearCategoryCache);
    // Posted after the sends above, once the desktop figure holds its new items.
    Helper::PostEvent(EventType::Logic, LEC::PlayerChangeAppearance);
}

void UseCastingItemLogic::OnUIRestoreCast() {
    Event* held = PrepareHeld(EventType::Logic, LEC::RestoreBodyCardReq);
    ConfirmBox::ShowRestoreCast(held);
}

// Rebuilds both the edited and the desktop figure, but leaves the appearance event to
// OnSpriteLoaded, when the edited figure has loaded.
void UseCastingItemLogic::OnNetRestoreBodyCard(Event* event) {
    if (!CheckReply(event, ItemUseStrings::kRestoreCardFailed)) return;
    const RestoreBodycardRsp* rsp = PointerParam<RestoreBodycardRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    if (rsp->itemInfos.empty()) TV_LOG_ERROR("rsp->itemInfos.size() > 0 is false ");
    ItemInfos items;
    items.PushAll(rsp->itemInfos);
    // Stored before ReplaceRole, so that OnSpriteLoaded can match a load that ends during the
    // call.
    mReplaceSeqId = Helper::NewSeqId();
    if (mComposeSceneLogic) mComposeSceneLogic->ReplaceRole(items, mReplaceSeqId);
    SelfFigure::Get().Replace(items);
    Helper::SendEvent(EventType::Logic, LEC::RevertUserAction);
}

void UseCastingItemLogic::OnSpriteLoaded(Event* event) {
    const int32_t* seqId = event->GetUserData().Get<int32_t>();
    // Zero means that no rebuild is awaited; without that test, an event carrying 0 would match
    // the idle state.
    if (!seqId || *seqId == 0 || *seqId != mReplaceSeqId) return;
    // Cleared so that one rebuild posts a single appearance event, even if its id is reported
    // twice.
    mReplaceSeqId = 0;
    Helper::PostEvent(EventType::Logic, LEC::PlayerChangeAppearance);
}

}  // namespace tavlin
