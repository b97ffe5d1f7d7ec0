/*
 * Runs one update pass over the registered objects and tells the idle loop how soon the next one
 * matters.
 */
#include "library/common/UpdateTask.h"

#include <typeinfo>
#include <vector>

#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

int32_t UpdateTask::Execute(int32_t, uint32_t time, uint32_t frames, int32_t) {
    TV_PROFILE_NAMED("tavlin::UpdateTask::Execute");
    static const std::string kObjectScope = std::string(typeid(IUpdatable*).name()) + " Update";
    // Update may add or remove objects, so the pass walks a copy; additions wait for the next
    // pass.
    const std::vector<IUpdatable*> objects(mObjects.begin(), mObjects.end());
    for (IUpdatable* object : objects) {
        if (!Helper::IsAppRunning()) break;
        if (mObjects.count(object) == 0) continue;
        TV_PROFILE_NAMED(kObjectScope);
        object->Update(time, frames);
    }
    return 0;
}

uint32_t UpdateTask::FramesUntilWork() {
    return SoonestChange(mObjects);
}

}  // namespace tavlin
