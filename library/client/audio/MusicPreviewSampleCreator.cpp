/*
 * Reads a music file slice by slice and reduces each slice to one peak value in the target buffer.
 * The constructor does all the setup and schedules the task last, so any earlier return leaves the
 * task id at 0. Execute then calls UpdateCreate until the tick's time is spent or the file ends,
 * and finally sends the completion event and terminates its own task.
 */
#include "library/client/audio/MusicPreviewSampleCreator.h"

#include "library/client/audio/PreviewSample.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/audio/SoundResult.h"
#include "library/common/ClientClock.h"
#include "library/common/ClientOptions.h"
#include "library/common/ClientScheduler.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/VectorBuff.h"
#include "platform/snd/System.h"
#include "platform/sys/Time.h"

namespace tavlin {

namespace {
constexpr int32_t kTaskPriority = 25;
}

MusicPreviewSampleCreator::MusicPreviewSampleCreator(const std::string& fileName, VectorBuff* target,
                                                     TimeSource now)
    : mTarget(target), mFileName(fileName), mNow(now ? std::move(now) : TimeSource(sys::TimeGetTime)) {
    TV_LOG_FUNC();
    SoundEngine* engine = Helper::GetSoundEngine();
    snd::System* system = engine ? engine->GetFmodSystem() : nullptr;
    if (!system || !mTarget) {
        TV_LOG_ERROR("create stream fail");
        return;
    }
    if (!TV_SND_CHECK(
            system->createStream(mFileName.c_str(), snd::OPENONLY | snd::ACCURATETIME, nullptr, &mPreivewSound))) {
        TV_LOG_ERROR("create stream fail");
        return;
    }
    // Zero starts matter: if the format or frequency query fails and leaves them untouched,
    // mDeltaRead becomes 0 and nothing is scheduled.
    int32_t channels = 0, bits = 0;
    uint32_t lengthBytes = 0;
    float frequency = 0.0f;
    TV_SND_CHECK(mPreivewSound->getFormat(nullptr, nullptr, &channels, &bits));
    TV_SND_CHECK(mPreivewSound->getLength(&lengthBytes, snd::TIMEUNIT_PCMBYTES));
    TV_SND_CHECK(mPreivewSound->getDefaults(&frequency, nullptr, nullptr, nullptr));
    mFormat = {channels, static_cast<int32_t>(frequency), bits};
    const int32_t gap = ClientOptions::Get().PREIVEW_SAMPLE_GAP;
    // Bytes per second divided by the gap. At 2 channels, 16 bits, 11025 Hz and a gap of 10, 44100
    // bytes give 4410, which the rounding below cuts to 4408, a multiple of the 4-byte frame.
    mDeltaRead = static_cast<int32_t>(channels * frequency * bits * 0.125 / gap);
    // Rounded to whole sample frames, so that every slice starts on a frame.
    const int32_t frameBytes = channels * bits / 8;
    if (frameBytes > 0) mDeltaRead -= mDeltaRead % frameBytes;
    if (mDeltaRead <= 0) {
        TV_LOG_ERROR("create stream fail " << TV_NV(mDeltaRead));
        return;
    }
    TV_SND_CHECK(mPreivewSound->seekData(0));
    mTarget->Reset();
    mTarget->mBuff.assign(lengthBytes / static_cast<uint32_t>(1000 / gap), 0);
    mTmpbyte.resize(static_cast<size_t>(mDeltaRead));
    ClientScheduler* scheduler = Helper::GetScheduler();
    ClientClock* clock = Helper::GetClock();
    if (!scheduler || !clock) {
        TV_LOG_NULL("scheduler");
        return;
    }
    // The first run is due on the next frame, after construction has finished.
    scheduler->ScheduleTask(TaskInfo::Type::Frame, this, kTaskPriority, clock->GetFrames() + 1, 0, 1, 0, &mTaskId,
                            true, false);
}

MusicPreviewSampleCreator::~MusicPreviewSampleCreator() {
    if (mPreivewSound) TV_SND_CHECK(mPreivewSound->release());
}

int32_t MusicPreviewSampleCreator::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    const uint32_t begin = mNow();
    const auto budget = static_cast<uint32_t>(1000 / ClientOptions::Get().GAME_FPS);
    while (UpdateCreate()) {
        // Checked after a slice, so each tick makes progress even when one slice exceeds the
        // budget. At 25 GAME_FPS the budget is 40 ms. The unsigned difference stays right when the
        // millisecond counter wraps.
        if (mNow() - begin > budget) return 1;
    }
    Helper::SendEvent(EventType::Logic, LEC::MusicPreviewCreated);
    Helper::TerminateTask(mTaskId);
    return 1;
}

bool MusicPreviewSampleCreator::UpdateCreate() {
    if (!mPreivewSound) return false;
    uint32_t read = 0;
    TV_SND_CHECK(mPreivewSound->readData(mTmpbyte.data(), static_cast<uint32_t>(mDeltaRead), &read));
    // A short read ends the preview, and the partial last slice is dropped. As read starts at 0, a
    // failed call that stores no count ends it too.
    if (read < static_cast<uint32_t>(mDeltaRead)) {
        TV_LOG_DEBUG("read end");
        return false;
    }
    const int8_t value = GetMaxPreviewSample(mTmpbyte.data(), static_cast<int32_t>(read), mFormat);
    mTarget->Write(&value, 1);
    return true;
}

}  // namespace tavlin
