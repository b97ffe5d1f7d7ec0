#pragma once

#include <cstdint>

namespace tavlin::ItemKind {

// Item types and parts the figure's data and sprite tell apart.
constexpr int32_t kPartItem = 1;
constexpr int32_t kBodyPart = 10;
constexpr int32_t kMultiPart = 13;
constexpr int32_t kAnimationItem = 3;
constexpr int32_t kBodycardItem = 6;
constexpr int32_t kFaceItem = 7;
constexpr int32_t kType8Item = 8;

}  // namespace tavlin::ItemKind
