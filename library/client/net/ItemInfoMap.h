#pragma once

#include <cstdint>
#include <map>

#include "library/client/net/ItemInfo.h"

namespace tavlin {

// The process's store of the item records last learned from the server, by template id, held by
// value. Lookups use the map's own find; a newer server record is assigned over the entry
// (store[id] = record). Reached through Helper::GetItemInfoMap. Main thread only.
class ItemInfoMap : public std::map<int32_t, ItemInfo> {
public:
    // The one store of the process, empty at start.
    static ItemInfoMap& Instance();

    // Stores a copy only when the key is free; an existing entry stays as it was.
    void AddIfAbsent(int32_t templateId, const ItemInfo& item) { try_emplace(templateId, item); }
    // The stored record or null.
    const ItemInfo* Find(int32_t templateId) const;
    // The record in the map Helper::GetItemInfoMap reaches, or null (also without a map).
    static const ItemInfo* FindRegistered(int32_t templateId);
};

}  // namespace tavlin
