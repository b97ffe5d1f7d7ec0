/*
 * Moves the voice between the channel's record buffer and FMOD or the export. Recording captures
 * into a looping FMOD sound; Update copies the new frames into the record buffer and derives
 * waveform bytes from them. Playing hands the whole buffer to FMOD as a WAVE file in memory.
 * Output reads the PCM step by step, resampled where needed, into the export's audio channel 1.
 * Recording and output set the buffer's positions when CheckBegin turns true, so no PCM moves
 * before the track begins.
 */
#include "library/client/audio/VoiceWrappers.h"

#include <algorithm>

#include "library/client/audio/PreviewSample.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/audio/SoundResult.h"
#include "library/client/audio/VoiceChannel.h"
#include "library/client/export/MovieTransfer.h"
#include "library/client/export/Resampler.h"
#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

snd::System* FmodSystem() {
    SoundEngine* engine = Helper::GetSoundEngine();
    snd::System* system = engine ? engine->GetFmodSystem() : nullptr;
    if (!system) TV_LOG_NULL("mFmodSystem");
    return system;
}

}  // namespace

VoiceRecordWrapper::VoiceRecordWrapper(VoiceChannel& channel) : SoundWrapper(channel), mVoiceChannel(channel) {}

VoiceRecordWrapper::~VoiceRecordWrapper() { End(); }

bool VoiceRecordWrapper::Start() {
    // The result is not used: Start gives true even without a record sound, and the movie then
    // runs on with nothing captured.
    CreateRecordSound();
    if (mVoiceChannel.CheckBegin()) StartRecord();
    return true;
}

bool VoiceRecordWrapper::End() {
    if (mRecordSound) TV_SND_CHECK(mRecordSound->release());
    mRecordSound = nullptr;
    return true;
}

bool VoiceRecordWrapper::CreateRecordSound() {
    TV_LOG_FUNC();
    if (mVoiceChannel.mRecordTotalTime > gClientConst.MAX_RECORD_TIME) {
        TV_LOG_ERROR("Record totalTime too max");
        return false;
    }
    snd::System* system = FmodSystem();
    if (!system) return false;
    const SoundFormatInfo& format = mVoiceChannel.mSoundFormatInfo;
    snd::CreateSoundExInfo info;
    // Bytes for two seconds at 16 bits: mono at 44100 Hz gives 176400. Recording loops over this
    // ring, so Update has to come round within two seconds or unread frames are overwritten.
    info.length = static_cast<uint32_t>(format.channel * format.frequency * 4);
    info.numchannels = format.channel;
    info.defaultfrequency = format.frequency;
    info.format = format.bit != 0 ? snd::SOUND_FORMAT_PCM16 : snd::SOUND_FORMAT_PCM8;
    snd::Sound* sound = nullptr;
    if (!TV_SND_CHECK(system->createSound(nullptr, snd::MODE_2D | snd::SOFTWARE | snd::OPENUSER, &info, &sound))) {
        return false;
    }
    // The old sound goes only after the new one exists, so a failed creation leaves it in place.
    if (mRecordSound) mRecordSound->release();
    mRecordSound = sound;
    mRecordSoundLength = 0;
    // Measured in sample frames, the unit of the record position, so that Update can add it when
    // the position wraps.
    TV_SND_CHECK(mRecordSound->getLength(&mRecordSoundLength, snd::TIMEUNIT_PCM));
    return true;
}

void VoiceRecordWrapper::StartRecord() {
    TV_LOG_FUNC();
    snd::System* system = FmodSystem();
    if (!mRecordSound) {
        // A refused record sound records nothing.
        TV_LOG_NULL("mRecordSound");
        return;
    }
    if (system && !TV_SND_CHECK(system->recordStart(mRecordSound, true))) {
        mVoiceChannel.mRecordRefused = true;
        TV_SND_CHECK(mRecordSound->release());
        mRecordSound = nullptr;
        return;
    }
    const int32_t elapsed = mVoiceChannel.GetMusicStartTime();
    const uint32_t position = mVoiceChannel.BytePosition(elapsed);
    // Both positions start at the current track time, so a recording begun in mid-track leaves
    // earlier PCM untouched. The write position takes new PCM; the read position marks how far the
    // preview has measured it.
    mVoiceChannel.mRecordBuff.SetReadPos(position);
    mVoiceChannel.mRecordBuff.SetWritePos(position);
    // With PREIVEW_SAMPLE_GAP at 20 a preview byte covers 50 ms, so 1230 ms starts at byte 24.
    mVoiceChannel.mPreviewBuff.SetWritePos(
        static_cast<uint32_t>(std::max(elapsed, 0) / (1000 / gClientConst.PREIVEW_SAMPLE_GAP)));
    mRecordLastPos = 0;
    mRecordCurPos = 0;
    if (system) TV_SND_CHECK(system->getRecordPosition(&mRecordCurPos));
}

void VoiceRecordWrapper::Update(int32_t) {
    TV_PROFILE();
    if (mVoiceChannel.CheckBegin()) StartRecord();
    if (!mVoiceChannel.mStarted || !mRecordSound) return;
    if (snd::System* system = FmodSystem()) TV_SND_CHECK(system->getRecordPosition(&mRecordCurPos));
    if (mRecordCurPos != mRecordLastPos) {
        int64_t frames = static_cast<int64_t>(mRecordCurPos) - mRecordLastPos;
        // The ring has wrapped: with 88200 frames, going from 88000 to 300 gives -87700, and
        // adding 88200 makes 500 new frames.
        if (frames < 0) frames += mRecordSoundLength;
        const auto frameBytes = static_cast<uint32_t>(mVoiceChannel.mSoundFormatInfo.channel * 2);
        void* ptr1 = nullptr;
        void* ptr2 = nullptr;
        uint32_t len1 = 0;
        uint32_t len2 = 0;
        // After a refused lock the pieces are not ours to read: nothing is copied this tick.
        if (TV_SND_CHECK(mRecordSound->lock(mRecordLastPos * frameBytes, static_cast<uint32_t>(frames) * frameBytes,
                                            &ptr1, &ptr2, &len1, &len2))) {
            if (len1 + len2 == 0) {
                TV_LOG_ERROR("no len");
            } else {
                // A range across the ring's end comes in two pieces; they are joined in order
                // before going to the record buffer.
                VectorBuff block(len1 + len2);
                if (ptr1 && len1) block.Write(ptr1, len1);
                if (ptr2 && len2) block.Write(ptr2, len2);
                VectorBuff& record = mVoiceChannel.mRecordBuff;
                if (record.mWritePos == record.mBuff.size()) TV_LOG_INFO("mRecordBuff is full");
                record.Write(block.Ptr(), len1 + len2);
                UpdatePreviewSamples();
            }
            // Gets back exactly what lock returned, also when no bytes came.
            TV_SND_CHECK(mRecordSound->unlock(ptr1, ptr2, len1, len2));
        }
    }
    mRecordLastPos = mRecordCurPos;
}

void VoiceRecordWrapper::UpdatePreviewSamples() {
    const SoundFormatInfo& format = mVoiceChannel.mSoundFormatInfo;
    const int32_t gap = gClientConst.PREIVEW_SAMPLE_GAP;
    // PCM bytes behind one preview byte: 16 bits, 44100 Hz, mono and a PREIVEW_SAMPLE_GAP of 20
    // give 4410.
    const int32_t block = format.bit * format.frequency * format.channel / 8 / gap;
    VectorBuff& record = mVoiceChannel.mRecordBuff;
    VectorBuff& preview = mVoiceChannel.mPreviewBuff;
    const auto from = static_cast<int32_t>(preview.mWritePos) * (1000 / gap);
    // The positions are unsigned, so their order is tested before subtracting, and a block of 0
    // would loop without advancing the read position. Only full blocks are measured: of 10000
    // waiting bytes two blocks of 4410 go now and 1180 stay for a later call.
    while (block > 0 && record.mWritePos >= record.mReadPos &&
           record.mWritePos - record.mReadPos >= static_cast<uint32_t>(block)) {
        const int8_t value = GetMaxPreviewSample(record.GetReadData(), block, format);
        preview.Write(&value, 1);
        record.mReadPos += static_cast<uint32_t>(block);
    }
    const auto to = static_cast<int32_t>(preview.mWritePos) * (1000 / gap);
    // Recording an earlier stretch again does not lower the mark.
    mVoiceChannel.mRecordedTime = std::max(mVoiceChannel.mRecordedTime, to);
    mVoiceChannel.SendTrackUiData(from, to);
}

VoicePlayWrapper::VoicePlayWrapper(VoiceChannel& channel) : SoundWrapper(channel), mVoiceChannel(channel) {}

VoicePlayWrapper::~VoicePlayWrapper() {
    // Deleted without End (a new status): the sound is still released.
    if (mPlaySound) End();
}

bool VoicePlayWrapper::Start() {
    snd::System* system = FmodSystem();
    if (!system) return false;
    VectorBuff& record = mVoiceChannel.GetRecordSample();
    snd::CreateSoundExInfo info;
    // The header is included, since FMOD reads the buffer as a complete WAVE file.
    info.length = static_cast<uint32_t>(record.mBuff.size());
    snd::Sound* sound = nullptr;
    if (!TV_SND_CHECK(system->createSound(reinterpret_cast<const char*>(record.Ptr()),
                                          snd::HARDWARE | snd::OPENMEMORY | snd::ACCURATETIME, &info, &sound))) {
        return false;
    }
    mPlaySound = sound;
    // The length FMOD measures replaces the one set for recording, and CheckBegin below depends on
    // it.
    mVoiceChannel.mLength = static_cast<int32_t>(Helper::GetSoundEngine()->GetSoundLength(mPlaySound));
    TV_LOG_DEBUG("setlength " << FormatNameValue("mVoiceChannel->GetLength()", mVoiceChannel.GetLength()));
    if (mVoiceChannel.CheckBegin()) PlaySoundA();
    return true;
}

void VoicePlayWrapper::Update(int32_t) {
    if (mVoiceChannel.CheckBegin()) PlaySoundA();
}

bool VoicePlayWrapper::End() {
    // Comes before the release, so the channel has stopped when its sound goes. If the voice never
    // began, this only logs the missing channel.
    StopSound();
    if (mPlaySound) TV_SND_CHECK(mPlaySound->release());
    mPlaySound = nullptr;
    return true;
}

void VoicePlayWrapper::PlaySoundA() {
    if (!mPlaySound) {
        TV_LOG_NULL("mPlaySound");
        return;
    }
    PlayOnceFrom(mPlaySound, mPlayChannel, static_cast<uint32_t>(mVoiceChannel.GetMusicStartTime()));
}

void VoicePlayWrapper::StopSound() {
    if (!mPlayChannel) {
        TV_LOG_NULL("mPlayChannel");
        return;
    }
    StopChannel(mPlayChannel);
}

VoiceOutputWrapper::VoiceOutputWrapper(VoiceChannel& channel) : SoundWrapper(channel), mVoiceChannel(channel) {}

VoiceOutputWrapper::~VoiceOutputWrapper() = default;

// Opens no sound: the PCM comes straight from the record buffer, so output needs no FMOD system.
bool VoiceOutputWrapper::Start() {
    if (mVoiceChannel.CheckBegin()) SetReadStart();
    const ClientOptions& options = gClientConst;
    const SoundFormatInfo base{options.BASE_SOUND_CHANNEL, options.BASE_SOUND_FREQUENCY, options.BASE_SOUND_BIT};
    if (!(mVoiceChannel.mSoundFormatInfo == base)) mResampler = CreateResampler(mVoiceChannel.mSoundFormatInfo, base);
    return true;
}

void VoiceOutputWrapper::SetReadStart() {
    // BytePosition adds the header, so its 44 bytes are not read as sound.
    mVoiceChannel.GetRecordSample().SetReadPos(mVoiceChannel.BytePosition(mVoiceChannel.GetMusicStartTime()));
}

void VoiceOutputWrapper::Update(int32_t ms) {
    TV_PROFILE();
    // Counted before the voice begins too, which keeps the rounding of ExportStepSpan tied to the
    // export's frames.
    const uint32_t step = mStep++;
    if (mVoiceChannel.CheckBegin()) SetReadStart();
    if (!mVoiceChannel.mStarted) return;
    const SoundFormatInfo& format = mVoiceChannel.mSoundFormatInfo;
    const auto frameBytes = static_cast<uint32_t>(std::max(mVoiceChannel.FrameBytes(), 0));
    // An export frame rate gives exact spans; otherwise the step's milliseconds count, cut to
    // whole frames: 33 ms at 44100 Hz is 1455. A negative ms counts as 0 instead of turning into a
    // huge unsigned number.
    const uint32_t frames = mVoiceChannel.mOutputFps > 0
                                ? ExportStepSpan(format.frequency, mVoiceChannel.mOutputFps, step)
                                : static_cast<uint32_t>(static_cast<int64_t>(format.frequency) * std::max(ms, 0) / 1000);
    VectorBuff block(frames * frameBytes);
    const uint32_t read = mVoiceChannel.GetRecordSample().Read(block, frames * frameBytes);
    // Cut to the bytes Read delivered, so that no filler reaches the export.
    block.mBuff.resize(read);
    MovieTransfer* transfer = mVoiceChannel.mMovieTransfer;
    if (!transfer) {
        TV_LOG_NULL("mMovieTransfer");
        return;
    }
    if (read > 0 && mResampler) {
        VectorBuff converted;
        mResampler->Resample(block, converted);
        transfer->SetAudioChannelData(converted, 1);
    } else {
        transfer->SetAudioChannelData(block, 1);
    }
}

}  // namespace tavlin
