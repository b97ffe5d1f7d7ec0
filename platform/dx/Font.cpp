/*
 * Draws text by letting the 2D layer rasterise it white on black into a scratch bitmap, then
 * blending that coverage into the device's render target on the CPU. The creation function builds
 * the 2D font first and hands it to the new object, which owns it and holds a device reference for
 * its whole life. Measuring takes a shorter path that never asks for the render target.
 */
#include "platform/dx/Font.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"

namespace dx {

using namespace d3d;

ID3DXFont::ID3DXFont(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, std::unique_ptr<gdi::Font> font)
    : mDevice(device), mDesc(desc), mFont(std::move(font)) {
    mDevice->AddRef();
}

ID3DXFont::~ID3DXFont() { mDevice->Release(); }

HRESULT ID3DXFont::GetDescA(D3DXFONT_DESCA* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = mDesc;
    return S_OK;
}

HRESULT ID3DXFont::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own and has to release it.
    mDevice->AddRef();
    *device = mDevice;
    return S_OK;
}

int32_t ID3DXFont::DrawTextA(void* sprite, const char* text, int32_t count, RECT* rect, DWORD format,
                             D3DCOLOR color) {
    if (sprite || !text || !rect) return 0;
    // Any negative count, not just -1, means zero-terminated text.
    const std::string_view line(text, count < 0 ? std::strlen(text) : static_cast<size_t>(count));
    if (format & gdi::DT_CALCRECT) {
        gdi::Dc measure(gdi::Bitmap::Create(1, 1, true));
        measure.SelectFont(*mFont);
        return measure.DrawText(line, *rect, format);
    }
    IDirect3DSurface9* target = nullptr;
    if (FAILED(mDevice->GetRenderTarget(0, &target))) return 0;
    // Coverage: white text on black over the part of the target the text may touch.
    const RECT whole{0, 0, int32_t(target->Width()), int32_t(target->Height())};
    const RECT& asked = *rect;
    // Unclipped text may leave the rectangle, so the scratch bitmap then has to cover the whole
    // target.
    const RECT area = (format & gdi::DT_NOCLIP) ? whole : asked.Intersect(whole);
    int32_t height = 0;
    if (!area.IsEmpty()) {
        gdi::Dc dc(gdi::Bitmap::Create(area.Width(), area.Height(), true));
        dc.FillSolidRect(RECT{0, 0, area.Width(), area.Height()}, 0x000000);
        dc.SelectFont(*mFont);
        dc.SetBkMode(gdi::TRANSPARENT);
        dc.SetTextColor(0xFFFFFF);
        // The rectangle moves into bitmap coordinates. With asked.left at -10 and area.left at 0
        // it still starts at -10, so the part off the target stays cut off.
        height = dc.DrawText(line, asked.Offset(-area.left, -area.top), format);
        const uint32_t alpha = color >> 24;
        const uint32_t rgb[3] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};
        for (int32_t y = 0; y < area.Height(); ++y) {
            const uint32_t* coverage = dc.GetBitmap()->Row(y);
            uint32_t* out = target->Row32(UINT(area.top + y)) + area.left;
            for (int32_t x = 0; x < area.Width(); ++x) {
                const uint32_t c = coverage[x];
                // The strongest channel serves as the single coverage value, whatever the glyph's
                // edges look like per channel.
                const uint32_t cover = std::max({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF});
                if (cover == 0) continue;
                // Adding 127 rounds the division: alpha 128 with coverage 128 gives 16511 / 255 =
                // 64.
                const uint32_t a = (alpha * cover + 127) / 255;
                const uint32_t d = out[x];
                const uint32_t dst[3] = {(d >> 16) & 0xFF, (d >> 8) & 0xFF, d & 0xFF};
                // An opaque destination stays opaque: a = 128 over 255 gives (32640 + 32385 + 127)
                // / 255 = 255.
                uint32_t result = ((a * 255 + (d >> 24) * (255 - a) + 127) / 255) << 24;
                for (int i = 0; i < 3; ++i)
                    result |= ((rgb[i] * a + dst[i] * (255 - a) + 127) / 255) << (16 - 8 * i);
                out[x] = result;
            }
        }
    }
    target->Release();
    return height;
}

HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font) {
    if (!device || !desc || !font) return D3DERR_INVALIDCALL;
    gdi::LogFont logFont;
    logFont.lfHeight = desc->Height;
    logFont.lfWidth = static_cast<int32_t>(desc->Width);
    logFont.lfWeight = static_cast<int32_t>(desc->Weight);
    logFont.lfItalic = desc->Italic ? 1 : 0;
    logFont.lfCharSet = desc->CharSet;
    logFont.lfQuality = desc->Quality;
    logFont.lfPitchAndFamily = desc->PitchAndFamily;
    // A name filling all 32 bytes has no terminator, hence the bounded length.
    logFont.lfFaceName.assign(desc->FaceName, strnlen(desc->FaceName, sizeof(desc->FaceName)));
    auto gdiFont = std::make_unique<gdi::Font>();
    if (!gdiFont->CreateFontIndirect(logFont)) return D3DERR_INVALIDCALL;
    *font = new ID3DXFont(device, *desc, std::move(gdiFont));
    return S_OK;
}

}  // namespace dx
