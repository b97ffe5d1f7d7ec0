// The span loop eight pixels at a time; this file alone is built for AVX2 and is only called after the
// CPU has been asked. It calls no inline function shared with other files, so that no copy built for
// AVX2 can stand in for theirs.
#include "platform/d3d/SpanShader.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace d3d {
namespace {

// Eight pixels in 16-bit channel lanes (B, G, R, A): pixels 0, 1, 4, 5 in lo, 2, 3, 6, 7 in hi (the
// order of the 128-bit halves' unpacking).
struct Octet {
    __m256i lo, hi;
};

__m256 Clamp(__m256 v, float low, float high) {
    return _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(low)), _mm256_set1_ps(high));
}

// As PixelPipe::Floor.
__m256i Floor(__m256 v) {
    const __m256i truncated = _mm256_cvttps_epi32(v);
    return _mm256_add_epi32(truncated,
                            _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_cvtepi32_ps(truncated), _CMP_LT_OQ)));
}

// As PixelPipe::Address for power-of-two wraps and clamps (the only set-ups sent here).
__m256i Address(__m256i i, int size, int mask) {
    if (mask >= 0) return _mm256_and_si256(i, _mm256_set1_epi32(mask));
    return _mm256_max_epi32(_mm256_min_epi32(i, _mm256_set1_epi32(size - 1)), _mm256_setzero_si256());
}

Octet Widen(__m256i pixels) {
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(pixels, zero), _mm256_unpackhi_epi8(pixels, zero)};
}

Octet SpreadWeights(__m256i w) {
    const __m256i packed = _mm256_packs_epi32(w, w);
    const __m256i pairs = _mm256_unpacklo_epi16(packed, packed);
    return {_mm256_unpacklo_epi32(pairs, pairs), _mm256_unpackhi_epi32(pairs, pairs)};
}

__m256i Lerp7(__m256i from, __m256i to, __m256i w) {
    const __m256i scaled =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(to, from), w), _mm256_set1_epi16(64));
    return _mm256_add_epi16(from, _mm256_srai_epi16(scaled, 7));
}

__m256i Mul255(__m256i a, __m256i b) {
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

__m256i Gather(const uint32_t* texels, __m256i x, __m256i y, int pitch) {
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(pitch)), x);
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), index, 4);
}

Octet Sample(const PixelPipe::Texture& t, __m256 u, __m256 v, bool linear) {
    if (!linear) {
        const auto texel = [](__m256 c, int size) {
            return Floor(Clamp(_mm256_mul_ps(c, _mm256_set1_ps(float(size))), -PixelPipe::kTexelLimit,
                               PixelPipe::kTexelLimit));
        };
        return Widen(Gather(t.texels, Address(texel(u, t.width), t.width, t.maskU),
                            Address(texel(v, t.height), t.height, t.maskV), t.pitch));
    }
    const auto fixed = [](__m256 c, int size) {
        const __m256 scaled = _mm256_sub_ps(
            _mm256_sub_ps(_mm256_mul_ps(c, _mm256_set1_ps(float(size) * 256.0f)), _mm256_set1_ps(128.0f)),
            _mm256_set1_ps(0.5f));
        return _mm256_cvtps_epi32(Clamp(scaled, -PixelPipe::kTexelLimit, PixelPipe::kTexelLimit));
    };
    const __m256i fu = fixed(u, t.width), fv = fixed(v, t.height);
    const __m256i iu = _mm256_srai_epi32(fu, 8), iv = _mm256_srai_epi32(fv, 8), one = _mm256_set1_epi32(1);
    const __m256i left = Address(iu, t.width, t.maskU), right = Address(_mm256_add_epi32(iu, one), t.width, t.maskU);
    const __m256i top = Address(iv, t.height, t.maskV), bottom = Address(_mm256_add_epi32(iv, one), t.height, t.maskV);
    const Octet a = Widen(Gather(t.texels, left, top, t.pitch)), b = Widen(Gather(t.texels, right, top, t.pitch));
    const Octet c = Widen(Gather(t.texels, left, bottom, t.pitch)), d = Widen(Gather(t.texels, right, bottom, t.pitch));
    const __m256i byte = _mm256_set1_epi32(255);
    const Octet wu = SpreadWeights(_mm256_srli_epi32(_mm256_and_si256(fu, byte), 1));
    const Octet wv = SpreadWeights(_mm256_srli_epi32(_mm256_and_si256(fv, byte), 1));
    return {Lerp7(Lerp7(a.lo, c.lo, wv.lo), Lerp7(b.lo, d.lo, wv.lo), wu.lo),
            Lerp7(Lerp7(a.hi, c.hi, wv.hi), Lerp7(b.hi, d.hi, wv.hi), wu.hi)};
}

// The span's planes as vectors, for pixels first + 0..7.
struct Planes {
    __m256 start[8], step[8];
};

template <PixelPipe::FastPath kPath>
void ShadeOctet(const PixelPipe& pipe, const Planes& planes, int first, __m256i valid, bool linear, uint32_t* color,
                uint16_t* depth) {
    const __m256 offset = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const auto attribute = [&](int k) { return _mm256_add_ps(planes.start[k], _mm256_mul_ps(planes.step[k], offset)); };
    const __m256i z = _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(Clamp(attribute(0), 0.0f, 1.0f), _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)));
    const __m128i oldDepth16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth));
    const __m256i pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(z, _mm256_cvtepu16_epi32(oldDepth16)), valid);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(pass)) == 0) return;

    const __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), attribute(1));
    const auto channel = [&](int k) {
        return _mm256_cvttps_epi32(Clamp(_mm256_mul_ps(attribute(k), w), 0.0f, 255.0f));
    };
    const bool modulateAlpha =
        kPath == PixelPipe::FastPath::kBlended && pipe.alphaMode == PixelPipe::StageMode::kModulate;
    const __m256i alpha = modulateAlpha ? channel(5) : _mm256_set1_epi32(255);
    const __m256i diffuse =
        _mm256_or_si256(_mm256_or_si256(channel(4), _mm256_slli_epi32(channel(3), 8)),
                        _mm256_or_si256(_mm256_slli_epi32(channel(2), 16), _mm256_slli_epi32(alpha, 24)));
    const Octet texel = Sample(pipe.texture, _mm256_mul_ps(attribute(6), w), _mm256_mul_ps(attribute(7), w), linear);
    const Octet light = Widen(diffuse);
    const Octet source = {Mul255(texel.lo, light.lo), Mul255(texel.hi, light.hi)};

    const __m256i oldColor = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(color));
    __m256i out;
    if constexpr (kPath == PixelPipe::FastPath::kOpaque) {
        out = _mm256_packus_epi16(source.lo, source.hi);
    } else {
        const Octet old = Widen(oldColor);
        const auto over = [](__m256i src, __m256i dst) {
            const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src, 0xFF), 0xFF);
            return _mm256_add_epi16(Mul255(src, a), Mul255(dst, _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
        };
        out = _mm256_packus_epi16(over(source.lo, old.lo), over(source.hi, old.hi));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(color), _mm256_blendv_epi8(oldColor, out, pass));
    if (kPath == PixelPipe::FastPath::kOpaque || pipe.zWrite) {
        const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(z), _mm256_extracti128_si256(z, 1));
        const __m128i mask = _mm_packs_epi32(_mm256_castsi256_si128(pass), _mm256_extracti128_si256(pass, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(depth), _mm_blendv_epi8(oldDepth16, packed, mask));
    }
}

}  // namespace

template <PixelPipe::FastPath kPath>
void ShadeSpanAvx2(const PixelPipe& pipe, const Span& span, bool linear) {
    Planes planes;
    for (int k = 0; k < 8; ++k) {
        planes.start[k] = _mm256_set1_ps(span.start[k]);
        planes.step[k] = _mm256_set1_ps(span.step[k]);
    }
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int i = 0;
    for (; i < span.count && i + 8 <= span.room; i += 8) {
        const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(span.count - i), lanes);
        ShadeOctet<kPath>(pipe, planes, i, valid, linear, span.color + i, span.depth + i);
    }
    const int rest = span.count - i;
    if (rest <= 0) return;
    // At the row's end: through an eight-pixel copy, so that nothing past the row is touched.
    alignas(32) uint32_t color[8] = {};
    alignas(16) uint16_t depth[8] = {};
    for (int k = 0; k < rest; ++k) color[k] = span.color[i + k], depth[k] = span.depth[i + k];
    ShadeOctet<kPath>(pipe, planes, i, _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), lanes), linear, color, depth);
    for (int k = 0; k < rest; ++k) span.color[i + k] = color[k], span.depth[i + k] = depth[k];
}

template void ShadeSpanAvx2<PixelPipe::FastPath::kOpaque>(const PixelPipe&, const Span&, bool);
template void ShadeSpanAvx2<PixelPipe::FastPath::kBlended>(const PixelPipe&, const Span&, bool);

}  // namespace d3d

#endif
