#pragma once

#include <cstdint>
#include <set>

#include "library/common/Task.h"
#include "platform/win/Types.h"

namespace tavlin {

// Sees every window message of the main thread's queue.
class IWinMsgListener {
public:
    virtual ~IWinMsgListener() = default;
    // Before translation; false drops the message.
    virtual bool PreTranslateMsg(const win::MSG& /*message*/) { return true; }
    // After translation, before dispatch; false keeps it from being dispatched.
    virtual bool PreDispatchMsg(const win::MSG& /*message*/) { return true; }
};

// The message pump of the main loop (preset frame task 2): empties the thread's queue each frame.
// WM_QUIT stops the Application; the messages behind it are still handled in that frame.
class WinMsgTask : public ITask {
public:
    void AddListener(IWinMsgListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IWinMsgListener* listener) { mListeners.erase(listener); }

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // The frames until the queue has a message (win::MessageDueIn); device input and posts from other
    // threads wake the loop sooner.
    uint32_t FramesUntilWork() override;
    // Held while a modal loop, which pumps the queue itself, runs the scheduler's ticks.
    void Hold(bool held) { mHeld = held; }

    // One message through the listeners, translation and dispatch.
    void Pump(const win::MSG& message);

private:
    // Alt pressed alone would open a window menu.
    static bool IsBareAltKey(const win::MSG& message);
    // Calls the hook of every listener still in the set, in set order; false at the first false.
    template <class Hook>
    bool Offer(const win::MSG& message, Hook hook);

    std::set<IWinMsgListener*> mListeners;
    bool mHeld = false;
};

}  // namespace tavlin
