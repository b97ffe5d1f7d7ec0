/*
 * Turns load requests into loader calls on the frame task. Two flags carry an item through:
 * Enqueue stores it as wanted and undispatched, Execute dispatches it once, and after Dequeue has
 * cleared wanted the walk erases it. Execute ends the task when the map is empty.
 */
#include "library/client/resource/LoadQueue.h"

#include "library/client/resource/ResourceLoader.h"
#include "library/client/resource/ResourceServices.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

LoadQueue::LoadQueue(ResourceServices& services, std::function<void(const std::string& name)> unloadable)
    : mServices(services), mUnloadable(std::move(unloadable)) {}

LoadQueue::~LoadQueue() {
    mServices.TerminateTask(mTaskId);
}

void LoadQueue::Enqueue(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                        ResourceLoader* loader) {
    TV_PROFILE();
    auto [where, inserted] = mItems.try_emplace(name, Item{checksum, dateStamp, true, false, loader});
    if (inserted) {
        if (mTaskId == 0) mTaskId = mServices.ScheduleFrameTask(*this);
        return;
    }
    TV_LOG_INFO(FormatNameValue("filename", name) << "is in quene");
    where->second = Item{checksum, dateStamp, true, false, loader};
}

void LoadQueue::Dequeue(const std::string& name) {
    const auto found = mItems.find(name);
    if (found == mItems.end()) {
        TV_LOG_DEBUG("not found in queue " << TV_NV(name));
        return;
    }
    // Erasing here could invalidate the iterator of Execute when a loader calls this during the
    // walk.
    found->second.wanted = false;
}

int32_t LoadQueue::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    if (id != mTaskId) return 0;
    // Loaders may enqueue and dequeue during the walk; only this loop erases.
    for (auto item = mItems.begin(); item != mItems.end();) {
        if (!item->second.dispatched) {
            // Set before the call, so that a loader that enqueues the same name again re-arms the
            // item for the next tick.
            item->second.dispatched = true;
            // Copies, because an Enqueue of this name during the call overwrites the item in the
            // map.
            const std::string name = item->first;
            const Item work = item->second;
            if (work.loader) {
                work.loader->Promise(name, work.checksum, work.dateStamp);
            } else {
                mUnloadable(name);
            }
            ++item;
        } else if (item->second.wanted) {
            ++item;
        } else {
            item = mItems.erase(item);
        }
    }
    if (mItems.empty()) mServices.TerminateTask(mTaskId);
    return 0;
}

}  // namespace tavlin
