/*
 * Keeps a two-level map of dialog pointers it does not own, and a list of window objects it does
 * own until a timer frees them. DeleteLater fills that list and FreePending empties it from the
 * message loop; DestroyAllDialogs clears both.
 */
#include "library/client/ui/DialogManager.h"

#include "library/common/Logger.h"
#include "platform/win/Window.h"

namespace tavlin {

DialogManager& DialogManager::GetInstance() {
    static DialogManager manager;
    return manager;
}

ui::Wnd* DialogManager::GetRegisteredDialog(uintptr_t templateKey, int32_t registerId) const {
    TV_LOG_DEBUG(FormatNameValue("resourceId", templateKey) << FormatNameValue("id", registerId));
    auto outer = mDialogs.find(templateKey);
    if (outer == mDialogs.end()) {
        TV_LOG_DEBUG("return 0");
        return nullptr;
    }
    auto inner = outer->second.find(registerId);
    return inner == outer->second.end() ? nullptr : inner->second;
}

void DialogManager::RegisterDialog(uintptr_t templateKey, int32_t registerId, ui::Wnd* dialog) {
    mDialogs[templateKey][registerId] = dialog;
}

void DialogManager::UnregisterDialog(uintptr_t templateKey, int32_t registerId) {
    // An inner map left empty stays in place; lookups and DialogCount give the same answers with
    // or without it.
    if (auto outer = mDialogs.find(templateKey); outer != mDialogs.end()) outer->second.erase(registerId);
}

void DialogManager::DestroyAllDialogs() {
    // Destroying one dialog may destroy others (the ones it owns) and their entries: the walk goes
    // over a snapshot of window handles.
    std::vector<win::HWND> windows;
    for (const auto& [key, dialogs] : mDialogs)
        for (const auto& [id, dialog] : dialogs)
            if (dialog->GetSafeHwnd()) windows.push_back(dialog->GetSafeHwnd());
    for (win::HWND hwnd : windows) {
        // A window already destroyed along with an earlier one fails IsWindow and is skipped.
        if (ui::Wnd* dialog = win::IsWindow(hwnd) ? ui::Wnd::FromHandlePermanent(hwnd) : nullptr)
            dialog->DestroyWindow();
    }
    mDialogs.clear();
    mPending.clear();
    if (mTimer) win::KillTimer(nullptr, mTimer);
    mTimer = 0;
}

void DialogManager::DeleteLater(std::unique_ptr<ui::Wnd> object) {
    mPending.push_back(std::move(object));
    // The timer is armed afresh: one armed before may have gone with its display.
    if (mTimer) win::KillTimer(nullptr, mTimer);
    mTimer = win::SetTimer(nullptr, 0, 0, &DialogManager::FreePending);
}

size_t DialogManager::DialogCount() const {
    size_t count = 0;
    for (const auto& [key, dialogs] : mDialogs) count += dialogs.size();
    return count;
}

// Windows timers repeat, so this one is killed on its first tick. mTimer is cleared only if it
// still names this timer, since DeleteLater may have armed a newer one.
void DialogManager::FreePending(win::HWND, win::UINT, uintptr_t timer, win::DWORD) {
    DialogManager& manager = GetInstance();
    win::KillTimer(nullptr, timer);
    if (manager.mTimer == timer) manager.mTimer = 0;
    std::vector<std::unique_ptr<ui::Wnd>> pending;
    // The objects are freed from a local list when the function returns. A destructor that calls
    // DeleteLater then adds to the empty member list and arms a new timer, leaving the list being
    // freed untouched.
    pending.swap(manager.mPending);
}

}  // namespace tavlin
