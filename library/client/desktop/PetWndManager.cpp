/*
 * Creates the pet windows and keeps track of each until it is deleted. Acquire takes a window from
 * a ready list, or makes one if the list is empty, and notes it with its kind in mHandedOut.
 * Destroy deletes only what it finds in that map, whether it is called directly or by Handle for a
 * recycled window.
 */
#include "library/client/desktop/PetWndManager.h"

#include "library/client/desktop/PetMessageWnd.h"
#include "library/client/desktop/PetPageWnd.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"

namespace tavlin {

PetWndManager* gPetWndManager = nullptr;

namespace {

// The object is deleted last because both calls before it use it. The handle is tested because
// Acquire also hands out windows whose creation failed.
template <class Wnd>
void DestroyAndDelete(Wnd* wnd) {
    wnd->CloseHtml();
    if (wnd->GetSafeHwnd()) wnd->DestroyWindow();
    delete wnd;
}

}  // namespace

PetWndManager::PetWndManager() {
    CreateMessageWnds(kPreparedMessageWnds);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

PetWndManager::~PetWndManager() {
    // The ready lists and mHandedOut never share a window, since Acquire moves it from one to the
    // other, so the loops and the sweep below delete each window once.
    for (PetMessageWnd* wnd : mMessageWnds) DestroyAndDelete(wnd);
    for (PetItemWnd* wnd : mItemWnds) DestroyAndDelete(wnd);
    for (PetBuyWnd* wnd : mBuyWnds) DestroyAndDelete(wnd);
    mMessageWnds.clear();
    mItemWnds.clear();
    mBuyWnds.clear();
    // Windows whose takers never gave them back.
    while (!mHandedOut.empty()) Destroy(const_cast<ui::Wnd*>(mHandedOut.begin()->first));
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void PetWndManager::CreateMessageWnds(int count) {
    for (int i = 0; i < count; ++i) {
        auto* wnd = new PetMessageWnd();
        if (!wnd->Create()) {
            delete wnd;
            return;
        }
        mMessageWnds.push_back(wnd);
    }
}

template <class Wnd>
Wnd* PetWndManager::Acquire(std::list<Wnd*>& ready, Kind kind) {
    if (ready.empty()) {
        auto* wnd = new Wnd();
        wnd->Create();  // handed out whether or not its window exists
        ready.push_back(wnd);
    }
    Wnd* wnd = ready.front();
    wnd->ShowLoading();
    ready.pop_front();
    // Keyed by the ui::Wnd base pointer, the form in which windows come back, so the addresses
    // compare equal.
    mHandedOut.emplace(static_cast<ui::Wnd*>(wnd), kind);
    return wnd;
}

PetMessageWnd* PetWndManager::AcquireMessageWnd() { return Acquire(mMessageWnds, Kind::Message); }

PetItemWnd* PetWndManager::AcquireItemWnd() { return Acquire(mItemWnds, Kind::Item); }

PetBuyWnd* PetWndManager::AcquireBuyWnd() { return Acquire(mBuyWnds, Kind::Buy); }

bool PetWndManager::DestroyMessageWnd(PetMessageWnd* wnd) { return Destroy(wnd); }

bool PetWndManager::DestroyItemWnd(PetItemWnd* wnd) { return Destroy(wnd); }

bool PetWndManager::DestroyBuyWnd(PetBuyWnd* wnd) { return Destroy(wnd); }

bool PetWndManager::Destroy(ui::Wnd* wnd) {
    const auto found = mHandedOut.find(wnd);
    if (wnd == nullptr || found == mHandedOut.end()) return false;
    // The kind is copied and the entry erased before the window is destroyed. If closing it leads
    // back here, the window is no longer found and is not deleted twice.
    const Kind kind = found->second;
    mHandedOut.erase(found);
    // The map holds base pointers, so the kind restores the concrete type that DestroyAndDelete
    // works on.
    switch (kind) {
        case Kind::Message: DestroyAndDelete(static_cast<PetMessageWnd*>(wnd)); break;
        case Kind::Item: DestroyAndDelete(static_cast<PetItemWnd*>(wnd)); break;
        case Kind::Buy: DestroyAndDelete(static_cast<PetBuyWnd*>(wnd)); break;
    }
    return true;
}

void PetWndManager::Handle(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::RecyclePetWnd) return;
    TV_LOG_EVENT_BEGIN(LEC::RecyclePetWnd);
    if (event->GetUserData().Holds<ui::Wnd*>()) {
        // Only windows still out are destroyed, so a window given back twice goes once.
        if (!Destroy(*event->GetUserData().Get<ui::Wnd*>())) TV_LOG_INFO("not a pet window out");
    }
    TV_LOG_EVENT_END(LEC::RecyclePetWnd);
}

}  // namespace tavlin
