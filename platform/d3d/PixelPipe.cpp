/*
 * Carries out the parts of a pixel's shading that depend on arbitrary render states: the general
 * texture stage and the blend with the destination. ChooseStageModes sorts the stage's set-up into
 * the common cases ahead of the pixels, and Generic with Argument serves what is left over.
 * Channels are integers from 0 to 255 in the order red, green, blue, alpha, and Mul255 treats 255
 * as one.
 */
#include "platform/d3d/PixelPipe.h"

namespace d3d {
namespace {

void Unpack(uint32_t c, int out[4]) {
    out[0] = (c >> 16) & 0xFF;
    out[1] = (c >> 8) & 0xFF;
    out[2] = c & 0xFF;
    out[3] = c >> 24;
}

// The whole argument is compared, modifier bits included, so a complemented or alpha-replicated
// diffuse fails here and ends up in the generic mode.
bool IsDiffuse(DWORD arg) { return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT; }

PixelPipe::StageMode ModeOf(DWORD op, DWORD arg1, DWORD arg2) {
    using Mode = PixelPipe::StageMode;
    // All bits set stands for an op that selects neither argument.
    const DWORD selected = op == D3DTOP_SELECTARG1 ? arg1 : op == D3DTOP_SELECTARG2 ? arg2 : 0xFFFFFFFF;
    if (selected == D3DTA_TEXTURE) return Mode::kTexture;
    if (selected != 0xFFFFFFFF && IsDiffuse(selected)) return Mode::kDiffuse;
    if (op == D3DTOP_MODULATE && ((arg1 == D3DTA_TEXTURE && IsDiffuse(arg2)) || (arg2 == D3DTA_TEXTURE && IsDiffuse(arg1))))
        return Mode::kModulate;
    if (op == D3DTOP_DISABLE) return Mode::kDiffuse;
    return Mode::kGeneric;
}

}  // namespace

// Has to run after the ops and arguments are set and before ChooseFastPath, which reads both
// modes.
void PixelPipe::ChooseStageModes() {
    colorMode = ModeOf(colorOp, colorArg1, colorArg2);
    alphaMode = ModeOf(alphaOp, alphaArg1, alphaArg2);
}

int PixelPipe::Argument(DWORD arg, int channel, const int tex[4], const int diffuse[4]) const {
    int value;
    // Replication takes the alpha channel for every channel asked for.
    const int c = (arg & D3DTA_ALPHAREPLICATE) ? 3 : channel;
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_TEXTURE: value = tex[c]; break;
        case D3DTA_TFACTOR: {
            int factor[4];
            Unpack(textureFactor, factor);
            value = factor[c];
            break;
        }
        // The pipe carries no specular colour, so it reads as black, or as 255 once complemented.
        case D3DTA_SPECULAR: value = 0; break;
        default: value = diffuse[c]; break;  // diffuse and current are one at the first stage
    }
    // The complement comes last and so applies to the replicated alpha as well.
    return (arg & D3DTA_COMPLEMENT) ? 255 - value : value;
}

int PixelPipe::Generic(DWORD op, DWORD arg1, DWORD arg2, int channel, const int tex[4], const int diffuse[4]) const {
    // Evaluated on demand: a selecting op never computes the other argument.
    const auto a = [&] { return Argument(arg1, channel, tex, diffuse); };
    const auto b = [&] { return Argument(arg2, channel, tex, diffuse); };
    switch (op) {
        case D3DTOP_SELECTARG1: return a();
        case D3DTOP_SELECTARG2: return b();
        case D3DTOP_MODULATE: return Mul255(a(), b());
        // Scaled after the rounded product and then held at 255: 200 times 200 gives 157, doubled
        // 314, stored as 255.
        case D3DTOP_MODULATE2X: return std::min(255, 2 * Mul255(a(), b()));
        case D3DTOP_MODULATE4X: return std::min(255, 4 * Mul255(a(), b()));
        case D3DTOP_ADD: return std::min(255, a() + b());
        default: return diffuse[channel];
    }
}

void PixelPipe::Blend(const int src[4], uint32_t& dstPixel) const {
    // The destination is unpacked before anything is written, as factors of one channel may need
    // its alpha.
    int dst[4], factorColor[4];
    Unpack(dstPixel, dst);
    Unpack(blendFactor, factorColor);
    const auto factor = [&](DWORD type, int channel) {
        switch (type) {
            case D3DBLEND_ZERO: return 0;
            // Mul255 by 255 returns its other operand unchanged, so ONE loses nothing.
            case D3DBLEND_ONE: return 255;
            case D3DBLEND_SRCCOLOR: return src[channel];
            case D3DBLEND_INVSRCCOLOR: return 255 - src[channel];
            case D3DBLEND_SRCALPHA: return src[3];
            case D3DBLEND_INVSRCALPHA: return 255 - src[3];
            case D3DBLEND_DESTALPHA: return dst[3];
            case D3DBLEND_INVDESTALPHA: return 255 - dst[3];
            case D3DBLEND_DESTCOLOR: return dst[channel];
            case D3DBLEND_INVDESTCOLOR: return 255 - dst[channel];
            case D3DBLEND_SRCALPHASAT: return channel == 3 ? 255 : std::min(src[3], 255 - dst[3]);
            case D3DBLEND_BLENDFACTOR: return factorColor[channel];
            case D3DBLEND_INVBLENDFACTOR: return 255 - factorColor[channel];
            default: return 255;
        }
    };
    const auto combine = [](DWORD op, int s, int d) {
        switch (op) {
            case D3DBLENDOP_SUBTRACT: return std::max(0, s - d);
            case D3DBLENDOP_REVSUBTRACT: return std::max(0, d - s);
            case D3DBLENDOP_MIN: return std::min(s, d);
            case D3DBLENDOP_MAX: return std::max(s, d);
            default: return std::min(255, s + d);
        }
    };
    int result[4];
    // Colour and alpha have their own factors and ops. With source alpha over its inverse, a
    // source of 200 at alpha 128 over 100 gives 100 + 50 = 150.
    for (int c = 0; c < 3; ++c)
        result[c] = combine(blendOp, Mul255(src[c], factor(srcBlend, c)), Mul255(dst[c], factor(destBlend, c)));
    result[3] =
        combine(blendOpAlpha, Mul255(src[3], factor(srcBlendAlpha, 3)), Mul255(dst[3], factor(destBlendAlpha, 3)));
    dstPixel = static_cast<uint32_t>(result[3]) << 24 | static_cast<uint32_t>(result[0]) << 16 |
               static_cast<uint32_t>(result[1]) << 8 | static_cast<uint32_t>(result[2]);
}

}  // namespace d3d
