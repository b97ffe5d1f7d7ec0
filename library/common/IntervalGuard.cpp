/*
 * Answers whether a repeated action comes too early, moving the reference time only when it
 * accepts one.
 */
#include "library/common/IntervalGuard.h"

#include <utility>

namespace tavlin {

IntervalGuard::IntervalGuard(TimeSource now) : mNow(std::move(now)), mLastTime(mNow()) {}

bool IntervalGuard::IsTooSoon(uint32_t milliseconds) {
    if (mFirstUse) {
        mFirstUse = false;
        return false;
    }
    const uint32_t now = mNow();
    // The 64-bit sum cannot wrap; a clock that went back is accepted.
    if (now >= mLastTime && uint64_t(now) <= uint64_t(mLastTime) + milliseconds) return true;
    mLastTime = now;
    return false;
}

}  // namespace tavlin
