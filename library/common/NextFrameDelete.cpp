/*
 * Ties an object's life to a task: the task holds the object with its deleter, does nothing when
 * run, and destroys the object when it is itself deleted. It is due one frame after the clock's
 * present one, so a call in frame 41 asks for 42.
 */
#include "library/common/NextFrameDelete.h"

#include <utility>

#include "library/common/ClientClock.h"
#include "library/common/ClientScheduler.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/Task.h"

namespace tavlin {

namespace {

// Runs once and does nothing; deleting it deletes the object.
class DeleteTask : public ITask {
public:
    explicit DeleteTask(std::unique_ptr<void, void (*)(void*)> object) : mObject(std::move(object)) {}
    int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override { return 0; }

private:
    std::unique_ptr<void, void (*)(void*)> mObject;
};

}  // namespace

void DeleteOnNextFrame(std::unique_ptr<void, void (*)(void*)> object) {
    ClientScheduler* scheduler = Helper::GetScheduler();
    ClientClock* clock = Helper::GetClock();
    if (!scheduler || !clock) {
        TV_LOG_ERROR("no scheduler, the object is kept");
        // Letting go without deleting keeps the object alive, since the caller may be one of its
        // own methods.
        object.release();
        return;
    }
    auto task = std::make_unique<DeleteTask>(std::move(object));
    if (scheduler->ScheduleTask(TaskInfo::Type::Frame, task.get(), ClientScheduler::kDefaultPriority,
                                clock->GetFrames() + 1, 1, 1, 0, nullptr, true, false)) {
        // The scheduler owns an accepted task; holding on here would delete it twice.
        task.release();
    }
}

}  // namespace tavlin
