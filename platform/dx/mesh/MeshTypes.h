#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d/Errors.h"
#include "platform/d3d/Unknown.h"

namespace d3d {
class IDirect3DDevice9;
}

// Value types, flags and the plain byte buffer of the D3DX mesh functions.
namespace dx {

using d3d::DWORD;
using d3d::HRESULT;

constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_SYSTEMMEM = 0x110;
constexpr DWORD D3DXMESH_MANAGED = 0x220;
constexpr DWORD D3DXMESH_SOFTWAREPROCESSING = 0x18000;
constexpr DWORD D3DXMESHOPT_VERTEXCACHE = 0x04000000;
constexpr DWORD kUnusedBone = 0xFFFFFFFF;

struct D3DXATTRIBUTERANGE {
    DWORD AttribId = 0;
    DWORD FaceStart = 0;
    DWORD FaceCount = 0;
    DWORD VertexStart = 0;
    DWORD VertexCount = 0;
    bool operator==(const D3DXATTRIBUTERANGE&) const = default;
};

struct D3DXMATERIAL {
    d3d::D3DMATERIAL9 MatD3D;
    char* pTextureFilename = nullptr;
};

// One group of faces drawn with one set of bone matrices; BoneId points into the same buffer.
struct D3DXBONECOMBINATION {
    DWORD AttribId = 0;
    DWORD FaceStart = 0;
    DWORD FaceCount = 0;
    DWORD VertexStart = 0;
    DWORD VertexCount = 0;
    DWORD* BoneId = nullptr;
};

class ID3DXBuffer : public d3d::IUnknown {
public:
    explicit ID3DXBuffer(size_t size) : mBytes((size + 7) / 8) , mSize(size) {}
    void* GetBufferPointer() { return mBytes.data(); }
    size_t GetBufferSize() const { return mSize; }

private:
    std::vector<uint64_t> mBytes;  // 8-byte aligned for records with pointers
    size_t mSize;
};

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** out);

}  // namespace dx
