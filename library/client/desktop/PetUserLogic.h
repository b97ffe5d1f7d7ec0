#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "library/client/net/FetchCallback.h"
#include "library/client/scene/ISpriteListener.h"
#include "library/client/ui/HtmlDlg.h"
#include "library/common/IEventHandler.h"
#include "library/common/SeqIdCounter.h"

namespace tavlin {

class PetBuyWnd;
class PetItemWnd;
struct PlayerItems;

// The signed-in member's pets: which of them stand on the desktop as figures (kept per account in
// the "ShowIds" setting, a random few on the first sign-in), their figures dressed with what they
// wear, the pet item and pet shop windows the pages ask for, the pet card on a right click, and
// the answer to LEC::IsPetPlayerShow. Owns the pet window pool while it runs. One of the
// Application's modules; main thread only.
class PetUserLogic : public IEventHandler,
                     public SeqIdCounter,
                     public ISpriteListener,
                     public IHtmlDlgObserver,
                     public FetchCallbackListener {
public:
    struct PetSt {
        bool isShow = false;
        int32_t userId = 0;
        std::string name;
    };

    PetUserLogic() = default;
    ~PetUserLogic() override;
    PetUserLogic(const PetUserLogic&) = delete;
    PetUserLogic& operator=(const PetUserLogic&) = delete;

    // Registers on channels 5, 2 and 1, makes the window pool and lets the pet item pages play items.
    void Init();
    // Unregisters, destroys the pet windows it holds and deletes the pool.
    void Release();
    void Handle(Event* event) override;

    PetSt* FindPet(int32_t userId);
    const std::list<PetSt>& GetPets() const { return mPets; }
    // Shows (asking the server what the pet wears) or hides a pet's figure; saves the choice when asked.
    void SetPetPlayerShow(int32_t userId, const std::string& name, bool show, bool save);
    // The ids of the shown pets into the member's "ShowIds".
    void SaveShowIds();
    // `choose` distinct numbers below max in the order drawn; empty (an error line) when max < choose.
    std::vector<int32_t> RandomIndex(int32_t max, int32_t choose);
    // Puts the pet's figure on the desktop dressed with what it wears, and listens to it.
    void AddPlayerItem(const PlayerItems& player);
    // Tells the web site how many pets were loaded, off the main thread; false when nothing was sent.
    bool SendLogShowPet(int32_t count);
    // From the pet page or the card (own) one window raised when it shows the same; from a message
    // page one more window each time.
    void ShowPetItemWnd(int32_t userId, int32_t actionType, int32_t category, bool own);
    // Raises the pet shop window of the id, or opens one.
    void ShowPetBuyWnd(int32_t id);

    // A right click on a pet's figure opens its card.
    void OnSpriteNotify(Sprite* sprite, int32_t code, void* argument) override;
    // A pet window closed: it goes back to the pool, once.
    void OnHtmlClose(HtmlDlg* dialog) override;
    void OnFetchReply(int32_t status, const std::string& reply) override;
    void OnFetchFailed() override;

    PetItemWnd* GetOwnItemWnd() const { return mOwnItemWnd; }
    const std::list<PetItemWnd*>& GetItemWnds() const { return mItemWnds; }
    const std::list<PetBuyWnd*>& GetBuyWnds() const { return mBuyWnds; }

private:
    void OnNetPetList(Event* event);
    void OnNetBuyPet(Event* event);
    void OnNetLostPet(Event* event);
    void OnNetSetPlayerUsingItem(Event* event);
    void OnIsPetPlayerShow(Event* event);
    void OnUIShowPet(Event* event);
    void OnUIShowPetItem(Event* event);
    void DetachFigure(int32_t userId);
    void Recycle(HtmlDlg* dialog);

    std::list<PetItemWnd*> mItemWnds;
    PetItemWnd* mOwnItemWnd = nullptr;
    std::list<PetBuyWnd*> mBuyWnds;
    std::list<PetSt> mPets;
    bool mInited = false;
};

}  // namespace tavlin
