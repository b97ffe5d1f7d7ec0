/*
 * Keeps shared state in a map by application and then by key, so that one application's state can
 * be dropped together.
 */
#include "library/common/ApplicationSlots.h"

#include <map>
#include <utility>

#include "library/common/ApplicationBase.h"

namespace tavlin {
namespace {

using Slots = std::map<const void*, std::shared_ptr<void>>;

std::map<const ApplicationBase*, Slots>& AllSlots() {
    static std::map<const ApplicationBase*, Slots> slots;
    return slots;
}

}  // namespace

std::shared_ptr<void>& ApplicationSlot(const void* key) {
    // Both lookups insert what is missing, so a new key yields an empty pointer, which the caller
    // can fill through the reference.
    return AllSlots()[ApplicationBase::Instance()][key];
}

void DropApplicationSlots(const ApplicationBase* application) {
    auto& all = AllSlots();
    const auto found = all.find(application);
    if (found == all.end()) return;
    // A slot's state may reach the slots again while it goes.
    Slots dropped = std::move(found->second);
    all.erase(found);
    dropped.clear();
}

}  // namespace tavlin
