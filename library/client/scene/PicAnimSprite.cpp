/*
 * Loads a strip picture, plays its frames and passes the events on to the sprite's listener.
 * SetItem reads the parameters and requests the picture; OnModelLoaded takes the model and applies
 * the parameters to it, and Play builds an animation over that model. Player events come in
 * through OnAnimationEvent, where the end of the animation may drop the model. LoadingSprite
 * follows the same path with fixed parameters, but starts playing by itself once loaded and
 * centres its picture before each draw.
 */
#include "library/client/scene/PicAnimSprite.h"

#include <cmath>

#include "library/client/net/ItemInfo.h"
#include "library/client/render/RenderWrapper.h"
#include "library/client/resource/AnimationObject.h"
#include "library/client/resource/CheckBoundPred.h"
#include "library/client/resource/Model2d.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/SpriteManager.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"

namespace tavlin {

PicAnimSprite::~PicAnimSprite() {
    if (mPlayer) mPlayer->Clear();
}

void PicAnimSprite::SetItem(const ItemInfo* item) {
    if (!item) return;
    // Set before the load is requested, because OnModelLoaded reads the parameters when the
    // picture arrives.
    mParams = PictureAniParam(item->partsText);
    if (ResourceManager* manager = Helper::GetResourceManager()) {
        manager->LoadModel2d(item->GetResName(), item->GetChecksum(), item->string3, this);
    }
}

void PicAnimSprite::OnResourceLoaded(ResourceNode* node) { OnModelLoaded(node); }

void PicAnimSprite::OnModelLoaded(ResourceNode* node) {
    mModel = node->GetModel2d();
    // The sprite holds the model from here on, so the node must let go of it before being recycled
    // below.
    node->SetModel2d(nullptr);
    mBound = {mParams.GetInt("left"), mParams.GetInt("top"), mParams.GetInt("right"), mParams.GetInt("bottom")};
    if (mModel) {
        mModel->CreateQuad(&mRect);
        mModel->SetImageCount(mParams.GetImageCount());
    }
    mZorder = mParams.GetFloat("zOrder");
    // A listener may destroy the sprite during this notice, so the step after it uses only the
    // node and no member.
    NotifyListener(SpriteEvent::Loaded, nullptr);
    if (ResourceManager* manager = Helper::GetResourceManager()) manager->Recycle(node);
}

std::unique_ptr<AnimationObject> PicAnimSprite::BuildAnimation() {
    // Whole milliseconds per frame: 6 fps gives 166, the default 10 gives 100.
    const auto frame = static_cast<uint32_t>(std::trunc(1.0 / mParams.GetFps() * 1000.0));  // 1 to 10000
    std::unique_ptr<AnimationObject> animation =
        std::make_unique<AnimationObject2d>(mModel, mParams.GetImageCount(), frame);
    const int32_t loop = mParams.GetInt("loop");
    // With loop=1 the plain animation is used; any other value wraps it, and a negative or missing
    // one is passed on as 0.
    if (loop != 1) animation = std::make_unique<RepeatedAnimDeco>(std::move(animation), std::max(loop, 0));
    // Find tells a missing key from a zero: without endFrame the mode stays as it was, Drop at
    // first, while GetInt alone would give 0, ShowFirst.
    if (mParams.Find("endFrame")) mEndMode = mParams.GetInt("endFrame");
    return animation;
}

void PicAnimSprite::Play() {
    std::unique_ptr<AnimationObject> animation = BuildAnimation();
    if (mPlayer) {
        mPlayer->Stop();
    } else {
        mPlayer = std::make_unique<AnimationPlayer>(this);
    }
    mPlayer->SetAnimation(std::move(animation));
    NotifyListener(SpriteEvent::AnimStart, nullptr);
}

void PicAnimSprite::Stop() {
    if (mPlayer) mPlayer->Stop();
}

void PicAnimSprite::StopAndRelease() {
    ReleaseModel();
    Stop();
}

void PicAnimSprite::DoUpdate(uint32_t elapsed) {
    if (!mModel || !mPlayer) return;
    // Copied before the update, which can end the animation, so that AnimEnd can still carry the
    // name.
    std::string name = mPlayer->GetAnimationName();
    mPlayer->Update(elapsed);
    if (mPlayer && mPlayer->IsEnd()) NotifyListener(SpriteEvent::AnimEnd, &name);
}

void PicAnimSprite::OnAnimationEvent(int32_t code, const std::string& name) {
    std::string copy = name;
    if (code == 5) OnAnimationEnd();
    // Player codes become sprite events by offset. For code 5 the end mode has already been
    // applied, so the listener may find the picture gone.
    NotifyListener(SpriteEvent::AnimStart + code, &copy);
}

void PicAnimSprite::OnAnimationEnd() {
    switch (mEndMode) {
    case ShowFirst:
        if (mModel) mModel->GotoFirstFrame();
        break;
    case ShowLast:
        if (mModel) mModel->GotoLastFrame();
        break;
    case Drop:
        StopAndRelease();
        break;
    // An endFrame outside 0 to 2 leaves the picture as it is.
    default:
        break;
    }
}

void PicAnimSprite::VisitBound(CheckBoundPred& visitor) const {
    const dx::D3DXVECTOR3 topLeft{static_cast<float>(mBound.left), static_cast<float>(mBound.top), 0};
    const dx::D3DXVECTOR3 bottomRight{static_cast<float>(mBound.right), static_cast<float>(mBound.bottom), 0};
    visitor(&topLeft);
    visitor(&bottomRight);
}

LoadingSprite::LoadingSprite(Sprite* parent) : PicAnimSprite(parent) {
    Load();
    mAttached = true;
    mParams = PictureAniParam("imageCount=30,loop=0,left=0,right=128,top=0,bottom=128,zOrder=0,fps=6,Head=1");
    mRect = {0, 0, 128, 128};
}

void LoadingSprite::Load() {
    if (ResourceManager* manager = Helper::GetResourceManager()) manager->LoadModel2d(kPicture, this);
}

void LoadingSprite::OnResourceLoaded(ResourceNode* node) {
    // OnModelLoaded notifies the listener, which may destroy this sprite; the expired token then
    // keeps Play from running on a dead object.
    const std::weak_ptr<char> alive = LifeToken();
    OnModelLoaded(node);
    if (!alive.expired()) Play();
}

void LoadingSprite::Notify(void*) {
    std::string path = kPicture;
    NotifyListener(SpriteEvent::ChangeDone, &path);
}

// Drops the picture and requests it again; playback restarts from OnResourceLoaded.
bool LoadingSprite::AfterReset() {
    ReleaseModel();
    Load();
    return true;
}

void LoadingSprite::DoBeforeRender() {
    if (!mModel) return;
    // Works on a copy, so mRect stays at the origin and the next frame is centred from the same
    // start.
    d3d::RECT rect = mRect;
    CenterRect(rect);
    TranslateRect(rect);
    mModel->SetRect(&rect);
    mModel->SetZorderBack();
}

void LoadingSprite::CenterRect(d3d::RECT& rect) {
    RenderWrapper* wrapper = FindRenderWrapper(this);
    if (!wrapper) return;
    const SIZE size = *wrapper->GetSize();
    // In an 800 by 600 target the 128 by 128 picture gets left 336 and top 236, so the result is
    // (336, 236, 464, 364).
    const int32_t left = (rect.left + size.cx - rect.right) / 2;
    const int32_t top = (size.cy + rect.top - rect.bottom) / 2;
    rect = {left, top, rect.right + left - rect.left, rect.bottom + top - rect.top};
}

void LoadingSprite::TranslateRect(d3d::RECT& rect) {
    RenderWrapper* wrapper = FindRenderWrapper(this);
    if (!wrapper) return;
    rect = mNormalSample ? wrapper->ToNormalSampleRect(rect) : wrapper->ToMultiSampleRect(rect);
}

}  // namespace tavlin
