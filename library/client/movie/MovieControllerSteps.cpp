/*
 * Applies the editor's changes to the timeline and supplies the steps that chain them. A loading
 * step passes a new sequence id to a controller method and stays open until its load is reported;
 * then the next step runs, while a refusal or failed load aborts the chain. Adding and deleting
 * change the scene first, then announce the change by event, send the new track lengths and keep
 * an unsaved copy of the script.
 */
#include "library/client/movie/MovieControllerLogic.h"

#include "library/client/audio/MusicChannel.h"
#include "library/client/audio/VoiceChannel.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/movie/MovieControllerPrompts.h"
#include "library/client/movie/UnsavedScriptKeeper.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/scene/AnimationSequence.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/Scene.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/common/ClientOptions.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/TrackUiData.h"
#include "library/common/UsingType.h"

namespace tavlin {

// ---- steps ----

void MovieControllerLogic::AddAnimationPerform::Perform() {
    // A refused add starts no load, so no report would ever finish this step; it has to abort
    // itself.
    if (!mLogic.AddAnimation(NewSeqId(), mItemInfo, mIndex)) Abort();
}

void MovieControllerLogic::DelAnimationPerform::Perform() {
    if (!mLogic.DelAnimation(NewSeqId(), mIndex)) Abort();
}

void MovieControllerLogic::LoadAnimationPerform::Perform() {
    if (!mLogic.LoadAnimtionItem(NewSeqId(), mItemInfo)) Abort();
}

void MovieControllerLogic::PlayAnimationPerform::Perform() {
    // An empty list is passed as null, so StartPlay is never given a list without names.
    mLogic.StartPlay(mStartIndex, mPlayCount, mPlayStatus, mAnimationNames.empty() ? nullptr : &mAnimationNames);
    // Finishes once play has been started, not when it ends, as there is no load to wait for.
    Finish();
}

// ---- timeline edits ----

void MovieControllerLogic::OnUIAddAnimationItem(const ItemInfo* item) {
    if (!item) {
        TV_LOG_ERROR("itemInfo" " is null ");
        return;
    }
    if (IsSceneLoading()) {
        movieprompt::ShowStudioPrompt(movieprompt::kSceneLoading);
        return;
    }
    PerformerChain chain;
    // An expression holds one animation, so the old one goes first. Its removal empties the
    // sequence and resets the selection to -1, which makes the add step's -1 resolve to index 0.
    if (GetUsingType() == UsingType::Expression && SequenceSize() > 0) chain.Append(new DelAnimationPerform(*this, 0));
    // The step keeps the bare pointer, so the item must stay alive until the step has run.
    chain.Append(new AddAnimationPerform(*this, item, -1));
    if (GetUsingType() == UsingType::Expression) {
        chain.Append(new PlayAnimationPerform(*this, 0, 1, PlayStatus::Normal, {}));
    }
    chain.Start();
}

void MovieControllerLogic::OnUIPreviewAnimationItem(const ItemInfo* item) {
    if (!item) {
        TV_LOG_ERROR("itemInfo" " is null ");
        return;
    }
    PerformerChain chain;
    chain.Append(new LoadAnimationPerform(*this, item));
    // The resource name tells StartPlay which animation to show, since a previewed item is loaded
    // without joining the sequence.
    chain.Append(new PlayAnimationPerform(*this, 0, 1, PlayStatus::MaterialPreview, {item->GetResName()}));
    chain.Start();
}

bool MovieControllerLogic::AddAnimation(int32_t seqId, const ItemInfo* item, int32_t index) {
    if (!item) {
        TV_LOG_ERROR("itemInfo" " is null ");
        return false;
    }
    // Repeated here because OnUIItemEditCtrlItemAdded comes straight to this method, without the
    // check in OnUIAddAnimationItem.
    if (IsSceneLoading()) {
        movieprompt::ShowStudioPrompt(movieprompt::kSceneLoading);
        return false;
    }
    const int32_t most = gClientConst.MAX_ANIMATION_SEQUENCE_LENGTH;
    // With a limit of 10, an add at size 9 still passes and one at size 10 is refused.
    if (SequenceSize() >= static_cast<size_t>(most)) {
        movieprompt::ShowStudioPrompt(FormatResourceString(movieprompt::kSequenceFull, {most}));
        return false;
    }
    std::string role;
    if (!GetRoleName(role)) return false;
    // -1 asks for the place after the selected item: selection 2 gives 3, and no selection, itself
    // -1, gives 0.
    if (index == -1) index = mCurrSelectedIndex + 1;
    // The scene may answer within the call and the chain run on: nothing of the step is used after it.
    const ItemInfo added = *item;
    mComposeSceneLogic->AddSequence(index, added, role, seqId);
    // The event points to the local copy, so receivers may use the item only during the call.
    std::pair<int32_t, ItemInfo*> inf(index, const_cast<ItemInfo*>(&added));
    Helper::SendEvent(EventType::Logic, LEC::AnimationAdded, &inf);
    SendAnimationTrack();
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
    KeepUnsavedScript();
    return true;
}

bool MovieControllerLogic::DelAnimation(int32_t seqId, int32_t index) {
    std::string role;
    if (!GetRoleName(role)) return false;
    mComposeSceneLogic->RemoveSequenceAt(index, role, seqId);
    // With nothing left there is nothing to select, and the next add without an index starts at 0
    // again.
    if (SequenceSize() == 0) mCurrSelectedIndex = -1;
    Helper::SendEvent(EventType::Logic, LEC::AnimationDeleted, index);
    SendAnimationTrack();
    KeepUnsavedScript();
    return true;
}

bool MovieControllerLogic::LoadAnimtionItem(int32_t seqId, const ItemInfo* item) {
    std::string role;
    if (!item || !GetRoleName(role)) return false;
    // Stored before the load starts, because the scene may report it within the call and
    // OnSpriteLoaded must recognise it as a preview.
    mPreviewSeqId = seqId;
    const ItemInfo loaded = *item;
    mComposeSceneLogic->AddAnimation(loaded, role, seqId);
    return true;
}

void MovieControllerLogic::OnUIItemEditCtrlSelected(int32_t index) {
    mCurrSelectedIndex = index;
    TV_LOG_DEBUG(TV_NV(mCurrSelectedIndex));
}

void MovieControllerLogic::OnUIItemEditCtrlItemAdded(const std::pair<int32_t, ItemInfo*>* info) {
    if (!info) {
        TV_LOG_ERROR("info" " is null ");
        return;
    }
    AddAnimation(Helper::NewSeqId(), info->second, info->first);
}

void MovieControllerLogic::OnUIItemEditCtrlDeleted(int32_t index) { DelAnimation(Helper::NewSeqId(), index); }

void MovieControllerLogic::OnUIItemEditCtrlPositionChanged(const std::pair<int32_t, int32_t>* inf) {
    if (!inf) {
        TV_LOG_ERROR("inf" " is null ");
        return;
    }
    if (!mComposeSceneLogic) return;
    mComposeSceneLogic->MoveSequence(inf->first, inf->second);
    KeepUnsavedScript();
    SendAnimationTrack();
}

void MovieControllerLogic::OnUIItemEditCtrlSubtitleChanged(const std::pair<int32_t, std::string>* inf) {
    if (!inf) {
        TV_LOG_ERROR("inf" " is null ");
        return;
    }
    if (!mComposeSceneLogic) return;
    mComposeSceneLogic->SceneLogic::SetSubtitle(inf->first, inf->second);
    KeepUnsavedScript();
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

void MovieControllerLogic::OnUIExpressionSubtitleChange(const std::string* text) {
    if (!text) {
        TV_LOG_ERROR("text" " is null ");
        return;
    }
    if (mComposeSceneLogic) mComposeSceneLogic->SceneLogic::SetSubtitle(0, *text);
}

// Clears the whole work: animations, music, voice and the kept script. The new channels must be in
// place before SendAnimationTrack, which reads both.
void MovieControllerLogic::ClearAnimation() {
    std::string role;
    if (!GetRoleName(role)) return;
    if (AnimationSequence* sequence = mComposeSceneLogic->GetScene()->GetSequence()) sequence->Clear();
    Helper::SendEvent(EventType::Logic, LEC::RebuildScene);
    Helper::SendEvent(EventType::Logic, LEC::ClearCategoryCache);
    mComposeSceneLogic->ResetRoleAnimation();
    mCurrSelectedIndex = -1;
    NewMusicChannel();
    NewVoiceChannel();
    Helper::SendEvent(EventType::Logic, LEC::AnimationCleared);
    SendAnimationTrack();
    KeepUnsavedScript();
    Helper::SendEvent(EventType::Logic, LEC::RevertUserAction);
}

// Clears only the animations. Music and voice stay, and the kept unsaved script is not replaced.
void MovieControllerLogic::OnUIClearAnimationTrack() {
    if (!mComposeSceneLogic) return;
    mComposeSceneLogic->ClearAnimations();
    mComposeSceneLogic->ResetRoleAnimation();
    mCurrSelectedIndex = -1;
    Helper::SendEvent(EventType::Logic, LEC::AnimationCleared);
    SendAnimationTrack();
}

void MovieControllerLogic::SendAnimationTrack() {
    if (!mComposeSceneLogic) return;
    std::vector<PlayAnimationQueueInf> queue;
    int32_t total = 0;
    // The voice track is only ever lengthened here: a total of 5000 stretches a voice of 3000 to
    // 5000, while a total of 2000 leaves it at 3000.
    if (mComposeSceneLogic->GetPlayAnimtionQueueInf(&queue, &total)) {
        std::vector<int32_t> lengths;
        lengths.reserve(queue.size());
        // Each block includes its blend time, so a length of 1000 with a blend of 200 is sent as
        // 1200.
        for (const PlayAnimationQueueInf& entry : queue) lengths.push_back(entry.length + entry.blendTime);
        TrackUiData<int32_t> data;
        data.data = &lengths;
        data.length = total;
        Helper::SendEvent(EventType::Logic, LEC::UpdateAnimationTrack, &data);
        // Without a queue the voice keeps its length.
        if (mVoiceChannel->mRecordTotalTime < total) mVoiceChannel->SetRecordLength(total);
    }
    // Sent even without a queue, so both channels must exist whenever there is a scene.
    mMusicChannel->SendTrackUiData(0, -1);
    mVoiceChannel->SendTrackUiData(0, -1);
}

// Keeps a copy only in the movie editor and returns 0 there; in another editor it does nothing but
// return that editor's type.
int32_t MovieControllerLogic::KeepUnsavedScript() {
    const int32_t type = GetUsingType();
    if (type != UsingType::Movie) return type;
    if (UnsavedScriptKeeper* keeper = UnsavedScriptKeeper::GetInstance()) keeper->ReplaceFromScene(mComposeSceneLogic);
    return 0;
}

}  // namespace tavlin
