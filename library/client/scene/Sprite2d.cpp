/*
 * Implements flat picture sprites and their loading through the resource manager. LoadTexture
 * starts a request with the sprite as its listener, OnResourceLoaded takes the model, and later
 * results go out to the sprite's own listeners. The model is dropped on Attach and before a device
 * reset, so a picture has to be loaded again after either.
 */
#include "library/client/scene/Sprite2d.h"

#include "library/client/resource/Model2d.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/RenderStrategies.h"
#include "library/client/scene/SpriteManager.h"
#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

void Sprite2d::Attach() {
    Sprite::Attach();
    ReleaseModel();
}

void Sprite2d::DoBeforeRender() {
    TV_PROFILE_NAMED(ProfileName("tavlin::Sprite2d::DoBeforeRender "));
    if (mModel && mSpriteManager) mSpriteManager->mRender2dStrategy.SetModelRect(this, mModel.get());
}

bool Sprite2d::AppendLook(std::string& look) {
    // The model's address stands for the picture; null is written too, so losing the picture
    // changes the look.
    AppendLookBytes(look, mModel.get());
    AppendLookBytes(look, mRect);
    return true;
}

// A picture of its own is not shared.
bool Sprite2d::AppendSharedLook(std::string& look) {
    if (mModel) return false;
    AppendLookBytes(look, mRect);
    return true;
}

RenderStrategy* Sprite2d::GetRenderStrategy() { return mSpriteManager ? &mSpriteManager->mRender2dStrategy : nullptr; }

bool Sprite2d::BeforeReset() {
    ReleaseModel();
    return true;
}

ResourceSprite2d::~ResourceSprite2d() {
    // The manager may still hold this sprite as a listener for a running load, so it is detached
    // before it dies.
    if (ResourceManager* manager = Helper::GetResourceManager()) manager->DetachListener(this);
}

void TextureSprite::LoadTexture(const std::string& name) {
    if (ResourceManager* manager = Helper::GetResourceManager()) manager->LoadModel2d(name, this);
}

void TextureSprite::OnResourceLoaded(ResourceNode* node) {
    // The model is taken from the node before the node is handed back to the manager.
    mModel = node->GetModel2d();
    if (ResourceManager* manager = Helper::GetResourceManager()) manager->Recycle(node);
}

void ResourceSprite2d::Notify(void* data) { NotifyListener(SpriteEvent::ChangeDone, data); }

void ResourceSprite2d::OnLoadedFailed(const std::string&) { NotifyListener(SpriteEvent::LoadFailed, nullptr); }

}  // namespace tavlin
