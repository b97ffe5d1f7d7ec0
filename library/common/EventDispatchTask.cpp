/*
 * Empties the dispatcher's queue on each Execute, whatever its arguments, and reports through
 * FramesUntilWork whether anything is waiting.
 */
#include "library/common/EventDispatchTask.h"

#include "library/common/EventDispatcher.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

int32_t EventDispatchTask::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    TV_PROFILE_NAMED("tavlin::EventDispatchTask::Execute");
    mDispatcher.DispatchAll();
    return 0;
}

uint32_t EventDispatchTask::FramesUntilWork() {
    return mDispatcher.QueuedCount() != 0 ? 0 : kNoWork;
}

}  // namespace tavlin
