/*
 * Moves pixels from Direct3D surfaces into ordinary memory: packed buffers, images with their own
 * pitch, bitmaps, and reduced or transparency-processed buffers. The copy methods check their
 * destination first and then hand CopyLocked a lambda; CopyLocked locks the surface, tests it with
 * Fits and runs the lambda on the locked bits. GetRenderTargetData is the step before that for a
 * render target, bringing its pixels into a surface that can be locked. A refused copy returns a
 * failure code and writes nothing to the destination.
 */
#include <cstring>

#include "library/client/resource/DxLog.h"
#include "library/client/render/PixelKernels.h"
#include "library/client/render/RenderEngine.h"
#include "library/client/render/RenderTexture.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/gdi/Image.h"

namespace tavlin {

namespace {

// AtLeast lets the surface be larger than the copied rectangle, so the copy must step by the
// surface's pitch. Exact demands equal size and no padding between rows, so the bits can be read
// as one unbroken block.
enum class Fit { AtLeast, Exact };

// For 100 x 50 pixels of 4 bytes, Exact needs a 100 x 50 surface with a pitch of 400, so one whose
// rows are padded to 512 bytes is refused. AtLeast with an offset of (10, 5) needs a pitch of at
// least 440, a width of at least 110 and a height of at least 55.
bool Fits(Fit fit, const d3d::D3DLOCKED_RECT& memRect, const d3d::D3DSURFACE_DESC& desc, int width, int height,
          int colorFormatLength, int x, int y) {
    // Negative values must stop here, before the casts to UINT below turn them into huge numbers.
    // This also catches a width and height that are both negative, whose product looks like a
    // valid size to DestinationHolds: -2 x -3 x 4 gives 24.
    if (width < 0 || height < 0 || x < 0 || y < 0) return false;
    const int64_t rowBytes = static_cast<int64_t>(width) * colorFormatLength;
    if (fit == Fit::Exact) {
        return memRect.Pitch == rowBytes && desc.Height == static_cast<UINT>(height) &&
               desc.Width == static_cast<UINT>(width);
    }
    return memRect.Pitch >= rowBytes + static_cast<int64_t>(x) * colorFormatLength &&
           desc.Height >= static_cast<UINT>(height + y) && desc.Width >= static_cast<UINT>(width + x);
}

// A destination too small for the copy is refused before anything is locked.
bool DestinationHolds(std::span<uint8_t> toBuff, int64_t bytes) {
    // A null pointer is refused even when 0 bytes are asked for.
    if (bytes >= 0 && toBuff.data() && static_cast<int64_t>(toBuff.size()) >= bytes) return true;
    TV_LOG_ERROR("destination too small " << FormatNameValue("size", toBuff.size()) << TV_NV(bytes));
    return false;
}

// Widening the first factor makes the whole product 64-bit: 20000 x 30000 x 4 is 2,400,000,000,
// which a 32-bit int cannot hold.
int64_t PackedBytes(int width, int height, int colorFormatLength) {
    return static_cast<int64_t>(width) * height * colorFormatLength;
}

// Locks the surface, checks the fit and runs the copy on the locked bits; unlocks in every case. A misfit
// gives E_FAIL, or the unlock's failure when misfitKeepsUnlockResult is set.
template <class Copy>
HRESULT CopyLocked(RenderEngine& engine, SurfaceRef& surface, Fit fit, bool logMisfit, int width, int height,
                          int colorFormatLength, int x, int y, Copy copy, bool misfitKeepsUnlockResult = false) {
    if (!surface) return d3d::E_FAIL;
    d3d::D3DLOCKED_RECT memRect;
    HRESULT hr = engine.LockSurface(surface, &memRect);
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "LockSurface(fromSurface, memRect)");
        return hr;
    }
    d3d::D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    if (Fits(fit, memRect, desc, width, height, colorFormatLength, x, y)) {
        // Once the copy has run, its own result goes to the caller; a failed unlock is only
        // logged, because the pixels are already in the destination.
        const HRESULT result = copy(memRect);
        const HRESULT unlock = engine.UnlockSurface(surface);
        if (d3d::FAILED(unlock)) TV_LOG_DX_FAIL(unlock, "UnlockSurface(fromSurface)");
        return result;
    }
    const HRESULT unlock = engine.UnlockSurface(surface);
    if (d3d::FAILED(unlock)) TV_LOG_DX_FAIL(unlock, "UnlockSurface(fromSurface)");
    if (logMisfit) {
        TV_LOG_DEBUG("No fit size + " << FormatNameValue("memRect.Pitch", memRect.Pitch) << TV_NV(width)
                                      << TV_NV(height) << TV_NV(colorFormatLength));
    }
    if (misfitKeepsUnlockResult && d3d::FAILED(unlock)) return unlock;
    return d3d::E_FAIL;
}

// Rows of width pixels from (x, y) of the locked bits into a destination with its own pitch.
void CopyRows(const d3d::D3DLOCKED_RECT& memRect, uint8_t* to, int64_t toPitch, int width, int height,
              int colorFormatLength, int x, int y) {
    // The offset is counted in bytes: with a pitch of 512 and 4 bytes per pixel, (10, 5) starts at
    // 5 * 512 + 10 * 4 = 2600.
    const auto* source = static_cast<const uint8_t*>(memRect.pBits) + static_cast<int64_t>(y) * memRect.Pitch +
                         static_cast<int64_t>(x) * colorFormatLength;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(colorFormatLength);
    // Source and destination advance by their own pitch and only rowBytes are written per row, so
    // padding in the destination keeps its old content.
    for (int r = 0; r < height; ++r) std::memcpy(to + r * toPitch, source + static_cast<int64_t>(r) * memRect.Pitch, rowBytes);
}

}  // namespace

HRESULT RenderEngine::FrontRenderTextureToBackRenderTexture(RenderTexture* front, RenderTexture* back) {
    if (!front || !back) return d3d::E_FAIL;
    return GetRenderTargetData(GetSurface(front->GetTexture()), GetSurface(back->GetTexture()));
}

HRESULT RenderEngine::GetRenderTargetData(SurfaceRef from, SurfaceRef to) {
    TV_PROFILE();
    if (!mDevice || !from || !to) return d3d::E_FAIL;
    // Direct3D 9 wants the destination in system memory, with the source's size and format. The
    // call also waits until the graphics card has finished drawing into the source, so it is
    // costly inside a frame.
    const HRESULT hr = mDevice->GetRenderTargetData(from.Get(), to.Get());
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->GetRenderTargetData(fromSurface, toSurface)");
    return hr;
}

// The rows land packed: the step in the buffer is width * colorFormatLength, whatever the pitch of
// the surface.
HRESULT RenderEngine::CopyDataFromSurfaceToBuff(SurfaceRef surface, std::span<uint8_t> toBuff, int width, int height,
                                                int colorFormatLength, int x, int y) {
    if (!DestinationHolds(toBuff, PackedBytes(width, height, colorFormatLength))) return d3d::E_FAIL;
    return CopyLocked(*this, surface, Fit::AtLeast, true, width, height, colorFormatLength, x, y,
                      [&](const d3d::D3DLOCKED_RECT& memRect) {
                          CopyRows(memRect, toBuff.data(), static_cast<int64_t>(width) * colorFormatLength, width,
                                   height, colorFormatLength, x, y);
                          return d3d::S_OK;
                      });
}

HRESULT RenderEngine::CopyDataFromSurfaceToCImage(SurfaceRef surface, CImage* image, int width, int height,
                                                  int colorFormatLength, int x, int y) {
    if (!image || image->IsNull()) return d3d::E_FAIL;
    // A negative pitch means a bottom-up image, whose later rows lie at lower addresses. Cast to
    // size_t below, it would also become a huge length and make the span's size check meaningless.
    if (image->GetPitch() < 0) {
        TV_LOG_ERROR("cant copy with pitch < 0");
        return d3d::E_FAIL;
    }
    if (image->GetWidth() < width || image->GetHeight() < height) {
        TV_LOG_ERROR("image too small " << TV_NV(width) << TV_NV(height));
        return d3d::E_FAIL;
    }
    // The span covers the whole image, which may be larger than the copied rectangle; pixels to
    // the right of and below the rectangle stay as they were.
    const size_t bytes = static_cast<size_t>(image->GetPitch()) * static_cast<size_t>(image->GetHeight());
    return CopyDataFromSurfaceToCImage(surface, std::span<uint8_t>(image->GetBits(), bytes), image->GetPitch(), width,
                                       height, colorFormatLength, x, y);
}

HRESULT RenderEngine::CopyDataFromSurfaceToCImage(SurfaceRef surface, std::span<uint8_t> toBuff, int toPitch,
                                                  int width, int height, int colorFormatLength, int x, int y) {
    const int64_t rowBytes = static_cast<int64_t>(width) * colorFormatLength;
    // The last row needs no padding after it, so only the rows before it count with the full
    // pitch. With a pitch of 416 and 100 x 50 pixels of 4 bytes, 49 * 416 + 400 = 20784 bytes are
    // enough.
    if (toPitch < rowBytes ||
        !DestinationHolds(toBuff, height > 0 ? static_cast<int64_t>(toPitch) * (height - 1) + rowBytes : 0))
        return d3d::E_FAIL;
    return CopyLocked(*this, surface, Fit::AtLeast, true, width, height, colorFormatLength, x, y,
                      [&](const d3d::D3DLOCKED_RECT& memRect) {
                          CopyRows(memRect, toBuff.data(), toPitch, width, height, colorFormatLength, x, y);
                          return d3d::S_OK;
                      });
}

HRESULT RenderEngine::CopyDataFromSurfaceToBitmap(SurfaceRef surface, gdi::Bitmap* bitmap, int width, int height,
                                                  int colorFormatLength) {
    TV_PROFILE();
    if (!bitmap || bitmap->Width() != width || bitmap->Height() != height || colorFormatLength != 4) return d3d::E_FAIL;
    return CopyLocked(*this, surface, Fit::Exact, false, width, height, colorFormatLength, 0, 0,
                      [&](const d3d::D3DLOCKED_RECT& memRect) {
                          // Stepping by width pixels is right only because Fit::Exact has
                          // established a pitch of width * 4. The destination goes through Row, so
                          // the bitmap's own row layout does not matter.
                          const auto* source = static_cast<const uint32_t*>(memRect.pBits);
                          for (int r = 0; r < height; ++r)
                              std::memcpy(bitmap->Row(r), source + static_cast<ptrdiff_t>(r) * width,
                                          static_cast<size_t>(width) * 4);
                          return d3d::S_OK;
                      });
}

HRESULT RenderEngine::CopyDataFromSurfaceToBuffFast(SurfaceRef surface, std::span<uint8_t> toBuff, int width,
                                                    int height, int colorFormatLength) {
    TV_PROFILE();
    const int64_t bytes = PackedBytes(width, height, colorFormatLength);
    if (!DestinationHolds(toBuff, bytes)) return d3d::E_FAIL;
    return CopyLocked(*this, surface, Fit::Exact, true, width, height, colorFormatLength, 0, 0,
                      [&](const d3d::D3DLOCKED_RECT& memRect) {
                          // One memcpy can take the whole picture because Fit::Exact rules out
                          // padding between rows. A surface with padded rows fails here and needs
                          // CopyDataFromSurfaceToBuff instead.
                          std::memcpy(toBuff.data(), memRect.pBits, static_cast<size_t>(bytes));
                          return d3d::S_OK;
                      });
}

HRESULT RenderEngine::ScaleCopyDataFromSurfaceToBuff(SurfaceRef surface, int x, int y, int fromWidth, int fromHeight,
                                                     std::span<uint8_t> toBuff, int toWidth, int toHeight,
                                                     int colorFormatLength) {
    // The part of the surface right of x and below y must be at least twice the destination in
    // both directions. From a 200 x 100 surface at (20, 10), 180 x 90 pixels remain, so the result
    // can be at most 90 x 45.
    if (colorFormatLength != 4 || 2 * toWidth > fromWidth - x || 2 * toHeight > fromHeight - y ||
        !DestinationHolds(toBuff, PackedBytes(toWidth, toHeight, 4)))
        return d3d::E_FAIL;
    return CopyLocked(*this, surface, Fit::Exact, false, fromWidth, fromHeight, 4, 0, 0,
                                  [&](const d3d::D3DLOCKED_RECT& memRect) {
                                      // The stride is in pixels, not bytes, to match the uint32_t
                                      // pointer. fromWidth and fromHeight describe the entire
                                      // surface, so the offset is applied to the pointer here and
                                      // Fits is given 0, 0.
                                      const int stride = memRect.Pitch / 4;
                                      const auto* from = static_cast<const uint32_t*>(memRect.pBits) +
                                                         static_cast<ptrdiff_t>(y) * stride + x;
                                      ScaleCopyBuffToBuff(from, stride, reinterpret_cast<uint32_t*>(toBuff.data()),
                                                          toWidth, toHeight);
                                      return d3d::S_OK;
                                  });
}

HRESULT RenderEngine::ScaleTransparenceSurfaceToBuff(SurfaceRef surface, int fromWidth, int fromHeight,
                                                     std::span<uint8_t> toBuff, int toWidth, int toHeight,
                                                     int colorFormatLength, D3DCOLOR transparentColor) {
    TV_PROFILE();
    // Same two-to-one rule as in ScaleCopyDataFromSurfaceToBuff, but from the surface's top left
    // corner: a 200 x 100 surface gives at most 100 x 50.
    if (colorFormatLength != 4 || 2 * toWidth > fromWidth || 2 * toHeight > fromHeight ||
        !DestinationHolds(toBuff, PackedBytes(toWidth, toHeight, 4)))
        return d3d::E_FAIL;
    return CopyLocked(
        *this, surface, Fit::Exact, false, fromWidth, fromHeight, 4, 0, 0,
        [&](const d3d::D3DLOCKED_RECT& memRect) {
            const auto* from = static_cast<const uint32_t*>(memRect.pBits);
            auto* to = reinterpret_cast<uint32_t*>(toBuff.data());
            if (mUsingMMX) {
                ScaleTransparenceBuffToBuffSimd(from, fromWidth, to, toWidth, toHeight);
            } else {
                ScaleTransparenceBuffToBuff(from, fromWidth, to, toWidth, toHeight, transparentColor);
            }
            return d3d::S_OK;
        },
        true);
}

HRESULT RenderEngine::CopyTransparenceSurfaceToBuff(SurfaceRef surface, int fromWidth, int fromHeight,
                                                    std::span<uint8_t> toBuff, int toWidth, int toHeight,
                                                    int colorFormatLength, D3DCOLOR transparentColor) {
    // No scaling here: source and destination must match pixel for pixel, which lets a single
    // width and height describe both buffers to the kernel.
    if (colorFormatLength != 4 || toWidth != fromWidth || toHeight != fromHeight ||
        !DestinationHolds(toBuff, PackedBytes(toWidth, toHeight, 4)))
        return d3d::E_FAIL;
    return CopyLocked(
        *this, surface, Fit::Exact, false, fromWidth, fromHeight, 4, 0, 0,
        [&](const d3d::D3DLOCKED_RECT& memRect) {
            CopyTransparenceBuffToBuff(static_cast<const uint32_t*>(memRect.pBits),
                                       reinterpret_cast<uint32_t*>(toBuff.data()), toWidth, toHeight, transparentColor);
            return d3d::S_OK;
        },
        true);
}

}  // namespace tavlin
