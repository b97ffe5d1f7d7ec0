#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3d/Errors.h"

// Value types and result codes of the X-file interface.
namespace dx {

using d3d::DWORD;
using d3d::HRESULT;
using SIZE_T = size_t;

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
    auto operator<=>(const GUID&) const = default;
    bool operator==(const GUID&) const = default;
};

// "{3D82AB46-62DA-11CF-AB39-0020AF71E433}" with or without braces; false for any other text.
bool ParseGuid(std::string_view text, GUID* out);
std::string FormatGuid(const GUID& guid);

constexpr HRESULT D3DXFERR_BADOBJECT = d3d::MakeD3dError(900);
constexpr HRESULT D3DXFERR_BADVALUE = d3d::MakeD3dError(901);
constexpr HRESULT D3DXFERR_BADTYPE = d3d::MakeD3dError(902);
constexpr HRESULT D3DXFERR_NOTFOUND = d3d::MakeD3dError(903);
constexpr HRESULT D3DXFERR_FILENOTFOUND = d3d::MakeD3dError(905);
constexpr HRESULT D3DXFERR_BADFILETYPE = d3d::MakeD3dError(908);
constexpr HRESULT D3DXFERR_BADFILEVERSION = d3d::MakeD3dError(909);
constexpr HRESULT D3DXFERR_BADFILEFLOATSIZE = d3d::MakeD3dError(910);
constexpr HRESULT D3DXFERR_BADFILE = d3d::MakeD3dError(911);
constexpr HRESULT D3DXFERR_PARSEERROR = d3d::MakeD3dError(912);
constexpr HRESULT D3DXFERR_BADARRAYSIZE = d3d::MakeD3dError(913);
constexpr HRESULT D3DXFERR_BADDATAREFERENCE = d3d::MakeD3dError(914);

// Why the last X-file or mesh call of this thread failed ("line 12: ..."); empty after a success.
const std::string& GetLastXFileError();
void SetLastXFileError(std::string text);

}  // namespace dx
