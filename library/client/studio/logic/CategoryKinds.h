#pragma once

#include <cstdint>
#include <string>

#include "library/client/net/PresenceResponses.h"
#include "library/common/UsingType.h"

namespace tavlin {

// True for a material kind from Script to Expression.
inline bool IsCategoryType(int32_t kind) { return kind > 0 && kind < CategoryType::Num; }

// The string id of a kind's caption ("模板" ... "表情"); 0 for no kind and for a value outside the kinds.
int32_t GetCategoryCaptionId(int32_t kind);
// The caption text from the string table; empty for 0 and outside the kinds.
std::string GetCategoryCaption(int32_t kind);

// The entry that heads every category list the client makes: id 0, parent 0, "全部".
CategoryData MakeAllCategory();

}  // namespace tavlin
