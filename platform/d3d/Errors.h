/*
 * Builds the device's result codes at compile time and tests them by sign. The codes are written
 * as unsigned bit patterns, turned into HRESULT by one cast and told apart by the two predicates,
 * so a failure code needs its top bit set.
 */
#pragma once

#include "platform/d3d/Types.h"

// Result codes of the device with their names for the logs.
namespace d3d {

// The failure patterns lie above INT32_MAX, so they are passed unsigned and become negative in the
// cast; FAILED depends on that sign.
constexpr HRESULT MakeResult(uint32_t value) { return static_cast<HRESULT>(value); }
// The decimal code fills the low 16 bits and must stay below 65536 to leave the upper half alone:
// 2152 is 0x868, which makes D3DERR_DEVICELOST 0x88760868.
constexpr HRESULT MakeD3dError(uint32_t code) { return MakeResult(0x88760000u | code); }

constexpr HRESULT S_OK = 0;
// Positive, so SUCCEEDED holds for it too; a comparison with S_OK tells the two apart.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);

constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeD3dError(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MakeD3dError(2073);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeD3dError(2087);
constexpr HRESULT D3DERR_NOTFOUND = MakeD3dError(2150);
constexpr HRESULT D3DERR_MOREDATA = MakeD3dError(2151);
constexpr HRESULT D3DERR_DEVICELOST = MakeD3dError(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3dError(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3dError(2154);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3dError(380);
constexpr HRESULT D3DERR_INVALIDDEVICE = MakeD3dError(2155);
constexpr HRESULT D3DERR_INVALIDCALL = MakeD3dError(2156);
constexpr HRESULT D3DERR_WASSTILLDRAWING = MakeD3dError(540);
constexpr HRESULT D3DXERR_INVALIDMESH = MakeD3dError(2901);
constexpr HRESULT D3DXERR_CANNOTATTRSORT = MakeD3dError(2902);
constexpr HRESULT D3DXERR_SKINNINGNOTSUPPORTED = MakeD3dError(2903);
constexpr HRESULT D3DXERR_TOOMANYINFLUENCES = MakeD3dError(2904);
constexpr HRESULT D3DXERR_INVALIDDATA = MakeD3dError(2905);
constexpr HRESULT D3DXERR_LOADEDMESHASNODATA = MakeD3dError(2906);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The symbolic name of a result ("D3DERR_DEVICELOST"), or "Unknown" for a value without one.
const char* DXGetErrorString(HRESULT hr);

}  // namespace d3d
