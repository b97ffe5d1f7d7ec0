/*
 * Implements a sound whose PCM is either held whole in mPcm or decoded on demand through mStream.
 * ReadFrames hides that difference and serves readData, which keeps its own place in mReadFrame.
 * Reading and seeking hold the system's mutex, while lock gives direct access to PCM in memory and
 * so refuses streams.
 */
#include "platform/snd/System.h"

#include <algorithm>
#include <cstring>

namespace snd {

Sound::Sound(System* system, Mode mode) : mSystem(system), mMode(mode) {}

Sound::~Sound() = default;

Result Sound::release() {
    mSystem->ForgetSound(this);
    return OK;
}

// Null outputs are skipped, so callers ask only for what they need. The format value is the bytes
// per sample: 16 bits give 2.
Result Sound::getFormat(int32_t* type, int32_t* format, int32_t* channels, int32_t* bits) {
    if (type) *type = 0;
    if (format) *format = mFormat.bits / 8;
    if (channels) *channels = mFormat.channels;
    if (bits) *bits = mFormat.bits;
    return OK;
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int32_t* priority) {
    if (frequency) *frequency = static_cast<float>(mFormat.rate);
    if (volume) *volume = 1.0f;
    if (pan) *pan = 0.0f;
    if (priority) *priority = 128;
    return OK;
}

// Lengths are worked out in 64 bits and then cut to 32. For example, 66150 frames at 44100 Hz are
// 1500 ms.
Result Sound::getLength(uint32_t* length, TimeUnit unit) {
    if (!length) return ERR_INVALID_PARAM;
    switch (unit) {
        case TIMEUNIT_MS:
            *length = static_cast<uint32_t>(mLengthFrames * 1000 / static_cast<uint64_t>(mFormat.rate));
            return OK;
        case TIMEUNIT_PCM: *length = static_cast<uint32_t>(mLengthFrames); return OK;
        case TIMEUNIT_PCMBYTES: *length = static_cast<uint32_t>(mLengthFrames * mFormat.FrameBytes()); return OK;
        default: return ERR_INVALID_PARAM;
    }
}

Result Sound::setLoopCount(int32_t loopCount) {
    // -1 is the lowest count accepted.
    if (loopCount < -1) return ERR_INVALID_PARAM;
    mLoopCount = loopCount;
    return OK;
}

Result Sound::getLoopCount(int32_t* loopCount) {
    if (!loopCount) return ERR_INVALID_PARAM;
    *loopCount = mLoopCount;
    return OK;
}

Result Sound::getMode(Mode* mode) {
    if (!mode) return ERR_INVALID_PARAM;
    *mode = mMode;
    return OK;
}

uint32_t Sound::ReadFrames(uint64_t frame, uint8_t* out, uint32_t frames) {
    const uint32_t frameBytes = mFormat.FrameBytes();
    if (mStream) {
        // A stream has a single position, so it is moved only when it is not already at the wanted
        // frame. Reads that follow one another thus avoid a seek, which may have to decode from
        // the start.
        if (mStream->PositionFrames() != frame && mStream->Seek(frame) != OK) return 0;
        return mStream->Read(out, frames * frameBytes) / frameBytes;
    }
    if (frame >= mLengthFrames) return 0;
    // Near the end the request shrinks: 200 frames from frame 900 of 1000 give 100.
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(frames, mLengthFrames - frame));
    std::memcpy(out, mPcm.data() + frame * frameBytes, static_cast<size_t>(count) * frameBytes);
    return count;
}

Result Sound::readData(void* buffer, uint32_t length, uint32_t* read) {
    if (read) *read = 0;
    if (!buffer) return ERR_INVALID_PARAM;
    std::lock_guard lock(mSystem->mMutex);
    const uint32_t frames = ReadFrames(mReadFrame, static_cast<uint8_t*>(buffer), length / mFormat.FrameBytes());
    mReadFrame += frames;
    if (read) *read = frames * mFormat.FrameBytes();
    // Getting nothing is the end of the file only if at least one frame was asked for. A buffer of
    // 3 bytes with 4-byte frames reads 0 and returns OK.
    return frames == 0 && length >= mFormat.FrameBytes() ? ERR_FILE_EOF : OK;
}

Result Sound::seekData(uint32_t pcm) {
    std::lock_guard lock(mSystem->mMutex);
    // The length itself is a valid target; a read from there reports ERR_FILE_EOF.
    if (pcm > mLengthFrames) return ERR_INVALID_PARAM;
    if (mStream) {
        const Result result = mStream->Seek(pcm);
        if (result != OK) return result;
    }
    // Set only after the stream has moved, so a failed seek keeps the old read position.
    mReadFrame = pcm;
    return OK;
}

Result Sound::lock(uint32_t offset, uint32_t length, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2) {
    if (!ptr1 || !ptr2 || !len1 || !len2) return ERR_INVALID_PARAM;
    *ptr1 = *ptr2 = nullptr;
    *len1 = *len2 = 0;
    if (mStream) return ERR_NEEDSSOFTWARE;
    const auto size = static_cast<uint32_t>(mPcm.size());
    // With length no larger than the data, the wrapped second part cannot run into the first.
    if (offset >= size || length == 0 || length > size) return ERR_INVALID_PARAM;
    *ptr1 = mPcm.data() + offset;
    *len1 = std::min(length, size - offset);
    // The range wraps like a ring: in 1000 bytes, offset 900 and length 300 give 100 bytes at the
    // end and 200 from the start.
    if (length > *len1) {
        *ptr2 = mPcm.data();
        *len2 = length - *len1;
    }
    return OK;
}

// Pointers from lock lead straight into mPcm, so there is nothing to copy back and only the first
// part is checked.
Result Sound::unlock(void* ptr1, void* /*ptr2*/, uint32_t len1, uint32_t /*len2*/) {
    if (!ptr1 || len1 == 0) return ERR_INVALID_PARAM;
    return OK;
}

}  // namespace snd
