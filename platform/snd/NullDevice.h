#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/snd/Device.h"

namespace snd {

// A device without hardware: each Update renders and captures the frames that the injected
// millisecond clock says have passed since the last one. The microphone is a script.
class NullDevice : public Device {
public:
    using Clock = std::function<uint32_t()>;
    // Fills frames of interleaved 16-bit input; absent, the microphone records silence.
    using Microphone = std::function<void(int16_t* in, uint32_t frames)>;

    explicit NullDevice(Clock clock, Microphone microphone = {});

    bool OpenOutput(const PcmFormat& format, Render render) override;
    void CloseOutput() override;
    bool StartCapture(const PcmFormat& format, Capture capture) override;
    void StopCapture() override;
    void Update() override;
    int32_t CaptureDeviceCount() override { return mHasMicrophone ? 1 : 0; }

    // Without a microphone no capture starts.
    void SetHasMicrophone(bool has) { mHasMicrophone = has; }
    bool IsOutputOpen() const { return static_cast<bool>(mRender); }
    // What the last Update rendered.
    const std::vector<int16_t>& LastOutput() const { return mLastOutput; }

private:
    Clock mClock;
    Microphone mMicrophone;
    PcmFormat mOutputFormat;
    PcmFormat mCaptureFormat;
    Render mRender;
    Capture mCapture;
    uint32_t mLastTime = 0;
    uint64_t mOutputFraction = 0;
    uint64_t mCaptureFraction = 0;
    std::vector<int16_t> mLastOutput;
    std::vector<int16_t> mInput;
    bool mHasMicrophone = true;
};

}  // namespace snd
