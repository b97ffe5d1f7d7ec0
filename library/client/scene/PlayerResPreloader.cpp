/*
 * Preloads one player's items in two steps tied together by events. The constructor asks for the
 * item records, and Handle waits for the reply that carries mRequestSeqId. StartPreload then hands
 * the records to mManager, whose listener callbacks end in PostVerdict. mStarted lets the second
 * step run once, and mWaitingIds gathers the requests that share the result.
 */
#include "library/client/scene/PlayerResPreloader.h"

#include <algorithm>

#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/ItemKinds.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneLogic.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

// Decides which form of AddItem StartPreload uses: these kinds are added together with the body
// type, the others without it.
bool TakesBodyType(const ItemInfo& record) {
    const int32_t type = record.GetItemType();
    return type == 1 || type == 2 || type == 3 || type == ItemKind::kType8Item || record.IsType12WithoutExtra();
}

}  // namespace

PlayerResPreloader::PlayerResPreloader(int32_t playerId, const std::vector<int32_t>& itemIds, int32_t seqId,
                                       ResourceManager* manager)
    : mItemIds(itemIds), mWaitingIds{seqId}, mPlayerId(playerId) {
    // Registered before the request goes out, so the reply cannot arrive while nobody listens.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
    RequestItemInfos();
    if (!manager) manager = Helper::GetResourceManager();
    if (manager) mManager = std::make_unique<ResourcePreloadManager>(*manager, *this);
}

PlayerResPreloader::~PlayerResPreloader() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

// The lists are compared in order and with duplicates, so {1, 2} and {2, 1} count as different
// sets.
bool PlayerResPreloader::IsForPlayer(int32_t playerId, const std::vector<int32_t>& itemIds) const {
    return playerId == mPlayerId && itemIds == mItemIds;
}

bool PlayerResPreloader::HasSeqId(int32_t seqId) const {
    return std::find(mWaitingIds.begin(), mWaitingIds.end(), seqId) != mWaitingIds.end();
}

// A repeated id is dropped, since PostVerdict posts one event per entry.
void PlayerResPreloader::AddSeqId(int32_t seqId) {
    if (HasSeqId(seqId)) {
        TV_LOG_NOTICE("same seqid " << TV_NV(seqId));
        return;
    }
    mWaitingIds.push_back(seqId);
}

void PlayerResPreloader::RequestItemInfos() {
    // An id of its own, apart from those in mWaitingIds, ties the reply to this preloader.
    mRequestSeqId = Helper::NewSeqId();
    ItemInfoListReq request;
    request.seqId = mRequestSeqId;
    for (int32_t id : mItemIds) {
        const ItemInfo* record = ItemInfoMap::FindRegistered(id);
        // Props are asked for even when a record is registered. If 5 is unknown, 7 is a registered
        // prop and 9 a registered item of another type, the request holds 5 and 7.
        if (!record || record->GetItemType() == ItemKind::kType8Item) request.itemIds.push_back(id);
    }
    // With nothing to ask, the reply is queued by hand, so both cases go on through Handle.
    // Starting directly would come too early, as the constructor creates mManager after this call.
    if (request.itemIds.empty()) {
        Event* event = Event::Acquire();
        event->SetType(EventType::Logic);
        event->SetCode(LEC::ItemInfoList);
        event->SetPayload2(mRequestSeqId);  // by value: the preloader may be gone at delivery
        Helper::QueueEvent(event);
        return;
    }
    // Points at a local, so it is valid only until this method returns.
    ItemInfoListReq* sent = &request;
    Helper::SendEvent(EventType::Logic, LEC::GetItemInfoList, sent);
}

void PlayerResPreloader::Handle(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::ItemInfoList || mStarted) return;
    int32_t seqId = 0;
    if (!event->GetPayload2().Get(seqId) || seqId != mRequestSeqId) return;
    // Set before the work starts, so a second reply with the same id is ignored.
    mStarted = true;
    StartPreload();
}

int32_t PlayerResPreloader::GetDesktopBodyType() const {
    SceneLogic* logic = DesktopFigureLookup::GetSceneLogic(mPlayerId);
    const Role* role = logic && logic->GetScene() ? logic->GetScene()->GetFirstRole() : nullptr;
    return role ? role->mBodyType : 0;
}

void PlayerResPreloader::StartPreload() {
    // Two passes, because the item that gives the body type may stand behind items that need it.
    // If several do, the last one counts; if none does, the figure on the desktop supplies it. Ids
    // still without a record are left out.
    std::vector<const ItemInfo*> records;
    int32_t bodyType = 0;
    for (int32_t id : mItemIds) {
        const ItemInfo* record = ItemInfoMap::FindRegistered(id);
        if (!record) continue;
        records.push_back(record);
        if (record->GetItemType() == 1 && record->GetType1Part() == 10) bodyType = record->GetTypeValue();
    }
    if (bodyType == 0) bodyType = GetDesktopBodyType();
    if (!mManager) {
        TV_LOG_ERROR("mManager is null ");
        return;
    }
    for (const ItemInfo* record : records) {
        if (TakesBodyType(*record)) {
            mManager->AddItem(*record, bodyType);
        } else {
            mManager->AddItem(*record);
        }
    }
    mManager->Start();
}

// The events are queued rather than sent, so a handler that drops this preloader does not run
// inside the manager's callback or this loop. The ids travel by value for the same reason.
void PlayerResPreloader::PostVerdict(bool done) {
    for (int32_t seqId : mWaitingIds) {
        Event* event = Event::Acquire();
        event->SetType(EventType::Logic);
        event->SetCode(done ? LEC::PlayerPreloadDone : LEC::PlayerPreloadFailed);
        event->SetUserData(seqId);
        event->SetPayload2(mItemIds);
        event->SetPayload3(mPlayerId);
        Helper::QueueEvent(event);
    }
}

}  // namespace tavlin
