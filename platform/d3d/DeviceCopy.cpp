/*
 * Moves 32-bit colour pixels between surfaces on the CPU: straight row copies, a scaled copy and a
 * solid fill. The methods work on the surfaces passed in and use neither the bound targets nor the
 * rasteriser. Each one checks its arguments before it writes a pixel, so a refused call leaves the
 * destination as it was. Where a rectangle is optional, null means the whole surface.
 */
#include <algorithm>
#include <cmath>

#include "platform/d3d/Device.h"
#include "platform/d3d/PixelPipe.h"
#include "platform/d3d/Script.h"

namespace d3d {
namespace {

// An empty rectangle is refused even when it lies within the surface; StretchRect relies on this
// when it divides by a width and height.
bool Inside(const RECT& r, const IDirect3DSurface9* surface) { return !r.IsEmpty() && surface->Holds(r); }

}  // namespace

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) {
    if (LoggingCalls()) LogCall("GetRenderTargetData");
    if (!renderTarget || !destSurface || renderTarget->Width() != destSurface->Width() ||
        renderTarget->Height() != destSurface->Height() || !renderTarget->IsColor() || !destSurface->IsColor() ||
        destSurface->GetPool() != D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    // Pixels are copied as raw 32-bit values, with no conversion.
    for (UINT y = 0; y < renderTarget->Height(); ++y)
        std::copy_n(renderTarget->Row32(y), renderTarget->Width(), destSurface->Row32(y));
    return S_OK;
}

HRESULT IDirect3DDevice9::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                        const POINT* destPoint) {
    if (LoggingCalls()) LogCall("UpdateSurface");
    if (!source || !dest || !source->IsColor() || !dest->IsColor()) return D3DERR_INVALIDCALL;
    const RECT from = sourceRect ? *sourceRect : source->Bounds();
    const POINT to = destPoint ? *destPoint : POINT{0, 0};
    // The copy cannot scale, so the target takes its size from the source: a 16x8 source at point
    // (4, 2) needs (4, 2)-(20, 10) to fit in the destination. Nothing is clipped.
    const RECT target{to.x, to.y, to.x + from.Width(), to.y + from.Height()};
    if (!Inside(from, source) || !Inside(target, dest)) return D3DERR_INVALIDCALL;
    for (int32_t y = 0; y < from.Height(); ++y)
        std::copy_n(source->Row32(from.top + y) + from.left, from.Width(), dest->Row32(to.y + y) + to.x);
    return S_OK;
}

HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    if (LoggingCalls()) LogCall("StretchRect(" + std::to_string(filter) + ")");
    if (!source || !dest || source == dest || !source->IsColor() || !dest->IsColor()) return D3DERR_INVALIDCALL;
    const RECT from = sourceRect ? *sourceRect : source->Bounds();
    const RECT to = destRect ? *destRect : dest->Bounds();
    if (!Inside(from, source) || !Inside(to, dest)) return D3DERR_INVALIDCALL;
    // Source pixels per destination pixel: 4 pixels stretched to 8 give 0.5.
    const float scaleX = static_cast<float>(from.Width()) / to.Width();
    const float scaleY = static_cast<float>(from.Height()) / to.Height();
    // At equal sizes the sample points fall on pixel centres, so the cheaper point path serves a
    // linear request too.
    const bool linear = filter >= D3DTEXF_LINEAR && (from.Width() != to.Width() || from.Height() != to.Height());
    for (int32_t y = 0; y < to.Height(); ++y) {
        uint32_t* out = dest->Row32(to.top + y) + to.left;
        // Maps pixel centre to pixel centre. At scale 0.5, row 1 gives 1.5 * 0.5 - 0.5 = 0.25, a
        // quarter of the way from source row 0 to row 1.
        const float sy = (y + 0.5f) * scaleY - 0.5f;
        if (!linear) {
            // The min keeps a product rounded up at the far edge on the last source row.
            const int32_t row = from.top + std::min(from.Height() - 1, static_cast<int32_t>((y + 0.5f) * scaleY));
            const uint32_t* in = source->Row32(row);
            for (int32_t x = 0; x < to.Width(); ++x)
                out[x] = in[from.left + std::min(from.Width() - 1, static_cast<int32_t>((x + 0.5f) * scaleX))];
            continue;
        }
        // Edge samples can fall outside the source: at scale 0.5, row 0 maps to -0.25 and is
        // clamped to 0.
        const float fy = std::clamp(sy, 0.0f, static_cast<float>(from.Height() - 1));
        const int32_t y0 = static_cast<int32_t>(fy), y1 = std::min(y0 + 1, from.Height() - 1);
        // The weight of the lower row in 256ths; the fraction is below 1, so it stays within 0 to
        // 255.
        const uint32_t wy = static_cast<uint32_t>((fy - y0) * 256.0f);
        const uint32_t* row0 = source->Row32(from.top + y0) + from.left;
        const uint32_t* row1 = source->Row32(from.top + y1) + from.left;
        for (int32_t x = 0; x < to.Width(); ++x) {
            const float fx = std::clamp((x + 0.5f) * scaleX - 0.5f, 0.0f, static_cast<float>(from.Width() - 1));
            const int32_t x0 = static_cast<int32_t>(fx), x1 = std::min(x0 + 1, from.Width() - 1);
            const uint32_t wx = static_cast<uint32_t>((fx - x0) * 256.0f);
            // Blends along x in both rows first, then between the two results along y.
            out[x] = PixelPipe::Lerp(PixelPipe::Lerp(row0[x0], row0[x1], wx), PixelPipe::Lerp(row1[x0], row1[x1], wx),
                                     wy);
        }
    }
    return S_OK;
}

HRESULT IDirect3DDevice9::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    if (!surface || !surface->IsColor()) return D3DERR_INVALIDCALL;
    const RECT area = rect ? *rect : surface->Bounds();
    if (!Inside(area, surface)) return D3DERR_INVALIDCALL;
    // The right and bottom edges are exclusive, and the colour is stored as given.
    for (int32_t y = area.top; y < area.bottom; ++y)
        std::fill(surface->Row32(y) + area.left, surface->Row32(y) + area.right, color);
    return S_OK;
}

}  // namespace d3d
