#pragma once

#include <cstdint>
#include <string>

#include "library/client/net/ItemInfo.h"

namespace tavlin::test {

// An item record with the fields the figure and the preloads read.
inline ItemInfo ItemRecord(int32_t templateId, int32_t type, int32_t part, const std::string& resName,
                           const std::string& checksum = "") {
    ItemInfo record;
    record.templateId = templateId;
    record.itemType = type;
    record.part = part;
    record.resName = resName;
    record.checksum = checksum;
    return record;
}

}  // namespace tavlin::test
