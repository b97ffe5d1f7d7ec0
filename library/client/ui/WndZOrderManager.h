#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win/Types.h"

namespace tavlin {

// Named groups of top-level windows kept in a fixed stacking order within the topmost band:
// activating one window of a group brings the whole group up in group order. UI thread only.
class WndZOrderManager {
public:
    struct Entry {
        int level = 0;
        win::HWND window = nullptr;
    };
    using Group = std::vector<Entry>;  // ascending by level, then by handle value; the first is on top

    void Initialize() {}
    void Uninitialize() {}
    // Adds the window to the group (made when missing) and sorts it; `unused` is not read.
    void AddWnd(win::HWND window, const std::string& group, int level, int unused);
    // Removes every entry of the window from every group that holds it; the groups stay.
    void RemoveWnd(win::HWND window);
    bool IsManaged(win::HWND window) const;
    void SetTopmost(win::HWND window, bool unused);
    void OnWndActive(win::HWND window, bool active);
    // The first group in name order that holds the window, or null.
    Group* FindGroup(win::HWND window);

private:
    std::map<std::string, Group> mGroups;
};

}  // namespace tavlin
