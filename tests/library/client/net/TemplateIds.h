#pragma once

#include <cstdint>
#include <vector>

#include "library/client/net/ItemInfos.h"

namespace tavlin::test {

// The template ids of a collection in its walking order.
inline std::vector<int32_t> TemplateIds(const ItemInfos& items) {
    std::vector<int32_t> ids;
    ItemInfos::ConstIterator it(items);
    while (const ItemInfo* item = it.Next()) ids.push_back(item->GetTemplateId());
    return ids;
}

}  // namespace tavlin::test
