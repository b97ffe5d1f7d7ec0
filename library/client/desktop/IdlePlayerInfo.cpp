/*
 * Keeps the idle state of one figure: an id starts as pending, becomes ready when its preload
 * succeeds, or is dropped when its retries run out. NextIdleAnimation picks from the ready ids
 * only. The owner passes in preload results and the clock, and must itself preload what
 * TakeDueRetries returns.
 */
#include "library/client/desktop/IdlePlayerInfo.h"

#include <algorithm>

#include "library/common/Logger.h"
#include "library/common/Random.h"

namespace tavlin {

IdlePlayerInfo::IdlePlayerInfo(int32_t userId, int32_t basicId, std::vector<int32_t> extraIds)
    : mUserId(userId), mBasicId(basicId), mExtraIds(std::move(extraIds)) {
    if (mBasicId != 0) {
        mPendingIds.insert(mBasicId);
    }
    // Reads the member, since the parameter has been moved from. The set merges an extra id equal
    // to the basic one or given twice.
    mPendingIds.insert(mExtraIds.begin(), mExtraIds.end());
}

bool IdlePlayerInfo::IsReady(int32_t id) const {
    return std::find(mReadyIds.begin(), mReadyIds.end(), id) != mReadyIds.end();
}

bool IdlePlayerInfo::CanRepeatBasic(Random& random, const IdleRepeatRange& range) const {
    const int32_t threshold = range.min + random.Next(range.max - range.min);
    // With the range 3 to 5 the threshold is 3 or 4. Counts 0 to 3 always pass and 4 passes only
    // against 4, so the basic animation plays four or five times before another gets its turn.
    return mRepeatCount <= threshold;
}

int32_t IdlePlayerInfo::NextIdleAnimation(Random& random, const IdleRepeatRange& range) {
    const int32_t current = IsReady(mBasicId) ? mBasicId : 0;
    int32_t result = 0;
    if (!mReadyIds.empty()) {
        if (current != 0 && CanRepeatBasic(random, range)) {
            result = current;
        } else {
            const auto count = static_cast<int32_t>(mReadyIds.size());
            do {
                // Draws again while the basic id comes up. This ends because ready ids are unique,
                // so with two or more another one exists; a lone basic id is accepted and simply
                // plays on.
                result = mReadyIds[static_cast<size_t>(random.Next(count))];
            } while (result == mBasicId && count > 1);
        }
    }
    mRepeatCount = result == mBasicId ? mRepeatCount + 1 : 0;
    return result;
}

void IdlePlayerInfo::OnPreloadDone(const std::vector<int32_t>& ids) {
    for (int32_t id : ids) {
        if (mPendingIds.erase(id) == 0) {
            continue;
        }
        mRetries.erase(id);
        if (!IsReady(id)) {
            mReadyIds.push_back(id);
        }
    }
}

void IdlePlayerInfo::OnPreloadFailed(const std::vector<int32_t>& ids, uint32_t now) {
    for (int32_t id : ids) {
        if (mPendingIds.count(id) == 0) {
            continue;
        }
        Retry& retry = mRetries[id];
        if (retry.failures == kMaxRetries) {
            TV_LOG_ERROR("idle animation given up after its retries " << TV_NV(mUserId) << TV_NV(id));
            mPendingIds.erase(id);
            mRetries.erase(id);
            continue;
        }
        // The shift doubles the delay: 1000 ms at 0 earlier failures, 16000 ms at 4.
        retry.due = now + (kFirstRetryMs << retry.failures);
        retry.waiting = true;
        ++retry.failures;
    }
}

std::vector<int32_t> IdlePlayerInfo::TakeDueRetries(uint32_t now) {
    std::vector<int32_t> due;
    for (auto& [id, retry] : mRetries) {
        // Wrap-safe: the clock is an unsigned millisecond count.
        if (retry.waiting && static_cast<int32_t>(now - retry.due) >= 0) {
            // The entry stays with its failure count, so the next failure waits longer.
            retry.waiting = false;
            due.push_back(id);
        }
    }
    return due;
}

bool IdlePlayerInfo::WaitsForRetry() const {
    return std::any_of(mRetries.begin(), mRetries.end(), [](const auto& entry) { return entry.second.waiting; });
}

int32_t IdlePlayerInfo::GetInterpropIdleId() const {
    return IsReady(mBasicId) ? mBasicId : 0;
}

}  // namespace tavlin
