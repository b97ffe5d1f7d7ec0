/*
 * Remembers each id it draws until CheckSeqId erases it, so a second reply with the same id is
 * refused.
 */
#include "library/common/SeqIdCounter.h"

#include "library/common/Helper.h"
#include "library/common/Logger.h"

namespace tavlin {

int32_t SeqIdCounter::NewSeqId() {
    const int32_t id = Helper::NewSeqId();
    mSeqIds.insert(id);
    return id;
}

bool SeqIdCounter::CheckSeqId(int32_t id) {
    if (mSeqIds.erase(id) != 0) return true;
    TV_LOG_DEBUG("no " << FormatNameValue("seqId", id));
    return false;
}

}  // namespace tavlin
