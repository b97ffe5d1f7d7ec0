#pragma once

#include <cstdint>
#include <memory>

#include "library/client/audio/SoundWrapper.h"
#include "library/client/export/SoundFormatInfo.h"
#include "library/common/VectorBuff.h"

namespace tavlin {

class MovieTransfer;

// One sound track of a movie on the movie clock (ms): where it begins, its length and format, its
// waveform preview, and the wrapper that plays, records or outputs it under the current status.
class SoundChannel {
public:
    struct Status {
        enum Enum : int32_t { Play = 1, Record = 2, Output = 3 };
    };

    SoundChannel() = default;
    virtual ~SoundChannel();
    SoundChannel(const SoundChannel&) = delete;
    SoundChannel& operator=(const SoundChannel&) = delete;

    // True once per run: at the first call at which the movie time lies on the track (both ends
    // included); sets mStarted.
    virtual bool CheckBegin();
    // Replaces the wrapper by the one of the status.
    virtual void SetStatus(int32_t status) = 0;
    // False (logged) without content, when OnStart fails or when the wrapper cannot start.
    virtual bool Start(int32_t time);
    virtual bool End();
    virtual void Update(int32_t ms);
    virtual bool HasContent() { return mHasContent; }
    // The ms of the row a recording filled, -1 for a row that is not recorded.
    virtual int32_t RecordedLength() const { return -1; }
    virtual bool OnStart() = 0;
    virtual bool OnEnd() = 0;
    virtual bool OnUpdate(int32_t ms) = 0;

    // The position within the track (negative before it begins).
    int32_t GetMusicStartTime() const { return mCurrTime - mStartTime; }
    int32_t GetLength() const { return mLength; }
    // Sends the track to the timeline; to -1 stands for the length.
    void SendTrackUiData(int32_t from, int32_t to);

    int32_t mStartTime = 0;
    int32_t mCurrTime = -1;
    int32_t mLastTime = 0;
    int32_t mLength = 0;
    bool mStarted = false;
    SoundFormatInfo mSoundFormatInfo;
    VectorBuff mPreviewBuff;
    MovieTransfer* mMovieTransfer = nullptr;
    // While exporting, the export's frame rate: each output step then carries exactly the sample
    // frames of one export frame (0: the step's milliseconds).
    int32_t mOutputFps = 0;
    bool mHasContent = false;
    std::unique_ptr<SoundWrapper> mSoundWrapper;
    int32_t mTrackEventCode = 0;

protected:
    // Deletes a wrapper still installed (with a notice) before a new status.
    void DropWrapperForNewStatus();
};

// Units (sample frames, milliseconds) of export step `step` at fps frames a second, for perSecond
// units a second: those up to round((step + 1) * perSecond / fps) less those up to
// round(step * perSecond / fps), so that n steps hold exactly n / fps seconds.
uint32_t ExportStepSpan(int64_t perSecond, int32_t fps, uint32_t step);

}  // namespace tavlin
