#pragma once

#include <cstdint>

#include "platform/snd/Device.h"

namespace snd {

// Output and capture through SDL audio. When the machine has no usable output, SDL's dummy driver
// takes its place, so the system still runs (silently).
class SdlDevice : public Device {
public:
    SdlDevice();
    ~SdlDevice() override;

    bool OpenOutput(const PcmFormat& format, Render render) override;
    void CloseOutput() override;
    // None on the dummy driver, which would record silence.
    bool StartCapture(const PcmFormat& format, Capture capture) override;
    void StopCapture() override;
    int32_t CaptureDeviceCount() override;

private:
    // Restarts SDL audio on its dummy driver; false when even that fails.
    static bool UseDummyDriver();
    static void OutputCallback(void* self, uint8_t* stream, int length);
    static void CaptureCallback(void* self, uint8_t* stream, int length);

    bool mAudioInit = false;
    uint32_t mOutput = 0;
    uint32_t mCaptureDevice = 0;
    int32_t mOutputChannels = 2;
    int32_t mCaptureChannels = 2;
    Render mRender;
    Capture mCapture;
};

}  // namespace snd
