/*
 * Drains the thread's message queue and passes each message through Pump, where listeners may stop
 * it before translation or before dispatch. Both listener rounds go through Offer, which differs
 * only in the hook it calls.
 */
#include "library/common/WinMsgTask.h"

#include <vector>

#include "library/common/ClientClock.h"
#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/win/Window.h"

namespace tavlin {

int32_t WinMsgTask::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    TV_PROFILE_NAMED("tavlin::WinMsgTask::Execute");
    if (mHeld) return 0;
    win::MSG message;
    // Peeking without removal keeps GetMessage from blocking on an empty queue.
    while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE)) {
        if (win::GetMessage(&message, nullptr, 0, 0) == 0) Helper::StopApp();
        Pump(message);
    }
    return 0;
}

uint32_t WinMsgTask::FramesUntilWork() {
    const std::optional<win::DWORD> due = win::MessageDueIn();
    if (!due) return kNoWork;
    const ClientClock* clock = Helper::GetClock();
    const uint32_t period = clock ? clock->GetPeriod() : 0;
    // Rounds up to whole frames: with period 16, a message due in 20 gives 2 and one due in 0
    // gives 0.
    return period == 0 ? 0 : (*due + period - 1) / period;
}

void WinMsgTask::Pump(const win::MSG& message) {
    if (IsBareAltKey(message)) return;
    if (!Offer(message, &IWinMsgListener::PreTranslateMsg)) return;
    win::TranslateMessage(&message);
    if (!Offer(message, &IWinMsgListener::PreDispatchMsg)) return;
    win::DispatchMessage(&message);
}

bool WinMsgTask::IsBareAltKey(const win::MSG& message) {
    return (message.message == win::WM_SYSKEYDOWN || message.message == win::WM_SYSKEYUP) &&
           message.wParam == win::VK_MENU;
}

template <class Hook>
bool WinMsgTask::Offer(const win::MSG& message, Hook hook) {
    // A listener may remove listeners while it runs: work on a copy and skip the removed ones.
    const std::vector<IWinMsgListener*> listeners(mListeners.begin(), mListeners.end());
    // The copy is compared by pointer before use, so a listener removed and destroyed by an
    // earlier one is not touched.
    for (IWinMsgListener* listener : listeners) {
        if (mListeners.count(listener) == 0) continue;
        if (!(listener->*hook)(message)) return false;
    }
    return true;
}

}  // namespace tavlin
