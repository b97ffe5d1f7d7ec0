#include "library/client/net/ItemInfoMap.h"

namespace tavlin {

ItemInfoMap& ItemInfoMap::Instance() {
    static ItemInfoMap store;
    return store;
}

const ItemInfo* ItemInfoMap::Find(int32_t templateId) const {
    auto found = find(templateId);
    return found == end() ? nullptr : &found->second;
}

}  // namespace tavlin
