#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/Device.h"

// D3DX texture helpers: requirements, creation, loading from image files and saving surfaces.
namespace dx {

using d3d::D3DFORMAT;
using d3d::D3DPOOL;
using d3d::DWORD;
using d3d::HRESULT;
using d3d::IDirect3DDevice9;
using d3d::IDirect3DSurface9;
using d3d::IDirect3DTexture9;
using d3d::UINT;

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFF;
constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFE;
constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFD;

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;

enum D3DXIMAGE_FILEFORMAT : uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
};

struct D3DXIMAGE_INFO {
    UINT Width = 0;
    UINT Height = 0;
    UINT Depth = 0;
    UINT MipLevels = 0;
    D3DFORMAT Format = d3d::D3DFMT_UNKNOWN;
    d3d::D3DRESOURCETYPE ResourceType = d3d::D3DRTYPE_TEXTURE;
    D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_BMP;
};

// Adjusts the asked size, levels and format to what the device can make: D3DX_DEFAULT sizes become 256,
// sizes above the caps shrink to them, levels 0 or D3DX_DEFAULT become the whole chain, formats the
// device cannot store become A8R8G8B8. Null arguments are left alone.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* mipLevels,
                                     DWORD usage, D3DFORMAT* format, D3DPOOL pool);
// CreateTexture after D3DXCheckTextureRequirements.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

// The pixels of every level of the texture D3DXCreateTextureFromFileExA makes of a picture file, made
// without a device (the caps stand for its limits), so that any thread may decode; 32-bit words, rows
// top-down, level 0 first.
struct TexturePixels {
    struct Level {
        UINT Width = 0;
        UINT Height = 0;
        std::vector<uint32_t> Pixels;
    };
    D3DFORMAT Format = d3d::D3DFMT_A8R8G8B8;
    D3DXIMAGE_INFO Info;
    std::vector<Level> Levels;
};
// The decoding half of D3DXCreateTextureFromFileExA, with its arguments and results.
HRESULT DecodeTextureFile(const d3d::D3DCAPS9& caps, const char* path, UINT width, UINT height, UINT mipLevels,
                          D3DFORMAT format, DWORD filter, d3d::D3DCOLOR colorKey, TexturePixels* pixels);
// The same with the defaults of D3DXCreateTextureFromFileA.
HRESULT DecodeTextureFile(const d3d::D3DCAPS9& caps, const char* path, TexturePixels* pixels);
// Picture files DecodeTextureFile has decoded on the calling thread.
size_t PicturesDecodedOnThisThread();
// The other half: a texture of the pixels' size, levels and format, filled with them.
HRESULT CreateTextureFromPixels(IDirect3DDevice9* device, const TexturePixels& pixels, DWORD usage, D3DPOOL pool,
                                IDirect3DTexture9** texture);

// Loads PNG, JPEG, GIF, BMP or DDS (by content) and Targa (by the .tga name). Sizes: D3DX_DEFAULT (or 0) rounds the picture's size up to
// powers of two, D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE keep it. The picture is scaled to the texture
// with the filter (D3DX_FILTER_NONE places it at the top left); colorKey (non-zero) pixels become
// transparent black; lower mip levels are box-filtered. Fails with D3DXERR_INVALIDDATA for an unreadable file.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, d3d::D3DCOLOR colorKey, D3DXIMAGE_INFO* info, void* palette,
                                     IDirect3DTexture9** texture);
// The Ex form with D3DX_DEFAULT sizes and levels, A8R8G8B8 from the file, the managed pool.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* path, IDirect3DTexture9** texture);
inline HRESULT D3DXCreateTextureFromFile(IDirect3DDevice9* device, const char* path, IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileA(device, path, texture);
}
inline HRESULT D3DXCreateTextureFromFileEx(IDirect3DDevice9* device, const char* path, UINT width, UINT height,
                                           UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           DWORD filter, DWORD mipFilter, d3d::D3DCOLOR colorKey,
                                           D3DXIMAGE_INFO* info, void* palette, IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileExA(device, path, width, height, mipLevels, usage, format, pool, filter,
                                        mipFilter, colorKey, info, palette, texture);
}

// Writes the surface (or the rectangle of it) as BMP, JPEG or PNG; other formats give D3DERR_INVALIDCALL.
HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const void* palette, const d3d::RECT* rect);
inline HRESULT D3DXSaveSurfaceToFile(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                                     const void* palette, const d3d::RECT* rect) {
    return D3DXSaveSurfaceToFileA(path, format, surface, palette, rect);
}

}  // namespace dx
