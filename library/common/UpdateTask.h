#pragma once

#include <cstdint>
#include <set>

#include "library/common/Task.h"

namespace tavlin {

// An object updated once per frame.
class IUpdatable {
public:
    virtual ~IUpdatable() = default;
    // The clock's milliseconds and frame count.
    virtual void Update(uint32_t time, uint32_t frames) = 0;
    // Frames until an update changes something (ITask::FramesUntilWork); 0 for the next frame.
    virtual uint32_t FramesUntilChange() { return 0; }
};

// Updates the registered objects once a frame (preset frame task 5) while the Application runs; the
// pass ends as soon as it stops. Objects removed during a pass are not updated in it.
class UpdateTask : public ITask {
public:
    void Add(IUpdatable* object) { mObjects.insert(object); }
    void Remove(IUpdatable* object) { mObjects.erase(object); }
    bool Contains(IUpdatable* object) const { return mObjects.count(object) != 0; }

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // The soonest of the objects' FramesUntilChange.
    uint32_t FramesUntilWork() override;

private:
    std::set<IUpdatable*> mObjects;
};

}  // namespace tavlin
