#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/d3d/Types.h"

namespace d3d {

// The per-pixel half of the pipeline for one draw call: texture sampling, the first texture stage,
// alpha test, depth test and blending. Copied into a local by the span loop so that pixel writes
// cannot alias it.
struct PixelPipe {
    // How the first stage combines texture and diffuse; the common cases have their own path.
    enum class StageMode { kTexture, kDiffuse, kModulate, kGeneric };

    struct Texture {
        const uint32_t* texels = nullptr;
        int width = 0, height = 0, pitch = 0;  // pitch in texels
        int maskU = -1, maskV = -1;            // size - 1 for wrapped power-of-two sizes, else -1
        bool wrapU = true, wrapV = true;
        bool linearMag = false, linearMin = false;
    };

    bool zTest = false, zWrite = false;
    DWORD zFunc = D3DCMP_LESSEQUAL;
    bool alphaTest = false;
    DWORD alphaFunc = D3DCMP_ALWAYS;
    int alphaRef = 0;
    bool blend = false;
    DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO, blendOp = D3DBLENDOP_ADD;
    DWORD srcBlendAlpha = D3DBLEND_ONE, destBlendAlpha = D3DBLEND_ZERO, blendOpAlpha = D3DBLENDOP_ADD;
    uint32_t blendFactor = 0xFFFFFFFF;
    uint32_t textureFactor = 0xFFFFFFFF;
    DWORD colorOp = D3DTOP_MODULATE, colorArg1 = D3DTA_TEXTURE, colorArg2 = D3DTA_CURRENT;
    DWORD alphaOp = D3DTOP_SELECTARG1, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = D3DTA_CURRENT;
    StageMode colorMode = StageMode::kGeneric, alphaMode = StageMode::kGeneric;
    Texture texture;

    // Sets the stage modes from the ops and arguments.
    void ChooseStageModes();

    // a x b / 255, rounded.
    static int Mul255(int a, int b) {
        const int x = a * b + 128;
        return (x + (x >> 8)) >> 8;
    }
    // v within [low, high] with the vector units' min and max: NaN gives low. The span loops' vector
    // form works lane by lane with exactly these operations, so that both give the same pixels.
    static float ClampTo(float v, float low, float high) {
        v = v > low ? v : low;
        return v < high ? v : high;
    }
    static int Clamp255(float v) { return static_cast<int>(ClampTo(v, 0.0f, 255.0f)); }
    static int DepthValue(float z) { return static_cast<int>(ClampTo(z, 0.0f, 1.0f) * 65535.0f + 0.5f); }
    static int Floor(float v) {
        const int i = static_cast<int>(v);
        return i - (v < static_cast<float>(i) ? 1 : 0);
    }
    // Nearest integer, ties to even, for |v| below 2^31.
    static int RoundToInt(float v) {
        constexpr float kNoFraction = 8388608.0f;  // 2^23: sums this large keep no fraction bits
        if (v >= 0.0f && v < kNoFraction) v = (v + kNoFraction) - kNoFraction;
        if (v < 0.0f && v > -kNoFraction) v = (v - kNoFraction) + kNoFraction;
        return static_cast<int>(v);
    }
    // Texture coordinates beyond this many texels (in 1/256 texel for filtering) are held there.
    static constexpr float kTexelLimit = 1073741824.0f;  // 2^30
    // The texel column or row of coordinate c for point sampling.
    static int PointTexel(float c, int size) {
        return Floor(ClampTo(c * static_cast<float>(size), -kTexelLimit, kTexelLimit));
    }
    // Coordinate c in 1/256 texel relative to the texel centres, for bilinear filtering.
    static int FilterTexel(float c, int size) {
        return RoundToInt(ClampTo(c * (static_cast<float>(size) * 256.0f) - 128.0f - 0.5f, -kTexelLimit, kTexelLimit));
    }
    static bool Compare(DWORD func, int value, int reference) {
        switch (func) {
            case D3DCMP_NEVER: return false;
            case D3DCMP_LESS: return value < reference;
            case D3DCMP_EQUAL: return value == reference;
            case D3DCMP_LESSEQUAL: return value <= reference;
            case D3DCMP_GREATER: return value > reference;
            case D3DCMP_NOTEQUAL: return value != reference;
            case D3DCMP_GREATEREQUAL: return value >= reference;
            default: return true;
        }
    }
    static uint32_t Lerp(uint32_t a, uint32_t b, uint32_t t) {  // t in 0..256, per byte, rounded
        const uint32_t rb = ((a & 0xFF00FF) * (256 - t) + (b & 0xFF00FF) * t + 0x800080) >> 8 & 0xFF00FF;
        const uint32_t ag = (((a >> 8) & 0xFF00FF) * (256 - t) + ((b >> 8) & 0xFF00FF) * t + 0x800080) & 0xFF00FF00;
        return rb | ag;
    }

    // Texture colour times diffuse (channels 0..255 as floats), the texture's alpha kept.
    static uint32_t ModulateOpaque(uint32_t texel, float r, float g, float b) {
        return (texel & 0xFF000000u) | static_cast<uint32_t>(Mul255(int(texel >> 16) & 0xFF, Clamp255(r))) << 16 |
               static_cast<uint32_t>(Mul255(int(texel >> 8) & 0xFF, Clamp255(g))) << 8 |
               static_cast<uint32_t>(Mul255(int(texel) & 0xFF, Clamp255(b)));
    }

    // Texture times diffuse (alpha times diffuse alpha when modulateAlpha) blended over dst with
    // source alpha and its inverse on all four channels, or on the colour channels only where
    // destAlpha (0..255) weighs the destination's alpha.
    static void BlendModulated(uint32_t texel, float r, float g, float b, float a, bool modulateAlpha, int destAlpha,
                               uint32_t& dst) {
        const int diffuse[4] = {Clamp255(b), Clamp255(g), Clamp255(r), modulateAlpha ? Clamp255(a) : 255};
        int src[4];
        for (int c = 0; c < 4; ++c) src[c] = Mul255(int(texel >> (8 * c)) & 0xFF, diffuse[c]);
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            const int d = int(dst >> (8 * c)) & 0xFF;
            const int weight = c == 3 && destAlpha >= 0 ? destAlpha : 255 - src[3];
            out |= static_cast<uint32_t>(std::min(255, Mul255(src[c], src[3]) + Mul255(d, weight))) << (8 * c);
        }
        dst = out;
    }

    // Bilinear blend of texels a b (top row) and c d (bottom row), weights 0..255 towards b/d and c/d,
    // cut to 7 bits (as the vector form's 16-bit products need). Each step is from + ((to - from) * w + 64)
    // >> 7 on every channel, written as (from * (128 - w) + to * w + 64) >> 7 on two channels at a time:
    // the sums stay below 2^15, so channels 16 bits apart do not touch.
    static uint32_t Bilinear(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t wu, uint32_t wv) {
        const uint32_t su = wu >> 1, sv = wv >> 1;
        const auto lerp = [](uint32_t from, uint32_t to, uint32_t w) {
            return ((from * (128 - w) + to * w + 0x00400040u) >> 7) & 0x00FF00FFu;
        };
        const auto pairs = [&](int shift) {
            const auto channels = [shift](uint32_t texel) { return (texel >> shift) & 0x00FF00FFu; };
            return lerp(lerp(channels(a), channels(c), sv), lerp(channels(b), channels(d), sv), su) << shift;
        };
        return pairs(0) | pairs(8);
    }
    static int Address(int i, int size, int mask, bool wrap) {
        if (mask >= 0) return i & mask;
        if (wrap) {
            const int m = i % size;
            return m < 0 ? m + size : m;
        }
        return i < 0 ? 0 : i >= size ? size - 1 : i;
    }

    [[gnu::always_inline]] uint32_t Sample(float u, float v, bool linear) const {
        const Texture& t = texture;
        if (!linear) {
            const int x = Address(PointTexel(u, t.width), t.width, t.maskU, t.wrapU);
            const int y = Address(PointTexel(v, t.height), t.height, t.maskV, t.wrapV);
            return t.texels[y * t.pitch + x];
        }
        const int fu = FilterTexel(u, t.width), fv = FilterTexel(v, t.height);
        const int iu = fu >> 8, iv = fv >> 8;
        const uint32_t wu = static_cast<uint32_t>(fu & 255), wv = static_cast<uint32_t>(fv & 255);
        const int x0 = Address(iu, t.width, t.maskU, t.wrapU), x1 = Address(iu + 1, t.width, t.maskU, t.wrapU);
        const int y0 = Address(iv, t.height, t.maskV, t.wrapV), y1 = Address(iv + 1, t.height, t.maskV, t.wrapV);
        const uint32_t* row0 = t.texels + y0 * t.pitch;
        const uint32_t* row1 = t.texels + y1 * t.pitch;
        return Bilinear(row0[x0], row0[x1], row1[x0], row1[x1], wu, wv);
    }

    // Any stage set-up, argument by argument.
    int Argument(DWORD arg, int channel, const int tex[4], const int diffuse[4]) const;
    int Generic(DWORD op, DWORD arg1, DWORD arg2, int channel, const int tex[4], const int diffuse[4]) const;
    void Blend(const int src[4], uint32_t& dst) const;

    // Set-ups with a hard-wired pixel path: depth test LESSEQUAL, texture times diffuse; kOpaque: depth
    // writes, no blending, the texture's alpha; kBlended: blending by source alpha and its inverse on
    // all channels (the destination's alpha may be weighed by the blend factor's instead), the texture's
    // alpha or its product with the diffuse alpha; kTested: kOpaque with the alpha test. Only kTested has
    // an alpha test.
    enum class FastPath { kNone, kOpaque, kBlended, kTested };
    FastPath ChooseFastPath() const {
        if (!zTest || zFunc != D3DCMP_LESSEQUAL || colorMode != StageMode::kModulate) return FastPath::kNone;
        if (alphaTest)
            return !blend && zWrite && alphaMode == StageMode::kTexture ? FastPath::kTested : FastPath::kNone;
        if (!blend && zWrite && alphaMode == StageMode::kTexture) return FastPath::kOpaque;
        const bool overBlend = srcBlend == D3DBLEND_SRCALPHA && destBlend == D3DBLEND_INVSRCALPHA &&
                               blendOp == D3DBLENDOP_ADD && srcBlendAlpha == D3DBLEND_SRCALPHA &&
                               (destBlendAlpha == D3DBLEND_INVSRCALPHA || destBlendAlpha == D3DBLEND_BLENDFACTOR) &&
                               blendOpAlpha == D3DBLENDOP_ADD;
        if (blend && overBlend && (alphaMode == StageMode::kTexture || alphaMode == StageMode::kModulate))
            return FastPath::kBlended;
        return FastPath::kNone;
    }
    // kBlended: the weight of the destination's alpha, or -1 for the inverse source alpha.
    int DestAlphaWeight() const {
        return destBlendAlpha == D3DBLEND_BLENDFACTOR ? static_cast<int>(blendFactor >> 24) : -1;
    }

    // Shades one pixel and writes colour and depth; colour channels 0..255, z 0..1.
    template <bool kTextured, FastPath kPath = FastPath::kNone>
    [[gnu::always_inline]] void Shade(uint32_t* color, uint16_t* depth, float z, float r, float g, float b, float a,
                                      float u, float v, bool linear) const {
        int zValue = 0;
        if (kPath != FastPath::kNone || zTest) {
            zValue = DepthValue(z);
            if (!Compare(kPath != FastPath::kNone ? D3DCMP_LESSEQUAL : zFunc, zValue, *depth)) return;
        }
        if constexpr (kPath == FastPath::kOpaque || kPath == FastPath::kTested) {
            const uint32_t texel = kTextured ? Sample(u, v, linear) : 0xFFFFFFFFu;
            if (kPath == FastPath::kTested && !Compare(alphaFunc, static_cast<int>(texel >> 24), alphaRef)) return;
            *color = ModulateOpaque(texel, r, g, b);
            *depth = static_cast<uint16_t>(zValue);
            return;
        }
        if constexpr (kPath == FastPath::kBlended) {
            BlendModulated(kTextured ? Sample(u, v, linear) : 0xFFFFFFFFu, r, g, b, a,
                           alphaMode == StageMode::kModulate, DestAlphaWeight(), *color);
            if (zWrite) *depth = static_cast<uint16_t>(zValue);
            return;
        }
        const int diffuse[4] = {Clamp255(r), Clamp255(g), Clamp255(b), Clamp255(a)};
        const uint32_t texel = kTextured ? Sample(u, v, linear) : 0xFFFFFFFFu;
        const int tex[4] = {int(texel >> 16) & 0xFF, int(texel >> 8) & 0xFF, int(texel) & 0xFF, int(texel >> 24)};
        int out[4];
        switch (colorMode) {
            case StageMode::kTexture: out[0] = tex[0], out[1] = tex[1], out[2] = tex[2]; break;
            case StageMode::kDiffuse: out[0] = diffuse[0], out[1] = diffuse[1], out[2] = diffuse[2]; break;
            case StageMode::kModulate:
                for (int c = 0; c < 3; ++c) out[c] = Mul255(tex[c], diffuse[c]);
                break;
            default:
                for (int c = 0; c < 3; ++c) out[c] = Generic(colorOp, colorArg1, colorArg2, c, tex, diffuse);
        }
        switch (alphaMode) {
            case StageMode::kTexture: out[3] = tex[3]; break;
            case StageMode::kDiffuse: out[3] = diffuse[3]; break;
            case StageMode::kModulate: out[3] = Mul255(tex[3], diffuse[3]); break;
            default: out[3] = Generic(alphaOp, alphaArg1, alphaArg2, 3, tex, diffuse);
        }
        if (alphaTest && !Compare(alphaFunc, out[3], alphaRef)) return;
        if (blend)
            Blend(out, *color);
        else
            *color = static_cast<uint32_t>(out[3]) << 24 | static_cast<uint32_t>(out[0]) << 16 |
                     static_cast<uint32_t>(out[1]) << 8 | static_cast<uint32_t>(out[2]);
        if (zWrite) *depth = static_cast<uint16_t>(zValue);
    }
};

}  // namespace d3d
