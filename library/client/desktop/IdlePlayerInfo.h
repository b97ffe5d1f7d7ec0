#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace tavlin {

class Random;

// How often the basic idle animation repeats before another one plays: at least `min` times, the
// threshold drawn anew in [min, max) at every decision.
struct IdleRepeatRange {
    int32_t min = 3;
    int32_t max = 5;
};

// The idle animations of one desktop figure: the basic one and the extra ones, which of them are
// preloaded (ready, in the order they became so) and which still wait, and the repeat rule that
// picks the next one. A failed preload is asked again 1, 2, 4, 8 and 16 s later by the client
// clock; after the fifth retry fails the id is given up.
class IdlePlayerInfo {
public:
    static constexpr int32_t kMaxRetries = 5;
    static constexpr uint32_t kFirstRetryMs = 1000;

    IdlePlayerInfo(int32_t userId, int32_t basicId, std::vector<int32_t> extraIds);

    // The next id to play, 0 for none; counts the basic one's repeats.
    int32_t NextIdleAnimation(Random& random, const IdleRepeatRange& range);
    // Pending ids of the list become ready; other ids are ignored.
    void OnPreloadDone(const std::vector<int32_t>& ids);
    // Schedules the retry of every pending id of the list, or gives it up after the last one.
    void OnPreloadFailed(const std::vector<int32_t>& ids, uint32_t now);
    // The ids whose retry is due at `now`, each to be preloaded again on its own.
    std::vector<int32_t> TakeDueRetries(uint32_t now);
    // Whether a retry waits to be due.
    bool WaitsForRetry() const;
    // The basic id when it is ready, else 0.
    int32_t GetInterpropIdleId() const;
    bool IsReady(int32_t id) const;
    // The last start holds the next one back while `now` is at most mPause ms after it; compared by
    // difference, so a wrapped millisecond count holds no longer than that. Nothing holds before
    // the first start.
    bool IsHeld(uint32_t now) const { return mStarted && now - mLastStart <= mPause; }
    void MarkStarted(uint32_t now) {
        mLastStart = now;
        mStarted = true;
    }

    int32_t mUserId;
    int32_t mBasicId;
    int32_t mRepeatCount = 0;
    std::vector<int32_t> mExtraIds;
    std::set<int32_t> mPendingIds;
    std::vector<int32_t> mReadyIds;
    uint32_t mPause = 0;
    uint32_t mLastStart = 0;
    bool mStarted = false;

private:
    bool CanRepeatBasic(Random& random, const IdleRepeatRange& range) const;

    struct Retry {
        int32_t failures = 0;
        uint32_t due = 0;
        bool waiting = false;
    };
    std::map<int32_t, Retry> mRetries;
};

}  // namespace tavlin
