#pragma once

#include "library/common/Task.h"

namespace tavlin {

class EventDispatcher;

// Delivers the queued events once a frame (preset frame task 4), after the message pump and the
// network task, so events posted by either in this frame are delivered in this frame.
class EventDispatchTask : public ITask {
public:
    explicit EventDispatchTask(EventDispatcher& dispatcher) : mDispatcher(dispatcher) {}
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // Work only while events are queued.
    uint32_t FramesUntilWork() override;

private:
    EventDispatcher& mDispatcher;
};

}  // namespace tavlin
