#pragma once

#include <set>

#include "library/client/render/IRenderable.h"
#include "library/common/Task.h"

namespace tavlin {

// The last task of every tick: draws every registered renderable, in ascending address order.
class RenderTask : public ITask {
public:
    ~RenderTask() override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // The soonest of the renderables' FramesUntilChange.
    uint32_t FramesUntilWork() override;
    void AddRenderable(IRenderable* renderable);
    void RemoveRenderable(IRenderable* renderable);

private:
    std::set<IRenderable*> mRenderables;
};

}  // namespace tavlin
