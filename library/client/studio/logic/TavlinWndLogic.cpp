/*
 * Switches the studio between tabs and answers queries about the current tab kind, the drag broker
 * and the material cell pool. Requests arrive as events; Handle sorts them by channel and code,
 * and replies are written through pointers carried in the event. OnSelectTab replaces the tab
 * logic and drives the owner's panels around it. The switch and the queries share mUsingType, so
 * what a query sees depends on when in the switch it is asked.
 */
#include "library/client/studio/logic/TavlinWndLogic.h"

#include "library/client/items/BuyItemProcessor.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/studio/logic/TabLogicFactory.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/UEC.h"

namespace tavlin {

// The hooks must be filled before a TavlinWndLogic is built, since its constructor reads create
// once and does not try again later.
MaterialWndPoolHooks& GetMaterialWndPoolHooks() {
    static MaterialWndPoolHooks hooks;
    return hooks;
}

TavlinWndLogic::TavlinWndLogic(ITavlinWndPanels* owner) : mOwner(owner) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::UserInterface, this);
        dispatcher->Register(EventType::Logic, this);
    }
    // Made before the pool, because create receives the broker's pointer.
    mItemDragManager = std::make_unique<ItemDragManager>(this);
    if (const auto& create = GetMaterialWndPoolHooks().create) mMaterialWndManager = create(mItemDragManager.get());
}

TavlinWndLogic::~TavlinWndLogic() {
    BuyItemProcessor::FreeFinished();
    // Done while still registered, so events the closing panel sends are still handled here.
    DeleteAllLogic();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    if (mMaterialWndManager) {
        // The pool was given the broker's pointer, so it goes here, before the member
        // mItemDragManager is destroyed after this body.
        if (const auto& destroy = GetMaterialWndPoolHooks().destroy) destroy(mMaterialWndManager);
        mMaterialWndManager = nullptr;
    }
}

void TavlinWndLogic::Handle(Event* event) {
    if (event->GetType() == EventType::UserInterface) {
        switch (event->GetCode()) {
            case UEC::SelectTab:
                TV_LOG_EVENT_BEGIN(UEC::SelectTab);
                OnSelectTab(event);
                TV_LOG_EVENT_END(UEC::SelectTab);
                break;
            case UEC::NeedChangeUsingTab:
                TV_LOG_EVENT_BEGIN(UEC::NeedChangeUsingTab);
                OnUINeedChangeUsingTab(event);
                TV_LOG_EVENT_END(UEC::NeedChangeUsingTab);
                break;
            case UEC::RefreshToken:
                TV_LOG_EVENT_BEGIN(UEC::RefreshToken);
                OnRefreshToken();
                TV_LOG_EVENT_END(UEC::RefreshToken);
                break;
            case UEC::GetItemDragManager:
                TV_LOG_EVENT_BEGIN(UEC::GetItemDragManager);
                OnUIGetItemDragManager(event);
                TV_LOG_EVENT_END(UEC::GetItemDragManager);
                break;
            case UEC::GetMaterialIManager:
                TV_LOG_EVENT_BEGIN(UEC::GetMaterialIManager);
                OnUIGetMaterialIManager(event);
                TV_LOG_EVENT_END(UEC::GetMaterialIManager);
                break;
            default: break;
        }
    } else if (event->GetType() == EventType::Logic) {
        switch (event->GetCode()) {
            case LEC::GetUsingType:
                TV_LOG_EVENT_BEGIN(LEC::GetUsingType);
                OnGetUsingType(event);
                TV_LOG_EVENT_END(LEC::GetUsingType);
                break;
            case LEC::RefreshToken:
                TV_LOG_EVENT_BEGIN(LEC::RefreshToken);
                OnRefreshToken();
                TV_LOG_EVENT_END(LEC::RefreshToken);
                break;
            default: break;
        }
    }
}

void TavlinWndLogic::OnSelectTab(Event* event) {
    const int32_t* typeId = PointerParam<int32_t>(event->GetUserData());
    if (!typeId) {
        TV_LOG_ERROR("typeId is null ");
        return;
    }
    if (*typeId == mUsingType) {
        TV_LOG_DEBUG("same select");
        return;
    }
    // Changed before the teardown, so a kind query sent by the old panel as it closes already gets
    // the new kind.
    mUsingType = *typeId;
    {
        TV_PROFILE_NAMED("tavlin::TavlinWndLogic::DeleteAllLogic");
        DeleteAllLogic();
    }
    // The result needs no null check: Create falls back to NULLTabLogicBase, for an out-of-range
    // kind as well.
    mTabLogic = TabLogicFactory::Create(mUsingType);
    mTabLogic->Enter();
    if (mOwner) mOwner->ShowMainPanel(mUsingType);
    mTabLogic->Activate();
}

void TavlinWndLogic::DeleteAllLogic() {
    // The panel goes first so that it does not outlive the logic behind it. On the first switch
    // there is no logic yet and the reset does nothing.
    if (mOwner) mOwner->DestroyActivePanel();
    mTabLogic.reset();
}

void TavlinWndLogic::OnUINeedChangeUsingTab(Event* event) {
    const int32_t* type = PointerParam<int32_t>(event->GetUserData());
    if (!type) {
        TV_LOG_ERROR("type is null ");
        return;
    }
    // The asked kind and the reply travel in different slots: with tab 3 open, asking 3 writes
    // false and asking 5 writes true.
    bool* ret = PointerParam<bool>(event->GetPayload3());
    if (!ret) {
        TV_LOG_ERROR("ret is null ");
        return;
    }
    *ret = *type != mUsingType;
}

void TavlinWndLogic::OnGetUsingType(Event* event) {
    UsingType::Enum* type = PointerParam<UsingType::Enum>(event->GetUserData());
    if (!type) {
        TV_LOG_ERROR("type is null ");
        return;
    }
    *type = static_cast<UsingType::Enum>(mUsingType);
}

void TavlinWndLogic::OnUIGetItemDragManager(Event* event) {
    ItemDragManager** reply = PointerParam<ItemDragManager*>(event->GetUserData());
    if (!reply) {
        TV_LOG_ERROR("reply is null ");
        return;
    }
    // On an error the caller's pointer keeps its old value, so the caller has to initialise it.
    if (!mItemDragManager) {
        TV_LOG_ERROR("mItemDragManager is null ");
        return;
    }
    *reply = mItemDragManager.get();
}

void TavlinWndLogic::OnUIGetMaterialIManager(Event* event) {
    MaterialWndManager** reply = PointerParam<MaterialWndManager*>(event->GetUserData());
    if (!reply) {
        TV_LOG_ERROR("reply is null ");
        return;
    }
    // Null when no create hook was set at construction, or when the hook returned null.
    if (!mMaterialWndManager) {
        TV_LOG_ERROR("mMaterialWndManager is null ");
        return;
    }
    *reply = mMaterialWndManager;
}

// Serves the RefreshToken codes of both channels. It sends a different code, LEC::GetToken, which
// Handle ignores, so it does not re-enter itself.
void TavlinWndLogic::OnRefreshToken() {
    TokenReq request{0};
    Event* event = Event::Acquire();
    event->SetType(EventType::Logic);
    event->SetCode(LEC::GetToken);
    event->SetUserData(&request);
    Helper::DispatchEvent(event);
}

}  // namespace tavlin
