#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/snd/PcmFormat.h"

namespace snd {

// Where the system's mixed sound goes and where recorded sound comes from. The callbacks may run
// on a thread of the device; the system guards its own state.
class Device {
public:
    // Fills frames of interleaved 16-bit output.
    using Render = std::function<void(int16_t* out, uint32_t frames)>;
    // Takes frames of interleaved 16-bit input in the capture format.
    using Capture = std::function<void(const int16_t* in, uint32_t frames)>;

    virtual ~Device() = default;
    virtual bool OpenOutput(const PcmFormat& format, Render render) = 0;
    virtual void CloseOutput() = 0;
    virtual bool StartCapture(const PcmFormat& format, Capture capture) = 0;
    virtual void StopCapture() = 0;
    // Input devices a capture can use.
    virtual int32_t CaptureDeviceCount() { return 1; }
    // Called by System::update on the main thread.
    virtual void Update() {}
};

// Makes the device of a new system; tests install a factory of null devices.
using DeviceFactory = std::function<std::unique_ptr<Device>()>;
// The factory used by System_Create; an empty one restores the audio device of the machine.
void SetDefaultDeviceFactory(DeviceFactory factory);
std::unique_ptr<Device> CreateDefaultDevice();

}  // namespace snd
