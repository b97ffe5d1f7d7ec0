#pragma once

#include <cstdint>

#include "library/client/net/PresenceResponses.h"

namespace tavlin {

// The data of one category-tree node: its category and the category and sub-category that selecting
// it loads. A category under a parent is a sub-category node (parent, id); a top-level one is (id, 0).
struct TreeItemInfo {
    TreeItemInfo() = default;
    explicit TreeItemInfo(const CategoryData& data)
        : categoryData(data),
          categoryId(data.parentId != 0 ? data.parentId : data.id),
          subCategoryId(data.parentId != 0 ? data.id : 0) {}

    CategoryData categoryData;
    int32_t categoryId = 0;
    int32_t subCategoryId = 0;
};

}  // namespace tavlin
