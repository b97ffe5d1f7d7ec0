/*
 * Turns picture files into textures in two steps: decoding into plain pixel levels in memory,
 * which needs only the device caps, and then copying those levels into a texture the device
 * creates. Decoding and plain texture creation share one routine that replaces default sizes,
 * level counts and formats and clamps them to the caps. The only state kept between calls is a
 * per-thread count of loaded pictures. Going the other way, all or part of a colour surface can be
 * saved as a BMP, JPEG or PNG file.
 */
#include "platform/dx/Texture.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/d3d/Script.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/gdi/TgaCodec.h"

namespace dx {
namespace {

using namespace d3d;

thread_local size_t tPicturesDecoded = 0;

// Smallest power of two not below n: 300 gives 512, 256 stays 256 and 0 gives 1. The cap on p
// stops the shift from pushing the top bit out, which would leave p at 0 and the loop endless.
UINT NextPowerOfTwo(UINT n) {
    UINT p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

// Counts levels down to 1 x 1, holding the shorter side at 1 once it gets there: 256 x 64 gives 9.
UINT FullChain(UINT width, UINT height) {
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) +
                             ((d >> shift) & 0xFF);
        // Adding 2 rounds to nearest, so a sum of 2 gives 1. Four times 255 gives 1022 / 4 = 255,
        // so no channel spills into the next.
        out |= ((sum + 2) / 4) << shift;
    }
    return out;
}

// The picture's pixel at (x, y) of a w x h target, by filter.
uint32_t Resample(const gdi::Bitmap& picture, UINT x, UINT y, UINT w, UINT h, DWORD filter) {
    const int pw = picture.Width(), ph = picture.Height();
    // Only the low byte picks the filter, and everything but point sampling takes the bilinear
    // path below.
    if ((filter & 0xFF) == D3DX_FILTER_POINT) {
        // The product is 64-bit so that it cannot wrap. Column 3 of a target 4 wide reads column 3
        // * 8 / 4 = 6 of a picture 8 wide.
        return picture.Pixel(std::min<int>(pw - 1, int(uint64_t(x) * pw / w)),
                             std::min<int>(ph - 1, int(uint64_t(y) * ph / h)));
    }
    // Pixel centres are matched, hence the half-pixel shifts: from 2 to 4 pixels wide, x = 1 lands
    // at 1.5 * 2 / 4 - 0.5 = 0.25. The clamp keeps border pixels from sampling outside the
    // picture.
    const float fx = std::clamp((x + 0.5f) * pw / w - 0.5f, 0.0f, float(pw - 1));
    const float fy = std::clamp((y + 0.5f) * ph / h - 0.5f, 0.0f, float(ph - 1));
    const int x0 = int(fx), y0 = int(fy), x1 = std::min(x0 + 1, pw - 1), y1 = std::min(y0 + 1, ph - 1);
    const float tx = fx - x0, ty = fy - y0;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto c = [&](int px, int py) { return float((picture.Pixel(px, py) >> shift) & 0xFF); };
        const float top = c(x0, y0) + (c(x1, y0) - c(x0, y0)) * tx;
        const float bottom = c(x0, y1) + (c(x1, y1) - c(x0, y1)) * tx;
        out |= uint32_t(top + (bottom - top) * ty + 0.5f) << shift;
    }
    return out;
}

// Formats without a case of their own are reported as BMP.
D3DXIMAGE_FILEFORMAT FileFormatOf(gdi::ImageFormat format) {
    switch (format) {
        case gdi::ImageFormat::Jpeg: return D3DXIFF_JPG;
        case gdi::ImageFormat::Png: return D3DXIFF_PNG;
        case gdi::ImageFormat::Dds: return D3DXIFF_DDS;
        default: return D3DXIFF_BMP;
    }
}

// Pictures the 2D layer reads by content, and Targa files (which carry no signature) by their name.
gdi::BitmapPtr LoadPicture(const char* path, D3DXIMAGE_FILEFORMAT& fileFormat) {
    std::vector<uint8_t> bytes;
    if (!gdi::ReadWholeFile(path, bytes)) return nullptr;
    const gdi::ImageFormat format = gdi::SniffImageFormat(bytes.data(), bytes.size());
    if (format == gdi::ImageFormat::Unknown) {
        std::string name(path);
        // Lower-cased so that .TGA matches as well; the unsigned char parameter keeps tolower from
        // getting a negative value.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!name.ends_with(".tga")) return nullptr;
        fileFormat = D3DXIFF_TGA;
        return gdi::DecodeTga(bytes.data(), bytes.size());
    }
    fileFormat = FileFormatOf(format);
    gdi::Image image;
    if (!image.LoadFromMemory(bytes.data(), bytes.size())) return nullptr;
    return image.GetBitmap();
}

// Default or 0 rounds the picture's side up to a power of two, the two from-the-file values keep
// it exactly, and anything else is taken as asked. For a side of 300 these give 512, 300 and the
// number passed in.
UINT ChooseSize(UINT asked, UINT fromFile) {
    if (asked == D3DX_DEFAULT || asked == 0) return NextPowerOfTwo(fromFile);
    if (asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE) return fromFile;
    return asked;
}

}  // namespace

namespace {

// Adjusts the values in place. Each pointer may be null, and a missing side counts as 256 when the
// chain length is worked out. Sides are clamped before the levels, because the longest chain
// depends on the final size.
void CheckRequirements(const D3DCAPS9& caps, UINT* width, UINT* height, UINT* mipLevels, D3DFORMAT* format) {
    UINT w = width ? *width : 256, h = height ? *height : 256;
    if (w == D3DX_DEFAULT || w == 0) w = 256;
    if (h == D3DX_DEFAULT || h == 0) h = 256;
    w = std::min<UINT>(w, caps.MaxTextureWidth);
    h = std::min<UINT>(h, caps.MaxTextureHeight);
    if (width) *width = w;
    if (height) *height = h;
    if (mipLevels) {
        const UINT full = FullChain(w, h);
        if (*mipLevels == 0 || *mipLevels == D3DX_DEFAULT || *mipLevels > full) *mipLevels = full;
    }
    // Decoded pixels are 32-bit words, so a format of another size is replaced as well as an unset
    // one.
    if (format && (*format == D3DFMT_UNKNOWN || *format == D3DFMT_FROM_FILE || BytesPerPixel(*format) != 4))
        *format = D3DFMT_A8R8G8B8;
}

}  // namespace

HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* mipLevels, DWORD,
                                     D3DFORMAT* format, D3DPOOL) {
    if (!device) return D3DERR_INVALIDCALL;
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    CheckRequirements(caps, width, height, mipLevels, format);
    return S_OK;
}

// The requirements check rewrites the local copies of the arguments, so the device gets the
// adjusted values. Sides are clamped but not rounded to powers of two: 300 stays 300 if the caps
// allow it.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    D3DXCheckTextureRequirements(device, &width, &height, &mipLevels, usage, &format, pool);
    return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture, nullptr);
}

// The result is reset first, and Info is filled in as soon as the picture is loaded, so a later
// refusal over size still leaves the picture's own dimensions and file format there.
HRESULT DecodeTextureFile(const D3DCAPS9& caps, const char* path, UINT width, UINT height, UINT mipLevels,
                          D3DFORMAT format, DWORD filter, D3DCOLOR colorKey, TexturePixels* pixels) {
    if (!path || !pixels) return D3DERR_INVALIDCALL;
    *pixels = TexturePixels{};
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    const gdi::BitmapPtr loaded = LoadPicture(path, fileFormat);
    if (!loaded) return D3DXERR_INVALIDDATA;
    ++tPicturesDecoded;
    const gdi::Bitmap& picture = *loaded;
    const UINT pw = static_cast<UINT>(picture.Width()), ph = static_cast<UINT>(picture.Height());
    pixels->Info = D3DXIMAGE_INFO{pw, ph, 1, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, fileFormat};
    UINT w = ChooseSize(width, pw), h = ChooseSize(height, ph);
    UINT levels = mipLevels == D3DX_FROM_FILE ? 1 : mipLevels;
    CheckRequirements(caps, &w, &h, &levels, &format);
    // Multiplied in 64 bits, since the product of two sides could wrap in 32, and tested before
    // the pixels are allocated.
    if (uint64_t{w} * h > gdi::MaxPixels()) return D3DXERR_INVALIDDATA;
    if (w > caps.MaxTextureWidth || h > caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    pixels->Format = format;

    std::vector<uint32_t> top(size_t{w} * h);
    // Without a filter the picture is not scaled: it sits in the top left corner, is cropped where
    // the target is smaller, and leaves 0 where the target is larger.
    const bool placeOnly = filter != D3DX_DEFAULT && (filter & 0xFF) == D3DX_FILTER_NONE;
    for (UINT y = 0; y < h; ++y) {
        uint32_t* row = top.data() + size_t{y} * w;
        for (UINT x = 0; x < w; ++x) {
            uint32_t pixel;
            if (placeOnly)
                pixel = (x < pw && y < ph) ? picture.Pixel(int(x), int(y)) : 0;
            else if (w == pw && h == ph)
                pixel = picture.Pixel(int(x), int(y));
            else
                pixel = Resample(picture, x, y, w, h, filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : filter);
            // A key of 0 turns keying off. The match covers all 32 bits, alpha included, and is
            // made on the resampled pixel; the smaller levels are then averaged from the keyed
            // result.
            row[x] = (colorKey != 0 && pixel == colorKey) ? 0 : pixel;
        }
    }
    pixels->Levels.push_back({w, h, std::move(top)});
    // The chain the texture makes: halving to 1 x 1 at most.
    for (UINT level = 1; level < levels; ++level) {
        // This refers to an element of Levels, so it may be used only until the push_back below,
        // which can move the elements.
        const TexturePixels::Level& from = pixels->Levels.back();
        if (from.Width == 1 && from.Height == 1) break;
        TexturePixels::Level to{std::max(1u, from.Width / 2), std::max(1u, from.Height / 2), {}};
        to.Pixels.resize(size_t{to.Width} * to.Height);
        const auto at = [&](UINT x, UINT y) { return from.Pixels[size_t{y} * from.Width + x]; };
        for (UINT y = 0; y < to.Height; ++y) {
            // The clamp matters once a side is down to 1: both rows are then row 0, counted twice.
            // An odd side loses its last row or column, as 5 becomes 2 and reads only 0 to 3.
            const UINT y0 = std::min(2 * y, from.Height - 1), y1 = std::min(2 * y + 1, from.Height - 1);
            for (UINT x = 0; x < to.Width; ++x) {
                const UINT x0 = std::min(2 * x, from.Width - 1), x1 = std::min(2 * x + 1, from.Width - 1);
                to.Pixels[size_t{y} * to.Width + x] = Average4(at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1));
            }
        }
        pixels->Levels.push_back(std::move(to));
    }
    return S_OK;
}

// Includes pictures that loaded but were then refused for their size; other threads have their own
// count.
size_t PicturesDecodedOnThisThread() { return tPicturesDecoded; }

// Takes the defaults: sides rounded up to powers of two, a full chain, A8R8G8B8 and no colour key.
HRESULT DecodeTextureFile(const D3DCAPS9& caps, const char* path, TexturePixels* pixels) {
    return DecodeTextureFile(caps, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, D3DX_DEFAULT, 0,
                             pixels);
}

// The caller's pointer is cleared first and set only when the levels have been copied, so a failed
// creation leaves it null.
HRESULT CreateTextureFromPixels(IDirect3DDevice9* device, const TexturePixels& pixels, DWORD usage, D3DPOOL pool,
                                IDirect3DTexture9** texture) {
    if (!device || !texture || pixels.Levels.empty()) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const TexturePixels::Level& first = pixels.Levels.front();
    IDirect3DTexture9* created = nullptr;
    const HRESULT hr = device->CreateTexture(first.Width, first.Height, static_cast<UINT>(pixels.Levels.size()),
                                             usage, pixels.Format, pool, &created, nullptr);
    if (FAILED(hr)) return hr;
    for (UINT level = 0; level < created->GetLevelCount() && level < pixels.Levels.size(); ++level) {
        IDirect3DSurface9* surface = created->Level(level);
        const TexturePixels::Level& source = pixels.Levels[level];
        // Copied row by row, because the source is tightly packed while the surface hands out its
        // own row addresses. Each source level must be at least as wide and high as its surface.
        for (UINT y = 0; y < surface->Height(); ++y)
            std::copy_n(source.Pixels.data() + size_t{y} * source.Width, surface->Width(), surface->Row32(y));
    }
    *texture = created;
    return S_OK;
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* info, void*,
                                     IDirect3DTexture9** texture) {
    if (!device || !path || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    TexturePixels pixels;
    const HRESULT decoded = DecodeTextureFile(caps, path, width, height, mipLevels, format, filter, colorKey, &pixels);
    // Done before the failure test, so the caller learns about a picture that was loaded but
    // refused. A width of 0 means none was loaded, and info is then left alone.
    if (info && pixels.Info.Width != 0) *info = pixels.Info;
    if (FAILED(decoded)) return decoded;
    return CreateTextureFromPixels(device, pixels, usage, pool, texture);
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* path, IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const void*, const d3d::RECT* rect) {
    if (!path || !surface || !surface->IsColor()) return D3DERR_INVALIDCALL;
    gdi::ImageFormat target;
    switch (format) {
        case D3DXIFF_BMP:
        case D3DXIFF_DIB: target = gdi::ImageFormat::Bmp; break;
        case D3DXIFF_JPG: target = gdi::ImageFormat::Jpeg; break;
        case D3DXIFF_PNG: target = gdi::ImageFormat::Png; break;
        default: return D3DERR_INVALIDCALL;
    }
    const d3d::RECT area = rect ? *rect : surface->Bounds();
    // The rectangle must lie inside the surface and is not clipped to it.
    if (!surface->Holds(area) || area.IsEmpty()) return D3DERR_INVALIDCALL;
    gdi::Image image;
    if (!image.Create(area.Width(), area.Height(), 32)) return E_OUTOFMEMORY;
    bool translucent = false;
    for (int32_t y = 0; y < area.Height(); ++y) {
        const uint32_t* from = surface->Row32(UINT(area.top + y)) + area.left;
        uint32_t* to = image.GetBitmap()->Row(y);
        for (int32_t x = 0; x < area.Width(); ++x) {
            // The top byte of X8R8G8B8 carries no meaning, so it is forced to 0xFF; otherwise
            // leftover bits there would pass for transparency.
            to[x] = surface->Format() == D3DFMT_X8R8G8B8 ? from[x] | 0xFF000000u : from[x];
            translucent |= (to[x] >> 24) != 0xFF;
        }
    }
    // One pixel with alpha below 0xFF is enough to mark the whole image as having an alpha
    // channel.
    image.SetHasAlphaChannel(translucent);
    return image.Save(path, target) ? S_OK : E_FAIL;
}

}  // namespace dx
