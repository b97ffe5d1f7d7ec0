/*
 * Hands each play item its id as it is built.
 */
#include "library/client/resource/AnimationPlayItem.h"

namespace tavlin {

namespace {
int32_t gLastPlayItemId = 0;
}

AnimationPlayItem::AnimationPlayItem() : id(++gLastPlayItemId) {}

}  // namespace tavlin
