/*
 * Calls Render on the registered objects, which it does not own, as long as the application is
 * running.
 */
#include "library/client/render/RenderTask.h"

#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

RenderTask::~RenderTask() { mRenderables.clear(); }

int32_t RenderTask::Execute(int32_t, uint32_t time, uint32_t frames, int32_t) {
    TV_PROFILE_NAMED("tavlin::RenderTask::Execute");
    if (!Helper::IsAppRunning()) return 0;
    // A renderable must not remove itself from this task inside Render, since erasing its entry
    // would invalidate the iterator of this loop.
    for (IRenderable* renderable : mRenderables) {
        renderable->Render(time, frames);
        if (!Helper::IsAppRunning()) break;
    }
    return 0;
}

uint32_t RenderTask::FramesUntilWork() {
    return SoonestChange(mRenderables);
}

void RenderTask::AddRenderable(IRenderable* renderable) { mRenderables.insert(renderable); }

void RenderTask::RemoveRenderable(IRenderable* renderable) { mRenderables.erase(renderable); }

}  // namespace tavlin
