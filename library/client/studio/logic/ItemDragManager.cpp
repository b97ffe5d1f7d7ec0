/*
 * Relays each phase of a drag to the targets registered for its type. Every phase walks a copy of
 * the matching registrations and checks each serial against the live list before calling, so
 * targets can unregister during a callback without breaking the loop. The strategy can veto
 * BeginDrag and DragMove, but is not asked for CancelDrag and Drop.
 */
#include "library/client/studio/logic/ItemDragManager.h"

#include <algorithm>

#include "library/common/Helper.h"
#include "platform/win/Window.h"

namespace tavlin {

void ItemDragManager::AddDropTarget(DropableWnd* target, int32_t dragType) {
    // Each registration gets a fresh serial, so a target removed and added again mid-walk does not
    // match its old copy and waits for the next phase.
    if (target) mTargets.push_back({dragType, target, mNextSerial++});
}

void ItemDragManager::RemoveDropTarget(DropableWnd* target, int32_t dragType) {
    const auto found = std::find_if(mTargets.begin(), mTargets.end(), [&](const Registration& r) {
        return r.target == target && r.dragType == dragType;
    });
    if (found != mTargets.end()) mTargets.erase(found);
}

size_t ItemDragManager::TargetCount(int32_t dragType) const { return TargetsOf(dragType).size(); }

std::vector<ItemDragManager::Registration> ItemDragManager::TargetsOf(int32_t dragType) const {
    std::vector<Registration> targets;
    for (const Registration& r : mTargets) {
        if (r.dragType == dragType) targets.push_back(r);
    }
    return targets;
}

bool ItemDragManager::IsRegistered(uint64_t serial) const {
    return std::any_of(mTargets.begin(), mTargets.end(), [serial](const Registration& r) { return r.serial == serial; });
}

bool ItemDragManager::BeginDrag(DragableWnd* window, int32_t dragType) {
    // Without a strategy every drag is allowed; a refusal returns before any target is told.
    if (mStrategy && !mStrategy->CanBeginDrag(window, dragType)) return false;
    for (const Registration& r : TargetsOf(dragType)) {
        if (IsRegistered(r.serial)) r.target->OnDragBegin(window, dragType);
    }
    return true;
}

bool ItemDragManager::DragMove(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) {
    if (mStrategy && !mStrategy->CanDragMove(window, x, y, dragType)) return false;
    bool over = false;
    for (const Registration& r : TargetsOf(dragType)) {
        if (!IsRegistered(r.serial)) continue;
        r.target->OnDragOver(window, x, y, dragType);
        // Checked again because OnDragOver may have removed this target, after which its pointer
        // must not be used.
        if (!IsRegistered(r.serial) || !r.target->GetSafeHwnd()) continue;
        win::RECT rect{};
        win::GetWindowRect(r.target->GetSafeHwnd(), &rect);
        // The right and bottom edges are outside: with left 100 and right 200, x 199 counts and
        // 200 does not.
        if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) over = true;
    }
    if (!over) win::SetCursor(Helper::GetCursor(kArrowCursor));
    return true;
}

void ItemDragManager::CancelDrag(DragableWnd* window, int32_t dragType) {
    for (const Registration& r : TargetsOf(dragType)) {
        if (IsRegistered(r.serial)) r.target->OnDragCancel(window, dragType);
    }
}

void ItemDragManager::Drop(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) {
    for (const Registration& r : TargetsOf(dragType)) {
        if (IsRegistered(r.serial)) r.target->OnDrop(window, x, y, dragType);
    }
}

}  // namespace tavlin
