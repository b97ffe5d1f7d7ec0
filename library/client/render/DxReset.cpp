/*
 * Rebuilds the render device and keeps the objects that depend on it informed. They register on
 * construction and blank their entry on destruction, while the manager runs through the list
 * before and after a reset. ResetDevice sets the order: before pass, resource caches, release,
 * creation, and the after pass only if creation succeeded.
 */
#include "library/client/render/DxReset.h"

#include <algorithm>

#include "library/client/render/RenderEngine.h"
#include "library/client/resource/ResourceManager.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"

namespace tavlin {

DxResetBase::DxResetBase() {
    if (DxResetManger* manager = DxResetManger::GetInstance()) manager->Add(this);
}

DxResetBase::~DxResetBase() {
    if (DxResetManger* manager = DxResetManger::GetInstance()) manager->Remove(this);
}

// A failing object does not stop the pass; the others are still called and the result becomes
// false. Blanks are erased only once the loop is over, since erasing shifts the indexes.
template <class Call>
bool DxResetManger::Pass(Call call) {
    TV_LOG_FUNC();
    bool result = true;
    // Indexes, not iterators: an object may register another one during the pass.
    for (size_t i = 0; i < mObjects.size(); ++i) {
        if (mObjects[i] && !call(*mObjects[i])) result = false;
    }
    Compact();
    return result;
}

bool DxResetManger::BeforeReset() {
    return Pass([](DxResetBase& object) { return object.BeforeReset(); });
}

bool DxResetManger::AfterReset() {
    return Pass([](DxResetBase& object) { return object.AfterReset(); });
}

void DxResetManger::Add(DxResetBase* object) { mObjects.push_back(object); }

// An object may be destroyed during a pass, so its entry is only blanked. Erasing entry 2 while
// the loop is at 2 would move entry 3 into its place, and the loop would skip it.
void DxResetManger::Remove(DxResetBase* object) {
    const auto found = std::find(mObjects.begin(), mObjects.end(), object);
    if (found != mObjects.end()) *found = nullptr;
}

void DxResetManger::Compact() { std::erase(mObjects, nullptr); }

int32_t DXResetHandler::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    TV_LOG_FUNC();
    ResetDevice();
    return 0;
}

void DXResetHandler::ResetDevice() {
    RenderEngine* engine = Helper::GetRenderEngine();
    if (!engine) return;
    // Objects and caches are told to let go of their device resources while the device still
    // exists, hence before Release.
    if (DxResetManger* manager = DxResetManger::GetInstance()) manager->BeforeReset();
    if (ResourceManager* resources = Helper::GetResourceManager()) resources->ClearDeviceCaches();
    engine->Release();
    if (engine->CreateDevice()) {
        if (DxResetManger* manager = DxResetManger::GetInstance()) manager->AfterReset();
        engine->SetResetPending(false);
    } else {
        TV_LOG_ERROR("CreateDeviece fail");
        Helper::StopApp();
    }
}

}  // namespace tavlin
