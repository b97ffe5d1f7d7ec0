/*
 * Implements the sprite tree: lifetime, the render passes, the per-frame update, look signatures
 * and listener notification. Attach creates the render item and enters the sprite in the tree
 * through the sprite manager. Each pass then walks parent before children and skips a detached
 * sprite with its whole subtree. Listeners may attach, detach or delete the sprite while they are
 * being told, so the listener list, the pending list, the notify depth and the life token work
 * together to keep the walk valid.
 */
#include "library/client/scene/Sprite.h"

#include <algorithm>
#include <typeinfo>

#include "library/client/render/RenderItem.h"
#include "library/client/scene/ISpriteListener.h"
#include "library/client/scene/RenderStrategy.h"
#include "library/client/scene/SpriteManager.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

std::string TypeName(const auto& object) { return typeid(object).name(); }

bool Contains(const std::vector<ISpriteListener*>& list, ISpriteListener* listener) {
    return std::find(list.begin(), list.end(), listener) != list.end();
}

}  // namespace

Sprite::Sprite(Sprite* parent) : mParent(parent), mSpriteManager(Helper::GetSpriteManager()) {}

// Deletes the children it owns first, then the render item, which gives up its device resources
// before it is freed.
Sprite::~Sprite() {
    for (Sprite* child : mChildren) delete child;
    mChildren.clear();
    if (mRenderItem) {
        mRenderItem->BeforeResetDevice();
        delete mRenderItem;
    }
    // No listener keeps a freed sprite.
    for (ISpriteListener* listener : mListeners) {
        if (listener) listener->mSprites.erase(this);
    }
    // Pending listeners already hold this sprite in their own map, since AttachListener fills it
    // at once, so they need the same cleanup.
    for (ISpriteListener* listener : mPendingListeners) listener->mSprites.erase(this);
}

std::string Sprite::ProfileName(const char* pass) const {
    return PerformanceMonitor::IsEnabled() ? pass + TypeName(*this) : std::string();
}

// The render item is created once and kept across Detach, so attaching again reuses it.
// CreateRenderItem may return null; the sprite then draws into an ancestor's item.
void Sprite::Attach() {
    if (!mRenderItem) {
        mRenderItem = CreateRenderItem();
        if (mRenderItem) mRenderItem->AfterResetDevice();
    }
    mAttached = true;
    if (mSpriteManager) mSpriteManager->AddChildSprite(mParent, this);
}

void Sprite::Detach() {
    mAttached = false;
    if (mSpriteManager) mSpriteManager->RemoveChildSprite(mParent, this);
}

void Sprite::DoMultiSampleRender() {
    TV_PROFILE_NAMED("tavlin::Sprite::DoMultiSampleRender");
    if (!mNormalSample && GetRenderStrategy()) GetRenderStrategy()->MultiSampleRender(this);
}

void Sprite::DoNormalSampleRender() {
    if (mNormalSample && GetRenderStrategy()) GetRenderStrategy()->NormalSampleRender(this);
}

// Both render passes need a strategy; without one the sprite itself is skipped but its children
// are still visited.
bool Sprite::CanRender() { return mAttached && GetRenderStrategy() != nullptr; }

bool Sprite::IsActive(uint32_t) { return mAttached && !mHidden; }

void Sprite::UpdateChildren(uint32_t elapsed) {
    for (Sprite* child : mChildren) child->Update(elapsed);
    // Entries nulled by DetachListener are removed here, once the children have been updated.
    PurgeListeners();
}

Sprite* Sprite::FindChild(const std::string& name) const {
    auto found = std::find_if(mChildren.begin(), mChildren.end(), [&](Sprite* child) { return child->mName == name; });
    return found == mChildren.end() ? nullptr : *found;
}

Sprite* Sprite::GetRoot() {
    Sprite* root = this;
    while (root->mParent) root = root->mParent;
    return root;
}

void Sprite::SortChildren() {
    // Larger mZorder comes first and passes walk the list in order, so a child at 0.9 is drawn
    // before one at 0.1, which then lands on top. Equal depths keep their order because list sort
    // is stable.
    mChildren.sort([](const Sprite* a, const Sprite* b) { return a->mZorder > b->mZorder; });
    for (Sprite* child : mChildren) child->SortChildren();
}

// Prepares each item of the attached tree for a frame. The state key is set before OneFrameBegin,
// so the item starts the frame with the current state text.
void Sprite::SetRenderContext(RenderHelper* context) {
    if (!mAttached) return;
    if (mRenderItem) {
        mRenderItem->mHelper = context;
        mRenderItem->mStateKey = GetStateText();
        mRenderItem->OneFrameBegin();
    }
    for (Sprite* child : mChildren) child->SetRenderContext(context);
}

void Sprite::MultiSampleRender(RenderItem* item) {
    if (!mAttached) return;
    TV_PROFILE_NAMED(ProfileName("tavlin::Sprite::MultiSampleRender "));
    RenderItem* current = CurrentItem(item);
    // The mNormalSample flag puts a sprite in exactly one of the two passes. Begin and End bracket
    // only this sprite's own drawing; the children follow after End, with the item it drew into.
    if (current && current->NeedRender() && CanRender() && !mNormalSample) {
        current->MultiSampleRenderBegin();
        DoBeforeRender();
        DoMultiSampleRender();
        current->MultiSampleRenderEnd();
    }
    for (Sprite* child : mChildren) child->MultiSampleRender(current);
}

void Sprite::MultiSampleToNormalSample(RenderItem* item) {
    if (!mAttached) return;
    TV_PROFILE_NAMED(ProfileName("tavlin::Sprite::MultiSampleToNormalSample "));
    // Uses the sprite's own item, not an inherited one, so that an item shared by several sprites
    // is converted once, by its owner.
    if (mRenderItem && mRenderItem->NeedRender()) mRenderItem->MultiSampleToNormalSample();
    for (Sprite* child : mChildren) child->MultiSampleToNormalSample(CurrentItem(item));
}

void Sprite::NormalSampleRender(RenderItem* item) {
    if (!mAttached) return;
    TV_PROFILE_NAMED(ProfileName("tavlin::Sprite::NormalSampleRender "));
    RenderItem* current = CurrentItem(item);
    if (current && current->NeedRender() && CanRender() && mNormalSample) {
        current->NormalSampleRenderBegin();
        DoBeforeRender();
        DoNormalSampleRender();
        current->NormalSampleRenderEnd();
    }
    for (Sprite* child : mChildren) child->NormalSampleRender(current);
}

void Sprite::Present(RenderItem* item) {
    if (!mAttached) return;
    TV_PROFILE_NAMED(ProfileName("tavlin::Sprite::Present "));
    if (mRenderItem) {
        mRenderItem->PresentBegin();
        DoPresent();
    }
    // Children present between this item's begin and end, and receive the item passed in rather
    // than this sprite's own.
    for (Sprite* child : mChildren) child->Present(item);
    if (mRenderItem) mRenderItem->PresentEnd();
}

void Sprite::Update(uint32_t elapsed) {
    TV_PROFILE_NAMED("tavlin::Sprite::Update");
    if (!IsActive(elapsed)) return;
    // Taken before the calls, because mAlive itself cannot be read once the sprite is deleted.
    const std::weak_ptr<char> alive = mAlive;
    BeforeUpdate(elapsed);
    DoUpdate(elapsed);
    if (!alive.expired()) UpdateChildren(elapsed);  // a notice of the update may have deleted it
}

// Builds a byte string that can be compared between frames. The address and the hidden flag go in
// before the sprite's own look. On false the string is left partly filled and must not be used.
bool Sprite::AppendTreeLook(std::string& look) {
    if (!mAttached) return true;
    AppendLookBytes(look, this);
    AppendLookBytes(look, mHidden);
    if (!AppendLook(look)) return false;
    for (Sprite* child : mChildren) {
        if (!child->AppendTreeLook(look)) return false;
    }
    return true;
}

bool Sprite::AppendSharedTreeLook(std::string& look) {
    if (!mAttached) return true;
    // The brackets keep the shape of the tree in the string: two children give "(()())" and a
    // child with a grandchild gives "((()))", which would otherwise be the same bytes.
    look += '(';
    AppendLookBytes(look, mHidden);
    AppendLookBytes(look, mZorder);
    if (!AppendSharedLook(look)) return false;
    for (Sprite* child : mChildren) {
        if (!child->AppendSharedTreeLook(look)) return false;
    }
    look += ')';
    return true;
}

void Sprite::AttachListener(ISpriteListener* listener) {
    // Attaching twice has no effect, whether the first entry is active or still pending. During a
    // notification the newcomer waits in the pending list, so it does not get the event in
    // progress.
    if (!listener || Contains(mListeners, listener) || Contains(mPendingListeners, listener)) return;
    (mNotifyDepth < 1 ? mListeners : mPendingListeners).push_back(listener);
    mListenerNames[listener] = TypeName(*listener);
    listener->mSprites[this] = mName;
}

void Sprite::DetachListener(ISpriteListener* listener) {
    if (!listener) return;
    listener->mSprites.erase(this);
    auto pending = std::find(mPendingListeners.begin(), mPendingListeners.end(), listener);
    const bool wasPending = pending != mPendingListeners.end();
    if (wasPending) mPendingListeners.erase(pending);
    auto entry = std::find(mListeners.begin(), mListeners.end(), listener);
    if (entry == mListeners.end()) {
        if (wasPending) mListenerNames.erase(listener);
        return;
    }
    mListenerNames.erase(listener);
    // During a notification the entry is nulled instead of erased, so the indexes of the running
    // walks stay valid and the listener is not called again.
    if (mNotifyDepth == 0) {
        mListeners.erase(entry);
    } else {
        *entry = nullptr;
        mListenersDirty = true;
    }
}

bool Sprite::NotifyListener(int32_t code, void* argument) {
    const std::weak_ptr<char> alive = mAlive;
    ++mNotifyDepth;
    // By index: the end of a nested notification may append entries.
    for (size_t i = 0; i < mListeners.size(); ++i) {
        ISpriteListener* listener = mListeners[i];
        if (!listener) continue;
        try {
            listener->OnSpriteNotify(this, code, argument);
        } catch (...) {
            // If the sprite is gone, its members may not be touched, so the exception goes on
            // without restoring the depth.
            if (alive.expired()) throw;
            TV_LOG_DEBUG(mListenerNames[listener] << "is delete");
            --mNotifyDepth;
            throw;
        }
        if (alive.expired()) return false;  // a listener deleted this sprite
    }
    --mNotifyDepth;
    // Listeners attached during the walk become active now and hear the next event.
    mListeners.insert(mListeners.end(), mPendingListeners.begin(), mPendingListeners.end());
    mPendingListeners.clear();
    return true;
}

void Sprite::PurgeListeners() {
    if (!mListenersDirty) return;
    std::erase(mListeners, nullptr);
    mListenersDirty = false;
}

}  // namespace tavlin
