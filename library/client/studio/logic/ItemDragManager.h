#pragma once

#include <cstdint>
#include <vector>

#include "library/client/ui/DragableWnd.h"

namespace tavlin {

// Whether a drag may begin and go on; the studio window logic answers.
class IItemDragStrategy {
public:
    virtual ~IItemDragStrategy() = default;
    virtual bool CanBeginDrag(DragableWnd* window, int32_t dragType) = 0;
    virtual bool CanDragMove(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) = 0;
};

// The studio's broker of item drags: a source tells it the phases of its drag, and it tells every
// drop target registered for the drag's type, in order of registration, after asking its strategy.
// Drag type 0 is a material picture, 1 a slot of the movie's row. Targets are not owned and remove
// their registrations before they go; a target may remove registrations, its own included, while
// it is told. Main thread only.
class ItemDragManager : public IItemDragManager {
public:
    static constexpr uint32_t kArrowCursor = 32512;

    explicit ItemDragManager(IItemDragStrategy* strategy) : mStrategy(strategy) {}
    ItemDragManager(const ItemDragManager&) = delete;
    ItemDragManager& operator=(const ItemDragManager&) = delete;

    // Registering twice makes the target be told twice.
    void AddDropTarget(DropableWnd* target, int32_t dragType);
    // Removes the first registration of the target for the type.
    void RemoveDropTarget(DropableWnd* target, int32_t dragType);

    bool BeginDrag(DragableWnd* window, int32_t dragType) override;
    // Every target of the type is told every move; outside all of them the cursor is the arrow.
    bool DragMove(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) override;
    void CancelDrag(DragableWnd* window, int32_t dragType) override;
    // Each target decides from the point whether the drop is its own.
    void Drop(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) override;

    size_t TargetCount(int32_t dragType) const;

private:
    struct Registration {
        int32_t dragType;
        DropableWnd* target;
        uint64_t serial;
    };
    // The registrations of the type as they stand now; callers skip the ones gone meanwhile.
    std::vector<Registration> TargetsOf(int32_t dragType) const;
    bool IsRegistered(uint64_t serial) const;

    IItemDragStrategy* mStrategy;
    std::vector<Registration> mTargets;
    uint64_t mNextSerial = 1;
};

}  // namespace tavlin
