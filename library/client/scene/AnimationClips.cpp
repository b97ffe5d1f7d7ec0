/*
 * Plays items on a desktop figure as film clips, either as a picture beside it or as an animation
 * or prop on its first role. Loading requests the item under a fresh sequence id, and Handle waits
 * for the logic event that carries this id. Starting attaches the clip to its sprite as a
 * listener, and the sprite's AnimEnd notice stops the clip. Scene objects are looked up at each
 * step instead of being stored, so a figure that has gone turns the steps on it into no-ops.
 */
#include "library/client/scene/AnimationClips.h"

#include <memory>
#include <string>

#include "library/client/net/ItemInfoMap.h"
#include "library/client/resource/AnimationPlayItem.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/ItemKinds.h"
#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneLogic.h"
#include "library/client/scene/SceneSprite.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"

namespace tavlin {

AnimationClip::AnimationClip(int32_t id, FilmClipMediator* mediator, int32_t userId, int32_t templateId)
    : FilmClip(id, mediator), mUserId(userId), mTemplateId(templateId), mSeqId(gClientConst.INVALID_SEQ_ID) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

AnimationClip::~AnimationClip() {
    // The dispatcher was given a raw pointer to this clip, which must not stay registered once the
    // clip is gone.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

SceneLogic* AnimationClip::GetSceneLogic() const { return DesktopFigureLookup::GetSceneLogic(mUserId); }

// Keeps its own copy of the item once found, so later calls do not depend on the map. A failed
// lookup is not remembered, and the next call tries again.
const ItemInfo* AnimationClip::GetItem() {
    if (!mItem) {
        if (const ItemInfo* found = ItemInfoMap::FindRegistered(mTemplateId)) mItem = *found;
    }
    return mItem ? &*mItem : nullptr;
}

void AnimationClip::DoLoad() {
    const ItemInfo* item = GetItem();
    if (!item) {
        TV_LOG_ERROR("item not found in cache " << TV_NV(mTemplateId));
        OnEnd();
        return;
    }
    // The id is stored before AddItem, so a report that arrives while AddItem is still running
    // already matches.
    mSeqId = Helper::NewSeqId();
    AddItem(*item, mSeqId);
}

void AnimationClip::DoStart() {
    if (const ItemInfo* item = GetItem()) PlayItem(*item);
}

void AnimationClip::Handle(Event* event) {
    if (event->GetCode() != LEC::SpriteLoaded && event->GetCode() != LEC::SceneLoadFailed) return;
    int32_t seqId = 0;
    // An idle clip holds INVALID_SEQ_ID itself, so comparing the ids alone would let an event with
    // that id through. A clip waiting under 7 ignores a report for 8.
    if (!event->GetUserData().Get(seqId) || seqId == gClientConst.INVALID_SEQ_ID || seqId != mSeqId) return;
    if (event->GetCode() == LEC::SceneLoadFailed) {
        // Clearing the id makes any further report for this request fall through the check above.
        mSeqId = gClientConst.INVALID_SEQ_ID;
        TV_LOG_ERROR("load failed " << TV_NV(mTemplateId));
        // Set before OnEnd, so that IsEnd is already true for whatever OnEnd calls.
        mEnded = true;
        OnEnd();
        return;
    }
    Sprite* sprite = nullptr;
    event->GetPayload2().Get(sprite);
    // The null test matters because GetTargetSprite may be null too, and two nulls would compare
    // equal. A report for another sprite leaves the clip waiting under its id.
    if (!sprite || sprite != GetTargetSprite()) return;
    mSeqId = gClientConst.INVALID_SEQ_ID;
    OnLoaded();
}

Animation2dClip::Animation2dClip(int32_t id, FilmClipMediator* mediator, int32_t userId, int32_t pictureKind,
                                 int32_t templateId)
    : AnimationClip(id, mediator, userId, templateId), mPictureKind(pictureKind) {}

Animation2dClip::~Animation2dClip() {
    // Detaching comes first, so stopping the picture cannot notify a clip that is being destroyed.
    if (PicAnimSprite* picture = GetPicture()) {
        picture->DetachListener(this);
        picture->StopAndRelease();
    }
}

PicAnimSprite* Animation2dClip::GetPicture() const {
    SceneLogic* logic = GetSceneLogic();
    SceneSprite* scene = logic ? logic->GetSprite() : nullptr;
    if (!scene) return nullptr;
    // Any kind other than 0 and 1 has no picture, and the methods that ask for one then do nothing
    // with it.
    if (mPictureKind == 0) return scene->GetMass();
    if (mPictureKind == 1) return scene->GetEffect();
    return nullptr;
}

void Animation2dClip::AddItem(const ItemInfo& item, int32_t seqId) {
    SceneLogic* logic = GetSceneLogic();
    if (!logic) return;
    if (mPictureKind == 0) logic->UseMass(item, seqId);
    if (mPictureKind == 1) logic->UseEffect(item, seqId);
}

Sprite* Animation2dClip::GetTargetSprite() { return GetPicture(); }

void Animation2dClip::PlayItem(const ItemInfo&) {
    if (PicAnimSprite* picture = GetPicture()) {
        // Attached before Play, so an end reported at once is not missed.
        picture->AttachListener(this);
        picture->Play();
    }
}

void Animation2dClip::OnSpriteNotify(Sprite* sprite, int32_t code, void*) {
    if (code != SpriteEvent::AnimEnd || sprite != GetPicture()) return;
    // Tells OnEnd, for the length of this Stop, that the picture is still inside its own
    // notification and must not be released there.
    mEndedBySprite = true;
    Stop();
    mEndedBySprite = false;
}

void Animation2dClip::DoStop() {
    if (PicAnimSprite* picture = GetPicture()) picture->Stop();
    OnEnd();
}

void Animation2dClip::OnEnd() {
    if (PicAnimSprite* picture = GetPicture()) {
        picture->DetachListener(this);
        // After an end reported by the sprite the picture is only detached, and its release is
        // left to the destructor. A stop from elsewhere releases it here.
        if (!mEndedBySprite) picture->StopAndRelease();
    }
    AnimationClip::OnEnd();
}

Animation3dClip::Animation3dClip(int32_t id, FilmClipMediator* mediator, int32_t userId, int32_t templateId,
                                 int32_t blendTime, bool interrupt)
    : AnimationClip(id, mediator, userId, templateId), mBlendTime(blendTime), mInterrupt(interrupt) {}

RoleSprite* Animation3dClip::GetRoleSprite() const {
    SceneLogic* logic = GetSceneLogic();
    SceneSprite* scene = logic ? logic->GetSprite() : nullptr;
    return scene ? scene->GetFirstRoleSprite() : nullptr;
}

// Scene, role sprite and role may each be absent; the name is then empty instead of the call
// failing.
std::string Animation3dClip::GetRoleName() const {
    const RoleSprite* sprite = GetRoleSprite();
    return sprite && sprite->GetRole() ? sprite->GetRole()->mName : std::string();
}

void Animation3dClip::AddItem(const ItemInfo& item, int32_t seqId) {
    SceneLogic* logic = GetSceneLogic();
    if (!logic) return;
    const std::string roleName = GetRoleName();
    // The item type picks the scene call: animations are added to the role, while props are loaded
    // as interactions that DelItem later removes.
    if (item.GetItemType() == ItemKind::kAnimationItem) {
        logic->AddAnimation(item, roleName, seqId);
    } else if (item.GetItemType() == ItemKind::kType8Item) {
        logic->LoadInteract(item, roleName, seqId);
    } else {
        TV_LOG_ERROR("no an animation or interprop item " << FormatNameValue("itemInfo->GetTemplateId()", item.GetTemplateId()));
    }
}

void Animation3dClip::DelItem(const ItemInfo& item) {
    SceneLogic* logic = GetSceneLogic();
    // An animation item needs no removal, so only the prop type goes on to RemoveInteract.
    if (!logic || item.GetItemType() == ItemKind::kAnimationItem) return;
    if (item.GetItemType() == ItemKind::kType8Item) {
        logic->RemoveInteract(item, GetRoleName());
    } else {
        TV_LOG_ERROR("no an animation or interprop item " << FormatNameValue("itemInfo->GetTemplateId()", item.GetTemplateId()));
    }
}

Sprite* Animation3dClip::GetTargetSprite() { return GetRoleSprite(); }

void Animation3dClip::PlayItem(const ItemInfo& item) {
    RoleSprite* role = GetRoleSprite();
    if (!role) return;
    // The request holds this one animation; mInterrupt goes in as its replace flag, and the clip
    // listens before the request is handed over.
    auto play = std::make_unique<AnimationPlayItem>();
    play->name = item.GetResName();
    play->speed = gClientConst.ANIMATION_SPEED;
    play->blendTime = mBlendTime;
    AnimationPlayRequest request;
    request.items.push_back(std::move(play));
    request.replace = mInterrupt;
    role->AttachListener(this);
    role->PlayAnimation(std::move(request));
}

void Animation3dClip::OnSpriteNotify(Sprite* sprite, int32_t code, void* argument) {
    RoleSprite* role = GetRoleSprite();
    // For AnimEnd the argument is read as a pointer to the name of the animation that ended, so
    // null is refused before the cast below.
    if (code != SpriteEvent::AnimEnd || !role || sprite != role || !argument || !mItem) return;
    // The role may also report the end of animations this clip did not start; only a match with
    // this item's resource name stops the clip.
    if (role->IsSameItem(*static_cast<const std::string*>(argument), mItem->GetResName())) Stop();
}

void Animation3dClip::OnEnd() {
    // mItem is empty if the item was never found, and then there is nothing to take off the role.
    // The base OnEnd comes last, after the prop is removed and the listener detached.
    if (mItem) DelItem(*mItem);
    if (RoleSprite* role = GetRoleSprite()) role->DetachListener(this);
    AnimationClip::OnEnd();
}

}  // namespace tavlin
