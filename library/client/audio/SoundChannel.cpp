/*
 * Keeps a track on the movie clock and drives the wrapper that does the sound work. A status has
 * to be set first, since Start fails without a wrapper; Start sets the clock, Update moves it on
 * and End removes the wrapper. The wrappers ask CheckBegin for the moment to begin, and mStarted
 * holds that answer until End clears it.
 */
#include "library/client/audio/SoundChannel.h"

#include "library/client/audio/SoundResult.h"
#include "library/common/TrackUiData.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"

namespace tavlin {

uint32_t ExportStepSpan(int64_t perSecond, int32_t fps, uint32_t step) {
    if (fps <= 0 || perSecond <= 0) return 0;
    // Rounds k * perSecond / fps to the nearest whole unit. 44100 at 24 fps is 1837.5 a step: step
    // 0 gives 1838, step 1 gives 3675 - 1838 = 1837, so rounding errors do not add up.
    const auto upTo = [&](int64_t k) { return (k * perSecond * 2 + fps) / (2 * fps); };
    return static_cast<uint32_t>(upTo(static_cast<int64_t>(step) + 1) - upTo(step));
}

SoundChannel::~SoundChannel() = default;

bool SoundChannel::CheckBegin() {
    if (mStarted) return false;
    if (mCurrTime < mStartTime || mCurrTime > mStartTime + mLength) return false;
    mStarted = true;
    return true;
}

bool SoundChannel::Start(int32_t time) {
    TV_LOG_FUNC();
    if (!HasContent()) return false;
    // Set before the wrapper starts, because its Start asks CheckBegin about this time.
    mCurrTime = mLastTime = time;
    if (!OnStart()) {
        TV_LOG_ERROR("start error");
        return false;
    }
    if (!mSoundWrapper) {
        TV_LOG_NULL("mSoundWrapper");
        return false;
    }
    if (!mSoundWrapper->Start()) {
        TV_LOG_ERROR("mSoundWrapper start fail");
        return false;
    }
    return true;
}

bool SoundChannel::End() {
    TV_LOG_FUNC();
    if (!HasContent()) {
        mSoundWrapper.reset();
        return false;
    }
    if (!OnEnd()) {
        TV_LOG_ERROR("end error");
        return false;
    }
    mStarted = false;
    if (!mSoundWrapper) {
        TV_LOG_NULL("mSoundWrapper");
        return false;
    }
    mSoundWrapper->End();
    mSoundWrapper.reset();
    return true;
}

void SoundChannel::Update(int32_t ms) {
    if (!HasContent()) return;
    // The clock moves first, so the wrapper sees the time at the end of the step.
    mCurrTime += ms;
    OnUpdate(ms);
    if (mSoundWrapper) mSoundWrapper->Update(ms);
    mLastTime = mCurrTime;
}

void SoundChannel::SendTrackUiData(int32_t from, int32_t to) {
    TrackUiData<unsigned char> data;
    data.data = &mPreviewBuff.mBuff;
    data.length = mLength;
    data.from = from;
    data.to = to == -1 ? mLength : to;
    data.offset = mStartTime;
    data.recorded = RecordedLength();
    Helper::SendEvent(EventType::Logic, mTrackEventCode, &data);
}

void SoundChannel::DropWrapperForNewStatus() {
    if (!mSoundWrapper) return;
    TV_LOG_NOTICE("sth was wrong");
    mSoundWrapper.reset();
}

}  // namespace tavlin
