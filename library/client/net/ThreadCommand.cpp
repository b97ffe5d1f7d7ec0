/*
 * Counts holders beyond the first: with mRef 1, the first Release lowers it and the second
 * deletes.
 */
#include "library/client/net/ThreadCommand.h"

#include "library/common/Logger.h"

namespace tavlin {

void ThreadCommand::Release() {
    TV_LOG_DEBUG(TV_NV(mRef));
    if (mRef < 0) {
        TV_LOG_ERROR(TV_NV(mRef) << "!!!!!");
    }
    if (mRef != 0) {
        --mRef;
        return;
    }
    delete this;
}

}  // namespace tavlin
