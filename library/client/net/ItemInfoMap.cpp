/*
 * Looks up item records in the process-wide store; a pointer from Find refers to the map's own
 * record and is valid until that entry is erased.
 */
#include "library/client/net/ItemInfoMap.h"

#include "library/common/Helper.h"

namespace tavlin {

ItemInfoMap& ItemInfoMap::Instance() {
    static ItemInfoMap store;
    return store;
}

const ItemInfo* ItemInfoMap::Find(int32_t templateId) const {
    auto found = find(templateId);
    return found == end() ? nullptr : &found->second;
}

const ItemInfo* ItemInfoMap::FindRegistered(int32_t templateId) {
    const ItemInfoMap* map = Helper::GetItemInfoMap();
    return map ? map->Find(templateId) : nullptr;
}

}  // namespace tavlin
