/*
 * Remembers which window and drag type were registered, so that Unregister removes exactly that
 * pair.
 */
#include "library/client/studio/window/StudioDropTarget.h"

#include "library/client/studio/logic/ItemDragManager.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/UEC.h"

namespace tavlin {

namespace {

ItemDragManager* AskItemDragManager() {
    ItemDragManager* manager = nullptr;
    // The send is synchronous: a handler writes the manager through the pointer, and without one
    // it stays null.
    Helper::SendEvent(EventType::UserInterface, UEC::GetItemDragManager, &manager);
    return manager;
}

}  // namespace

void StudioDropTarget::Register(DropableWnd* target, int32_t dragType) {
    if (ItemDragManager* manager = AskItemDragManager()) {
        manager->AddDropTarget(target, dragType);
        mTarget = target;
        mDragType = dragType;
    }
}

void StudioDropTarget::Unregister() {
    if (!mTarget) return;
    if (ItemDragManager* manager = AskItemDragManager()) manager->RemoveDropTarget(mTarget, mDragType);
    // Cleared even when no manager answers, which makes a second call harmless.
    mTarget = nullptr;
}

}  // namespace tavlin
