/*
 * Simulates an audio device by turning clock time into frames. Update measures the time since its
 * last call, asks the render callback for the output due, and passes microphone input or silence
 * to the capture callback. Both run inside Update, on the caller's thread.
 */
#include "platform/snd/NullDevice.h"

#include <algorithm>

namespace snd {

namespace {

// Frames due for elapsed ms at rate, carrying the remainder (in frame-milliseconds) between calls.
uint32_t DueFrames(uint32_t elapsed, int32_t rate, uint64_t& fraction) {
    // At 44100 Hz, 16 ms adds 705600: 705 frames with 600 carried. The next 16 ms make 706200, so
    // 706 frames, and no time is lost to rounding.
    fraction += static_cast<uint64_t>(elapsed) * static_cast<uint64_t>(rate);
    const uint64_t frames = fraction / 1000;
    fraction %= 1000;
    return static_cast<uint32_t>(frames);
}

}  // namespace

NullDevice::NullDevice(Clock clock, Microphone microphone)
    : mClock(std::move(clock)), mMicrophone(std::move(microphone)), mLastTime(mClock()) {}

bool NullDevice::OpenOutput(const PcmFormat& format, Render render) {
    mOutputFormat = format;
    mRender = std::move(render);
    // Time that passed before opening must not be rendered.
    mLastTime = mClock();
    mOutputFraction = 0;
    return true;
}

void NullDevice::CloseOutput() { mRender = nullptr; }

bool NullDevice::StartCapture(const PcmFormat& format, Capture capture) {
    if (!mHasMicrophone) return false;
    mCaptureFormat = format;
    mCapture = std::move(capture);
    mCaptureFraction = 0;
    return true;
}

void NullDevice::StopCapture() { mCapture = nullptr; }

void NullDevice::Update() {
    const uint32_t now = mClock();
    // Unsigned subtraction stays right when the millisecond clock wraps around.
    const uint32_t elapsed = now - mLastTime;
    mLastTime = now;
    if (mRender) {
        const uint32_t frames = DueFrames(elapsed, mOutputFormat.rate, mOutputFraction);
        mLastOutput.assign(static_cast<size_t>(frames) * static_cast<size_t>(mOutputFormat.channels), 0);
        if (frames > 0) mRender(mLastOutput.data(), frames);
    }
    if (mCapture) {
        const uint32_t frames = DueFrames(elapsed, mCaptureFormat.rate, mCaptureFraction);
        mInput.assign(static_cast<size_t>(frames) * static_cast<size_t>(mCaptureFormat.channels), 0);
        if (mMicrophone && frames > 0) mMicrophone(mInput.data(), frames);
        if (frames > 0) mCapture(mInput.data(), frames);
    }
}

}  // namespace snd
