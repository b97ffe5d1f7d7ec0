/*
 * Maps the main loop's preset task types to fixed ids and priorities, and finds, removes or runs
 * their records in the frame list inherited from the scheduler. Lookup and removal go by type and
 * consider active records only, while the paused tick picks its tasks by id.
 */
#include "library/common/ClientScheduler.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include <boost/core/demangle.hpp>

#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

struct Preset {
    int32_t id;
    int32_t priority;
};

// By type 2 to 6.
constexpr Preset kPresets[] = {{1, 55}, {2, 54}, {3, 53}, {4, 25}, {5, -1}};
// The table is indexed by type minus this value, so its rows must follow the enum's order: type 5
// reads row 3, which is id 4 with priority 25.
constexpr int32_t kFirstPresetType = ClientScheduler::PresetType::WinMsg;
constexpr int32_t kPausedTaskIds[] = {1, 5};  // message pump and rendering

}  // namespace

bool ClientScheduler::IsPresetTask(int32_t type) {
    return type >= kFirstPresetType && type < kFirstPresetType + static_cast<int32_t>(std::size(kPresets));
}

int32_t ClientScheduler::GetPresetTaskId(int32_t type) {
    return IsPresetTask(type) ? kPresets[type - kFirstPresetType].id : 0;
}

int32_t ClientScheduler::GetPresetTaskPriority(int32_t type) {
    return IsPresetTask(type) ? kPresets[type - kFirstPresetType].priority : kDefaultPriority;
}

TaskInfo* ClientScheduler::GetPresetTaskInfo(int32_t type) {
    for (auto& record : mFrameList) {
        if (record->mType == type && record->mState == TaskInfo::State::Active) return record.get();
    }
    return nullptr;
}

void ClientScheduler::RemovePresetTask(int32_t type) {
    for (auto where = mFrameList.begin(); where != mFrameList.end(); ++where) {
        if ((*where)->mType == type && (*where)->mState == TaskInfo::State::Active) {
            // The walk ends here because the iterator may no longer be valid after the drop.
            DropRecord(mFrameList, where);
            return;
        }
    }
}

void ClientScheduler::ExecuteTickWhenClockPaused(uint32_t time, uint32_t frames) {
    std::vector<int32_t> due;
    // Ids are collected in list order, so the frame list decides which of the two runs first.
    for (auto& record : mFrameList) {
        if (std::ranges::find(kPausedTaskIds, record->mId) == std::end(kPausedTaskIds)) continue;
        due.push_back(record->mId);
        if (due.size() == std::size(kPausedTaskIds)) break;
    }
    // Looked up again before each run: the first task may have changed the list.
    for (int32_t id : due) {
        TaskInfo* info = GetTaskInfo(id);
        if (!info) continue;
        TV_PROFILE_NAMED(boost::core::demangle(typeid(*info->mTask).name()) + "Execute");
        RunRecord(*info, time, frames);
    }
}

}  // namespace tavlin
