#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "library/common/IEventHandler.h"
#include "library/common/Task.h"

namespace tavlin {

class EventDispatcher;
class Linkman;

// The application's network module: starts the network thread, owns the presence link and then the
// chat link, and lets each drain what its connection delivered once per tick (the preset network
// task). Main thread only.
class NetworkTask : public ITask, public IEventHandler {
public:
    // isAppRunning: handed to the links; while false they leave received blocks queued.
    explicit NetworkTask(
        EventDispatcher& dispatcher, std::function<bool()> isAppRunning = [] { return true; });
    ~NetworkTask() override;
    NetworkTask(const NetworkTask&) = delete;
    NetworkTask& operator=(const NetworkTask&) = delete;

    // Starts the network thread and creates the links; without the thread the client has no links.
    virtual void Setup();
    // Takes the links down, stops the network thread and waits (bounded) for it; true when it ended.
    virtual bool Release();
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // Work only when a link's connection delivered something (its queue wakes the loop).
    uint32_t FramesUntilWork() override;
    void Handle(Event* event) override;
    virtual void OnInputEvents(Event* event);
    virtual void OnLogicEvents(Event* event);

    // The links in tick order: presence, then chat (empty before Setup or when it failed).
    const std::vector<std::unique_ptr<Linkman>>& GetLinks() const { return mLinks; }

    static constexpr uint32_t kThreadWaitMs = 5000;

private:
    EventDispatcher& mDispatcher;
    std::function<bool()> mIsAppRunning;
    std::vector<std::unique_ptr<Linkman>> mLinks;
};

}  // namespace tavlin
