#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/d3d/Types.h"

namespace d3d {

// The caps of the software device.
D3DCAPS9 SoftwareCaps();

// What the next Direct3D objects and devices answer; tests change it, the program leaves it alone.
struct DeviceScript {
    bool failCreateDirect3D = false;   // Direct3DCreate9 returns null
    HRESULT createDeviceResult = 0;    // a failure here makes CreateDevice fail with it
    D3DCAPS9 caps = SoftwareCaps();    // what GetDeviceCaps reports
    std::vector<std::string> adapterDescriptions{"tavlin software rasteriser"};
    // Results of TestCooperativeLevel, taken one per call; S_OK once empty.
    std::deque<HRESULT> cooperativeLevels;
    bool logCalls = false;             // record calls in callLog
    std::vector<std::string> callLog;
};

DeviceScript& Script();
// Back to the defaults: software caps, no failures, no log.
void ResetScript();

// Appends a call to the log when logging is on.
void LogCall(const std::string& call);
// Whether calls are logged: callers ask first, so that no call's text is made for nothing.
inline bool LoggingCalls() { return Script().logCalls; }

}  // namespace d3d
