#pragma once

#include <cstdint>

namespace tavlin {

class DropableWnd;

// A window's registration as a drop target with the studio's drag broker, which the studio window
// logic hands out on UEC::GetItemDragManager; without a studio there is nothing to register with.
class StudioDropTarget {
public:
    void Register(DropableWnd* target, int32_t dragType);
    // Removes the registration, if there is one.
    void Unregister();

private:
    DropableWnd* mTarget = nullptr;
    int32_t mDragType = 0;
};

}  // namespace tavlin
