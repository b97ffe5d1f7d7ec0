#pragma once

#include <cstdint>

namespace tavlin::ItemUseStrings {

// Prompts of the item logics (string tables of the client).
constexpr int32_t kBuyFailed = 238;
constexpr int32_t kBoughtAspect = 239;
constexpr int32_t kUseCardFailed = 258;
constexpr int32_t kBoughtCard = 275;
constexpr int32_t kNoChange = 285;
constexpr int32_t kBuyFaceFailed = 294;
constexpr int32_t kFaceFailed = 298;
constexpr int32_t kOnlyDefaultBody = 299;
constexpr int32_t kMaleWord = 300;
constexpr int32_t kFemaleWord = 301;
constexpr int32_t kNotEnoughPoints = 303;
// The client's own: the server refused an outfit, a card's content, a card restore.
constexpr int32_t kSaveAspectFailed = 910;
constexpr int32_t kCardContentFailed = 911;
constexpr int32_t kRestoreCardFailed = 912;
// A face saved before one was picked: the photo face to pick, or any face.
constexpr int32_t kPickPhotoFace = 913;
constexpr int32_t kPickFace = 914;
// A shop item the member owns already.
constexpr int32_t kOwnedAlready = 915;
// A purchase without a result yet refuses another; the time-out passed without one; a purchase done.
constexpr int32_t kPurchaseOut = 781;
constexpr int32_t kPurchaseUnknown = 782;
constexpr int32_t kBought = 783;

}  // namespace tavlin::ItemUseStrings
