#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/client/export/SoundFormatInfo.h"
#include "library/common/Task.h"

namespace snd {
class Sound;
}

namespace tavlin {

class VectorBuff;

// Builds a music file's waveform preview as a frame task: one value per 1000 / PREIVEW_SAMPLE_GAP
// ms of sound, as many slices a tick as fit in one frame's time, then LEC 111.
class MusicPreviewSampleCreator : public ITask {
public:
    using TimeSource = std::function<uint32_t()>;

    // Opens the file and, when it can be read, resets and sizes the target and schedules itself
    // (owned by the scheduler). now gives the millisecond time of the per-tick budget.
    MusicPreviewSampleCreator(const std::string& fileName, VectorBuff* target, TimeSource now = {});
    ~MusicPreviewSampleCreator() override;

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // One slice; false once the file is exhausted.
    bool UpdateCreate();

    // 0 when the file could not be read and nothing was scheduled.
    int32_t GetTaskId() const { return mTaskId; }
    int32_t GetDeltaRead() const { return mDeltaRead; }

private:
    SoundFormatInfo mFormat;
    snd::Sound* mPreivewSound = nullptr;
    VectorBuff* mTarget;
    std::string mFileName;
    std::vector<uint8_t> mTmpbyte;
    int32_t mDeltaRead = 0;
    int32_t mTaskId = 0;
    TimeSource mNow;
};

}  // namespace tavlin
