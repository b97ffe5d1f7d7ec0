/*
 * Removes an ended thread's windows from the shared state under one hold of state.mutex, then
 * reports them to the remote side and the display backend with the lock released. Handles are
 * gathered first, children included whichever thread owns them, and the records are erased last
 * because the unlinking still reads them.
 */
#include <algorithm>
#include <unordered_set>

#include "platform/win/Display.h"
#include "platform/win/detail/Remote.h"
#include "platform/win/detail/State.h"

namespace win::detail {

// No message reaches the procedures of a thread that has ended: its windows and their children go
// without WM_DESTROY.
void ForgetThreadWindows(DWORD threadId) {
    State& state = GetState();
    std::vector<HWND> gone;
    std::vector<HWND> topLevels;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        std::vector<HWND> pending;
        for (const auto& [handle, window] : state.windows)
            if (window->thread == threadId) pending.push_back(window->hwnd);
        std::unordered_set<HWND> seen;
        while (!pending.empty()) {
            const HWND hwnd = pending.back();
            pending.pop_back();
            Window* window = Find(state, hwnd);
            // A child owned by the same thread can be queued twice, by the scan and through its
            // parent; only the first visit counts.
            if (!window || !seen.insert(hwnd).second) continue;
            gone.push_back(hwnd);
            pending.insert(pending.end(), window->children.begin(), window->children.end());
        }
        for (HWND hwnd : gone) {
            Window* window = Find(state, hwnd);
            if (Window* parent = window->parent ? Find(state, window->parent) : nullptr)
                std::erase(parent->children, hwnd);
            if (!window->IsChild()) topLevels.push_back(hwnd);
            // Keeps the owning thread's count of pending paints right once the window is gone.
            SetUpdatePending(state, *window, false);
            ForgetWindowInput(state, hwnd);
        }
        std::erase_if(state.topLevels, [&](HWND hwnd) { return seen.count(hwnd) > 0; });
        for (HWND hwnd : gone) state.windows.erase(HandleValue(hwnd));
    }
    for (HWND hwnd : gone) UnpublishOnDestroy(hwnd);
    for (HWND hwnd : topLevels) GetDisplayBackend().WindowDestroyed(hwnd);
}

}  // namespace win::detail
