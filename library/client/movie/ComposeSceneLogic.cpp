/*
 * Runs the studio scene in which a movie is composed: it answers questions about the scene's first
 * role, applies changes to it and plays its animations. Handle unpacks the pointers of user
 * interface and logic events and passes them to the On... methods, which mostly read mScene, while
 * playback works on mSceneSprite. SetPlayRange stores what to play, PlayAnimation turns it into a
 * request for the figure, and the figure's notifications move mCurrentIndex and the subtitle on.
 * Those notifications arrive through the listener that AttachRoleSprite registers.
 */
#include "library/client/movie/ComposeSceneLogic.h"

#include <cmath>

#include "library/client/movie/AnimationRequests.h"
#include "library/client/movie/UnsavedScriptKeeper.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/ItemInfos.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/render/BitmapWrapper.h"
#include "library/client/render/OutputMovieWrapper.h"
#include "library/client/render/WindowWrapper.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/AnimationSequence.h"
#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/Sprite2d.h"
#include "library/client/scene/TextSprite.h"
#include "library/client/scene/ViewerBase.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"

namespace tavlin {

namespace {

// The prompt over the studio when a dress-up item does not fit the figure's body.
constexpr int32_t kNotForThisBodyString = 251;
constexpr uint32_t kPromptMs = 1000;
// Read as radians this is nine degrees, so an amount of 10 makes a quarter turn.
constexpr float kYawStep = 0.15707964f;  // pi / 20

// Animation ticks as whole milliseconds at the option speed. The speed is taken at its decimal
// value: 4.8 read as a float is a little more than 4.8, which would make 4800 ticks 999 ms.
int32_t TicksToMs(uint32_t ticks) {
    // Six decimals are kept: 4.8 as a float is about 4.80000019, which becomes 4800000 and then
    // 4.8 again, so 4800 ticks give 1000 ms. The cast drops the fraction: 1000 ticks give 208 ms.
    // The option speed has to be above 0.
    const double speed = std::round(static_cast<double>(gClientConst.ANIMATION_SPEED) * 1e6) / 1e6;
    return static_cast<int32_t>(ticks / speed);
}

// The scene's first role, or null with an error line.
Role* FirstRole(Scene* scene) {
    Role* role = scene ? scene->GetFirstRole() : nullptr;
    if (!role) TV_LOG_ERROR("role is null ");
    return role;
}

// The role's body card, or null with an error line.
const ItemInfo* BodyCardOf(Role& role) {
    const ItemInfo* bodyCard = role.GetBodycardItem();
    if (!bodyCard) TV_LOG_ERROR("itemInfo is null ");
    return bodyCard;
}

}  // namespace

// The play queue exists from the start, so SetPlayRange and PlayAnimation use it without a null
// test.
ComposeSceneLogic::ComposeSceneLogic() : mPlayQueue(std::make_unique<AnimationSequence>()) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::UserInterface, this);
        dispatcher->Register(EventType::Application, this);
    }
}

ComposeSceneLogic::~ComposeSceneLogic() {
    // Unregistering comes first, so that no event is dispatched to this object while its members
    // are being released.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    DeleteLogos(true, true);
    if (mSceneSprite) SetOutputStatus(0);
    // The members are released by hand to fix their order; left to the language they would go in
    // reverse order of declaration.
    for (auto& viewer : mViewers) viewer.reset();
    mWindowWrapper.reset();
    mMovieWrapper.reset();
    mGifWrapper.reset();
    mBitmapWrapper.reset();
    mPlayQueue.reset();
}

// ---- events ----

void ComposeSceneLogic::Handle(Event* event) {
    // The event type is looked at before the code is interpreted, since UEC and LEC are separate
    // sets of codes. Questions are answered by writing through the pointer in the event, so the
    // sender's variable must stay alive until the handler returns.
    if (!event) return;
    const int32_t code = event->GetCode();
    if (event->GetType() == EventType::UserInterface) {
        switch (code) {
            case UEC::TurnPreviewRole:
                if (const float* amount = PointerParam<float>(event->GetUserData())) Yaw(*amount);
                break;
            case UEC::PreviewReset:
                TV_LOG_EVENT_BEGIN(UEC::PreviewReset);
                ResetRoleAnimation();
                TV_LOG_EVENT_END(UEC::PreviewReset);
                break;
            case UEC::PreviewWndCreated:
                TV_LOG_EVENT_BEGIN(UEC::PreviewWndCreated);
                OnUIPreviewWndCreated(event);
                TV_LOG_EVENT_END(UEC::PreviewWndCreated);
                break;
            case UEC::AddBgItem:
                TV_LOG_EVENT_BEGIN(UEC::AddBgItem);
                OnUIAddBgItem(PointerParam<ItemInfo>(event->GetUserData()));
                TV_LOG_EVENT_END(UEC::AddBgItem);
                break;
            case UEC::GetPreviewRoleName:
                TV_LOG_EVENT_BEGIN(UEC::GetPreviewRoleName);
                OnGetPreviewRoleName(PointerParam<std::string>(event->GetUserData()));
                TV_LOG_EVENT_END(UEC::GetPreviewRoleName);
                break;
            default:
                break;
        }
        return;
    }
    if (event->GetType() != EventType::Logic) return;
    switch (code) {
        case LEC::GetPreviewRoleBodyType:
            TV_LOG_EVENT_BEGIN(LEC::GetPreviewRoleBodyType);
            OnGetPreviewRoleBodyType(PointerParam<int32_t>(event->GetUserData()));
            TV_LOG_EVENT_END(LEC::GetPreviewRoleBodyType);
            break;
        case LEC::TryBodycardContent:
            TV_LOG_EVENT_BEGIN(LEC::TryBodycardContent);
            // The records travel in the user data and the body card id in the third payload; the
            // handler checks both for null.
            OnTryBodycardContent(PointerParam<ItemInfos>(event->GetUserData()),
                                 PointerParam<int32_t>(event->GetPayload3()));
            TV_LOG_EVENT_END(LEC::TryBodycardContent);
            break;
        case LEC::GetPreviewRoleName:
            TV_LOG_EVENT_BEGIN(LEC::GetPreviewRoleName);
            OnGetPreviewRoleName(PointerParam<std::string>(event->GetUserData()));
            TV_LOG_EVENT_END(LEC::GetPreviewRoleName);
            break;
        case LEC::GetMovieAnimationIds:
            TV_LOG_EVENT_BEGIN(LEC::GetMovieAnimationIds);
            OnGetMovieAnimationIds(PointerParam<std::vector<int32_t>>(event->GetUserData()));
            TV_LOG_EVENT_END(LEC::GetMovieAnimationIds);
            break;
        case LEC::GetMovieAspectIds:
            TV_LOG_EVENT_BEGIN(LEC::GetMovieAspectIds);
            OnGetMovieAspectIds(PointerParam<std::vector<int32_t>>(event->GetUserData()));
            TV_LOG_EVENT_END(LEC::GetMovieAspectIds);
            break;
        case LEC::GetMovieRoleBodyCardId:
            TV_LOG_EVENT_BEGIN(LEC::GetMovieRoleBodyCardId);
            OnGetMovieRoleBodyCardId(PointerParam<int32_t>(event->GetUserData()));
            TV_LOG_EVENT_END(LEC::GetMovieRoleBodyCardId);
            break;
        case LEC::GetMovieBackgroundId:
            TV_LOG_EVENT_BEGIN(LEC::GetMovieBackgroundId);
            OnGetMovieBackgroundId(PointerParam<int32_t>(event->GetUserData()));
            TV_LOG_EVENT_END(LEC::GetMovieBackgroundId);
            break;
        case LEC::GetMakeAnimationName:
            TV_LOG_EVENT_BEGIN(LEC::GetMakeAnimationName);
            OnGetMakeAnimationName(PointerParam<int32_t>(event->GetUserData()),
                                   PointerParam<std::string>(event->GetPayload3()));
            TV_LOG_EVENT_END(LEC::GetMakeAnimationName);
            break;
        default:
            break;
    }
}

// Only the first figure drives the subtitle, but the base class is told of each notification,
// whichever sprite sent it. With a range that starts at 2, the first item end moves the index to
// 3. The end of the whole request is announced as an event; playback is not stopped directly here.
void ComposeSceneLogic::OnSpriteNotify(Sprite* sprite, int32_t code, void* argument) {
    RoleSprite* figure = mSceneSprite ? mSceneSprite->GetFirstRoleSprite() : nullptr;
    if (figure && sprite == figure) {
        if (code == SpriteEvent::AnimItemEnd) {
            ++mCurrentIndex;
            UpdateAnimationText();
        } else if (code == SpriteEvent::AnimEnd) {
            Helper::SendEvent(EventType::Logic, LEC::ComposeLogicStop);
        }
    }
    SceneLogic::OnSpriteNotify(sprite, code, argument);
}

// ---- the figure ----

RoleSprite* ComposeSceneLogic::GetRoleSprite() {
    if (!mSceneSprite) {
        TV_LOG_ERROR("sceneSprite is null ");
        return nullptr;
    }
    return mSceneSprite->GetFirstRoleSprite();
}

SubtittleSprite* ComposeSceneLogic::GetSubtitleSprite() {
    if (!mSceneSprite) {
        TV_LOG_ERROR("sceneSprite is null ");
        return nullptr;
    }
    return mSceneSprite->GetSubtitle();
}

// The figure is looked up anew on each call, as in DetachRoleSprite. Detaching must therefore
// happen while the same figure is still the scene's first, or the listener stays on the old one.
void ComposeSceneLogic::AttachRoleSprite() {
    RoleSprite* figure = GetRoleSprite();
    if (!figure) {
        TV_LOG_ERROR("roleSprite is null ");
        return;
    }
    figure->AttachListener(this);
}

void ComposeSceneLogic::DetachRoleSprite() {
    RoleSprite* figure = GetRoleSprite();
    if (!figure) {
        TV_LOG_ERROR("roleSprite is null ");
        return;
    }
    figure->DetachListener(this);
}

void ComposeSceneLogic::AddAspect(const ItemInfo* item) {
    if (!item) {
        TV_LOG_ERROR("itemInfo is null ");
        return;
    }
    if (item->GetItemType() != ItemType::Aspect) {
        TV_LOG_DEBUG("not aspect");
        return;
    }
    Role* role = FirstRole(mScene);
    if (!role) return;
    // The per-body-type text lists the bodies the item is made for.
    if (!HasPartValue(role->mBodyType, item->GetChecksum())) {
        Helper::ShowPromptBoxById(kNotForThisBodyString, Helper::GetTavlinWndHandle(), true, kPromptMs);
        return;
    }
    // The event follows the change, so whoever handles it finds the figure already altered.
    ToggleAspect(*item, role->mName, Helper::NewSeqId());
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

void ComposeSceneLogic::ToggleAspectAsUserAction(const ItemInfo& item, const std::vector<ItemInfo>* suitParts,
                                                 const std::string& role, int32_t seqId) {
    ToggleAspect(item, suitParts, role, seqId);
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

// A missing figure is accepted silently, because PlayAnimation calls this before its own check,
// which does log. Setting the three rotations to 0 also undoes what Yaw has added up on axis 0.
void ComposeSceneLogic::ResetRoleAnimation() {
    RoleSprite* figure = mSceneSprite ? mSceneSprite->GetFirstRoleSprite() : nullptr;
    if (!figure) return;
    figure->ResetAnimation();
    figure->SetRotation(1, 0);
    figure->SetRotation(0, 0);
    figure->SetRotation(2, 0);
}

void ComposeSceneLogic::Yaw(float amount) {
    RoleSprite* figure = mSceneSprite ? mSceneSprite->GetFirstRoleSprite() : nullptr;
    if (!figure) {
        TV_LOG_ERROR("roleSpr is null ");
        return;
    }
    // The turn is relative to the present angle and a positive amount lowers it: an amount of 2
    // subtracts pi / 10. The angle is not wrapped here.
    figure->SetRotation(0, figure->GetRotation(0) - amount * kYawStep);
}

// ---- what the movie is made of ----

void ComposeSceneLogic::OnUIAddBgItem(const ItemInfo* item) {
    if (!item) {
        TV_LOG_ERROR("itemInfo is null ");
        return;
    }
    UseBg(*item, Helper::NewSeqId());
    // The keeper takes its copy from this scene, so the background must be in place before this
    // call, and the UserAction event goes out after both.
    UnsavedScriptKeeper::GetInstance()->ReplaceFromScene(this);
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

void ComposeSceneLogic::OnTryBodycardContent(const ItemInfos* items, const int32_t* bodyCardId) {
    if (!items) {
        TV_LOG_ERROR("itemInfos is null ");
        return;
    }
    if (!bodyCardId) {
        TV_LOG_ERROR("bodyCardId is null ");
        return;
    }
    Role* role = FirstRole(mScene);
    if (!role) return;
    // The new id is in the role while ReplaceRole runs. The same pointer is written to afterwards,
    // which relies on the rebuild keeping this Role object.
    role->mBodycardId = *bodyCardId;
    ReplaceRole(*items, Helper::NewSeqId());
    role->mBodycardId = *bodyCardId;  // the rebuild starts the body afresh
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

// The name is written only on success; without a role or body card the caller's string keeps its
// old value, so it should be initialised by the caller.
void ComposeSceneLogic::OnGetPreviewRoleName(std::string* name) {
    if (!name) {
        TV_LOG_ERROR("roleName is null ");
        return;
    }
    Role* role = FirstRole(mScene);
    if (!role) return;
    const ItemInfo* bodyCard = BodyCardOf(*role);
    if (!bodyCard) return;
    *name = bodyCard->GetName();
}

// The result is set to 0 before the role is looked up, so a caller reads 0 when there is no role,
// unlike the other getters, which leave the variable as it was.
void ComposeSceneLogic::OnGetPreviewRoleBodyType(int32_t* bodyType) {
    if (!bodyType) {
        TV_LOG_ERROR("bodyType is null ");
        return;
    }
    *bodyType = 0;
    Role* role = FirstRole(mScene);
    if (!role) return;
    *bodyType = role->mBodyType;
}

void ComposeSceneLogic::OnGetMovieAspectIds(std::vector<int32_t>* ids) {
    if (!ids) {
        TV_LOG_ERROR("ids is null ");
        return;
    }
    Role* role = FirstRole(mScene);
    if (!role) return;
    role->GetAspectIds(*ids);
}

void ComposeSceneLogic::OnGetMovieRoleBodyCardId(int32_t* bodyId) {
    if (!bodyId) {
        TV_LOG_ERROR("bodyId is null ");
        return;
    }
    Role* role = FirstRole(mScene);
    if (!role) return;
    const ItemInfo* bodyCard = BodyCardOf(*role);
    if (!bodyCard) return;
    *bodyId = bodyCard->GetTemplateId();
}

void ComposeSceneLogic::OnGetMovieBackgroundId(int32_t* bgId) {
    if (!bgId) {
        TV_LOG_ERROR("bgId is null ");
        return;
    }
    // A scene without a background is a normal state: nothing is logged and bgId keeps its value.
    if (const ItemInfo* bg = mScene ? mScene->GetBg() : nullptr) *bgId = bg->GetTemplateId();
}

void ComposeSceneLogic::OnGetMovieAnimationIds(std::vector<int32_t>* ids) {
    if (!ids) {
        TV_LOG_ERROR("ids is null ");
        return;
    }
    AnimationSequence* sequence = GetSceneSequence();
    if (!sequence) {
        TV_LOG_ERROR("animationSequence is null ");
        return;
    }
    Role* role = FirstRole(mScene);
    if (!role) return;
    // Ids are appended in playing order, and an animation used twice appears twice. A name the
    // role has no item for is left out, so positions in the list need not match positions in the
    // sequence.
    for (const std::string& name : sequence->GetAnimations()) {
        const ItemInfo* item = role->GetItemInfo(name);
        TV_ASSERT(item);
        if (item) ids->push_back(item->GetTemplateId());
    }
}

void ComposeSceneLogic::OnGetMakeAnimationName(const int32_t* index, std::string* ret) {
    if (!index) {
        TV_LOG_ERROR("index is null ");
        return;
    }
    if (!ret) {
        TV_LOG_ERROR("ret is null ");
        return;
    }
    Role* role = FirstRole(mScene);
    if (!role) return;
    AnimationSequence* sequence = GetSceneSequence();
    // A missing or empty sequence leaves ret unchanged without a log line; an animation that the
    // role has no item for is logged.
    if (!sequence || sequence->GetAnimations().empty()) return;
    const ItemInfo* item = role->GetItemInfo(sequence->GetAnimations().front());
    if (!item) {
        TV_LOG_ERROR("item is null ");
        return;
    }
    *ret = item->GetName();
}

// ---- playback ----

AnimationSequence* ComposeSceneLogic::GetSceneSequence() const { return mScene ? mScene->GetSequence() : nullptr; }

void ComposeSceneLogic::Update(int32_t elapsed, bool render) {
    if (!mSceneSprite) {
        TV_LOG_ERROR("sceneSprite is null ");
        return;
    }
    // The tree is driven from here alone: active only inside this call and Render.
    mSceneSprite->mHidden = false;
    // A negative time counts as 0; cast directly, -1 would become 4294967295. The member is tested
    // again after this call and after Render, so a scene sprite that is dropped during either is
    // not touched.
    mSceneSprite->Update(static_cast<uint32_t>(elapsed < 0 ? 0 : elapsed));
    if (render && mSceneSprite) mSceneSprite->Render();
    if (mSceneSprite) mSceneSprite->mHidden = true;
}

// Null or empty names leave the queue empty, which makes PlayAnimation fall back to the scene's
// own sequence. The range is stored unchecked, because the list it applies to is not settled until
// playback begins.
void ComposeSceneLogic::SetPlayRange(int32_t startIndex, int32_t playCount, const std::vector<std::string>* names) {
    mPlayQueue->Clear();
    if (names) {
        for (const std::string& name : *names) mPlayQueue->Add(name, std::string());
    }
    mStartIndex = startIndex;
    mPlayCount = playCount;
}

bool ComposeSceneLogic::HasAnimation() const {
    AnimationSequence* sequence = GetSceneSequence();
    return sequence && !sequence->GetAnimations().empty();
}

bool ComposeSceneLogic::PlayAnimation() {
    ResetRoleAnimation();
    // The queue wins over the scene's sequence as soon as it holds one name.
    mAnimationSequence = !mPlayQueue->GetAnimations().empty() ? mPlayQueue.get() : GetSceneSequence();
    if (!mAnimationSequence) {
        TV_LOG_ERROR("mAnimationSequence is null ");
        return false;
    }
    const std::vector<std::string>& names = mAnimationSequence->GetAnimations();
    const int32_t count = static_cast<int32_t>(names.size());
    if (count == 0) return false;
    if (mStartIndex >= count || mStartIndex < 0) {
        TV_LOG_ERROR(FormatNameValue("mStartIndex >= (int)allAnimation.size()", mStartIndex >= count));
        return false;
    }
    // A count below 1 means up to the end, and one that is too large is cut: with 5 names and
    // start 3, both 0 and 4 become 2. The result is stored in the member, so later calls use it
    // until SetPlayRange sets another.
    if (mPlayCount < 1 || mStartIndex + mPlayCount > count) mPlayCount = count - mStartIndex;
    AnimationPlayRequest request = MakePlayRangeRequest(names, mStartIndex, mPlayCount);
    RoleSprite* figure = mSceneSprite ? mSceneSprite->GetFirstRoleSprite() : nullptr;
    if (!figure) {
        TV_LOG_ERROR("roleSprite is null ");
        return false;  // the request's items go with it
    }
    figure->PlayAnimation(std::move(request));
    // The index counts from the beginning of the whole list, not of the range, so a range starting
    // at 3 begins at 3.
    mCurrentIndex = mStartIndex;
    // The effect and mass sprites are optional and start together with the figure; a missing one
    // does not make the call fail.
    if (PicAnimSprite* effect = mSceneSprite->GetEffect()) effect->Play();
    if (PicAnimSprite* mass = mSceneSprite->GetMass()) mass->Play();
    return true;
}

void ComposeSceneLogic::Play() {
    PlayAnimation();
    // Item ends refresh the subtitle only from the second item on, so the first item's text is set
    // here. This happens whether or not playback began.
    UpdateAnimationText();
}

void ComposeSceneLogic::Stop() {
    TV_LOG_FUNC();
    if (RoleSprite* figure = mSceneSprite ? mSceneSprite->GetFirstRoleSprite() : nullptr) {
        figure->ResetAnimation();
        // An empty request with replace set clears what the figure still has to play. The play
        // queue and range are kept, so a later Play starts the same range again.
        figure->PlayAnimation(MakeStopRequest());
    }
    if (SubtittleSprite* subtitle = mSceneSprite ? mSceneSprite->GetSubtitle() : nullptr) subtitle->SetText(std::string());
}

// The text is taken from the scene's own sequence, also while the figure plays from the queue.
// Without a sequence the subtitle keeps the text it has.
void ComposeSceneLogic::UpdateAnimationText() {
    TV_LOG_FUNC();
    AnimationSequence* sequence = GetSceneSequence();
    if (!sequence) {
        TV_LOG_ERROR("animationSequence is null ");
        return;
    }
    std::string text;
    // A negative index is replaced by the number of subtitles, one past the last position: with 4
    // subtitles, -1 becomes 4.
    sequence->GetSubtitle(static_cast<size_t>(mCurrentIndex < 0 ? sequence->GetSubtitles().size() : mCurrentIndex),
                          text);
    SubtittleSprite* subtitle = mSceneSprite ? mSceneSprite->GetSubtitle() : nullptr;
    if (!subtitle) {
        TV_LOG_ERROR("subtittleSprite is null ");
        return;
    }
    subtitle->SetText(text);
}

void ComposeSceneLogic::SetSubtitle(bool show) {
    SubtittleSprite* subtitle = mSceneSprite ? mSceneSprite->GetSubtitle() : nullptr;
    if (!subtitle) {
        TV_LOG_ERROR("ss is null ");
        return;
    }
    // Only visibility changes; UpdateAnimationText goes on setting the text of a hidden subtitle,
    // so it is current when shown again.
    subtitle->mHidden = !show;
}

// The index refers to the scene's own sequence, not to the play queue. The result is 0 for a
// missing figure or sequence, which is logged, and for an index out of range, which is not.
int32_t ComposeSceneLogic::GetAnimationLength(int32_t index) {
    RoleSprite* figure = mSceneSprite ? mSceneSprite->GetFirstRoleSprite() : nullptr;
    if (!figure) {
        TV_LOG_ERROR("roleSpr is null ");
        return 0;
    }
    AnimationSequence* sequence = GetSceneSequence();
    if (!sequence) {
        TV_LOG_ERROR("animationSequence is null ");
        return 0;
    }
    const auto& names = sequence->GetAnimations();
    if (index < 0 || static_cast<size_t>(index) >= names.size()) return 0;
    const uint32_t ticks = figure->GetAnimationLength(names[static_cast<size_t>(index)]);
    return TicksToMs(ticks);
}

bool ComposeSceneLogic::GetPlayAnimtionQueueInf(std::vector<PlayAnimationQueueInf>* list, int32_t* total) {
    TV_LOG_FUNC();
    RoleSprite* figure = mSceneSprite ? mSceneSprite->GetFirstRoleSprite() : nullptr;
    if (!figure) {
        TV_LOG_ERROR("roleSpr is null ");
        return false;
    }
    if (!list || !total) return false;
    *total = 0;
    AnimationSequence* sequence = GetSceneSequence();
    if (!sequence) {
        TV_LOG_ERROR("animationSequence is null ");
        return false;
    }
    const auto& names = sequence->GetAnimations();
    for (size_t i = 0; i < names.size(); ++i) {
        const uint32_t ticks = figure->GetAnimationLength(names[i]);
        // A length of 0 is taken as a missing animation and ends the listing. The entries added so
        // far stay in the list, and total holds the sum up to that point.
        if (ticks == 0) {
            TV_LOG_ERROR("no animation item, please check " << FormatNameValue("*aniNameIt", names[i]));
            return false;
        }
        PlayAnimationQueueInf entry;
        entry.index = static_cast<int32_t>(i);
        entry.name = names[i];
        entry.startTime = *total;
        entry.length = TicksToMs(ticks);
        // A blend follows each animation but the last. With lengths 1000 and 800 and a blend time
        // of 200, the start times are 0 and 1200 and the total is 2000.
        entry.blendTime = i + 1 < names.size() ? gClientConst.BLEND_DURATION : 0;
        *total += entry.length + entry.blendTime;
        list->push_back(entry);
    }
    return true;
}

int32_t ComposeSceneLogic::GetStartTime(int32_t* total) {
    std::vector<PlayAnimationQueueInf> list;
    int32_t ignored = 0;
    GetPlayAnimtionQueueInf(&list, total ? total : &ignored);
    if (mStartIndex >= 0 && static_cast<size_t>(mStartIndex) < list.size()) return list[mStartIndex].startTime;
    TV_LOG_ERROR("wrong " << TV_NV(mStartIndex));
    return 0;
}

}  // namespace tavlin
