#pragma once

#include <list>
#include <map>

#include "library/common/IEventHandler.h"

namespace ui {
class Wnd;
}

namespace tavlin {

class PetMessageWnd;
class PetItemWnd;
class PetBuyWnd;

// Hands out the pet windows and destroys them when given back: two message windows are made in
// advance, every other window on demand. A window handed out belongs to its taker until it comes
// back through LEC::RecyclePetWnd (queued, so it lives until the next delivery) or a Destroy call;
// a window is never reused. Only windows this pool handed out and that have not come back are
// destroyed; anything else given back is left alone. Main thread only.
class PetWndManager : public IEventHandler {
public:
    static constexpr int kPreparedMessageWnds = 2;

    PetWndManager();
    // Destroys every window it still holds or has handed out.
    ~PetWndManager() override;
    PetWndManager(const PetWndManager&) = delete;
    PetWndManager& operator=(const PetWndManager&) = delete;

    // Makes `count` message windows ahead; stops at the first that cannot be created.
    void CreateMessageWnds(int count);
    PetMessageWnd* AcquireMessageWnd();
    PetItemWnd* AcquireItemWnd();
    PetBuyWnd* AcquireBuyWnd();
    // Close the page, destroy the window, delete it; false for a window not handed out by this pool.
    bool DestroyMessageWnd(PetMessageWnd* wnd);
    bool DestroyItemWnd(PetItemWnd* wnd);
    bool DestroyBuyWnd(PetBuyWnd* wnd);

    // LEC::RecyclePetWnd with p1 the window (ui::Wnd*).
    void Handle(Event* event) override;

    size_t GetReadyMessageWndCount() const { return mMessageWnds.size(); }
    bool IsHandedOut(const ui::Wnd* wnd) const { return mHandedOut.count(wnd) != 0; }
    size_t GetHandedOutCount() const { return mHandedOut.size(); }

private:
    enum class Kind { Message, Item, Buy };
    template <class Wnd>
    Wnd* Acquire(std::list<Wnd*>& ready, Kind kind);
    bool Destroy(ui::Wnd* wnd);

    std::list<PetMessageWnd*> mMessageWnds;
    std::list<PetItemWnd*> mItemWnds;
    std::list<PetBuyWnd*> mBuyWnds;
    std::map<const ui::Wnd*, Kind> mHandedOut;
};

// The process's pool: made by the pet logic's Init, deleted (and null) after its Release.
extern PetWndManager* gPetWndManager;

}  // namespace tavlin
