#pragma once

#include "library/common/Logger.h"
#include "platform/d3d/Errors.h"

// A failed Direct3D call: its result's name, a blank, the call as written, a blank.
#define TV_LOG_DX_FAIL(hr, callText) TV_LOG_ERROR(::d3d::DXGetErrorString(hr) << ' ' << (callText) << ' ')
// Runs the call and logs it when it fails; yields the call's result.
#define TV_DX_CALL(call)                                      \
    [&]() {                                                   \
        const ::d3d::HRESULT tvHr_ = (call);                  \
        if (::d3d::FAILED(tvHr_)) TV_LOG_DX_FAIL(tvHr_, #call); \
        return tvHr_;                                         \
    }()
