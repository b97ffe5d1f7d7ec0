/*
 * Runs the idle animations of the desktop figures from request to playback. AddIdleAnimation sends
 * a request event; the network reply comes back through Handle and becomes an IdlePlayerInfo in
 * the list, whose ids are preloaded one by one. Preload results are events too, and make ids ready
 * or schedule retries inside that entry. The frame task walks the list, repeats the preloads that
 * are due and starts an animation where the figure is shown, loaded and playing nothing. Preload
 * results for a user without an entry have no effect.
 */
#include "library/client/desktop/IdleLogic.h"

#include <algorithm>

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/common/Assert.h"
#include "library/common/ClientClock.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/NEC.h"
#include "library/common/Random.h"

namespace tavlin {

namespace {

constexpr int32_t kDefaultMaxAnimations = 4;

// Read once per process, at the first repeat decision.
const IdleRepeatRange& RepeatRange() {
    // The defaults 3 and 5 serve as fallbacks for the two settings. If gSysCfg is null at the
    // first call, they stay in force for the rest of the process.
    static const IdleRepeatRange range = [] {
        IdleRepeatRange read;
        if (gSysCfg) {
            read.min = gSysCfg->GetInt("DebugOption", "BASIC_IDLE_TIMES_MIN", read.min);
            read.max = gSysCfg->GetInt("DebugOption", "BASIC_IDLE_TIMES_MAX", read.max);
        }
        return read;
    }();
    return range;
}

uint32_t Now() {
    const ClientClock* clock = Helper::GetClock();
    return clock ? clock->GetCurrentTime() : 0;
}

Role* FirstRole(SceneLogicAdapter* logic) {
    Scene* scene = logic ? logic->GetScene() : nullptr;
    return scene ? scene->GetFirstRole() : nullptr;
}

// The first role of the member's figure, or null with the notice of what is missing.
Role* FigureRole(int32_t userId) {
    SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(userId);
    if (!logic) {
        TV_LOG_ERROR("sl is null ");
        return nullptr;
    }
    Role* role = FirstRole(logic);
    if (!role) TV_LOG_ERROR("role is null ");
    return role;
}

}  // namespace

void IdleLogic::Start() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Network, this);
        dispatcher->Register(EventType::Logic, this);
    }
    // The id is kept so that Execute can recognise its own task and Stop can end it.
    mTaskId = Helper::ScheduleFrameTask(this, 0, 1);
}

void IdleLogic::Stop() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    Helper::TerminateTask(mTaskId);
}

void IdleLogic::AddIdleAnimation(int32_t userId) {
    // Done before the request, because AddEntry asserts that the user has no entry when the reply
    // arrives. Until then the figure gets no new idle animation, and if it has no role, the entry
    // is gone and nothing is asked.
    RemoveIdleAnimation(userId);
    Role* role = FigureRole(userId);
    if (!role) return;
    // The member's own figure and the others use different requests. The own one carries no
    // sequence id and its reply is taken as it comes; the other carries a new sequence id, the
    // user and the body card, which the reply handler checks.
    if (userId == Helper::GetUserId()) {
        IdleAnimationReq req;
        // The role's own copy is reset when the figure is dressed: the record's number is sent.
        req.figureValue = DesktopLogic::Instance()->GetSelfRoleNumber();
        Helper::SendEvent(EventType::Logic, LEC::ReqIdleAnimation, &req);
        return;
    }
    PlayerIdleAnimationReq req;
    req.seqId = NewSeqId();
    req.userId = userId;
    req.bodyCardId = role->GetBodycardId();
    Helper::SendEvent(EventType::Logic, LEC::ReqPlayIdleAnimation, &req);
}

void IdleLogic::RemoveIdleAnimation(int32_t userId) {
    mIdlePlayerInfos.remove_if([userId](const IdlePlayerInfo& info) { return info.mUserId == userId; });
}

IdlePlayerInfo* IdleLogic::Find(int32_t userId) {
    const auto found = std::find_if(mIdlePlayerInfos.begin(), mIdlePlayerInfos.end(),
                                    [userId](const IdlePlayerInfo& info) { return info.mUserId == userId; });
    return found == mIdlePlayerInfos.end() ? nullptr : &*found;
}

// Network events bring the replies and logic events the preload results and the query for the
// basic id. GetInterpropIdleId is answered in place: the user id comes in the user data, and the
// answer is written through the pointer in the third payload.
void IdleLogic::Handle(Event* event) {
    const int32_t code = event->GetCode();
    if (event->GetType() == EventType::Network) {
        if (code == NEC::IdleAnimation) {
            TV_LOG_EVENT_BEGIN(NEC::IdleAnimation);
            OnNetIdleAnimation(PointerParam<IdleAnimationRsp>(event->GetUserData()));
            TV_LOG_EVENT_END(NEC::IdleAnimation);
        } else if (code == NEC::PlayIdleAnimation) {
            TV_LOG_EVENT_BEGIN(NEC::PlayIdleAnimation);
            OnNetPlayIdleAnimation(PointerParam<PlayerIdleAnimationRsp>(event->GetUserData()),
                                   PointerParam<int32_t>(event->GetPayload2()),
                                   PointerParam<int32_t>(event->GetPayload3()));
            TV_LOG_EVENT_END(NEC::PlayIdleAnimation);
        }
    } else if (event->GetType() == EventType::Logic) {
        if (code == LEC::PlayerPreloadDone) {
            TV_LOG_EVENT_BEGIN(LEC::PlayerPreloadDone);
            OnPlayerPreloadDone(event->GetPayload2().Get<std::vector<int32_t>>(), event->GetPayload3().Get<int32_t>());
            TV_LOG_EVENT_END(LEC::PlayerPreloadDone);
        } else if (code == LEC::PlayerPreloadFailed) {
            TV_LOG_EVENT_BEGIN(LEC::PlayerPreloadFailed);
            OnPlayerPreloadFailed(event->GetPayload2().Get<std::vector<int32_t>>(), event->GetPayload3().Get<int32_t>());
            TV_LOG_EVENT_END(LEC::PlayerPreloadFailed);
        } else if (code == LEC::GetInterpropIdleId) {
            TV_LOG_EVENT_BEGIN(LEC::GetInterpropIdleId);
            const int32_t* userId = event->GetUserData().Get<int32_t>();
            int32_t* answer = PointerParam<int32_t>(event->GetPayload3());
            if (userId && answer) OnGetInterpropIdleId(*userId, answer);
            TV_LOG_EVENT_END(LEC::GetInterpropIdleId);
        }
    }
}

void IdleLogic::OnNetIdleAnimation(const IdleAnimationRsp* rsp) {
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    // The entry goes to the member, as this reply is only asked for the own figure.
    AddEntry(Helper::GetUserId(), rsp->animation, rsp->itemInfos);
}

void IdleLogic::OnNetPlayIdleAnimation(const PlayerIdleAnimationRsp* rsp, const int32_t* seqId,
                                       const int32_t* result) {
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    // The sequence id and the result passed beside the reply take precedence over the fields
    // inside it, which serve only when those pointers are null. A sequence id that CheckSeqId
    // refuses drops the reply without a log line.
    if (!CheckSeqId(seqId ? *seqId : rsp->seqId)) return;
    if ((result ? *result : rsp->result) != 0) {
        TV_LOG_ERROR("result fail");
        return;
    }
    // The figure may have gone while the request was under way; without its role no entry is made.
    Role* role = FigureRole(rsp->userId);
    if (!role) return;
    TV_ASSERT(role->GetBodycardId() == rsp->bodyCardId);
    AddEntry(rsp->userId, rsp->animation, rsp->itemInfos);
}

void IdleLogic::AddEntry(int32_t userId, const ItemInfo& basic, const std::vector<ItemInfo>& extras) {
    TV_ASSERT(Find(userId) == nullptr);
    ItemInfoMap* map = Helper::GetItemInfoMap();
    // A basic template id of 0 means there is no basic animation, so it is neither recorded here
    // nor made pending by the entry's constructor.
    if (map && basic.templateId != 0) map->AddIfAbsent(basic.templateId, basic);
    std::vector<int32_t> extraIds;
    for (const ItemInfo& item : extras) {
        if (map) map->AddIfAbsent(item.templateId, item);
        extraIds.push_back(item.templateId);
    }
    // The list keeps its elements in place, so this reference stays valid when further entries are
    // appended.
    IdlePlayerInfo& info = mIdlePlayerInfos.emplace_back(userId, basic.templateId, std::move(extraIds));
    for (int32_t id : info.mPendingIds) Preload(userId, id);
}

void IdleLogic::Preload(int32_t userId, int32_t id) {
    // One id per call, so each animation succeeds or fails by itself and a retry repeats only the
    // one that failed.
    DesktopLogic::Instance()->PreloadPlayer(userId, {id}, Helper::NewSeqId());
}

void IdleLogic::OnPlayerPreloadDone(const std::vector<int32_t>* ids, const int32_t* userId) {
    if (!ids || !userId) return;
    if (IdlePlayerInfo* info = Find(*userId)) info->OnPreloadDone(*ids);
}

void IdleLogic::OnPlayerPreloadFailed(const std::vector<int32_t>* ids, const int32_t* userId) {
    TV_LOG_FUNC();
    if (!ids || !userId) return;
    if (IdlePlayerInfo* info = Find(*userId)) info->OnPreloadFailed(*ids, Now());
}

void IdleLogic::OnGetInterpropIdleId(int32_t userId, int32_t* answer) {
    // Without an entry the caller's value is left untouched; with one whose basic animation is not
    // ready, 0 is written.
    if (const IdlePlayerInfo* info = Find(userId)) *answer = info->GetInterpropIdleId();
}

uint32_t IdleLogic::FramesUntilWork() {
    const uint32_t now = Now();
    for (const IdlePlayerInfo& info : mIdlePlayerInfos) {
        // A waiting retry asks for every frame, even when it is due only seconds later, because
        // Execute has to compare its due time with the clock. A held start is polled in the same
        // way.
        if (info.WaitsForRetry() || info.IsHeld(now)) return 0;
        SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(info.mUserId);
        SceneSprite* sprite = logic ? logic->GetSprite() : nullptr;
        // Hidden figures and figures without a sprite need no frame here, as IdleTask would start
        // nothing on them.
        const RoleSprite* role = sprite && !sprite->mHidden ? sprite->GetFirstRoleSprite() : nullptr;
        if (role && (role->IsLoading() || !role->IsAnimationPlaying())) return 0;
    }
    return kNoWork;
}

int32_t IdleLogic::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    if (id != mTaskId || mTaskId == 0) return 0;
    const uint32_t now = Now();
    for (IdlePlayerInfo& info : mIdlePlayerInfos) {
        // Retries come before IdleTask and do not depend on its checks, so a hidden figure's
        // animations go on being preloaded. TakeDueRetries hands out each due id once, which keeps
        // the next frame from asking for it again.
        for (int32_t due : info.TakeDueRetries(now)) Preload(info.mUserId, due);
        IdleTask(info, now);
    }
    return 0;
}

// Starts at most one animation. The checks that can turn the figure down come before
// NextIdleAnimation, because that call already changes the repeat count; drawing an id and then
// not playing it would cut the basic animation's run short.
void IdleLogic::IdleTask(IdlePlayerInfo& info, uint32_t now) {
    if (info.IsHeld(now)) return;
    DesktopLogic* desktop = DesktopLogic::Instance();
    SceneLogicAdapter* logic = desktop->GetSceneLogic(info.mUserId);
    if (!logic) {
        TV_LOG_ERROR("sl is null ");
        return;
    }
    SceneSprite* sprite = logic->GetSprite();
    if (!sprite || sprite->mHidden) return;
    RoleSprite* roleSprite = sprite->GetFirstRoleSprite();
    if (!roleSprite) {
        TV_LOG_ERROR("roleSpr is null ");
        return;
    }
    if (roleSprite->IsLoading()) {
        TV_LOG_DEBUG("Loading model" << FormatNameValue("roleSpr->GetName()", roleSprite->GetName()));
        return;
    }
    if (roleSprite->IsAnimationPlaying()) return;
    Random* random = Helper::GetRandom();
    if (!random) return;
    const int32_t id = info.NextIdleAnimation(*random, RepeatRange());
    // Nothing is ready yet. The start is not marked, so the figure is tried again on the next
    // tick.
    if (id == 0) return;
    // Limits how many animations the role holds. With the default of 4, a role holding 5 loses all
    // of them except the one about to play, not just the surplus; a role holding 4 keeps them all.
    // The loop runs over a local list of ids, so deleting does not disturb it. A missing role only
    // skips this step.
    if (Role* role = FirstRole(logic)) {
        std::vector<int32_t> held;
        role->GetAnimationIds(held);
        const int32_t maxSize = gSysCfg ? gSysCfg->GetInt("DebugOption", "IdleAnimationMaxSize", kDefaultMaxAnimations)
                                        : kDefaultMaxAnimations;
        if (static_cast<int64_t>(held.size()) > maxSize) {
            for (auto it = held.rbegin(); it != held.rend(); ++it) {
                if (*it != id) roleSprite->DelAnimation(*it);
            }
        }
    }
    desktop->PlayAnimation(info.mUserId, id, 0, false, id == info.mBasicId, 0);
    // With mPause at 0 the hold covers only ticks within the same millisecond as this start; from
    // the next one on, IsAnimationPlaying decides.
    info.MarkStarted(now);
}

}  // namespace tavlin
