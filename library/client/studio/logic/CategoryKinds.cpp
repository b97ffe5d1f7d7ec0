/*
 * Turns a material kind into its caption through a table of string ids, and builds the row that
 * stands for all categories; string id 0 means no caption and gives an empty string.
 */
#include "library/client/studio/logic/CategoryKinds.h"

#include <array>

#include "library/common/Helper.h"

namespace tavlin {

namespace {

// By kind; index 0 is no kind.
constexpr std::array<int32_t, CategoryType::Num> kCaptionIds = {0, 218, 217, 219, 226, 227, 228, 250, 425};

}  // namespace

int32_t GetCategoryCaptionId(int32_t kind) {
    return kind >= 0 && kind < CategoryType::Num ? kCaptionIds[static_cast<size_t>(kind)] : 0;
}

std::string GetCategoryCaption(int32_t kind) {
    const int32_t id = GetCategoryCaptionId(kind);
    return id != 0 ? Helper::LoadResourceString(id) : std::string();
}

CategoryData MakeAllCategory() {
    return CategoryData{0, 0, 0, "全部"};
}

}  // namespace tavlin
