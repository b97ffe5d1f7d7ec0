/*
 * Owns the figures on the desktop, one SceneLogicAdapter per user id, and drives them from
 * dispatcher events. Init registers the object and installs callbacks for other modules; Handle
 * passes each event's payload to a handler. The own figure is built from the role record and
 * dressed when its item list arrives, while other figures come through AddPlayer and leave through
 * RemovePlayerIfUnused. Dressing ends in a load callback that starts the idle animation and
 * refreshes the figure's area. Animation players sit in a second map under the same ids, and Fini
 * must run before the process drops what the figures use.
 */
#include "library/client/desktop/DesktopLogic.h"

#include <algorithm>
#include <string>

#include "library/client/desktop/FigurePlacement.h"
#include "library/client/net/ChatRecords.h"
#include "library/client/net/ItemInfos.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/render/RenderEngine.h"
#include "library/client/render/RenderTargetKind.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteLoader.h"
#include "library/client/scene/ViewerBase.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/MasterWnd.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/PopupMsgWnd.h"
#include "library/client/ui/UserSetting.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "platform/win/Display.h"

namespace tavlin {

namespace {

constexpr int kFigureZOrderLevel = 3;
constexpr int32_t kDefaultOffsetX = 200;
constexpr int32_t kDefaultOffsetY = 300;
// Other members' figures move on every other tick: at 30 ticks a second, 15 frames a second, which
// the eye does not tell from 30 on a figure it is not steering.
constexpr uint32_t kOtherFigureFramePeriods = 2;

DesktopLogic* gInstance = nullptr;
// LEC::FirstUserLoaded has not been queued yet in this process.
bool gFirstLoad = true;

}  // namespace

// The flag belongs to the process and outlives the instance; after a reset the next first load
// posts LEC::FirstUserLoaded and sets mDefaultLoaded again.
void DesktopLogic::ResetFirstLoadForTests() {
    gFirstLoad = true;
}

// Makes the instance on first use, so a call after Fini would make a new one. Code that may run
// that late tests gInstance instead.
DesktopLogic* DesktopLogic::Instance() {
    if (!gInstance) gInstance = new DesktopLogic();
    return gInstance;
}

void DesktopLogic::Init() {
    TV_LOG_FUNC();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        for (int32_t channel : {EventType::Network, EventType::Application, EventType::UserInterface, EventType::Logic}) {
            dispatcher->Register(channel, this);
        }
    }
    // The callbacks installed here read gInstance on every call. They outlive the object, and
    // after Fini they answer null, empty or false instead of using a deleted instance or making a
    // new one.
    DesktopFigureLookup::Set([](int32_t userId) -> SceneLogic* {
        return gInstance ? gInstance->GetSceneLogic(userId) : nullptr;
    });
    SceneLogic::SetSelfRoleNameSource([] { return gInstance ? gInstance->GetDefaultRoleName() : std::string(); });
    GetSessionHooks().isDefaultLoaded = [] { return gInstance && gInstance->IsDefaultLoaded(); };
    GetSessionHooks().windowShown = [](win::HWND hwnd) {
        if (gInstance) gInstance->MoveFiguresOffWindow(hwnd);
    };
    GetSessionHooks().defaultBodyCard = []() -> const ItemInfo* {
        RoleSprite* sprite = gInstance ? gInstance->GetDefaultRoleSprite() : nullptr;
        Role* role = sprite ? sprite->GetRole() : nullptr;
        return role ? role->GetBodycardItem() : nullptr;
    };
    mIdleLogic->Start();
}

// The idle logic stops before the figures it animates are cleared, and the dispatcher forgets the
// object before it is deleted, so no event reaches a dead handler. A second call returns at the
// null check.
void DesktopLogic::Fini() {
    TV_LOG_FUNC();
    if (!gInstance) return;
    gInstance->mIdleLogic->Stop();
    gInstance->ClearAll();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(gInstance);
    delete gInstance;
    gInstance = nullptr;
}

DesktopLogic::~DesktopLogic() {
    // Fini has emptied this list through ClearAll by now; an instance deleted another way trips
    // the assertion while preloads are still listed.
    TV_ASSERT(mPlayerResPreloaders.size() == 0);
    ClearAll();
}

// Runs twice on the normal way out, from Fini and from the destructor; the second run finds empty
// containers and does nothing.
void DesktopLogic::ClearAll() {
    mPlayerResPreloaders.clear();
    mPlayerAniLogics.clear();
    for (auto& [userId, logic] : mSceneLogics) logic->ClearScene();
    mSceneLogics.clear();
}

void DesktopLogic::Handle(Event* event) {
    const int32_t code = event->GetCode();
    switch (event->GetType()) {
        case EventType::Network:
            if (code == NEC::RoleInf) {
                TV_LOG_EVENT_BEGIN(NEC::RoleInf);
                OnNetRoleInf(PointerParam<RoleInfo>(event->GetUserData()));
                TV_LOG_EVENT_END(NEC::RoleInf);
            } else if (code == NEC::NotifyUser) {
                TV_LOG_EVENT_BEGIN(NEC::NotifyUser);
                OnNetNotifyUser(PointerParam<std::string>(event->GetUserData()));
                TV_LOG_EVENT_END(NEC::NotifyUser);
            } else if (code == NEC::PlayerChangeApperance) {
                TV_LOG_EVENT_BEGIN(NEC::PlayerChangeApperance);
                OnNetPlayerChangeApperance(PointerParam<PlayerChangeAppearanceInf>(event->GetUserData()));
                TV_LOG_EVENT_END(NEC::PlayerChangeApperance);
            } else if (code == NEC::PetChangeAppearance) {
                TV_LOG_EVENT_BEGIN(NEC::PetChangeAppearance);
                OnNetPetChangeAppearance(PointerParam<PetChangeAppearanceInf>(event->GetUserData()));
                TV_LOG_EVENT_END(NEC::PetChangeAppearance);
            } else if (code == NEC::UsingItemInf) {
                TV_LOG_EVENT_BEGIN(NEC::UsingItemInf);
                OnNetUsingItemInf(PointerParam<std::vector<ItemInfo>>(event->GetUserData()));
                TV_LOG_EVENT_END(NEC::UsingItemInf);
            }
            return;
        case EventType::Logic:
            if (code == LEC::PlayerPreloadDone || code == LEC::PlayerPreloadFailed) {
                TV_LOG_DEBUG("LEC::" << LEC::Name(code) << "Begin");
                // Success and failure are treated alike: the preload is over, so its record goes.
                OnPlayerPreloadFinished(event->GetUserData().Get<int32_t>());
                TV_LOG_DEBUG("LEC::" << LEC::Name(code) << "End");
            } else if (code == LEC::FilmEnded) {
                // A figure does not stop over our windows, wherever its walk took it.
                if (const int32_t* userId = event->GetPayload2().Get<int32_t>()) MoveFigureOffOurWindows(*userId);
            } else if (code == LEC::IsSelfShow) {
                TV_LOG_EVENT_BEGIN(LEC::IsSelfShow);
                // The sender passes the address of its own bool and reads the answer there after
                // sending, as IsChatPlayer does below.
                if (bool* answer = PointerParam<bool>(event->GetUserData())) *answer = GetShowSelf();
                TV_LOG_EVENT_END(LEC::IsSelfShow);
            }
            return;
        case EventType::UserInterface:
            if (code == UEC::ShowSelf) {
                TV_LOG_EVENT_BEGIN(UEC::ShowSelf);
                OnUIShowSelf(event->GetUserData().Get<bool>());
                TV_LOG_EVENT_END(UEC::ShowSelf);
            } else if (code == UEC::GetPlayerName) {
                TV_LOG_EVENT_BEGIN(UEC::GetPlayerName);
                OnUIGetPlayerName(PointerParam<int32_t>(event->GetUserData()),
                                  PointerParam<std::string>(event->GetPayload3()));
                TV_LOG_EVENT_END(UEC::GetPlayerName);
            } else if (code == UEC::ShowDesktop || code == UEC::HideDesktop) {
                TV_LOG_DEBUG("UEC::" << UEC::Name(code) << "Begin");
                ShowAllPlayers(code == UEC::ShowDesktop);
                TV_LOG_DEBUG("UEC::" << UEC::Name(code) << "End");
            } else if (code == UEC::SystemSettingChange) {
                TV_LOG_EVENT_BEGIN(UEC::SystemSettingChange);
                // Applies the stored setting again, since the change may have touched it.
                ShowSelf(GetShowSelf());
                TV_LOG_EVENT_END(UEC::SystemSettingChange);
            }
            return;
        default:
            return;
    }
}

void DesktopLogic::OnNetRoleInf(const RoleInfo* record) {
    if (!record) {
        TV_LOG_ERROR("roleInfo is null ");
        return;
    }
    RoleInfo info = *record;
    // The id in the record is replaced by the current user's, so the figure is filed where
    // GetDefaultSceneLogic looks for it.
    info.userId = Helper::GetUserId();
    mSelfRoleNumber = info.value3;
    SceneLogicAdapter* logic = CreateSceneLogic(info.userId);
    logic->BuildScene(info);
    // Must follow BuildScene: MakeDesktopWindow uses the sprite without a null check.
    MakeDesktopWindow(*logic, info.userId);
    SceneSprite* sprite = logic->GetSprite();
    sprite->Show(GetShowSelf());
    // The offsets can be set in the configuration and fall back to 200 and 300.
    const win::POINT offset{gSysCfg->GetInt("DebugOption", "RoleInitOffsetX", kDefaultOffsetX),
                            gSysCfg->GetInt("DebugOption", "RoleInitOffsetY", kDefaultOffsetY)};
    const win::POINT start = OwnFigureStart(Helper::GetScreenSize(), offset,
                                            win::SIZE{gClientConst.PIERCED_WND_WIDTH, gClientConst.PIERCED_WND_HEIGHT});
    sprite->SetPosition(static_cast<float>(start.x), static_cast<float>(start.y));
    SetDefaultSceneSpritePopMenu();
    // Sent last, when the figure is in mSceneLogics: ReplaceSelfRole gives up if an item list
    // comes in and there is no figure to dress.
    Helper::SendEvent(EventType::Logic, LEC::ReqUsingItems);
}

// Never null: an existing figure is kept, a missing one made.
SceneLogicAdapter* DesktopLogic::CreateSceneLogic(int32_t userId) {
    // The entry starts as an empty pointer and is filled at once, so one lookup both finds an old
    // figure and makes room for a new one.
    auto [entry, inserted] = mSceneLogics.try_emplace(userId);
    if (inserted) {
        entry->second = std::make_unique<SceneLogicAdapter>(userId);
        entry->second->SetFigureResources(mFigureResources);
    }
    return entry->second.get();
}

// The figure's scene must be built already. Without a render engine the figure gets no wrapper and
// no viewer, and without a window it takes no part in the window order.
void DesktopLogic::MakeDesktopWindow(SceneLogicAdapter& logic, int32_t userId) {
    SceneSprite* sprite = logic.GetSprite();
    if (Scene* scene = logic.GetScene()) scene->mId = userId;
    sprite->mId = userId;
    // Half of them on the ticks the other half leave out.
    if (userId != Helper::GetUserId())
        sprite->SetFramePeriods(kOtherFigureFramePeriods,
                                static_cast<uint32_t>(userId) % kOtherFigureFramePeriods);
    if (RenderEngine* engine = Helper::GetRenderEngine()) {
        sprite->SetRenderWrapper(engine->CreateWrapper(RenderTargetKind::Pierced, gClientConst.PIERCED_WND_WIDTH,
                                                       gClientConst.PIERCED_WND_HEIGHT));
        sprite->SetViewer(engine->CreateViewer(ViewerType::Pierced));
    }
    WndZOrderManager* zOrder = Helper::GetWndZOrderManager();
    const win::HWND window = sprite->GetHwnd();
    if (zOrder && window) {
        zOrder->AddWnd(window, std::to_string(userId), kFigureZOrderLevel, 1);
        zOrder->SetTopmost(window, true);
    }
}

void DesktopLogic::SetDefaultSceneSpritePopMenu() {
    SceneLogicAdapter* logic = GetDefaultSceneLogic();
    SceneSprite* sprite = logic ? logic->GetSprite() : nullptr;
    if (!sprite) {
        TV_LOG_ERROR("sprite is null ");
        return;
    }
    // Only the raw pointer is handed over; mSpriteMenuShower stays the owner and must live as long
    // as the sprite may call it.
    sprite->AttachListener(mSpriteMenuShower.get());
}

void DesktopLogic::OnNetUsingItemInf(const std::vector<ItemInfo>* items) {
    if (!items) {
        TV_LOG_ERROR("items is null ");
        return;
    }
    ItemInfos collection;
    collection.PushAll(*items);
    ReplaceSelfRole(collection);
}

// Swaps the clothes and body of the own figure. The work ends later, in OnSelfLoaded or
// OnSpriteLoadFailed.
void DesktopLogic::ReplaceSelfRole(const ItemInfos& items) {
    SceneLogicAdapter* logic = GetDefaultSceneLogic();
    if (!logic) {
        TV_LOG_ERROR("sl is null ");
        return;
    }
    // The listener is taken off the outgoing role here, and OnSelfLoaded attaches it to the new
    // one.
    if (RoleSprite* role = GetDefaultRoleSprite()) role->DetachListener(this);
    const int32_t seqId = Helper::NewSeqId();
    // Made before ReplaceRole and with the same number, so the callbacks are in place before the
    // load can finish. No pointer to it is kept here.
    new SpriteLoad(seqId, [this] { OnSelfLoaded(); }, [this] { OnSpriteLoadFailed(); });
    logic->ReplaceRole(items, seqId);
    // Whatever the player held was meant for the old role.
    ResetPlayerAnimation(Helper::GetUserId());
}

void DesktopLogic::OnSelfLoaded() {
    if (RoleSprite* role = GetDefaultRoleSprite()) role->AttachListener(this);
    mIdleLogic->AddIdleAnimation(Helper::GetUserId());
    if (gFirstLoad) {
        // Posted, not sent: the event is handled after this method has gone on, when
        // mDefaultLoaded is already true.
        Helper::PostEvent(EventType::Logic, LEC::FirstUserLoaded);
        mDefaultLoaded = true;
        gFirstLoad = false;
    }
    ResetRoleArea(Helper::GetUserId());
}

void DesktopLogic::OnSpriteLoadFailed() {
    TV_LOG_ERROR("spriteLoad failed" << FormatNameValue("Helper::GetUserId()", Helper::GetUserId()));
    TV_ASSERT(0 && "load failed");
}

bool DesktopLogic::AfterReset() {
    for (auto& [userId, logic] : mSceneLogics) logic->RebuildSprites();
    return true;
}

// An id without a figure is an ordinary answer, logged at debug level only. The pointer is good
// until RemovePlayerIfUnused or ClearAll drops the entry.
SceneLogicAdapter* DesktopLogic::GetSceneLogic(int32_t userId) {
    const auto found = mSceneLogics.find(userId);
    if (found == mSceneLogics.end()) {
        TV_LOG_DEBUG("can not find SceneLogic " << TV_NV(userId));
        return nullptr;
    }
    return found->second.get();
}

SceneLogicAdapter* DesktopLogic::GetDefaultSceneLogic() { return GetSceneLogic(Helper::GetUserId()); }

// The flag only tells that a first load has happened; the map check adds that the current user has
// a figure now, which is no longer so after ClearAll.
bool DesktopLogic::IsDefaultLoaded() { return mDefaultLoaded && mSceneLogics.contains(Helper::GetUserId()); }

RoleSprite* DesktopLogic::GetDefaultRoleSprite() {
    SceneLogicAdapter* logic = GetDefaultSceneLogic();
    SceneSprite* sprite = logic ? logic->GetSprite() : nullptr;
    return sprite ? sprite->GetFirstRoleSprite() : nullptr;
}

// Without a current setting the figure is shown.
bool DesktopLogic::GetShowSelf() const {
    const UserSetting* setting = UserSetting::GetCurrent();
    return !setting || setting->GetShowSelf();
}

// The choice is stored before it is applied, so it holds even when there is no figure yet:
// OnNetRoleInf reads it when it builds one.
void DesktopLogic::OnUIShowSelf(const bool* show) {
    if (!show) {
        TV_LOG_ERROR("show is null ");
        return;
    }
    if (UserSetting* setting = UserSetting::GetCurrent()) setting->SetShowSelf(*show);
    ShowSelf(*show);
}

void DesktopLogic::ShowSelf(bool show) {
    SceneLogicAdapter* logic = GetDefaultSceneLogic();
    if (!logic || !logic->GetSprite()) {
        TV_LOG_ERROR("sl is null ");
        return;
    }
    if (IsChatPlayer(Helper::GetUserId())) return;  // the chat room keeps the figure as it set it
    logic->GetSprite()->Show(show);
    // Goes out only when the figure was really switched; a missing figure or a chat member has
    // returned above.
    Helper::SendEvent(EventType::Logic, LEC::ShowSelf, show);
}

// Asks whoever handles the event to write into the local answer, which works only because the
// event is handled before SendEvent returns. It stays false when nobody writes. The next two
// questions work the same way.
bool DesktopLogic::IsChatPlayer(int32_t userId) {
    bool answer = false;
    Helper::SendEvent(EventType::Logic, LEC::IsChatPlayer, &userId, &answer);
    return answer;
}

bool DesktopLogic::IsPetPlayerShow(int32_t userId) {
    bool answer = false;
    Helper::SendEvent(EventType::Logic, LEC::IsPetPlayerShow, &userId, &answer);
    return answer;
}

bool DesktopLogic::IsChatIsVisible() {
    bool answer = false;
    Helper::SendEvent(EventType::Logic, LEC::IsChatIsVisible, &answer);
    return answer;
}

// For a figure that is already there the items are not used: only its name tag and visibility are
// brought up to date. UpdateScene is the way to dress it again.
void DesktopLogic::AddPlayer(const RoleInfo& info, const std::vector<ItemInfo>& items) {
    const int32_t userId = info.userId;
    if (!mSceneLogics.contains(userId)) {
        // Found before the new figure enters mSceneLogics, so that FigureRects can't count it
        // among those to keep clear of.
        const win::POINT place = GetIdleSenceSprite(gClientConst.PIERCED_WND_WIDTH, gClientConst.PIERCED_WND_HEIGHT);
        SceneLogicAdapter* logic = CreateSceneLogic(userId);
        logic->BuildScene(info);
        DressVisitor(*logic, userId, items);
        MakeDesktopWindow(*logic, userId);
        logic->GetSprite()->SetPosition(static_cast<float>(place.x), static_cast<float>(place.y));
        logic->GetSprite()->SetName(info.name);
    }
    SceneSprite* sprite = mSceneLogics.at(userId)->GetSprite();
    const bool inChat = IsChatPlayer(userId);
    sprite->ShowSceneName(info.name, false, inChat);
    // A pet player is shown in any case, a chat member only while the chat is visible: in the
    // chat, not a pet player and the chat hidden gives a hidden figure.
    sprite->Show(IsPetPlayerShow(userId) || (inChat && IsChatIsVisible()));
}

void DesktopLogic::DressVisitor(SceneLogicAdapter& logic, int32_t userId, const std::vector<ItemInfo>& items) {
    const int32_t seqId = Helper::NewSeqId();
    // The callbacks take the id and not the adapter, because the figure may be removed before the
    // load ends; ResetRoleArea looks it up again.
    new SpriteLoad(seqId, [this, userId] { OnVisitorLoaded(userId); },
                   [userId] { TV_LOG_ERROR("spriteLoad failed" << TV_NV(userId)); });
    logic.ReplaceRole(items, seqId);
}

// The counterpart of OnSelfLoaded for other members, without the role listener and the first-load
// event.
void DesktopLogic::OnVisitorLoaded(int32_t userId) {
    mIdleLogic->AddIdleAnimation(userId);
    ResetRoleArea(userId);
}

// The caller must know that the figure exists: a missing one trips the assertion, and the return
// covers a build where that doesn't stop the program.
void DesktopLogic::UpdateScene(int32_t userId, const std::vector<ItemInfo>& items) {
    SceneLogicAdapter* sLogic = GetSceneLogic(userId);
    TV_ASSERT(sLogic);
    if (!sLogic) {
        TV_LOG_ERROR("sLogic is null ");
        return;
    }
    DressVisitor(*sLogic, userId, items);
}

// Only other members in the chat are dressed here; the own figure gets its items through
// OnNetUsingItemInf.
void DesktopLogic::OnNetPlayerChangeApperance(const PlayerChangeAppearanceInf* inf) {
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    if (!Helper::IsSelf(inf->userId) && IsChatPlayer(inf->userId)) {
        UpdateScene(inf->userId, inf->items);
        ResetPlayerAnimation(inf->userId);
    }
}

// The condition excludes the one in OnNetPlayerChangeApperance: a user who is both a chat member
// and a pet player is dressed by that notice alone, so the two don't overwrite each other.
void DesktopLogic::OnNetPetChangeAppearance(const PetChangeAppearanceInf* inf) {
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    // Chat members are dressed by the chat server's notice.
    if (!IsChatPlayer(inf->userId) && IsPetPlayerShow(inf->userId)) {
        UpdateScene(inf->userId, inf->itemInfos);
        ResetPlayerAnimation(inf->userId);
    }
}

namespace {

// A shown top-level window of ours with the desktop's frame round it; empty when hidden.
win::RECT FramedRect(win::HWND hwnd) {
    if (!hwnd || !win::IsWindowVisible(hwnd)) return {};
    win::RECT rect{};
    win::GetWindowRect(hwnd, &rect);
    // The desktop draws the frame outside the window's own rectangle, so it is added on: {100,
    // 100, 300, 200} with 4 at the sides and bottom and 24 on top becomes {96, 76, 304, 204}.
    const win::RECT frame = win::GetDisplayBackend().FrameExtents(hwnd);
    return {rect.left - frame.left, rect.top - frame.top, rect.right + frame.right, rect.bottom + frame.bottom};
}

// Our shown windows a member works in, with their frames: not the figures, tags, bubbles and
// notices (they take no activation), nor a window shaped to show nothing.
std::vector<win::RECT> OurSolidWindows() {
    std::vector<win::RECT> rects;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (win::IsIconic(hwnd) || (win::GetWindowLongPtr(hwnd, win::GWL_EXSTYLE) & win::WS_EX_NOACTIVATE)) continue;
        std::vector<win::RECT> shape;
        // Only a window that has a shape, and an empty one, is left out; a window without a shape
        // counts with its whole rectangle.
        if (win::GetWindowRgn(hwnd, &shape) && shape.empty()) continue;
        // Hidden windows drop out here, since FramedRect gives them an empty rectangle.
        if (const win::RECT rect = FramedRect(hwnd); !rect.IsEmpty()) rects.push_back(rect);
    }
    return rects;
}

// The position is cut to whole pixels and the size is the rendered one, so figures and windows are
// compared in the same screen units.
win::RECT SpriteRect(SceneSprite& sprite) {
    const win::SIZE size = sprite.GetRenderSize();
    const auto left = static_cast<int32_t>(sprite.GetPositionX());
    const auto top = static_cast<int32_t>(sprite.GetPositionY());
    return win::RECT{left, top, left + size.cx, top + size.cy};
}

}  // namespace

// The figures in ascending user-id order, but the one of `except`.
std::vector<win::RECT> DesktopLogic::FigureRects(int32_t except) const {
    std::vector<win::RECT> rects;
    for (const auto& [userId, logic] : mSceneLogics) {
        SceneSprite* sprite = logic->GetSprite();
        // Visibility isn't asked: a hidden figure keeps its place, and no other is put there.
        if (sprite && userId != except) rects.push_back(SpriteRect(*sprite));
    }
    return rects;
}

// The size is passed in because the new figure has no sprite to ask yet. The 0 given to
// FigureRects stands for no exception.
win::POINT DesktopLogic::GetIdleSenceSprite(int32_t w, int32_t h) {
    // A new figure does not stand over our windows.
    return FindFigurePlace(FigureRects(0), w, h, Helper::GetTopLevelRect(), OurSolidWindows());
}

// The covered figures are picked first and moved afterwards. Each move reads the other figures'
// places anew, so the second one takes account of where the first has just gone. A hidden window
// covers nothing and returns early.
void DesktopLogic::MoveFiguresOffWindow(win::HWND hwnd) {
    const win::RECT window = FramedRect(hwnd);
    if (window.IsEmpty()) return;
    std::vector<int32_t> covered;
    for (const auto& [userId, logic] : mSceneLogics) {
        SceneSprite* sprite = logic->GetSprite();
        if (sprite && !SpriteRect(*sprite).Intersect(window).IsEmpty()) covered.push_back(userId);
    }
    for (int32_t userId : covered) MoveFigureOffOurWindows(userId);
}

void DesktopLogic::MoveFigureOffOurWindows(int32_t userId) {
    // The member's own figure stands where the member puts it; films of the studio have no figure here.
    const auto found = mSceneLogics.find(userId);
    // A null sprite covers three cases: no figure, the own figure and a figure without a sprite.
    SceneSprite* sprite = found == mSceneLogics.end() || Helper::IsSelf(userId) ? nullptr : found->second->GetSprite();
    if (!sprite) return;
    const std::vector<win::RECT> ours = OurSolidWindows();
    const win::RECT figure = SpriteRect(*sprite);
    // A figure clear of all our windows stays put, so the end of a film doesn't make it jump for
    // nothing.
    if (std::none_of(ours.begin(), ours.end(), [&](const win::RECT& r) { return !figure.Intersect(r).IsEmpty(); }))
        return;
    const std::vector<win::RECT> others = FigureRects(userId);
    if (others.empty()) return;  // the grid has no anchor
    const win::SIZE size = sprite->GetRenderSize();
    // Every solid window is passed on, not just the one that covered the figure, so it isn't moved
    // from under one window to another.
    const win::POINT place = FindFigurePlace(others, size.cx, size.cy, Helper::GetTopLevelRect(), ours);
    sprite->SetPosition(static_cast<float>(place.x), static_cast<float>(place.y));
}

// The chat is asked first, so a user who is both a chat member and a pet player keeps the chat
// form of the name tag. Only a user who is neither loses the figure.
void DesktopLogic::RemovePlayerIfUnused(int32_t userId) {
    const auto found = mSceneLogics.find(userId);
    if (found == mSceneLogics.end()) return;
    SceneSprite* sprite = found->second->GetSprite();
    if (IsChatPlayer(userId)) {
        if (sprite) sprite->ShowSceneName(sprite->GetName(), false, true);
    } else if (IsPetPlayerShow(userId)) {
        if (sprite) sprite->ShowSceneName(sprite->GetName(), false, false);
    } else {
        // The scene is cleared while the adapter still exists, and the texture cache is trimmed
        // after the erase, when the figure has let go of its textures. `found` is invalid from the
        // erase on; the id was passed by value and still serves for the rest.
        found->second->ClearScene();
        mSceneLogics.erase(found);
        if (ResourceManager* resources = Helper::GetResourceManager()) resources->TrimTextureCache();
        DeletePlayerAnimation(userId);
        mIdleLogic->RemoveIdleAnimation(userId);
    }
}

// Gives the user's player ready to be filled in, making it on first use. Null means the running
// animation may not be interrupted, and then nothing of it has been changed.
PlayerAnimationLogic* DesktopLogic::TakePlayer(int32_t userId, bool force) {
    std::unique_ptr<PlayerAnimationLogic>& player = mPlayerAniLogics[userId];
    if (!player) player = std::make_unique<PlayerAnimationLogic>();
    if (!player->CanPlay(force)) {
        TV_LOG_DEBUG("Force PlayingAnimation" << FormatNameValue("playerAniLogic->GetAnmationId()", player->GetAnmationId()));
        return nullptr;
    }
    // The player is reused, so the last run's values must go before the caller sets the new ones.
    player->Reset();
    return player.get();
}

// An animation id of 0 means nothing to play and leaves the running one alone. Fields that aren't
// set here keep what Reset left in them.
void DesktopLogic::PlayAnimation(int32_t userId, int32_t animationId, int32_t pairedId, bool force, bool repeat,
                                 int32_t serial) {
    if (animationId == 0) return;
    PlayerAnimationLogic* player = TakePlayer(userId, force);
    if (!player) return;
    player->mAnimationId = animationId;
    player->mNoBlendOnRepeat = repeat;
    player->mUserId = userId;
    player->mForced = force;
    player->mRequestId = serial;
    // With 0 the sound stays as Reset left it; PlayInterprop, in contrast, stores its sound id
    // whatever it is.
    if (pairedId != 0) player->mSoundId = pairedId;
    // Comes last, since the player starts with the fields as they stand at this call.
    player->StartController();
}

// Fills the same player as PlayAnimation, so one user runs either an animation or an interprop,
// and the same force check decides between old and new. mNoBlendOnRepeat is fixed to false here.
void DesktopLogic::PlayInterprop(int32_t userId, int32_t interPropId, int32_t pictureAnimId1, int32_t pictureAnimId2,
                                 int32_t soundId, const std::string& text, bool force, int32_t serial,
                                 int32_t idlePropId) {
    if (interPropId == 0) return;
    PlayerAnimationLogic* player = TakePlayer(userId, force);
    if (!player) return;
    player->mFinalAnimationId = idlePropId;
    player->mAnimationId = interPropId;
    player->mMassId = pictureAnimId1;
    player->mEffectId = pictureAnimId2;
    player->mBehaveText = text;
    player->mNoBlendOnRepeat = false;
    player->mUserId = userId;
    player->mForced = force;
    player->mSoundId = soundId;
    player->mRequestId = serial;
    player->StartController();
}

void DesktopLogic::StopInterprop(int32_t userId, int32_t interPropId) {
    PlayerAnimationLogic* player = GetPlayerAnimation(userId);
    if (!player) {
        TV_LOG_ERROR("no animation " << FormatNameValue("playerId", userId));
        return;
    }
    // A late stop must not end what came after it: if 7 has given way to 9, a stop for 7 changes
    // nothing.
    if (player->GetAnmationId() != interPropId) {
        TV_LOG_DEBUG("no the same " << FormatNameValue("interPropId", interPropId));
        return;
    }
    player->Stop();
}

// Doesn't look at which animation runs, unlike StopInterprop, and doesn't call Stop: it clears the
// id and the forced mark and leaves the player in the map.
void DesktopLogic::StopAnimation(int32_t userId) {
    PlayerAnimationLogic* player = GetPlayerAnimation(userId);
    if (!player) {
        TV_LOG_ERROR("no animation " << FormatNameValue("playerId", userId));
        return;
    }
    player->mAnimationId = 0;
    player->mForced = false;
}

// Requests for the same player and items share one preloader: numbers 11 and 12 for one list start
// a single preload that answers to both.
void DesktopLogic::PreloadPlayer(int32_t userId, const std::vector<int32_t>& itemIds, int32_t seqId) {
    for (const auto& preloader : mPlayerResPreloaders) {
        if (preloader->IsForPlayer(userId, itemIds)) {
            preloader->AddSeqId(seqId);
            return;
        }
    }
    mPlayerResPreloaders.push_back(std::make_unique<PlayerResPreloader>(userId, itemIds, seqId));
}

void DesktopLogic::OnPlayerPreloadFinished(const int32_t* seqId) {
    if (!seqId) return;
    const auto found = std::find_if(mPlayerResPreloaders.begin(), mPlayerResPreloaders.end(),
                                    [&](const auto& preloader) { return preloader->HasSeqId(*seqId); });
    // The preloader goes with all its numbers at the first one reported; a notice for another of
    // them then finds nothing and is ignored.
    if (found != mPlayerResPreloaders.end()) mPlayerResPreloaders.erase(found);
}

// Looks the player up without making one, unlike TakePlayer, so a user who has never played
// anything gets no entry.
void DesktopLogic::ResetPlayerAnimation(int32_t userId) {
    if (PlayerAnimationLogic* player = GetPlayerAnimation(userId)) player->Reset();
}

void DesktopLogic::DeletePlayerAnimation(int32_t userId) { mPlayerAniLogics.erase(userId); }

PlayerAnimationLogic* DesktopLogic::GetPlayerAnimation(int32_t userId) {
    const auto found = mPlayerAniLogics.find(userId);
    return found == mPlayerAniLogics.end() ? nullptr : found->second.get();
}

void DesktopLogic::ShowAllPlayers(bool show) {
    for (auto& [userId, logic] : mSceneLogics) {
        if (SceneSprite* sprite = logic->GetSprite()) sprite->Show(show);
    }
}

SceneSprite* DesktopLogic::GetDefaultSceneSprite() {
    SceneLogicAdapter* logic = GetDefaultSceneLogic();
    SceneSprite* sprite = logic ? logic->GetSprite() : nullptr;
    if (!sprite) TV_LOG_ERROR("sprite is null ");
    return sprite;
}

// Without an own figure the result is false and the point is untouched. The height is half the
// figure window above the sprite's head point: a head at 500 and a window 400 high give 300.
bool DesktopLogic::GetHeadPoint(win::POINT& point) {
    SceneSprite* sprite = GetDefaultSceneSprite();
    if (!sprite) return false;
    point.x = static_cast<int32_t>(sprite->GetHeadPoint().x);
    point.y = static_cast<int32_t>(sprite->GetHeadPoint().y) - gClientConst.PIERCED_WND_HEIGHT / 2;
    return true;
}

bool DesktopLogic::GetPopWndPosition(win::POINT& point) {
    SceneSprite* sprite = GetDefaultSceneSprite();
    if (!sprite) return false;
    TV_LOG_DEBUG(FormatNameValue("PopupMsgWnd::sWidth", PopupMsgWnd::kWidth));
    // Centres the popup on the figure: a figure 300 wide at x 100 and a popup 200 wide give 150 +
    // 100 - 100 = 150.
    point.x = sprite->GetRenderSize().cx / 2 + static_cast<int32_t>(sprite->GetPositionX()) - PopupMsgWnd::kWidth / 2;
    // Leaves a gap of 10 above the figure: a figure at y 400 and a popup 90 high give 300.
    point.y = static_cast<int32_t>(sprite->GetPositionY()) - PopupMsgWnd::kHeight - 10;
    return true;
}

void DesktopLogic::OnNetNotifyUser(const std::string* text) {
    if (!text) {
        TV_LOG_ERROR("content is null ");
        return;
    }
    win::POINT point{};
    MainWnd* mainWnd = Helper::GetMainWnd();
    // The text is dropped when there is no main window or no own figure to show it over.
    if (mainWnd && GetHeadPoint(point)) mainWnd->ShowPopupMessage(*text, point.x, point.y);
}

void DesktopLogic::OnUIGetPlayerName(const int32_t* userId, std::string* answer) {
    if (!userId) {
        TV_LOG_ERROR("userId is null ");
        return;
    }
    if (!answer) {
        TV_LOG_ERROR("ret is null ");
        return;
    }
    const auto found = mSceneLogics.find(*userId);
    // For an unknown user the sender's string is left as it was, so a default put in beforehand
    // survives.
    if (found != mSceneLogics.end() && found->second->GetSprite()) *answer = found->second->GetSprite()->GetName();
}

// Empty until the own figure has a role sprite; SceneLogic asks for it through the source set in
// Init.
std::string DesktopLogic::GetDefaultRoleName() {
    RoleSprite* role = GetDefaultRoleSprite();
    return role ? role->GetName() : std::string();
}

// Called at the end of both load callbacks, when the new role is in place. The figure may have
// gone by then, which is only logged.
void DesktopLogic::ResetRoleArea(int32_t userId) {
    SceneLogicAdapter* logic = GetSceneLogic(userId);
    if (!logic) {
        TV_LOG_ERROR("sl is null ");
        return;
    }
    logic->RefreshSceneSprite();
}

// Appends in ascending order and doesn't clear the list first.
void DesktopLogic::GetPlayerIds(std::vector<int32_t>& ids) const {
    for (const auto& [userId, logic] : mSceneLogics) ids.push_back(userId);
}

}  // namespace tavlin
