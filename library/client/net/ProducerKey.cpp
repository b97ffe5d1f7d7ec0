/*
 * Pre-increments a file-local counter, which therefore holds the last id given.
 */
#include "library/client/net/ProducerKey.h"

namespace tavlin {
namespace {
int32_t gLastProducerId = 0;
}

ProducerKey::ProducerKey() : mId(++gLastProducerId) {}

}  // namespace tavlin
