#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Wnd.h"

namespace tavlin {

// The registry of live dialogs by template id and register id (one window per pair). Main thread.
class DialogManager {
public:
    static DialogManager& GetInstance();

    // The window under the pair, or null.
    ui::Wnd* GetRegisteredDialog(uintptr_t templateKey, int32_t registerId) const;
    // Replaces an earlier window under the same pair.
    void RegisterDialog(uintptr_t templateKey, int32_t registerId, ui::Wnd* dialog);
    void UnregisterDialog(uintptr_t templateKey, int32_t registerId);
    // At exit: destroys every registered dialog once and empties the registry.
    void DestroyAllDialogs();
    // Frees a window object without a window once the current handlers have returned.
    void DeleteLater(std::unique_ptr<ui::Wnd> object);
    size_t DialogCount() const;

private:
    static void FreePending(win::HWND, win::UINT, uintptr_t, win::DWORD);

    std::map<uintptr_t, std::map<int32_t, ui::Wnd*>> mDialogs;
    std::vector<std::unique_ptr<ui::Wnd>> mPending;
    uintptr_t mTimer = 0;
};

}  // namespace tavlin
