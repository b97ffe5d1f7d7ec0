/*
 * Turns a chosen category or tried-on item into an introduction id and announces its record from a
 * cache, asking for it when absent. Both selection paths meet in ShowIntro, which records the id
 * as current before looking it up. A miss goes out as LEC::GetIntroInfo; the answer comes back as
 * NEC::IntroInfo, is cached, and passes through ShowIntro again if its id is still current.
 */
#include "library/client/studio/logic/IntroLogic.h"

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/common/Assert.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"

namespace tavlin {

IntroLogic::IntroLogic() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::UserInterface, this);
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::Network, this);
    }
    // Id 0 gets a default record up front, so ShowIntro(0) announces that record and sends no
    // request.
    mCache.emplace(0, IntroInfo{});
}

IntroLogic::~IntroLogic() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

const IntroInfo* IntroLogic::FindCached(int32_t id) const {
    const auto found = mCache.find(id);
    return found != mCache.end() ? &found->second : nullptr;
}

void IntroLogic::Handle(Event* event) {
    const int32_t code = event->GetCode();
    switch (event->GetType()) {
        case EventType::Logic:
            if (code == LEC::SelectCategoryItem) {
                TV_LOG_EVENT_BEGIN(LEC::SelectCategoryItem);
                OnSelectCategoryItem(event);
                TV_LOG_EVENT_END(LEC::SelectCategoryItem);
            }
            break;
        case EventType::UserInterface:
            if (code == UEC::AddAspectItem || code == UEC::AddBodycardItem || code == UEC::AddPackItem ||
                code == UEC::AddFaceItem) {
                TV_LOG_DEBUG("UEC::" << UEC::Name(code) << "Begin");
                OnUIAddItemInfo(event);
                TV_LOG_DEBUG("UEC::" << UEC::Name(code) << "End");
            }
            break;
        case EventType::Network:
            if (code == NEC::IntroInfo) {
                TV_LOG_EVENT_BEGIN(NEC::IntroInfo);
                OnNetIntroInfo(event);
                TV_LOG_EVENT_END(NEC::IntroInfo);
            }
            break;
        default: break;
    }
}

void IntroLogic::ShowIntro(int32_t id) {
    // Set even on a miss, because OnNetIntroInfo compares against it when the answer arrives.
    mCurrentIntroId = id;
    const auto found = mCache.find(id);
    if (found == mCache.end()) {
        RequestIntro(id);
        return;
    }
    // The event carries a pointer into the map; entries are neither erased nor replaced, so it
    // stays valid for this object's life.
    Helper::SendEvent(EventType::Logic, LEC::UpdataIntroInfo, &found->second);
}

void IntroLogic::RequestIntro(int32_t id) {
    IntroReq request{NewSeqId(), id};
    Event* event = Event::Acquire();
    event->SetType(EventType::Logic);
    event->SetCode(LEC::GetIntroInfo);
    // The event points at a local, so handlers must be done with the request when DispatchEvent
    // returns.
    event->SetUserData(&request);
    Helper::DispatchEvent(event);
}

void IntroLogic::OnSelectCategoryItem(Event* event) {
    CategoryType::Enum kind = CategoryType::Enum{0};
    event->GetUserData().Get(kind);
    if (kind != CategoryType::Aspect && kind != CategoryType::BodyCard && kind != CategoryType::Pack) return;
    const CategoryData* categoryData = nullptr;
    // A query by event: the handler writes its answer through the pointer, and null afterwards
    // means no category data was supplied.
    Helper::SendEvent(EventType::Logic, LEC::GetCurrCategoryData, &categoryData);
    if (!categoryData) {
        TV_ASSERT(categoryData);
        return;
    }
    ShowIntro(categoryData->introId);
}

void IntroLogic::OnUIAddItemInfo(Event* event) {
    const ItemInfo* itemInfo = PointerParam<ItemInfo>(event->GetUserData());
    if (!itemInfo) {
        TV_LOG_ERROR("itemInfo is null ");
        return;
    }
    ShowIntro(GetItemIntroId(*itemInfo));
}

void IntroLogic::OnNetIntroInfo(Event* event) {
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    if (!seqId || !CheckSeqId(*seqId)) return;
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    // A failed answer caches nothing, so choosing the same id again sends a new request.
    if (!result || *result != 0) return;
    const IntroRsp* rsp = PointerParam<IntroRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    // An id already cached keeps its first record.
    mCache.try_emplace(rsp->introInfo.id, rsp->introInfo);
    // If 7 was requested and 9 chosen since, the answer for 7 is at most cached, not shown. The
    // record is present by now, so this call cannot trigger another request.
    if (rsp->introInfo.id == mCurrentIntroId) ShowIntro(mCurrentIntroId);
}

}  // namespace tavlin
