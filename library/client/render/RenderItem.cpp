/*
 * Passes the steps of a scene's frame on to its render target. RenderItem supplies neutral steps
 * that count the call and return true, and DirectRenderItem overrides them to forward to the
 * wrapper found through mHelper. OneFrameBegin acquires the wrapper's texture and OneFrameEnd
 * releases it, so the sampling and presenting steps belong between the two.
 */
#include "library/client/render/RenderItem.h"

#include <typeinfo>

#include "library/client/render/RenderWrapper.h"
#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

// A missing engine and a failed call both come back as false.
bool RenderHelperUser::SetRenderTarget(TextureRef texture) {
    RenderEngine* engine = Helper::GetRenderEngine();
    return engine && d3d::SUCCEEDED(engine->SetRenderTarget(std::move(texture)));
}

RenderItem::~RenderItem() = default;

// The check comes first so that no string is built while monitoring is off. typeid on the object
// gives its run-time class, so derived items are counted under their own names.
void RenderItem::CountCall(const char* operation) const {
    if (!PerformanceMonitor::IsEnabled()) return;
    TV_PROFILE_NAMED(std::string("tavlin::RenderItem::") + operation + " " + typeid(*this).name());
}

bool RenderItem::MultiSampleRenderBegin() {
    CountCall("MultiSampleRenderBegin");
    return true;
}

bool RenderItem::MultiSampleRenderEnd() {
    CountCall("MultiSampleRenderEnd");
    return true;
}

bool RenderItem::NormalSampleRenderBegin() {
    CountCall("NormalSampleRenderBegin");
    return true;
}

bool RenderItem::NormalSampleRenderEnd() {
    CountCall("NormalSampleRenderEnd");
    return true;
}

bool RenderItem::PresentBegin() {
    CountCall("PresentBegin");
    return true;
}

bool RenderItem::PresentEnd() {
    CountCall("PresentEnd");
    return true;
}

// Looked up on each call, because the helper is refilled before each frame and a kept pointer
// could be out of date.
RenderWrapper* DirectRenderItem::Wrapper() const { return mHelper ? mHelper->wrapper : nullptr; }

// The texture is acquired before the clear, which runs inside a multisample pass of its own. The
// wrapper's results are dropped.
bool DirectRenderItem::OneFrameBegin() {
    if (RenderWrapper* wrapper = Wrapper()) {
        wrapper->AcquireTexture();
        wrapper->MultiSampleBegin();
        wrapper->Clear();
        wrapper->MultiSampleEnd();
    }
    return true;
}

// Without a wrapper this gives false, where the base class gives true.
bool DirectRenderItem::MultiSampleRenderBegin() {
    CountCall("MultiSampleRenderBegin");
    RenderWrapper* wrapper = Wrapper();
    return wrapper && wrapper->MultiSampleBegin();
}

bool DirectRenderItem::MultiSampleRenderEnd() {
    CountCall("MultiSampleRenderEnd");
    RenderWrapper* wrapper = Wrapper();
    return wrapper && wrapper->MultiSampleEnd();
}

bool DirectRenderItem::MultiSampleToNormalSample() {
    RenderWrapper* wrapper = Wrapper();
    return wrapper && wrapper->MultiSampleToNormalSample();
}

bool DirectRenderItem::NormalSampleRenderBegin() {
    CountCall("NormalSampleRenderBegin");
    RenderWrapper* wrapper = Wrapper();
    return wrapper && wrapper->NormalSampleBegin();
}

bool DirectRenderItem::NormalSampleRenderEnd() {
    CountCall("NormalSampleRenderEnd");
    RenderWrapper* wrapper = Wrapper();
    return wrapper && wrapper->NormalSampleEnd();
}

// False comes back with or without a wrapper, so it does not signal a failure; PresentEnd does
// pass on the wrapper's result.
bool DirectRenderItem::PresentBegin() {
    if (RenderWrapper* wrapper = Wrapper()) wrapper->PresentBegin();
    return false;
}

bool DirectRenderItem::PresentEnd() {
    RenderWrapper* wrapper = Wrapper();
    return wrapper && wrapper->PresentEnd();
}

bool DirectRenderItem::OneFrameEnd() {
    if (RenderWrapper* wrapper = Wrapper()) wrapper->ReleaseTexture();
    return true;
}

}  // namespace tavlin
