/*
 * Controls one playing voice through a Channel handle. Each method takes the system's mutex, has
 * PlayingVoice turn the handle into a Voice, and reads or changes that voice while the lock is
 * held. A handle without a system or a playing voice gives ERR_INVALID_HANDLE, except that
 * isPlaying reports a missing voice as false with OK. Voices count in sample frames, so positions
 * are converted to and from the caller's unit here.
 */
#include "platform/snd/System.h"

namespace snd {

Result Channel::setPaused(bool paused) const {
    if (!mSystem) return ERR_INVALID_HANDLE;
    std::lock_guard lock(mSystem->mMutex);
    Voice* voice = mSystem->PlayingVoice(*this);
    if (!voice) return ERR_INVALID_HANDLE;
    voice->mPaused = paused;
    return OK;
}

Result Channel::getPaused(bool* paused) const {
    if (!paused) return ERR_INVALID_PARAM;
    if (!mSystem) return ERR_INVALID_HANDLE;
    std::lock_guard lock(mSystem->mMutex);
    const Voice* voice = mSystem->PlayingVoice(*this);
    if (!voice) return ERR_INVALID_HANDLE;
    *paused = voice->mPaused;
    return OK;
}

Result Channel::setPosition(uint32_t position, TimeUnit unit) const {
    if (!mSystem) return ERR_INVALID_HANDLE;
    std::lock_guard lock(mSystem->mMutex);
    Voice* voice = mSystem->PlayingVoice(*this);
    if (!voice) return ERR_INVALID_HANDLE;
    const PcmFormat& format = voice->mSound->mFormat;
    switch (unit) {
        case TIMEUNIT_MS:
            // The product is formed in 64 bits because 32 would overflow after about 97 seconds at
            // 44100 Hz. For example, 500 ms gives 500 * 44100 / 1000 = frame 22050.
            return voice->SeekFrame(static_cast<uint64_t>(position) * static_cast<uint64_t>(format.rate) / 1000);
        case TIMEUNIT_PCM: return voice->SeekFrame(position);
        // Rounds down to a whole frame: with 4-byte frames, byte 10 becomes frame 2.
        case TIMEUNIT_PCMBYTES: return voice->SeekFrame(position / format.FrameBytes());
        default: return ERR_INVALID_PARAM;
    }
}

Result Channel::getPosition(uint32_t* position, TimeUnit unit) const {
    if (!position) return ERR_INVALID_PARAM;
    if (!mSystem) return ERR_INVALID_HANDLE;
    std::lock_guard lock(mSystem->mMutex);
    const Voice* voice = mSystem->PlayingVoice(*this);
    if (!voice) return ERR_INVALID_HANDLE;
    const PcmFormat& format = voice->mSound->mFormat;
    const uint64_t frame = voice->PositionFrames();
    switch (unit) {
        case TIMEUNIT_MS: *position = static_cast<uint32_t>(frame * 1000 / static_cast<uint64_t>(format.rate)); return OK;
        case TIMEUNIT_PCM: *position = static_cast<uint32_t>(frame); return OK;
        case TIMEUNIT_PCMBYTES: *position = static_cast<uint32_t>(frame * format.FrameBytes()); return OK;
        // An unknown unit leaves the caller's position unwritten.
        default: return ERR_INVALID_PARAM;
    }
}

Result Channel::stop() const {
    if (!mSystem) return ERR_INVALID_HANDLE;
    std::lock_guard lock(mSystem->mMutex);
    Voice* voice = mSystem->PlayingVoice(*this);
    if (!voice) return ERR_INVALID_HANDLE;
    voice->mPlaying = false;
    return OK;
}

Result Channel::isPlaying(bool* playing) const {
    if (!playing) return ERR_INVALID_PARAM;
    *playing = false;
    // The answer is already false at this point, so it is defined even when the error is returned.
    if (!mSystem) return ERR_INVALID_HANDLE;
    std::lock_guard lock(mSystem->mMutex);
    *playing = mSystem->PlayingVoice(*this) != nullptr;
    return OK;
}

}  // namespace snd
