#pragma once

#include <memory>
#include <string>

#include "platform/d3d/Device.h"

namespace gdi {
class Font;
}

// ID3DXFont over the 2D layer's text: drawn straight into the device's current render target.
namespace dx {

struct D3DXFONT_DESCA {
    int32_t Height = 0;
    d3d::UINT Width = 0;
    d3d::UINT Weight = 0;
    d3d::UINT MipLevels = 0;
    d3d::BOOL Italic = 0;
    uint8_t CharSet = 0;
    uint8_t OutputPrecision = 0;
    uint8_t Quality = 0;
    uint8_t PitchAndFamily = 0;
    char FaceName[32] = {};
};

class ID3DXFont : public d3d::IUnknown {
public:
    ID3DXFont(d3d::IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, std::unique_ptr<gdi::Font> font);

    d3d::HRESULT GetDescA(D3DXFONT_DESCA* desc) const;
    d3d::HRESULT GetDevice(d3d::IDirect3DDevice9** device);
    // Text in UTF-8 (count -1: up to the terminating zero), DT_* format, colour 0xAARRGGBB, blended over the
    // render target with the glyph coverage times the colour's alpha. DT_CALCRECT only measures into rect.
    // Returns the text height, 0 when nothing was drawn. The sprite is not supported and must be null.
    int32_t DrawTextA(void* sprite, const char* text, int32_t count, d3d::RECT* rect, d3d::DWORD format,
                      d3d::D3DCOLOR color);
    d3d::HRESULT OnLostDevice() { return d3d::S_OK; }
    d3d::HRESULT OnResetDevice() { return d3d::S_OK; }

private:
    ~ID3DXFont() override;

    d3d::IDirect3DDevice9* mDevice;
    D3DXFONT_DESCA mDesc;
    std::unique_ptr<gdi::Font> mFont;
};

// Fails with D3DERR_INVALIDCALL when the 2D layer has no font for the description.
d3d::HRESULT D3DXCreateFontIndirectA(d3d::IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font);
inline d3d::HRESULT D3DXCreateFontIndirect(d3d::IDirect3DDevice9* device, const D3DXFONT_DESCA* desc,
                                           ID3DXFont** font) {
    return D3DXCreateFontIndirectA(device, desc, font);
}

}  // namespace dx
