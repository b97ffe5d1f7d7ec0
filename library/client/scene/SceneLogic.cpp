/*
 * Turns calls on the scene into changes of its sprites and answers numbered requests with events.
 * Request sends SceneLoading, notes the sequence id with its target sprite in mPending and starts
 * the change; the sprite's notice later reaches OnSpriteNotify, and the ids waiting on that sprite
 * are taken out and answered with SpriteLoaded or SceneLoadFailed. BuildScene makes the scene and
 * its sprites and attaches this object as their listener; without a scene sprite the figure
 * lookups give null and requests fail. Removing an entry from the scene's animation list unloads
 * the animation only once no entry names it.
 */
#include "library/client/scene/SceneLogic.h"

#include <algorithm>
#include <utility>

#include "library/client/net/ItemInfo.h"
#include "library/client/resource/CfgItemKinds.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/AnimationSequence.h"
#include "library/client/scene/BgSprite.h"
#include "library/client/scene/ParticleSprite.h"
#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/common/ClientOptions.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

// One source shared by all SceneLogic objects. As a local static it is built on first use, so it
// can be set at any point of start-up; it is returned by reference because the setter assigns
// through it.
SceneLogic::SelfRoleNameSource& SelfRoleName() {
    static SceneLogic::SelfRoleNameSource source;
    return source;
}

}  // namespace

void SceneLogic::SetSelfRoleNameSource(SelfRoleNameSource source) { SelfRoleName() = std::move(source); }

SceneLogic::SceneLogic() = default;

// Ends in DeleteScene, so requests still waiting get their failure events during destruction.
SceneLogic::~SceneLogic() { ClearScene(); }

// ---- events ----

void SceneLogic::SendLoadingEvent(int32_t seqId) {
    TV_PROFILE();
    Helper::SendEvent(EventType::Logic, LEC::SceneLoading, UserData(seqId));
}

// One notice answers all the requests waiting on the sprite. With 7 and 9 pending on a figure and
// 8 on the background, the figure's notice sends 7, then 9, and leaves 8. When nothing waits, a
// single event goes out under INVALID_SEQ_ID, so listeners still hear of a change nobody numbered.
void SceneLogic::SendLoadedEvent(Sprite* sprite) {
    TV_PROFILE();
    std::vector<int32_t> done = TakePending(sprite);
    if (done.empty()) done.push_back(gClientConst.INVALID_SEQ_ID);
    // A handler may start the next request from within the delivery.
    for (int32_t seqId : done) SendSpriteLoaded(seqId, sprite);
}

// The sprite travels as the third value and the second is left default; handlers must read them by
// these places.
void SceneLogic::SendSpriteLoaded(int32_t seqId, Sprite* sprite) {
    Helper::SendEvent(EventType::Logic, LEC::SpriteLoaded, UserData(seqId), UserData(), UserData(sprite));
}

// Removes the sprite's entries and returns their ids in the order the requests were made. Sprites
// are compared by address alone, so an entry must not outlive its sprite.
std::vector<int32_t> SceneLogic::TakePending(Sprite* sprite) {
    std::vector<int32_t> taken;
    for (auto it = mPending.begin(); it != mPending.end();) {
        if (it->sprite == sprite) {
            taken.push_back(it->seqId);
            // erase returns the next entry, hence no increment on this branch.
            it = mPending.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void SceneLogic::SendLoadFailedEvent(int32_t seqId) {
    TV_PROFILE();
    TV_LOG_DEBUG("clear mSeqId, mSeqId=" << seqId << " ");
    Helper::SendEvent(EventType::Logic, LEC::SceneLoadFailed, UserData(seqId));
}

void SceneLogic::FailPending(Sprite* sprite) {
    for (int32_t seqId : TakePending(sprite)) SendLoadFailedEvent(seqId);
}

// The list is swapped out before anything is sent: a request that a handler makes during delivery
// lands in the emptied mPending and is not failed by this loop.
void SceneLogic::FailAllPending() {
    std::list<PendingRequest> pending;
    pending.swap(mPending);
    for (const PendingRequest& request : pending) SendLoadFailedEvent(request.seqId);
}

// The frame of every change that a sprite answers by notice. A null target gets SceneLoading and
// then SceneLoadFailed, so callers can pass a lookup's result unchecked. The callback runs before
// this returns and is not kept, which is why callers may capture their arguments by reference.
template <class Target, class Run>
void SceneLogic::Request(int32_t seqId, Target* target, Run run) {
    SendLoadingEvent(seqId);
    if (!target) {
        SendLoadFailedEvent(seqId);
        return;
    }
    // Entered before the change starts, because a sprite with nothing to load gives its notice
    // from inside run; without the entry that notice would go out under INVALID_SEQ_ID and seqId
    // would get no answer.
    mPending.push_back({seqId, target});
    run(*target);
}

// For changes that load nothing: the same opening event and null handling as Request, but the
// answer follows at once and no entry is made in mPending.
template <class Target, class Clear>
void SceneLogic::ClearNow(int32_t seqId, Target* target, Clear clear) {
    SendLoadingEvent(seqId);
    if (!target) {
        SendLoadFailedEvent(seqId);
        return;
    }
    clear(*target);
    // Sent directly rather than by SendLoadedEvent, which would also take and answer other
    // requests waiting on this sprite.
    SendSpriteLoaded(seqId, target);
}

// The argument is handed on only for the animation codes, where it points to the animation's
// resource name. Codes not listed here have no effect.
void SceneLogic::OnSpriteNotify(Sprite* sprite, int32_t code, void* argument) {
    switch (code) {
        case SpriteEvent::AnimStart:
            StartOrStopParticles(sprite, argument, true);
            break;
        case SpriteEvent::AnimStop:
        case SpriteEvent::AnimItemEnd:
            StartOrStopParticles(sprite, argument, false);
            break;
        case SpriteEvent::LoadFailed:
            FailPending(sprite);
            break;
        default:
            // The codes from Loaded to RoleLoaded are treated as one range, so their numeric order
            // matters; ChangeDone has no such step and answers the waiting requests directly.
            if (code >= SpriteEvent::Loaded && code <= SpriteEvent::RoleLoaded) {
                OnSpriteLoaded(sprite);
            } else if (code == SpriteEvent::ChangeDone) {
                SendLoadedEvent(sprite);
            }
    }
}

// Starts or stops the particle systems that the animation's configuration names. Notices from
// sprites that are not figures, or for items that are not animations, drop out at the casts.
void SceneLogic::StartOrStopParticles(Sprite* sprite, void* argument, bool start) {
    auto* role = dynamic_cast<RoleSprite*>(sprite);
    if (!role || !argument || !mSceneSprite) return;
    // The cast from void* is unchecked: only notices whose argument is a std::string may be routed
    // here.
    const auto* item = dynamic_cast<const AnimCfgItem*>(role->GetCfgItem(*static_cast<const std::string*>(argument)));
    ParticleSprite* particles = mSceneSprite->GetParticle();
    if (!item || !particles) return;
    for (const std::string& name : item->particleSystems) {
        if (start) {
            particles->StartSystems(name);
        } else {
            particles->StopSystems(name);
        }
    }
}

// ---- scene building ----

Scene* SceneLogic::NewScene(const RoleInfo& info, const std::vector<ItemInfo>& items, int32_t sceneId) {
    auto* scene = new Scene(sceneId);
    scene->AddRole(new Role(info, items));
    return scene;
}

Scene* SceneLogic::NewScene(const RoleInfo& info, int32_t sceneId) {
    auto* scene = new Scene(sceneId);
    scene->AddRole(new Role(info));
    return scene;
}

// Copies the role, so the caller's may be a local; the copy belongs to the scene, and the scene to
// the caller.
Scene* SceneLogic::NewScene(const Role& role, int32_t sceneId) {
    auto* scene = new Scene(sceneId);
    scene->AddRole(new Role(role));
    return scene;
}

SceneSprite* SceneLogic::NewSprite(Scene* scene) {
    TV_PROFILE();
    auto* sprite = new SceneSprite(scene, nullptr);
    sprite->SetFigureResources(mFigureResources);
    sprite->Attach();
    // DeleteScene clears the pointer along with the old scene sprite, so each rebuilt scene gets a
    // loading sprite of its own.
    if (!mLoadingSprite) CreateLoadingSprite(sprite);
    return sprite;
}

// Without this step the sprites' notices do not reach OnSpriteNotify and their requests stay
// pending. The background may be absent, but the effect and mass sprites must exist by now.
void SceneLogic::AttachSprite(SceneSprite* sprite) {
    TV_PROFILE();
    for (RoleSprite* role : sprite->GetRoleSprites()) role->AttachListener(this);
    if (sprite->GetBg()) sprite->GetBg()->AttachListener(this);
    sprite->GetEffect()->AttachListener(this);
    sprite->GetMass()->AttachListener(this);
}

void SceneLogic::DeleteScene() {
    // Done first, while the sprites the entries point to still exist. An entry left behind could
    // match a new sprite that happens to get the same address.
    FailAllPending();
    if (mSceneSprite) {
        mSceneSprite->Detach();
        delete mSceneSprite;
        mSceneSprite = nullptr;
        mLoadingSprite = nullptr;  // a child of the scene sprite
    }
    // Deleted after the scene sprite, which was constructed over this scene. With both pointers
    // null, a second call does nothing more.
    delete mScene;
    mScene = nullptr;
}

// Takes this object off the figures and the background before the teardown, so that their notices
// no longer come back to it.
void SceneLogic::ClearScene() {
    if (mSceneSprite) {
        for (RoleSprite* role : mSceneSprite->GetRoleSprites()) role->DetachListener(this);
        if (mSceneSprite->GetBg()) mSceneSprite->GetBg()->DetachListener(this);
    }
    DeleteScene();
}

// Makes no request: nothing is added to mPending, and no loading event is sent from here.
void SceneLogic::BuildScene(const RoleInfo& info) {
    TV_PROFILE();
    DeleteScene();
    mScene = NewScene(info, 0);
    mSceneSprite = NewSprite(mScene);
    AttachSprite(mSceneSprite);
}

void SceneLogic::BuildScene(const Role& role, int32_t seqId) {
    TV_PROFILE();
    // Must come before Request, since it fails whatever is pending and would fail the new request
    // too. It also frees the old scene's roles, so the role passed in must not be one of them.
    DeleteScene();
    mScene = NewScene(role, 0);
    mSceneSprite = NewSprite(mScene);
    AttachSprite(mSceneSprite);
    // The figure's load end answers the request; a figure with nothing to load is answered at once.
    Request(seqId, mSceneSprite->GetFirstRoleSprite(), [this](RoleSprite& sprite) {
        // A figure that is still loading is answered later through OnSpriteNotify.
        if (!sprite.IsLoading()) SendLoadedEvent(&sprite);
    });
}

// An unset name source or an empty name is only logged and the scene is built all the same. The
// local role is enough, as BuildScene copies it.
void SceneLogic::BuildSelfScene(const ItemInfos& items, int32_t seqId) {
    Role role(Helper::GetUserId());
    if (SelfRoleName()) role.mName = SelfRoleName()();
    if (role.mName.empty()) TV_LOG_ERROR("the own desktop figure's name is empty");
    role.SetItems(items);
    BuildScene(role, seqId);
}

// Keeps the scene and the figure's sprite and exchanges only what the role wears. A missing figure
// is logged here and answered by Request with a failure.
void SceneLogic::ReplaceRole(const ItemInfos& items, int32_t seqId) {
    RoleSprite* sprite = mSceneSprite ? mSceneSprite->GetFirstRoleSprite() : nullptr;
    if (!sprite) TV_LOG_ERROR("roleSprite is null");
    Request(seqId, sprite, [&](RoleSprite& role) {
        if (AnimationSequence* sequence = mScene ? mScene->GetSequence() : nullptr) sequence->Clear();
        role.GetRole()->ResetBody();
        role.GetRole()->SetItems(items);
        // Last, because the model is recreated from the role and has to find the new items there.
        role.Rebuild();
    });
}

// The local copy lives long enough because the other overload uses the items before it returns.
void SceneLogic::ReplaceRole(const std::vector<ItemInfo>& items, int32_t seqId) {
    ItemInfos copy;
    for (const ItemInfo& item : items) copy.PushCopy(item);
    ReplaceRole(copy, seqId);
}

void SceneLogic::RebuildSprites() {
    if (!mSceneSprite) return;
    mSceneSprite->BuildSprites();
    // The listeners sit on the single sprites, not on the scene sprite, so a sprite made by
    // BuildSprites has to be attached before its notices can arrive.
    AttachSprite(mSceneSprite);
}

// Runs both updates with the hidden flag off, whether or not the scene is shown, then restores the
// flag. The viewer is refreshed between them, so the second update works with its new state.
void SceneLogic::RefreshSceneSprite() {
    if (!mSceneSprite) return;
    const bool hidden = mSceneSprite->mHidden;
    mSceneSprite->mHidden = false;
    mSceneSprite->Update(1);
    mSceneSprite->RefreshViewer();
    mSceneSprite->Update(1);
    mSceneSprite->mHidden = hidden;
}

// ---- figure changes ----

RoleSprite* SceneLogic::FindRoleSprite(const std::string& role) const {
    return mSceneSprite ? mSceneSprite->GetRoleSprite(role) : nullptr;
}

void SceneLogic::ToggleAspect(const ItemInfo& item, const std::vector<ItemInfo>* suitParts, const std::string& role,
                              int32_t seqId) {
    Request(seqId, FindRoleSprite(role), [&](RoleSprite& sprite) { sprite.ToggleAspect(item, suitParts); });
}

void SceneLogic::ToggleAspect(const ItemInfo& item, const std::string& role, int32_t seqId) {
    ToggleAspect(item, nullptr, role, seqId);
}

void SceneLogic::PutonAspect(const ItemInfo& item, const std::string& role, int32_t seqId) {
    Request(seqId, FindRoleSprite(role), [&](RoleSprite& sprite) { sprite.PutonAspect(item, nullptr); });
}

void SceneLogic::TakeoffAspect(const ItemInfo& item, const std::string& role, int32_t seqId) {
    Request(seqId, FindRoleSprite(role), [&](RoleSprite& sprite) { sprite.TakeoffAspect(item); });
}

void SceneLogic::ChangePart(const ItemInfo& item, const std::string& role, int32_t seqId) {
    Request(seqId, FindRoleSprite(role), [&](RoleSprite& sprite) { sprite.ChangePart(item); });
}

// All the changes share one pending entry, so seqId is answered once however many items there are.
// The single item goes on before the list.
void SceneLogic::WearItems(const ItemInfo& item, const std::vector<ItemInfo>& items, const std::string& role,
                           int32_t seqId) {
    Request(seqId, FindRoleSprite(role), [&](RoleSprite& sprite) {
        sprite.ChangePart(item);
        for (const ItemInfo& other : items) sprite.ChangePart(other);
    });
}

void SceneLogic::AddAnimation(const ItemInfo& item, const std::string& role, int32_t seqId) {
    // Marks a single animation, where AddSequenceEntry sets true for a list entry. Set ahead of
    // the request because the figure may give its notice from inside AddAnimation.
    mSequence = false;
    Request(seqId, FindRoleSprite(role), [&](RoleSprite& sprite) { sprite.AddAnimation(item); });
}

void SceneLogic::SetFaceTexture(const std::string& path, const std::string& role, int32_t seqId) {
    Request(seqId, FindRoleSprite(role), [&](RoleSprite& sprite) { sprite.SetFaceTexture(path); });
}

void SceneLogic::ChangeFace(const ItemInfo& face, const std::string& role, int32_t seqId) {
    Request(seqId, FindRoleSprite(role), [&](RoleSprite& sprite) { sprite.ChangeFace(face); });
}

// INVALID_SEQ_ID means that nobody waits: the item is loaded without a loading event or pending
// entry, though a missing figure is still reported as failed.
void SceneLogic::LoadInteract(const ItemInfo& item, const std::string& role, int32_t seqId) {
    RoleSprite* sprite = FindRoleSprite(role);
    if (seqId != gClientConst.INVALID_SEQ_ID) {
        Request(seqId, sprite, [&](RoleSprite& target) { target.LoadInteract(item); });
    } else if (sprite) {
        sprite->LoadInteract(item);
    } else {
        SendLoadFailedEvent(seqId);
    }
}

void SceneLogic::RemoveInteract(const ItemInfo& item, const std::string& role) {
    if (RoleSprite* sprite = FindRoleSprite(role)) {
        sprite->RemoveInteract(item);
    } else {
        SendLoadFailedEvent(gClientConst.INVALID_SEQ_ID);
    }
}

// This and the helpers down to DelRoleAnimationByName make no request: a missing figure is passed
// over without an event.
void SceneLogic::SetRoleFaceTexture(const dx::D3DXMATRIX* transform, const std::string& role) {
    if (RoleSprite* sprite = FindRoleSprite(role)) sprite->ApplyFaceTransform(transform);
}

// Leaves path as it was when there is no such figure.
void SceneLogic::GetRoleFaceTexture(const std::string& role, std::string& path) const {
    if (RoleSprite* sprite = FindRoleSprite(role)) sprite->GetFaceTexturePath(path);
}

// Unlike AddAnimation, leaves mSequence alone and ties no id to the load.
void SceneLogic::AddRoleAnimation(const ItemInfo& item, const std::string& role) {
    if (RoleSprite* sprite = FindRoleSprite(role)) sprite->AddAnimation(item);
}

void SceneLogic::DelRoleAnimation(const ItemInfo& item, const std::string& role) {
    if (RoleSprite* sprite = FindRoleSprite(role)) sprite->DelAnimation(item);
}

void SceneLogic::DelRoleAnimationById(int32_t templateId, const std::string& role) {
    if (RoleSprite* sprite = FindRoleSprite(role)) sprite->DelAnimation(templateId);
}

void SceneLogic::DelRoleAnimationByName(const std::string& name, const std::string& role) {
    if (RoleSprite* sprite = FindRoleSprite(role)) sprite->DelAnimation(name);
}

// ---- the scene's animation list ----

void SceneLogic::AddSequenceName(const std::string& name) {
    if (!mScene || !mScene->GetFirstRole()) {
        TV_LOG_ERROR("role is null ");
        return;
    }
    AnimationSequence* sequence = mScene->GetSequence();
    if (!sequence) {
        TV_LOG_ERROR("animSeq is null ");
        return;
    }
    // -1 means append. An index serves for one name only: with 2 the name is inserted at 2 and the
    // field returns to -1, so the next name goes to the end.
    if (mInsertIndex == -1) {
        sequence->Add(name, "");
    } else {
        sequence->Insert(static_cast<size_t>(mInsertIndex), name, "");
        mInsertIndex = -1;
    }
}

// Enters the name in the list and then starts the load. Both happen inside the request, so without
// a figure the list and mInsertIndex stay untouched.
template <class Load>
void SceneLogic::AddSequenceEntry(int32_t insertIndex, const ItemInfo& item, const std::string& role, int32_t seqId,
                                  Load load) {
    Request(seqId, FindRoleSprite(role), [&](RoleSprite& sprite) {
        mInsertIndex = insertIndex;
        mSequence = true;
        AddSequenceName(item.GetResName());
        // Still set only if AddSequenceName gave up before using it, for want of a role or a list.
        if (mInsertIndex != -1) TV_LOG_ERROR("mInsertIndex=" << mInsertIndex << " ");
        load(sprite);
    });
}

void SceneLogic::AddSequence(int32_t insertIndex, const ItemInfo& item, const std::string& role, int32_t seqId) {
    AddSequenceEntry(insertIndex, item, role, seqId, [&](RoleSprite& sprite) { sprite.AddAnimation(item); });
}

void SceneLogic::AddInterActSequence(int32_t insertIndex, const ItemInfo& item, const std::string& role,
                                     int32_t seqId) {
    AddSequenceEntry(insertIndex, item, role, seqId, [&](RoleSprite& sprite) { sprite.LoadInteract(item); });
}

// Call it after the entry is removed. A name may stand in the list several times: taking index 0
// from walk, wave, walk leaves another walk, so the animation stays and the request is answered
// here. Otherwise the figure's notice after DelAnimation answers it. The caller must have checked
// that mScene exists.
void SceneLogic::DropAnimationIfUnused(RoleSprite& sprite, const std::string& name) {
    const std::vector<std::string>& names = mScene->GetSequence()->GetAnimations();
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        SendLoadedEvent(&sprite);  // still in the list: nothing has to unload
    } else {
        sprite.DelAnimation(name);
    }
}

void SceneLogic::RemoveSequenceAt(int32_t index, const std::string& role, int32_t seqId) {
    AnimationSequence* sequence = mScene ? mScene->GetSequence() : nullptr;
    // A missing list is passed on as a null target, so it gets the same failure events as a
    // missing figure, and the callback can rely on sequence.
    Request(seqId, sequence ? FindRoleSprite(role) : nullptr, [&](RoleSprite& sprite) {
        std::string name;
        // Read before the removal, after which the index stands for the following entry.
        sequence->GetAnimation(static_cast<size_t>(index), name);
        sequence->RemoveAt(static_cast<size_t>(index));
        DropAnimationIfUnused(sprite, name);
    });
}

void SceneLogic::RemoveSequence(const std::string& name, const std::string& role, int32_t seqId) {
    AnimationSequence* sequence = mScene ? mScene->GetSequence() : nullptr;
    Request(seqId, sequence ? FindRoleSprite(role) : nullptr, [&](RoleSprite& sprite) {
        sequence->Remove(name);
        DropAnimationIfUnused(sprite, name);
    });
}

// Deletes by the roles' own animation ids, not by the list, so animations that were never listed
// go too. A role without a sprite is skipped.
void SceneLogic::ClearAnimations() {
    if (!mScene) return;
    for (Role* role : mScene->GetRoles()) {
        std::vector<int32_t> ids;
        // Collected into a vector of its own, so the loop below does not depend on the role's
        // records while DelAnimation changes the figure.
        role->GetAnimationIds(ids);
        RoleSprite* sprite = FindRoleSprite(role->mName);
        if (!sprite) continue;
        for (int32_t id : ids) sprite->DelAnimation(id);
    }
    if (AnimationSequence* sequence = mScene->GetSequence()) sequence->Clear();
}

void SceneLogic::SetSubtitle(int32_t index, const std::string& text) {
    if (AnimationSequence* sequence = mScene ? mScene->GetSequence() : nullptr) {
        sequence->SetSubtitle(static_cast<size_t>(index), text);
    }
}

// Returns a copy, empty without a scene; changing it does not touch the list.
std::vector<std::string> SceneLogic::GetSequence() const {
    AnimationSequence* sequence = mScene ? mScene->GetSequence() : nullptr;
    return sequence ? sequence->GetAnimations() : std::vector<std::string>{};
}

std::vector<std::string> SceneLogic::GetSubtitles() const {
    AnimationSequence* sequence = mScene ? mScene->GetSequence() : nullptr;
    return sequence ? sequence->GetSubtitles() : std::vector<std::string>{};
}

void SceneLogic::MoveSequence(int32_t from, int32_t to) {
    if (AnimationSequence* sequence = mScene ? mScene->GetSequence() : nullptr) {
        sequence->Move(static_cast<size_t>(from), static_cast<size_t>(to));
    }
}

// ---- background and picture animations ----

void SceneLogic::UseBg(const ItemInfo& item, int32_t seqId) {
    BgSprite* bg = mSceneSprite ? mSceneSprite->GetBg() : nullptr;
    Request(seqId, bg, [&](BgSprite& sprite) {
        // The item goes into the scene first because the sprite is given the scene, not the item.
        // mScene is set here, since a background sprite exists only under a scene sprite built
        // over it.
        mScene->SetBg(item);
        sprite.SetBg(mScene);
    });
}

void SceneLogic::ClearBg(int32_t seqId) {
    ClearNow(seqId, mSceneSprite ? mSceneSprite->GetBg() : nullptr, [](BgSprite& sprite) { sprite.ClearBg(); });
}

// Effect and mass are separate sprites, so their requests do not mix: a notice from one leaves
// those of the other waiting.
void SceneLogic::UseEffect(const ItemInfo& item, int32_t seqId) {
    Request(seqId, mSceneSprite ? mSceneSprite->GetEffect() : nullptr,
            [&](PicAnimSprite& sprite) { sprite.SetItem(&item); });
}

void SceneLogic::UseMass(const ItemInfo& item, int32_t seqId) {
    Request(seqId, mSceneSprite ? mSceneSprite->GetMass() : nullptr,
            [&](PicAnimSprite& sprite) { sprite.SetItem(&item); });
}

// Releasing needs no load, so the caller sees SceneLoading and SpriteLoaded in succession within
// this call.
void SceneLogic::ClearEffect(int32_t seqId) {
    ClearNow(seqId, mSceneSprite ? mSceneSprite->GetEffect() : nullptr,
             [](PicAnimSprite& sprite) { sprite.StopAndRelease(); });
}

void SceneLogic::ClearMass(int32_t seqId) {
    ClearNow(seqId, mSceneSprite ? mSceneSprite->GetMass() : nullptr,
             [](PicAnimSprite& sprite) { sprite.StopAndRelease(); });
}

}  // namespace tavlin
