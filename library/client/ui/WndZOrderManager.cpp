/*
 * Keeps each group of windows in a fixed stacking order: entries are sorted as they are added, and
 * SetWindowPos then puts a window behind the entry that precedes it. SetTopmost places one window
 * next to its neighbours, while OnWndActive restacks the group around an activated window. Both
 * look the group up with FindGroup and do no more than log when the window belongs to none.
 */
#include "library/client/ui/WndZOrderManager.h"

#include <algorithm>

#include "library/common/Logger.h"
#include "platform/win/Window.h"

namespace tavlin {
namespace {

// With these flags SetWindowPos changes the z-order alone: the zeros passed as position and size
// are ignored, and restacking activates no window.
constexpr win::UINT kKeepPlace = win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE;

bool Holds(const WndZOrderManager::Group& group, win::HWND window) {
    return std::any_of(group.begin(), group.end(), [&](const auto& entry) { return entry.window == window; });
}

}  // namespace

void WndZOrderManager::AddWnd(win::HWND window, const std::string& group, int level, int) {
    Group& entries = mGroups[group];
    entries.push_back(Entry{level, window});
    // The handle breaks ties, so windows of equal level get the same order however they were
    // added. Levels 2, 1, 1 with handles 0x30, 0x20, 0x10 sort to 0x10, 0x20, 0x30.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.level != b.level) return a.level < b.level;
        return win::HandleValue(a.window) < win::HandleValue(b.window);
    });
}

// Every group, not only the first: a window left in a second group would be restacked after its end.
void WndZOrderManager::RemoveWnd(win::HWND window) {
    for (auto& [name, entries] : mGroups)
        std::erase_if(entries, [&](const Entry& entry) { return entry.window == window; });
}

bool WndZOrderManager::IsManaged(win::HWND window) const {
    return std::any_of(mGroups.begin(), mGroups.end(), [&](const auto& group) { return Holds(group.second, window); });
}

WndZOrderManager::Group* WndZOrderManager::FindGroup(win::HWND window) {
    for (auto& [name, entries] : mGroups)
        if (Holds(entries, window)) return &entries;
    return nullptr;
}

void WndZOrderManager::SetTopmost(win::HWND window, bool) {
    Group* group = FindGroup(window);
    if (!group) {
        TV_LOG_ERROR("wndItems is null " << __func__);
        return;
    }
    if (group->size() == 1) {
        win::SetWindowPos(window, win::HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
        return;
    }
    auto self = std::find_if(group->begin(), group->end(), [&](const Entry& entry) { return entry.window == window; });
    win::HWND after = nullptr;
    // The front window has no entry before it, so it goes behind whatever lies directly above the
    // second window, or to the top of the topmost band when nothing does.
    if (self == group->begin()) {
        after = win::GetWindow((*group)[1].window, win::GW_HWNDPREV);
        if (!after) after = win::HWND_TOPMOST;
    } else {
        after = (self - 1)->window;
    }
    win::SetWindowPos(window, after, 0, 0, 0, 0, kKeepPlace);
}

void WndZOrderManager::OnWndActive(win::HWND window, bool active) {
    if (!active) return;
    Group* group = FindGroup(window);
    if (!group) {
        TV_LOG_ERROR("wndItems is null " << __func__);
        return;
    }
    if (group->size() == 1) return;
    const Group entries = *group;  // SetWindowPos may run handlers that change the groups
    win::HWND previous = entries.front().window;
    if (previous == window) {
        const auto exStyle = win::GetWindowLongPtr(window, win::GWL_EXSTYLE);
        if (!(exStyle & win::WS_EX_TOPMOST)) win::SetWindowLongPtr(window, win::GWL_EXSTYLE, exStyle | win::WS_EX_TOPMOST);
    } else {
        win::SetWindowPos(previous, win::HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
    }
    // Walks down the group, putting each window behind its predecessor. The activated window is
    // not moved here but still anchors the next one: in A, B, C with B activated, A goes topmost,
    // B is skipped and C goes behind B.
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].window != window) win::SetWindowPos(entries[i].window, previous, 0, 0, 0, 0, kKeepPlace);
        previous = entries[i].window;
    }
}

}  // namespace tavlin
