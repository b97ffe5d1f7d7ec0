#include "library/client/scene/SceneSprite.h"

#include "library/client/render/RenderItem.h"
#include "library/client/render/RenderWrapper.h"
#include "library/client/scene/SpriteManager.h"
#include "library/client/scene/ViewerBase.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/win/Window.h"

namespace tavlin {

SceneSprite::SceneSprite(Sprite* parent) : Sprite(parent) {}

SceneSprite::~SceneSprite() {
    // A top sprite deleted while attached leaves the manager's lists.
    if (mAttached && !mParent && mSpriteManager) mSpriteManager->RemoveChildSprite(nullptr, this);
    delete mRenderWrapper;
    delete mViewer;
}

void SceneSprite::Attach() {
    Sprite::Attach();
    mRenderHelper = std::make_unique<RenderHelper>();
}

void SceneSprite::Detach() {
    mRenderHelper.reset();
    delete mRenderWrapper;
    mRenderWrapper = nullptr;
    delete mViewer;
    mViewer = nullptr;
    Sprite::Detach();
}

RenderItem* SceneSprite::CreateRenderItem() { return DirectRenderItem::Create(); }

bool SceneSprite::CanRender() {
    if (!Sprite::CanRender() || !mRenderWrapper || !mRenderWrapper->TestCooperativeLevel()) return false;
    win::HWND window = GetHwnd();
    return !window || win::IsWindowVisible(window);
}

win::HWND SceneSprite::GetHwnd() { return mRenderWrapper ? mRenderWrapper->GetHwnd() : nullptr; }

void SceneSprite::Render() {
    TV_PROFILE_NAMED("tavlin::SceneSprite::Render");
    const bool viewed = mViewer && HasRoles();
    if (viewed) mViewer->BeforeRender(this);
    SortChildren();
    if (!mRenderHelper) mRenderHelper = std::make_unique<RenderHelper>();
    *mRenderHelper = RenderHelper{mRenderWrapper, mViewer, true};
    SetRenderContext(mRenderHelper.get());
    MultiSampleRender(mRenderItem);
    MultiSampleToNormalSample(mRenderItem);
    NormalSampleRender(mRenderItem);
    Present(mRenderItem);
    if (viewed) mViewer->AfterRender(this);
    if (mRenderItem) mRenderItem->OneFrameEnd();
}

void SceneSprite::SetPosition(float x, float y) {
    mPositionX = x;
    mPositionY = y;
}

win::SIZE SceneSprite::GetRenderSize() { return mRenderWrapper ? *mRenderWrapper->GetSize() : win::SIZE{}; }

bool SceneSprite::IsWndVisible() {
    win::HWND window = GetHwnd();
    return window && win::IsWindowVisible(window);
}

void SceneSprite::SetTopMost() {
    win::HWND window = GetHwnd();
    if (!window) {
        TV_LOG_ERROR("hwnd is null ");
        return;
    }
    win::SetWindowPos(window, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
}

}  // namespace tavlin
