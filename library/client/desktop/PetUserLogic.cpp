/*
 * Keeps the member's pets in step with the server and turns them into figures on the desktop.
 * Events come in through Handle: network events fill or change mPets, user-interface events show
 * or hide a pet or open a window, and a logic event asks for a pet's state. Showing a pet takes
 * two steps: SetPetPlayerShow sends a request under a new sequence id, and its reply reaches
 * OnNetSetPlayerUsingItem, where AddPlayerItem creates the figure. Windows are taken from
 * gPetWndManager, which Init makes and Release deletes, and go back to it through Recycle.
 */
#include "library/client/desktop/PetUserLogic.h"

#include <algorithm>
#include <utility>

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/desktop/PetMessageItem.h"
#include "library/client/desktop/PetPageWnd.h"
#include "library/client/desktop/PetWndManager.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/ui/UserSetting.h"
#include "library/common/Assert.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/NEC.h"
#include "library/common/Random.h"
#include "library/common/RedirectUrl.h"
#include "library/common/UEC.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kLoadLogStringId = 419;  // "/client/pet_user/add_load_pet_log/%d"
constexpr int32_t kDefaultFirstShowPetNum = 3;

// Null when there is no desktop, when it has no scene logic for the user, or when that has no
// sprite. Callers use it both to test for a figure and to reach it.
SceneSprite* FigureSprite(int32_t userId) {
    DesktopLogic* desktop = DesktopLogic::Instance();
    SceneLogicAdapter* logic = desktop ? desktop->GetSceneLogic(userId) : nullptr;
    return logic ? logic->GetSprite() : nullptr;
}

// The item plays on its member's figure as a server play order does.
bool PlayOnFigure(const PetMessageItem& item) {
    SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(item.userId);
    return logic && logic->GetPetMessageLogic().TakeServerItem(item, true);
}

// Serves new windows as well as open ones, so asking again for something already on screen brings
// its window to the front.
void Raise(ui::Wnd* window) {
    window->ShowWindow(win::SW_SHOW);
    win::SetForegroundWindow(window->GetSafeHwnd());
}

}  // namespace

// mInited is true only between Init and Release, so a Release called earlier is not repeated here.
PetUserLogic::~PetUserLogic() {
    if (mInited) Release();
}

void PetUserLogic::Init() {
    TV_LOG_FUNC();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        for (int32_t channel : {EventType::UserInterface, EventType::Logic, EventType::Network}) {
            dispatcher->Register(channel, this);
        }
    }
    // An existing pool is kept. Release sets the global back to null, so an Init after a Release
    // makes a new pool.
    if (!gPetWndManager) gPetWndManager = new PetWndManager();
    SetPetItemPlayer(&PlayOnFigure);
    mInited = true;
}

void PetUserLogic::Release() {
    TV_LOG_FUNC();
    // Unregistering comes first, so that no event is delivered here while the windows and the pool
    // are being torn down.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    SetPetItemPlayer(nullptr);
    if (gPetWndManager) {
        for (PetItemWnd* window : mItemWnds) gPetWndManager->DestroyItemWnd(window);
        if (mOwnItemWnd) gPetWndManager->DestroyItemWnd(mOwnItemWnd);
        for (PetBuyWnd* window : mBuyWnds) gPetWndManager->DestroyBuyWnd(window);
        delete gPetWndManager;
        gPetWndManager = nullptr;
    }
    // The pool has deleted the windows by now, so the pointers left in these members must be
    // dropped before anything reads them again.
    mItemWnds.clear();
    mOwnItemWnd = nullptr;
    mBuyWnds.clear();
    mInited = false;
}

// The type selects the channel and the code is compared only with codes of that channel, so equal
// numbers in NEC, LEC and UEC cannot be confused. Codes not named here are ignored.
void PetUserLogic::Handle(Event* event) {
    const int32_t code = event->GetCode();
    switch (event->GetType()) {
        case EventType::Network:
            if (code == NEC::PetList) {
                TV_LOG_EVENT_BEGIN(NEC::PetList);
                OnNetPetList(event);
                TV_LOG_EVENT_END(NEC::PetList);
            } else if (code == NEC::BuyPet) {
                TV_LOG_EVENT_BEGIN(NEC::BuyPet);
                OnNetBuyPet(event);
                TV_LOG_EVENT_END(NEC::BuyPet);
            } else if (code == NEC::LostPet) {
                TV_LOG_EVENT_BEGIN(NEC::LostPet);
                OnNetLostPet(event);
                TV_LOG_EVENT_END(NEC::LostPet);
            } else if (code == NEC::SetPlayerUsingItem) {
                TV_LOG_EVENT_BEGIN(NEC::SetPlayerUsingItem);
                OnNetSetPlayerUsingItem(event);
                TV_LOG_EVENT_END(NEC::SetPlayerUsingItem);
            }
            return;
        case EventType::Logic:
            if (code == LEC::IsPetPlayerShow) {
                TV_LOG_EVENT_BEGIN(LEC::IsPetPlayerShow);
                OnIsPetPlayerShow(event);
                TV_LOG_EVENT_END(LEC::IsPetPlayerShow);
            }
            return;
        case EventType::UserInterface:
            if (code == UEC::ShowPetItem) {
                TV_LOG_EVENT_BEGIN(UEC::ShowPetItem);
                OnUIShowPetItem(event);
                TV_LOG_EVENT_END(UEC::ShowPetItem);
            } else if (code == UEC::ShowPet) {
                TV_LOG_EVENT_BEGIN(UEC::ShowPet);
                OnUIShowPet(event);
                TV_LOG_EVENT_END(UEC::ShowPet);
            } else if (code == UEC::ShowPetBuyWnd) {
                TV_LOG_EVENT_BEGIN(UEC::ShowPetBuyWnd);
                int32_t id = 0;
                // The id is carried by value in this event, while ShowPet and ShowPetItem carry
                // pointers. If no id can be read, no window opens.
                if (event->GetUserData().Get(id)) ShowPetBuyWnd(id);
                TV_LOG_EVENT_END(UEC::ShowPetBuyWnd);
            }
            return;
        default:
            return;
    }
}

// The result points into a std::list, so it stays valid while other pets are added or removed,
// until this pet is removed or the list is cleared.
PetUserLogic::PetSt* PetUserLogic::FindPet(int32_t userId) {
    const auto found = std::find_if(mPets.begin(), mPets.end(), [userId](const PetSt& pet) { return pet.userId == userId; });
    return found != mPets.end() ? &*found : nullptr;
}

void PetUserLogic::OnNetPetList(Event* event) {
    const PetListInf* inf = PointerParam<PetListInf>(event->GetUserData());
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    mPets.clear();
    // Each pet starts as hidden. The list has to be complete before the choice below, because
    // SetPetPlayerShow marks a pet as shown only if it finds it in mPets.
    for (const PetInfo& pet : inf->pets) mPets.push_back(PetSt{false, pet.petId, pet.name});
    std::vector<int32_t> saved;
    if (const UserSetting* setting = UserSetting::GetCurrent()) setting->GetShowIds(saved);
    int32_t shown = 0;
    if (saved.empty()) {
        const auto count = static_cast<int32_t>(inf->pets.size());
        const int32_t first = gSysCfg->GetInt("DebugOption", "FirstShowPetNum", kDefaultFirstShowPetNum);
        // The cap keeps RandomIndex from refusing the call: with 2 pets and the default of 3 it
        // asks for 2, with 10 pets for 3. A configured 0 shows none.
        const int32_t choose = count < first ? count : first;
        for (int32_t index : RandomIndex(count, choose)) {
            const PetInfo& pet = inf->pets[static_cast<size_t>(index)];
            ++shown;
            // Saving is left to the one SaveShowIds at the end, so the setting is not rewritten
            // for each pet while the set is still incomplete.
            SetPetPlayerShow(pet.petId, pet.name, true, false);
        }
    } else {
        for (int32_t id : saved) {
            // An id of -1 is passed over, and so is an id that is not in the server's list. The
            // save at the end is built from the shown pets and leaves both out.
            if (id == -1) continue;
            const auto found = std::find_if(inf->pets.begin(), inf->pets.end(),
                                            [id](const PetInfo& pet) { return pet.petId == id; });
            if (found == inf->pets.end()) continue;
            ++shown;
            SetPetPlayerShow(found->petId, found->name, true, false);
        }
    }
    // The count is of pets asked for, not of figures standing: those appear later, as the replies
    // come in.
    if (shown > 0) SendLogShowPet(shown);
    SaveShowIds();
}

// Draws again whenever a number was already picked; for max 3 and choose 3 the draws 2, 0, 2, 1
// give {2, 0, 1}. The check on the first line also guarantees that the loop can end, since max 2
// could never supply 3 distinct numbers. Without a random source the result is empty.
std::vector<int32_t> PetUserLogic::RandomIndex(int32_t max, int32_t choose) {
    std::vector<int32_t> picked;
    if (max < choose) {
        TV_LOG_ERROR(TV_NV(max) << " < " << TV_NV(choose));
        return picked;
    }
    Random* random = Helper::GetRandom();
    if (!random) return picked;
    while (static_cast<int32_t>(picked.size()) < choose) {
        const int32_t value = random->Next(max);
        if (std::find(picked.begin(), picked.end(), value) == picked.end()) picked.push_back(value);
    }
    return picked;
}

void PetUserLogic::SetPetPlayerShow(int32_t userId, const std::string&, bool show, bool save) {
    // The flag changes at once, before the server has answered. Saved ids and the answer to
    // LEC::IsPetPlayerShow therefore follow the choice, not the presence of a figure.
    if (PetSt* pet = FindPet(userId)) pet->isShow = show;
    if (show) {
        // The new sequence id is what lets OnNetSetPlayerUsingItem recognise the reply as
        // belonging to this module.
        PlayerUsingItemReq request{NewSeqId(), {userId}};
        Helper::SendEvent(EventType::Logic, LEC::GetPlayerUsingItem, &request);
    } else {
        // The figure may still stand after this call. DetachFigure then looks it up again by id
        // and stops listening to it; if the figure is gone, the lookup gives null and nothing is
        // detached.
        DesktopLogic::Instance()->RemovePlayerIfUnused(userId);
        DetachFigure(userId);
    }
    if (save) SaveShowIds();
}

void PetUserLogic::DetachFigure(int32_t userId) {
    if (SceneSprite* sprite = FigureSprite(userId)) sprite->DetachListener(this);
}

// Rebuilds the whole set from mPets in list order, so hidden and lost pets drop out without being
// removed one by one. With no pet shown an empty list is stored, and without a current setting
// nothing is.
void PetUserLogic::SaveShowIds() {
    std::vector<int32_t> ids;
    for (const PetSt& pet : mPets) {
        if (pet.isShow) ids.push_back(pet.userId);
    }
    if (UserSetting* setting = UserSetting::GetCurrent()) setting->SetShowIds(ids);
}

void PetUserLogic::OnNetSetPlayerUsingItem(Event* event) {
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    // Tested before the result, so that a failure belonging to another request is neither logged
    // nor handled here.
    if (!seqId || !CheckSeqId(*seqId)) return;
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    // A reply that carries no result value is treated as a success; only a value other than 0
    // stops it.
    if (result && *result != 0) {
        TV_LOG_ERROR("result fail" << TV_NV(*result));
        return;
    }
    const PlayerUsingItemRsp* rsp = PointerParam<PlayerUsingItemRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    for (const PlayerItems& player : rsp->players) AddPlayerItem(player);
}

void PetUserLogic::AddPlayerItem(const PlayerItems& player) {
    // The pet is looked up again because it can be lost between the request and the reply. The
    // entry also supplies the name for a new figure.
    const PetSt* pet = FindPet(player.userId);
    if (!pet) {
        TV_LOG_ERROR("petSt is null ");
        return;
    }
    DesktopLogic* desktop = DesktopLogic::Instance();
    SceneSprite* sprite = FigureSprite(player.userId);
    // A figure that already stands is kept, and then the items in the reply are not used; only the
    // listener is attached below.
    if (!sprite) {
        RoleInfo role;
        role.userId = player.userId;
        role.name = pet->name;
        desktop->AddPlayer(role, player.itemInfos);
        sprite = FigureSprite(player.userId);
    }
    // A string literal is never null, so it only adds text to the assertion. The test below still
    // guards the call if execution goes on after a failed assertion.
    TV_ASSERT(sprite && "sceneLogic");
    // From here on right clicks on the figure reach OnSpriteNotify.
    if (sprite) sprite->AttachListener(this);
}

void PetUserLogic::OnNetBuyPet(Event* event) {
    const BuyPetInf* inf = PointerParam<BuyPetInf>(event->GetUserData());
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    // A pet already listed is not added a second time, which keeps one entry per id, but it is
    // still shown and saved below.
    if (!FindPet(inf->petId)) {
        mPets.push_back(PetSt{false, inf->petId, inf->name});
    } else {
        TV_ASSERT(0);
    }
    // Comes after the entry is added, since both the shown flag and the saved ids are taken from
    // mPets.
    SetPetPlayerShow(inf->petId, inf->name, true, true);
}

void PetUserLogic::OnNetLostPet(Event* event) {
    const LostPetInf* inf = PointerParam<LostPetInf>(event->GetUserData());
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    if (FindPet(inf->petId)) {
        // The entry is erased before SaveShowIds runs, so the lost pet's id disappears from the
        // setting as well. The figure is taken down below even when the pet was not listed.
        mPets.remove_if([id = inf->petId](const PetSt& pet) { return pet.userId == id; });
    } else {
        TV_ASSERT(0);
    }
    DesktopLogic::Instance()->RemovePlayerIfUnused(inf->petId);
    DetachFigure(inf->petId);
    SaveShowIds();
}

// Answers by writing through the sender's pointers: payload 2 receives whether the pet is listed,
// payload 3 whether it is shown. Either pointer may be absent, and an id not in the list gives
// false for both.
void PetUserLogic::OnIsPetPlayerShow(Event* event) {
    const int32_t* userId = PointerParam<int32_t>(event->GetUserData());
    if (!userId) {
        TV_LOG_ERROR("id is null ");
        return;
    }
    const PetSt* pet = FindPet(*userId);
    if (bool* shown = PointerParam<bool>(event->GetPayload3())) *shown = pet && pet->isShow;
    if (bool* known = PointerParam<bool>(event->GetPayload2())) *known = pet != nullptr;
}

void PetUserLogic::OnUIShowPet(Event* event) {
    const int32_t* userId = PointerParam<int32_t>(event->GetUserData());
    if (!userId) {
        TV_LOG_ERROR("id is null ");
        return;
    }
    // The pet card sends the id, the name and the flag in that order; the name arrives as payload
    // 3 and the flag as payload 2.
    const std::string* name = PointerParam<std::string>(event->GetPayload3());
    if (!name) {
        TV_LOG_ERROR("name is null ");
        return;
    }
    const bool* show = PointerParam<bool>(event->GetPayload2());
    // A missing flag counts as hide, unlike a missing id or name, which ends the call.
    SetPetPlayerShow(*userId, *name, show && *show, true);
}

void PetUserLogic::OnUIShowPetItem(Event* event) {
    const int32_t* userId = PointerParam<int32_t>(event->GetUserData());
    if (!userId) {
        TV_LOG_ERROR("userId is null ");
        return;
    }
    const int32_t* actionType = PointerParam<int32_t>(event->GetPayload3());
    if (!actionType) {
        TV_LOG_ERROR("actionType is null ");
        return;
    }
    const auto* kind = PointerParam<std::pair<int32_t, int32_t>>(event->GetPayload2());
    if (!kind) {
        TV_LOG_ERROR("categoryAndstate is null ");
        return;
    }
    // The second number of the pair selects the own window. The card sends {category, 1}, so its
    // items share that single window.
    ShowPetItemWnd(*userId, *actionType, kind->first, kind->second != 0);
}

void PetUserLogic::ShowPetItemWnd(int32_t userId, int32_t actionType, int32_t category, bool own) {
    if (!gPetWndManager) return;
    if (own && mOwnItemWnd) {
        // The same item asked for again only raises the window, so its page is not loaded a second
        // time.
        if (mOwnItemWnd->IsShowing(userId, actionType, category, own)) {
            Raise(mOwnItemWnd);
            return;
        }
        PetItemWnd* shown = mOwnItemWnd;
        shown->OnCancel();  // reaches OnHtmlClose, which gives it back
        // Still equal only if closing did not report back. Recycling it here empties the own slot
        // before a new window takes it, so the old one is not lost to the pool.
        if (mOwnItemWnd == shown) Recycle(shown);
    }
    PetItemWnd* window = gPetWndManager->AcquireItemWnd();
    if (!window) return;
    // Through the observer a closing window reaches OnHtmlClose, and Recycle clears it again.
    window->mObserver = this;
    window->NavigateHtml(userId, actionType, category, own);
    // The window must be recorded in one of the two places, because Recycle gives back only
    // windows it finds there.
    if (own) {
        mOwnItemWnd = window;
        window->CenterWindow(Helper::GetTavlinWndHandle());
    } else {
        mItemWnds.push_back(window);
        window->CenterWindow();
    }
    Raise(window);
}

void PetUserLogic::ShowPetBuyWnd(int32_t id) {
    // There is at most one shop window per id. Closed windows leave mBuyWnds through Recycle, so a
    // match here is still open.
    for (PetBuyWnd* window : mBuyWnds) {
        if (window->GetShowId() == id) {
            Raise(window);
            return;
        }
    }
    if (!gPetWndManager) return;
    PetBuyWnd* window = gPetWndManager->AcquireBuyWnd();
    if (!window) return;
    window->mObserver = this;
    window->NavigateHtml(id);
    Raise(window);
    mBuyWnds.push_back(window);
}

void PetUserLogic::OnHtmlClose(HtmlDlg* dialog) { Recycle(dialog); }

// A window is queued for the pool only while it is one of ours, so a second close report of the
// same window queues nothing more.
void PetUserLogic::Recycle(HtmlDlg* dialog) {
    bool ours = false;
    if (mOwnItemWnd && dialog == mOwnItemWnd) {
        mOwnItemWnd = nullptr;
        ours = true;
    }
    const auto item = std::find_if(mItemWnds.begin(), mItemWnds.end(), [dialog](PetItemWnd* w) { return w == dialog; });
    if (item != mItemWnds.end()) {
        mItemWnds.erase(item);
        ours = true;
    }
    const auto buy = std::find_if(mBuyWnds.begin(), mBuyWnds.end(), [dialog](PetBuyWnd* w) { return w == dialog; });
    if (buy != mBuyWnds.end()) {
        mBuyWnds.erase(buy);
        ours = true;
    }
    if (!ours) return;
    // Cleared before the event is queued, so that the dialog has no observer left to tell when the
    // pool closes its page.
    dialog->mObserver = nullptr;
    // Queued and not sent, because this can run inside the dialog's own OnCancel, and the pool
    // deletes the window as soon as the event is delivered.
    Event* event = Event::Acquire();
    event->SetType(EventType::Logic);
    event->SetCode(LEC::RecyclePetWnd);
    // The cast is needed: the pool tests the parameter for exactly ui::Wnd* and would pass over an
    // HtmlDlg*.
    event->SetUserData(static_cast<ui::Wnd*>(dialog));
    Helper::QueueEvent(event);
}

void PetUserLogic::OnSpriteNotify(Sprite* sprite, int32_t code, void*) {
    auto* scene = dynamic_cast<SceneSprite*>(sprite);
    // A null sprite or one of another class fails the cast and is ignored, as are other sprite
    // events.
    if (!scene || code != SpriteEvent::RightBtnDown) return;
    TV_LOG_DEBUG("SpriteEvent::RightBtnDown" << "Begin");
    DesktopLogic::Instance()->GetSpriteMenuShower().ShowPlayerInfoWnd(scene->mId);
    TV_LOG_DEBUG("SpriteEvent::RightBtnDown" << "End");
}

bool PetUserLogic::SendLogShowPet(int32_t count) {
    TvThreadManager* transfers = Helper::GetThreadManager();
    if (!transfers) return false;
    std::string path = Helper::LoadResourceString(kLoadLogStringId);
    // Only the first mark is replaced, so a count of 3 turns
    // "/client/pet_user/add_load_pet_log/%d" into a path ending in "/3". A text without the mark
    // sends nothing.
    const size_t mark = path.find("%d");
    if (mark == std::string::npos) return false;
    path.replace(mark, 2, std::to_string(count));
    const std::string url = Helper::MakeRedirectUrl(path);
    if (url.empty()) return false;
    transfers->FetchReply(url, path, this);
    // True means the transfer was handed over, not that it arrived. The outcome comes later in
    // OnFetchReply or OnFetchFailed, which only write it to the log.
    return true;
}

void PetUserLogic::OnFetchReply(int32_t status, const std::string& reply) {
    TV_LOG_INFO(TV_NV(status) << FormatNameValue("file->GetLength()", reply.size()));
}

void PetUserLogic::OnFetchFailed() { TV_LOG_INFO("the pet-load log was not sent "); }

}  // namespace tavlin
