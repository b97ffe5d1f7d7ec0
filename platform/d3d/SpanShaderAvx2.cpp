// The span loop eight pixels at a time; this file alone is built for AVX2 and is only called after the
// CPU has been asked. It calls no inline function shared with other files, so that no copy built for
// AVX2 can stand in for theirs.
#include "platform/d3d/SpanShader.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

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

// The texture's sampling constants in lanes, made once per call.
struct Lookup {
    __m256 scaleU, scaleV;  // texels per unit, times 256 where filtering
    bool wrapU, wrapV;      // power-of-two wraps: and with the last texel; else clamps to it
    __m256i lastU, lastV;
    __m256i pitch;  // pitch | 1 << 16, see TexelIndex

    Lookup(const PixelPipe::Texture& t, bool linear) {
        const float scale = linear ? 256.0f : 1.0f;
        scaleU = _mm256_set1_ps(float(t.width) * scale);
        scaleV = _mm256_set1_ps(float(t.height) * scale);
        wrapU = t.maskU >= 0;
        wrapV = t.maskV >= 0;
        lastU = _mm256_set1_epi32(t.width - 1);
        lastV = _mm256_set1_epi32(t.height - 1);
        pitch = _mm256_set1_epi32(t.pitch | 1 << 16);
    }
};

// As PixelPipe::Address for power-of-two wraps and clamps (the only set-ups sent here).
__m256i Address(__m256i i, bool wrap, __m256i last) {
    if (wrap) return _mm256_and_si256(i, last);
    return _mm256_max_epi32(_mm256_min_epi32(i, last), _mm256_setzero_si256());
}

Octet Widen(__m256i pixels) {
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(pixels, zero), _mm256_unpackhi_epi8(pixels, zero)};
}

// Rounded blends of byte pairs (from, to) in each 16-bit lane, (from * (128 - w) + to * w + 64) >> 7,
// which is PixelPipe's from + ((to - from) * w + 64 >> 7) for every from, to in 0..255 and w in 0..127:
// pairs holds the bytes less 128 (signed), weights the bytes (128 - w, w). Nothing saturates.
__m256i Blend7(__m256i weights, __m256i pairs) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(weights, pairs), _mm256_set1_epi16(128 * 128 + 64)),
                             7);
}

// Each pixel's weight pair at byte kAt of its 32 bits, for the 16-bit channel lanes of an Octet.
template <int kAt>
Octet SpreadPairs(__m256i pairs) {
    const auto control = [](int first, int second) {
        const char f0 = char(first), f1 = char(first + 1), s0 = char(second), s1 = char(second + 1);
        return _mm256_setr_epi8(f0, f1, f0, f1, f0, f1, f0, f1, s0, s1, s0, s1, s0, s1, s0, s1, f0, f1, f0, f1, f0, f1,
                                f0, f1, s0, s1, s0, s1, s0, s1, s0, s1);
    };
    return {_mm256_shuffle_epi8(pairs, control(kAt, kAt + 4)), _mm256_shuffle_epi8(pairs, control(kAt + 8, kAt + 12))};
}

__m256i Mul255(__m256i a, __m256i b) {
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// The lanes whose alpha (the top byte) passes the alpha test, as PixelPipe::Compare.
__m256i AlphaPasses(__m256i pixels, DWORD func, int reference) {
    const __m256i alpha = _mm256_srli_epi32(pixels, 24), ref = _mm256_set1_epi32(reference);
    const __m256i all = _mm256_set1_epi32(-1);
    switch (func) {
        case D3DCMP_NEVER: return _mm256_setzero_si256();
        case D3DCMP_LESS: return _mm256_cmpgt_epi32(ref, alpha);
        case D3DCMP_EQUAL: return _mm256_cmpeq_epi32(alpha, ref);
        case D3DCMP_LESSEQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(alpha, ref), all);
        case D3DCMP_GREATER: return _mm256_cmpgt_epi32(alpha, ref);
        case D3DCMP_NOTEQUAL: return _mm256_xor_si256(_mm256_cmpeq_epi32(alpha, ref), all);
        case D3DCMP_GREATEREQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(ref, alpha), all);
        default: return all;
    }
}

// y * pitch + x; pitch and coordinates below 2^15, so that this is one multiply-add of 16-bit pairs.
__m256i TexelIndex(__m256i x, __m256i y, __m256i pitch) {
    return _mm256_madd_epi16(_mm256_or_si256(y, _mm256_slli_epi32(x, 16)), pitch);
}

// One octet between the two halves of its shading: after the depth test and the texel addressing, before
// the texel loads. Shading a batch of octets in two sweeps keeps the loads of many octets in flight.
struct Pending {
    __m256i pass, z, diffuse;
    __m256i index[4];  // texels left-top, right-top, left-bottom, right-bottom (point sampling: the first)
    bool adjacent;     // bilinear: every right texel follows its left one in memory
    __m256i weights;   // bilinear: 7-bit weights w towards right (low half) and bottom (high half), each
                       // as the byte pair (128 - w, w)
    uint32_t* color;  // the row's pixels or the copies below
    uint16_t* depth;
    uint32_t* rowColor;
    uint16_t* rowDepth;
    int copied;  // at a row's end: pixels shaded in the copies and written back, else 0
    // Two short rows in one octet: the lanes of the second row and where its pixels lie less the lanes
    // of the first, so that lane j is at color2 + j. Octets of one row read and write only color and depth.
    bool paired;
    __m256i second;
    uint32_t* color2;
    uint16_t* depth2;
    alignas(32) uint32_t colorCopy[8];
    alignas(16) uint16_t depthCopy[8];
};

// Eight depth values of the octet's pixels (lanes of the second row from its own row).
template <bool kPaired>
__m128i LoadDepth(const Pending& p) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.depth));
    if (!kPaired) return first;
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.depth2));
    const __m128i mask = _mm_packs_epi32(_mm256_castsi256_si128(p.second), _mm256_extracti128_si256(p.second, 1));
    return _mm_blendv_epi8(first, second, mask);
}

// Texel indices of PixelPipe::Sample at eight pixels, and the bilinear weights.
template <bool kLinear>
[[gnu::always_inline]] inline void Locate(const Lookup& t, __m256 u, __m256 v, Pending& p) {
    if (!kLinear) {
        const auto texel = [](__m256 c, __m256 scale) {
            return Floor(Clamp(_mm256_mul_ps(c, scale), -PixelPipe::kTexelLimit, PixelPipe::kTexelLimit));
        };
        p.index[0] = TexelIndex(Address(texel(u, t.scaleU), t.wrapU, t.lastU),
                                Address(texel(v, t.scaleV), t.wrapV, t.lastV), t.pitch);
        return;
    }
    const auto fixed = [](__m256 c, __m256 scale) {
        const __m256 scaled =
            _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(c, scale), _mm256_set1_ps(128.0f)), _mm256_set1_ps(0.5f));
        return _mm256_cvtps_epi32(Clamp(scaled, -PixelPipe::kTexelLimit, PixelPipe::kTexelLimit));
    };
    const __m256i fu = fixed(u, t.scaleU), fv = fixed(v, t.scaleV);
    const __m256i iu = _mm256_srai_epi32(fu, 8), iv = _mm256_srai_epi32(fv, 8), one = _mm256_set1_epi32(1);
    const __m256i left = Address(iu, t.wrapU, t.lastU), right = Address(_mm256_add_epi32(iu, one), t.wrapU, t.lastU);
    const __m256i top = Address(iv, t.wrapV, t.lastV), bottom = Address(_mm256_add_epi32(iv, one), t.wrapV, t.lastV);
    p.adjacent = _mm256_movemask_epi8(_mm256_cmpeq_epi32(right, _mm256_add_epi32(left, one))) == -1;
    p.index[0] = TexelIndex(left, top, t.pitch);
    p.index[1] = TexelIndex(right, top, t.pitch);
    p.index[2] = TexelIndex(left, bottom, t.pitch);
    p.index[3] = TexelIndex(right, bottom, t.pitch);
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i weights = _mm256_or_si256(_mm256_srli_epi32(_mm256_and_si256(fu, byte), 1),
                                            _mm256_slli_epi32(_mm256_srli_epi32(_mm256_and_si256(fv, byte), 1), 16));
    // Each weight w as the byte pair (128 - w, w): 255 * w + 128.
    p.weights = _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(weights, 8), weights),
                                 _mm256_set1_epi32(0x00800080));
}

// The filtered texels of PixelPipe::Sample at eight pixels.
template <bool kLinear>
[[gnu::always_inline]] inline Octet Sample(const uint32_t* texels, const Pending& p) {
    const auto gather = [texels](__m256i index) {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), index, 4);
    };
    if (!kLinear) return Widen(gather(p.index[0]));
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    __m256i a, b, c, d;
    if (p.adjacent) {
        // Each left texel with its right neighbour in one 64-bit load, the eight loads one by one: a gather
        // takes longer than its loads.
        const auto pairs = [texels](__m256i index, __m256i& left, __m256i& right) {
            alignas(32) int at[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
            const auto two = [&](int j) {
                const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + at[j]));
                return _mm_castpd_ps(
                    _mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(texels + at[j + 1])));
            };
            const auto four = [&](int j) {
                return _mm256_insertf128_ps(_mm256_castps128_ps256(two(j)), two(j + 2), 1);
            };
            const __m256 first = four(0), second = four(4);
            // Lanes 0 1 4 5 | 2 3 6 7 in 64-bit pairs, put back in order.
            const auto order = [](__m256 v) {
                return _mm256_permute4x64_epi64(_mm256_castps_si256(v), _MM_SHUFFLE(3, 1, 2, 0));
            };
            left = order(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
            right = order(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
        };
        pairs(p.index[0], a, b);
        pairs(p.index[2], c, d);
        a = _mm256_xor_si256(a, bias);
        b = _mm256_xor_si256(b, bias);
        c = _mm256_xor_si256(c, bias);
        d = _mm256_xor_si256(d, bias);
    } else {
        const auto biased = [&](int i) { return _mm256_xor_si256(gather(p.index[i]), bias); };
        a = biased(0), b = biased(1), c = biased(2), d = biased(3);
    }
    const Octet wu = SpreadPairs<0>(p.weights), wv = SpreadPairs<2>(p.weights);
    // Top to bottom, then left to right; each 16-bit result is below 256.
    const Octet left = {Blend7(wv.lo, _mm256_unpacklo_epi8(a, c)), Blend7(wv.hi, _mm256_unpackhi_epi8(a, c))};
    const Octet right = {Blend7(wv.lo, _mm256_unpacklo_epi8(b, d)), Blend7(wv.hi, _mm256_unpackhi_epi8(b, d))};
    const auto across = [&](__m256i from, __m256i to, __m256i weights) {
        return Blend7(weights, _mm256_xor_si256(_mm256_or_si256(from, _mm256_slli_epi16(to, 8)), bias));
    };
    return {across(left.lo, right.lo, wu.lo), across(left.hi, right.hi, wu.hi)};
}

// The octet's light and texel place from its attributes (`attribute(k)`: 1 the perspective divisor,
// 2-5 the diffuse colour and 6-7 the texture place, each divided by it).
template <PixelPipe::FastPath kPath, bool kLinear, class Attribute>
[[gnu::always_inline]] inline void Light(const PixelPipe& pipe, const Lookup& lookup, const Attribute& attribute,
                                         Pending& p) {
    const __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), attribute(1));
    const auto channel = [&](int k) {
        return _mm256_cvttps_epi32(Clamp(_mm256_mul_ps(attribute(k), w), 0.0f, 255.0f));
    };
    const bool modulateAlpha =
        kPath == PixelPipe::FastPath::kBlended && pipe.alphaMode == PixelPipe::StageMode::kModulate;
    const __m256i alpha = modulateAlpha ? channel(5) : _mm256_set1_epi32(255);
    p.diffuse = _mm256_or_si256(_mm256_or_si256(channel(4), _mm256_slli_epi32(channel(3), 8)),
                                _mm256_or_si256(_mm256_slli_epi32(channel(2), 16), _mm256_slli_epi32(alpha, 24)));
    Locate<kLinear>(lookup, _mm256_mul_ps(attribute(6), w), _mm256_mul_ps(attribute(7), w), p);
}

// The first half for the octet's pixels: lane j is pixel first + j of span (those off in valid left alone)
// or, paired, in the lanes of p.second, pixel j - split of the next span; false when none passes the depth
// test.
template <PixelPipe::FastPath kPath, bool kLinear, bool kPaired>
[[gnu::always_inline]] inline bool Prepare(const PixelPipe& pipe, const Lookup& lookup, const Span& span,
                                           const Span& next, int first, int split, __m256i valid, Pending& p) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i firstOffset = _mm256_set1_epi32(first);
    const __m256 offset = _mm256_cvtepi32_ps(_mm256_add_epi32(
        lanes, kPaired ? _mm256_blendv_epi8(firstOffset, _mm256_set1_epi32(-split), p.second) : firstOffset));
    const auto attribute = [&](int k) {
        const __m256 start = _mm256_set1_ps(span.start[k]);
        if (!kPaired) return _mm256_add_ps(start, _mm256_mul_ps(_mm256_set1_ps(span.step[k]), offset));
        const __m256 second = _mm256_castsi256_ps(p.second);
        return _mm256_add_ps(_mm256_blendv_ps(start, _mm256_set1_ps(next.start[k]), second),
                             _mm256_mul_ps(_mm256_set1_ps(span.step[k]), offset));
    };
    p.z = _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(Clamp(attribute(0), 0.0f, 1.0f), _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)));
    p.pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(p.z, _mm256_cvtepu16_epi32(LoadDepth<kPaired>(p))), valid);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(p.pass)) == 0) return false;

    Light<kPath, kLinear>(pipe, lookup, attribute, p);
    return true;
}

// The stage's colours over the old ones as the path has it; kTested takes the lanes failing the alpha test
// out of pass.
template <PixelPipe::FastPath kPath>
[[gnu::always_inline]] inline __m256i Combine(const PixelPipe& pipe, const Octet& source, __m256i oldColor,
                                              __m256i& pass) {
    __m256i out;
    if constexpr (kPath == PixelPipe::FastPath::kOpaque || kPath == PixelPipe::FastPath::kTested) {
        out = _mm256_packus_epi16(source.lo, source.hi);
        if (kPath == PixelPipe::FastPath::kTested)
            pass = _mm256_and_si256(pass, AlphaPasses(out, pipe.alphaFunc, pipe.alphaRef));
    } else {
        const Octet old = Widen(oldColor);
        // The destination's alpha lanes weighed by the pipe's constant where it has one.
        const int destAlpha = pipe.destBlendAlpha == D3DBLEND_BLENDFACTOR ? static_cast<int>(pipe.blendFactor >> 24) : -1;
        const __m256i alphaLanes = destAlpha >= 0
                                       ? _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull))
                                       : _mm256_setzero_si256();
        const __m256i destAlphaWeight = _mm256_set1_epi16(static_cast<short>(destAlpha));
        const auto over = [&](__m256i src, __m256i dst) {
            const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src, 0xFF), 0xFF);
            const __m256i weight =
                _mm256_blendv_epi8(_mm256_sub_epi16(_mm256_set1_epi16(255), a), destAlphaWeight, alphaLanes);
            return _mm256_add_epi16(Mul255(src, a), Mul255(dst, weight));
        };
        out = _mm256_packus_epi16(over(source.lo, old.lo), over(source.hi, old.hi));
    }
    return out;
}

// The second half: texels, the stage, blending and the writes.
template <PixelPipe::FastPath kPath, bool kLinear, bool kPaired>
[[gnu::always_inline]] inline void Finish(const PixelPipe& pipe, Pending& p) {
    const Octet texel = Sample<kLinear>(pipe.texture.texels, p);
    const Octet light = Widen(p.diffuse);
    const Octet source = {Mul255(texel.lo, light.lo), Mul255(texel.hi, light.hi)};
    const __m256i firstColor = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.color));
    const __m256i secondColor =
        kPaired ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.color2)) : firstColor;
    const __m256i oldColor = kPaired ? _mm256_blendv_epi8(firstColor, secondColor, p.second) : firstColor;
    const __m256i out = Combine<kPath>(pipe, source, oldColor, p.pass);
    if (kPaired) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.color2),
                            _mm256_blendv_epi8(secondColor, out, _mm256_and_si256(p.pass, p.second)));
    }
    const __m256i firstLanes = kPaired ? _mm256_andnot_si256(p.second, p.pass) : p.pass;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.color), _mm256_blendv_epi8(firstColor, out, firstLanes));
    if (kPath != PixelPipe::FastPath::kBlended || pipe.zWrite) {
        const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(p.z), _mm256_extracti128_si256(p.z, 1));
        const auto store = [&](uint16_t* depth, __m256i lanes) {
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth));
            const __m128i mask = _mm_packs_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(depth), _mm_blendv_epi8(old, packed, mask));
        };
        if (kPaired) store(p.depth2, _mm256_and_si256(p.pass, p.second));
        store(p.depth, firstLanes);
    }
}

// Finishes the pending octets, writing the copied ones back.
template <PixelPipe::FastPath kPath, bool kLinear>
void FinishAll(const PixelPipe& pipe, Pending* pending, int count) {
    for (Pending* p = pending; p != pending + count; ++p) {
        if (p->paired)
            Finish<kPath, kLinear, true>(pipe, *p);
        else
            Finish<kPath, kLinear, false>(pipe, *p);
        if (p->copied > 0) {
            std::memcpy(p->rowColor, p->colorCopy, sizeof(uint32_t) * size_t(p->copied));
            std::memcpy(p->rowDepth, p->depthCopy, sizeof(uint16_t) * size_t(p->copied));
        }
    }
}

template <PixelPipe::FastPath kPath, bool kLinear>
void Shade(const PixelPipe& pipe, const Span* spans, int count) {
    const Lookup lookup(pipe.texture, kLinear);
    constexpr int kPending = 32;
    Pending pending[kPending];
    int waiting = 0;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int shaded = 0;  // pixels of the span shaded in the octet of the one before
    for (const Span* span = spans; span != spans + count; ++span) {
        const Span* next = span + 1 != spans + count ? span + 1 : span;
        const int from = shaded;
        shaded = 0;
        for (int i = from; i < span->count; i += 8) {
            Pending& p = pending[waiting];
            const int rest = span->count - i;
            p.copied = i + 8 <= span->room ? 0 : rest;
            p.rowColor = span->color + i;
            p.rowDepth = span->depth + i;
            p.color = p.rowColor;
            p.depth = p.rowDepth;
            // A short end and the next row's start share the octet where both rows have room for its
            // eight pixels.
            const bool pairs = rest < 8 && next != span && p.copied == 0 && next->lead >= rest && next->room >= 8 - rest;
            p.paired = pairs;
            bool shading;
            if (pairs) {
                p.second = _mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(rest - 1));
                shaded = std::min(8 - rest, next->count);
                p.color2 = next->color - rest;
                p.depth2 = next->depth - rest;
                shading = Prepare<kPath, kLinear, true>(pipe, lookup, *span, *next, i, rest,
                                                        _mm256_cmpgt_epi32(_mm256_set1_epi32(rest + shaded), lanes), p);
            } else {
                if (p.copied > 0) {
                    // At the row's end: through copies, so that nothing past the row is touched.
                    std::memcpy(p.colorCopy, p.rowColor, sizeof(uint32_t) * size_t(rest));
                    std::memcpy(p.depthCopy, p.rowDepth, sizeof(uint16_t) * size_t(rest));
                    p.color = p.colorCopy;
                    p.depth = p.depthCopy;
                }
                shading = Prepare<kPath, kLinear, false>(pipe, lookup, *span, *next, i, rest,
                                                         _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), lanes), p);
            }
            if (!shading) continue;
            if (++waiting == kPending) {
                FinishAll<kPath, kLinear>(pipe, pending, waiting);
                waiting = 0;
            }
        }
    }
    FinishAll<kPath, kLinear>(pipe, pending, waiting);
}

// The waiting pixels' places in lanes, as PackedPixels holds them: kept in registers while a triangle's rows
// are taken, as a vector load of lanes stored row by row would wait for the stores.
struct Lanes {
    __m256i y, left, i, triangle;
};

Lanes LoadLanes(const PackedPixels& l) {
    const auto load = [](const int* lanes) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes)); };
    return {load(l.y), load(l.left), load(l.i), load(l.triangle)};
}

void StoreLanes(const Lanes& w, PackedPixels& l) {
    const auto store = [](int* lanes, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v); };
    store(l.y, w.y);
    store(l.left, w.left);
    store(l.i, w.i);
    store(l.triangle, w.triangle);
}

// The bytes from the first rows of colour and depth to the pixels of eight lanes (x, y >= 0), in vector
// multiplies: sixteen scalar ones and the pointers they make would not stay in registers.
struct PixelOffsets {
    alignas(32) int64_t color[8], depth[8];

    PixelOffsets(const PackedPixels& l, __m256i x, __m256i y) {
        const auto offsets = [](__m128i x, __m128i y, int pitch, int shift) {
            const __m256i rows = _mm256_mul_epu32(_mm256_cvtepu32_epi64(y), _mm256_set1_epi64x(pitch));
            return _mm256_add_epi64(rows, _mm256_slli_epi64(_mm256_cvtepu32_epi64(x), shift));
        };
        const __m128i xLow = _mm256_castsi256_si128(x), xHigh = _mm256_extracti128_si256(x, 1);
        const __m128i yLow = _mm256_castsi256_si128(y), yHigh = _mm256_extracti128_si256(y, 1);
        const auto store = [](int64_t* to, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(to), v); };
        store(color, offsets(xLow, yLow, l.colorPitch, 2));
        store(color + 4, offsets(xHigh, yHigh, l.colorPitch, 2));
        store(depth, offsets(xLow, yLow, l.depthPitch, 1));
        store(depth + 4, offsets(xHigh, yHigh, l.depthPitch, 1));
    }
    uint32_t* Color(const PackedPixels& l, int j) const { return reinterpret_cast<uint32_t*>(l.color + color[j]); }
    // The eight colours one by one, taken once the depth test has passed some lane.
    __m256i Colors(const PackedPixels& l) const {
        const auto half = [&](int j) {
            __m128i v = _mm_cvtsi32_si128(static_cast<int>(*Color(l, j)));
            v = _mm_insert_epi32(v, static_cast<int>(*Color(l, j + 1)), 1);
            v = _mm_insert_epi32(v, static_cast<int>(*Color(l, j + 2)), 2);
            return _mm_insert_epi32(v, static_cast<int>(*Color(l, j + 3)), 3);
        };
        return _mm256_inserti128_si256(_mm256_castsi128_si256(half(0)), half(4), 1);
    }
    uint16_t* Depth(const PackedPixels& l, int j) const { return reinterpret_cast<uint16_t*>(l.depth + depth[j]); }
};

// Shades the first count waiting pixels (at most eight) as Prepare and Finish shade a span's octet, each
// lane from its own row's start in its own triangle's planes; lanes from count on are left alone (they are
// shaded as lane 0). kFull: count is eight.
template <PixelPipe::FastPath kPath, bool kLinear, bool kFull = false>
void ShadeLanes(const PixelPipe& pipe, const PackedPixels& l, const Lanes& w, int count) {
    const Lookup lookup(pipe.texture, kLinear);
    const __m256i valid = kFull ? _mm256_set1_epi32(-1)
                                : _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const auto load = [&](__m256i lanes) {
        if (kFull) return lanes;
        return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lanes, _mm256_setzero_si256()), lanes, valid);
    };
    const __m256i triangle = load(w.triangle), left = load(w.left), top = load(w.y), along = load(w.i);
    const PixelOffsets at(l, _mm256_add_epi32(left, along), top);
    int oldDepth[8];
    for (int j = 0; j < 8; ++j) oldDepth[j] = *at.Depth(l, j);
    // Put together in registers: a vector load of the values just stored would wait for the stores.
    const __m256i oldDepths = _mm256_setr_epi32(oldDepth[0], oldDepth[1], oldDepth[2], oldDepth[3], oldDepth[4],
                                                oldDepth[5], oldDepth[6], oldDepth[7]);
    const __m256 fromLeft = _mm256_cvtepi32_ps(left), fromTop = _mm256_cvtepi32_ps(top);
    const __m256 offset = _mm256_cvtepi32_ps(along);
    const auto attribute = [&](int k) {
        const auto plane = [&](const float* lanes) { return _mm256_permutevar8x32_ps(_mm256_load_ps(lanes), triangle); };
        const __m256 step = plane(l.step[k]);
        const __m256 start = _mm256_add_ps(plane(l.base[k]), _mm256_mul_ps(step, fromLeft));
        return _mm256_add_ps(_mm256_add_ps(start, _mm256_mul_ps(plane(l.rise[k]), fromTop)),
                             _mm256_mul_ps(step, offset));
    };
    Pending p;
    p.z = _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(Clamp(attribute(0), 0.0f, 1.0f), _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)));
    p.pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(p.z, oldDepths), valid);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(p.pass)) == 0) return;

    Light<kPath, kLinear>(pipe, lookup, attribute, p);

    const Octet texel = Sample<kLinear>(pipe.texture.texels, p);
    const Octet light = Widen(p.diffuse);
    const Octet source = {Mul255(texel.lo, light.lo), Mul255(texel.hi, light.hi)};
    const __m256i oldColors = at.Colors(l);
    const __m256i out = Combine<kPath>(pipe, source, oldColors, p.pass);
    // Every lane written, those that fail with their old values, without branches (which would mispredict);
    // the lanes from count on, at lane 0's pixel, with lane 0's values.
    const __m256i lane0 = _mm256_and_si256(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), valid);
    const auto written = [&](__m256i old, __m256i shaded) {
        const __m256i lanes = _mm256_blendv_epi8(old, shaded, p.pass);
        return kFull ? lanes : _mm256_permutevar8x32_epi32(lanes, lane0);
    };
    alignas(32) uint32_t colors[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(colors), written(oldColors, out));
    for (int j = 0; j < 8; ++j) *at.Color(l, j) = colors[j];
    if (kPath != PixelPipe::FastPath::kBlended || pipe.zWrite) {
        alignas(32) int depths[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(depths), written(oldDepths, p.z));
        for (int j = 0; j < 8; ++j) *at.Depth(l, j) = static_cast<uint16_t>(depths[j]);
    }
}

// Shades the waiting pixels (fewer than eight); none wait after, and no slot of planes is held.
template <PixelPipe::FastPath kPath>
void Flush(const PixelPipe& pipe, PackedPixels& l, const Lanes& w, int& count) {
    l.triangles = 0;
    if (count == 0) return;
    if (l.linear)
        ShadeLanes<kPath, true>(pipe, l, w, count);
    else
        ShadeLanes<kPath, false>(pipe, l, w, count);
    count = 0;
}

template <PixelPipe::FastPath kPath>
void Flush(const PixelPipe& pipe, PackedPixels& l) {
    Flush<kPath>(pipe, l, LoadLanes(l), l.count);
}

// The triangle's planes in the next slot, round the eight (see SlotHeld); its index.
int TakePlanes(const SmallTriangle& t, PackedPixels& l) {
    const int index = l.next;
    l.next = (index + 1) % PackedPixels::kLanes;
    ++l.triangles;
    for (int k = 0; k < 8; ++k) {
        l.base[k][index] = t.base[k * t.planeStride];
        l.step[k][index] = t.step[k * t.planeStride];
        l.rise[k][index] = t.rise[k * t.planeStride];
    }
    return index;
}

// The edge functions of a small triangle at the eight pixels of its first row from xMin (see RowEndsInLanes:
// every value of its box lies well within 32 bits), and their steps a row down.
struct EdgeLanes {
    __m256i value[3], rise[3];

    explicit EdgeLanes(const SmallTriangle& t) {
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        for (int e = 0; e < 3; ++e) {
            const int64_t A = t.edges[e][0], B = t.edges[e][1], C = t.edges[e][2];
            value[e] = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(A * t.xMin + B * t.yBegin + C)),
                                        _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(A)), lanes));
            rise[e] = _mm256_set1_epi32(static_cast<int32_t>(B));
        }
    }

    // True when one of the first count waiting pixels lies inside the triangle. A lane outside its box is
    // taken at its first pixel and left out.
    bool Covers(const SmallTriangle& t, const Lanes& w, int count) const {
        const __m256i x = _mm256_sub_epi32(_mm256_add_epi32(w.left, w.i), _mm256_set1_epi32(t.xMin));
        const __m256i y = _mm256_sub_epi32(w.y, _mm256_set1_epi32(t.yBegin));
        const auto outside = [](__m256i v, int last) {
            return _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), v),
                                   _mm256_cmpgt_epi32(v, _mm256_set1_epi32(last)));
        };
        const __m256i beyond = _mm256_or_si256(outside(x, t.xMax - t.xMin), outside(y, t.yEnd - 1 - t.yBegin));
        const __m256i waiting = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i in = _mm256_andnot_si256(beyond, waiting);
        const __m256i across = _mm256_and_si256(x, in), down = _mm256_and_si256(y, in);
        __m256i any = _mm256_setzero_si256();
        for (int e = 0; e < 3; ++e)
            any = _mm256_or_si256(any, _mm256_add_epi32(_mm256_permutevar8x32_epi32(value[e], across),
                                                        _mm256_mullo_epi32(rise[e], down)));
        return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(any, in))) != 0;
    }
};

// Whether one of the first count waiting pixels is of the triangle whose planes are in the slot.
bool SlotHeld(const Lanes& w, int count, int slot) {
    const __m256i waiting = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i held = _mm256_and_si256(_mm256_cmpeq_epi32(w.triangle, _mm256_set1_epi32(slot)), waiting);
    return _mm256_movemask_ps(_mm256_castsi256_ps(held)) != 0;
}

template <PixelPipe::FastPath kPath>
void ShadePacked(const PixelPipe& pipe, const SmallTriangle& t, PackedPixels& l, bool linear) {
    Lanes w = LoadLanes(l);
    int waiting = l.count;
    EdgeLanes edges(t);
    // A waiting pixel is shaded before it is taken again: a triangle over one flushes them first, so that its
    // rows need not look. So are those of the triangle whose slot the next planes take.
    if (l.linear != linear || (waiting > 0 && (SlotHeld(w, waiting, l.next) || edges.Covers(t, w, waiting))))
        Flush<kPath>(pipe, l, w, waiting);
    l.linear = linear;
    l.color = t.color;
    l.depth = t.depth;
    l.colorPitch = t.colorPitch;
    l.depthPitch = t.depthPitch;
    const __m256i triangle = _mm256_set1_epi32(TakePlanes(t, l));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i(&value)[3] = edges.value;
    const unsigned widthMask = (1u << (t.xMax - t.xMin + 1)) - 1;
    for (int y = t.yBegin, yEnd = t.yEnd; y < yEnd; ++y) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(value[0], value[1]), value[2]);
        for (int e = 0; e < 3; ++e) value[e] = _mm256_add_epi32(value[e], edges.rise[e]);
        const unsigned inside = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(any))) & widthMask;
        // A row's pixels inside are one run; none: the row adds nothing below.
        const int left = t.xMin + __builtin_ctz(inside | 0x100u), count = __builtin_popcount(inside);
        // The row's pixels take the lanes from the first free one on; those past the eighth wait for the next.
        const int j = waiting;
        const __m256i rowY = _mm256_set1_epi32(y), rowLeft = _mm256_set1_epi32(left);
        const __m256i along = _mm256_sub_epi32(lanes, _mm256_set1_epi32(j));
        const __m256i mine = _mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(j - 1));
        w.y = _mm256_blendv_epi8(w.y, rowY, mine);
        w.left = _mm256_blendv_epi8(w.left, rowLeft, mine);
        w.i = _mm256_blendv_epi8(w.i, along, mine);
        w.triangle = _mm256_blendv_epi8(w.triangle, triangle, mine);
        waiting = j + count;
        if (waiting >= PackedPixels::kLanes) {
            if (l.linear)
                ShadeLanes<kPath, true, true>(pipe, l, w, PackedPixels::kLanes);
            else
                ShadeLanes<kPath, false, true>(pipe, l, w, PackedPixels::kLanes);
            waiting -= PackedPixels::kLanes;
            // The row's pixels past the eighth are the only ones left, all of this triangle, its planes in
            // their slot.
            l.triangles = 1;
            w = {rowY, rowLeft, _mm256_add_epi32(along, _mm256_set1_epi32(PackedPixels::kLanes)), triangle};
        }
    }
    StoreLanes(w, l);
    l.count = waiting;
}

}  // namespace

template <PixelPipe::FastPath kPath>
void ShadeSpansAvx2(const PixelPipe& pipe, const Span* spans, int count, bool linear) {
    if (linear)
        Shade<kPath, true>(pipe, spans, count);
    else
        Shade<kPath, false>(pipe, spans, count);
    // The caller's code is not built for AVX: leave the upper register halves clean for it.
    _mm256_zeroupper();
}

template <PixelPipe::FastPath kPath>
void ShadePackedAvx2(const PixelPipe& pipe, const SmallTriangle& triangle, PackedPixels& pixels, bool linear) {
    ShadePacked<kPath>(pipe, triangle, pixels, linear);
    _mm256_zeroupper();
}

template <PixelPipe::FastPath kPath>
void FlushPackedAvx2(const PixelPipe& pipe, PackedPixels& pixels) {
    Flush<kPath>(pipe, pixels);
    _mm256_zeroupper();
}

template void ShadeSpansAvx2<PixelPipe::FastPath::kOpaque>(const PixelPipe&, const Span*, int, bool);
template void ShadeSpansAvx2<PixelPipe::FastPath::kBlended>(const PixelPipe&, const Span*, int, bool);
template void ShadeSpansAvx2<PixelPipe::FastPath::kTested>(const PixelPipe&, const Span*, int, bool);
template void ShadePackedAvx2<PixelPipe::FastPath::kOpaque>(const PixelPipe&, const SmallTriangle&, PackedPixels&,
                                                            bool);
template void ShadePackedAvx2<PixelPipe::FastPath::kBlended>(const PixelPipe&, const SmallTriangle&, PackedPixels&,
                                                             bool);
template void ShadePackedAvx2<PixelPipe::FastPath::kTested>(const PixelPipe&, const SmallTriangle&, PackedPixels&,
                                                            bool);
template void FlushPackedAvx2<PixelPipe::FastPath::kOpaque>(const PixelPipe&, PackedPixels&);
template void FlushPackedAvx2<PixelPipe::FastPath::kBlended>(const PixelPipe&, PackedPixels&);
template void FlushPackedAvx2<PixelPipe::FastPath::kTested>(const PixelPipe&, PackedPixels&);

}  // namespace d3d

#endif
