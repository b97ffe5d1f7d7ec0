/*
 * Chooses the vector loop that shades a pixel pipe's spans or packed pixels, and contains the
 * four-pixel SSE2 loop itself. The choosers weigh the pipe's fast path, its texture and the
 * current Simd level, and return null when no loop here fits. In the SSE2 loop a span is cut into
 * groups of four, and each group is depth tested, textured, lit, blended if the path asks for it,
 * and written back under a mask. The level is one atomic shared by all callers, read when a choice
 * is made.
 */
#include "platform/d3d/SpanShader.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d {

#if defined(TAVLIN_D3D_AVX2)
// In its own file, built for AVX2; for power-of-two wraps and clamps.
template <PixelPipe::FastPath kPath>
void ShadeSpansAvx2(const PixelPipe& pipe, const Span* spans, int count, bool linear);
// Only declared here, as are its two neighbours: the file defining them must instantiate each for
// kOpaque, kBlended and kTested, whose addresses the choosers take.
template <PixelPipe::FastPath kPath>
void ShadePackedAvx2(const PixelPipe& pipe, const SmallTriangle& triangle, PackedPixels& pixels, bool linear);
template <PixelPipe::FastPath kPath>
void FlushPackedAvx2(const PixelPipe& pipe, PackedPixels& pixels);
#endif

namespace {

// The environment is read once, on first use. Unset or unrecognised text sets no limit of its own,
// and BestSimd then caps the result: "sse2" on an AVX2 machine gives kSse2. The std::min calls
// rely on the enumerators rising from kOff through kSse2 to kAvx2.
std::atomic<Simd>& Level() {
    static std::atomic<Simd> level = [] {
        const char* setting = std::getenv("TAVLIN_SIMD");
        const Simd limit = !setting                          ? Simd::kAvx2
                           : std::strcmp(setting, "off") == 0  ? Simd::kOff
                           : std::strcmp(setting, "sse2") == 0 ? Simd::kSse2
                                                               : Simd::kAvx2;
        return std::min(limit, BestSimd());
    }();
    return level;
}

}  // namespace

// AVX2 needs both a build that includes it and a processor that reports it; SSE2 is settled when
// compiling.
Simd BestSimd() {
#if defined(TAVLIN_D3D_AVX2)
    __builtin_cpu_init();  // static initialisers (test tables) may ask before the runtime has looked
    if (__builtin_cpu_supports("avx2")) return Simd::kAvx2;
#endif
#if defined(__SSE2__)
    return Simd::kSse2;
#else
    return Simd::kOff;
#endif
}

// Relaxed order is enough, since the level stands alone and no other data is published through it.
Simd SimdLevel() { return Level().load(std::memory_order_relaxed); }

// A level above what the machine can do is lowered to BestSimd. Shaders chosen earlier are not
// replaced, because the level is read by the choosers.
void SetSimdLevel(Simd level) { Level().store(std::min(level, BestSimd()), std::memory_order_relaxed); }

#if defined(__SSE2__)

namespace {

// Four pixels in 16-bit channel lanes (B, G, R, A): pixels 0 and 1 in lo, 2 and 3 in hi.
struct Quad {
    __m128i lo, hi;
};

__m128 Clamp(__m128 v, float low, float high) {
    // The operand order matters: _mm_max_ps returns its second operand when either is NaN, so a
    // NaN lane becomes low and later integer conversions get a number.
    return _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(low)), _mm_set1_ps(high));
}

__m128i Select(__m128i mask, __m128i a, __m128i b) {
    // Works bit by bit, so it serves 16-bit and 32-bit lanes alike, provided each mask lane is all
    // ones or all zeros.
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Lane by lane as PixelPipe::Floor.
__m128i Floor(__m128 v) {
    // Truncation rounds towards zero, one too high for negative fractions. There the comparison
    // yields -1, which is added: -1.25 truncates to -1 and becomes -2, while 2.75 stays 2.
    const __m128i truncated = _mm_cvttps_epi32(v);
    return _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(truncated))));
}

// Lane by lane as PixelPipe::Address.
__m128i Address(__m128i i, int size, int mask, bool wrap) {
    // One AND wraps negative indices as well: mask 7 takes -1 to 7 and 9 to 1.
    if (mask >= 0) return _mm_and_si128(i, _mm_set1_epi32(mask));
    if (!wrap) {
        // Clamps with compares, as SSE2 lacks a 32-bit integer minimum and maximum. With size 10,
        // 12 becomes 9 and -3 becomes 0.
        const __m128i last = _mm_set1_epi32(size - 1);
        const __m128i below = Select(_mm_cmpgt_epi32(i, last), last, i);
        return _mm_andnot_si128(_mm_cmplt_epi32(below, _mm_setzero_si128()), below);
    }
    // A wrap without a mask goes through the scalar function, one lane at a time.
    alignas(16) int lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), i);
    for (int& lane : lanes) lane = PixelPipe::Address(lane, size, mask, wrap);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
}

// Each pixel's 32-bit weight spread over its four 16-bit channel lanes.
Quad SpreadWeights(__m128i w) {
    // Weights a, b, c, d become a a b b c c d d in 16-bit lanes, then four of a and four of b in
    // lo, four of c and four of d in hi.
    const __m128i packed = _mm_packs_epi32(w, w);
    const __m128i pairs = _mm_unpacklo_epi16(packed, packed);
    return {_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)};
}

Quad Widen(__m128i pixels) {
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(pixels, zero), _mm_unpackhi_epi8(pixels, zero)};
}

// As PixelPipe::Lerp7 in 16-bit lanes.
__m128i Lerp7(__m128i from, __m128i to, __m128i w) {
    // w runs from 0 to 127, so the largest product, 255 * 127 + 64 = 32449, still fits a signed
    // 16-bit lane. Adding 64 rounds to nearest: from 0 to 255 at weight 64 gives (16320 + 64) >> 7
    // = 128.
    const __m128i scaled = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(to, from), w), _mm_set1_epi16(64));
    return _mm_add_epi16(from, _mm_srai_epi16(scaled, 7));
}

// As PixelPipe::Mul255 in unsigned 16-bit lanes.
__m128i Mul255(__m128i a, __m128i b) {
    // Divides by 255 with rounding and without a division. The sums stay below 65536 for byte
    // inputs, but exceed the signed range, so the shifts must be logical: 255 * 255 gives 65153,
    // then 65407, then 255.
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

__m128i Gather(const uint32_t* texels, int pitch, const int x[4], const int y[4]) {
    // _mm_set_epi32 takes the highest lane first, so pixel 0 ends in the lowest lane.
    return _mm_set_epi32(int(texels[y[3] * pitch + x[3]]), int(texels[y[2] * pitch + x[2]]),
                         int(texels[y[1] * pitch + x[1]]), int(texels[y[0] * pitch + x[0]]));
}

// y * pitch + x in 32-bit lanes for x, y and pitch below 2^15 (one multiply-add of 16-bit pairs).
__m128i TexelIndex(__m128i x, __m128i y, int pitch) {
    // Each lane holds y in its low half and x in its high half, multiplied by pitch and 1 and
    // added: x 5, y 3 and pitch 64 give 3 * 64 + 5 = 197.
    return _mm_madd_epi16(_mm_or_si128(y, _mm_slli_epi32(x, 16)), _mm_set1_epi32(pitch | 1 << 16));
}

// The texel pairs at index and index + 1 of four pixels, split into the left texels and the right ones.
void GatherPairs(const uint32_t* texels, __m128i index, __m128i& left, __m128i& right) {
    alignas(16) int at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    // One 64-bit load reads a texel and its right neighbour, so index + 1 must also lie in the
    // texture. The shuffles then pick the even lanes as left and the odd ones as right.
    const auto pair = [&](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + at[i])); };
    const __m128 first = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(0), pair(1)));
    const __m128 second = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(2), pair(3)));
    left = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
}

// PixelPipe::Sample at four pixels.
Quad Sample(const PixelPipe::Texture& t, __m128 u, __m128 v, bool linear) {
    alignas(16) int x0[4], x1[4], y0[4], y1[4];
    const auto store = [](int* to, __m128i lanes) { _mm_store_si128(reinterpret_cast<__m128i*>(to), lanes); };
    if (!linear) {
        const auto texel = [](__m128 c, int size) {
            // Clamping comes before the conversion, which has no usable result for floats outside
            // the integer range.
            return Floor(Clamp(_mm_mul_ps(c, _mm_set1_ps(float(size))), -PixelPipe::kTexelLimit, PixelPipe::kTexelLimit));
        };
        store(x0, Address(texel(u, t.width), t.width, t.maskU, t.wrapU));
        store(y0, Address(texel(v, t.height), t.height, t.maskV, t.wrapV));
        return Widen(Gather(t.texels, t.pitch, x0, y0));
    }
    const auto fixed = [](__m128 c, int size) {
        // Counts in 1/256 texel, less half a texel so that whole numbers fall on texel centres. At
        // width 8, u 0.5 gives 1024 - 128 - 0.5 = 895.5, rounded to even as 896: texel 3 with
        // fraction 128, halfway to texel 4.
        const __m128 scaled = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(c, _mm_set1_ps(float(size) * 256.0f)), _mm_set1_ps(128.0f)),
                                         _mm_set1_ps(0.5f));
        return _mm_cvtps_epi32(Clamp(scaled, -PixelPipe::kTexelLimit, PixelPipe::kTexelLimit));
    };
    const __m128i fu = fixed(u, t.width), fv = fixed(v, t.height);
    // The arithmetic shift rounds down for negatives too: -64 gives texel -1, and its low byte
    // gives fraction 192.
    const __m128i iu = _mm_srai_epi32(fu, 8), iv = _mm_srai_epi32(fv, 8), one = _mm_set1_epi32(1);
    const __m128i left = Address(iu, t.width, t.maskU, t.wrapU);
    // One is added before addressing, so the neighbour wraps or clamps by itself: after texel 7 of
    // 8 comes 0 when wrapping and 7 when clamping.
    const __m128i right = Address(_mm_add_epi32(iu, one), t.width, t.maskU, t.wrapU);
    const __m128i top = Address(iv, t.height, t.maskV, t.wrapV);
    const __m128i bottom = Address(_mm_add_epi32(iv, one), t.height, t.maskV, t.wrapV);
    __m128i a, b, c, d;
    // Pair loads need right to be left + 1 in all four lanes. A wrap or clamp at the texture's
    // edge breaks that and takes the separate gathers below.
    const bool pairs = _mm_movemask_epi8(_mm_cmpeq_epi32(right, _mm_add_epi32(left, one))) == 0xFFFF;
    if (pairs && t.pitch < 32768 && t.height < 32768) {
        GatherPairs(t.texels, TexelIndex(left, top, t.pitch), a, b);
        GatherPairs(t.texels, TexelIndex(left, bottom, t.pitch), c, d);
    } else {
        store(x0, left);
        store(x1, right);
        store(y0, top);
        store(y1, bottom);
        a = Gather(t.texels, t.pitch, x0, y0);
        b = Gather(t.texels, t.pitch, x1, y0);
        c = Gather(t.texels, t.pitch, x0, y1);
        d = Gather(t.texels, t.pitch, x1, y1);
    }
    const Quad qa = Widen(a), qb = Widen(b), qc = Widen(c), qd = Widen(d);
    const __m128i byte = _mm_set1_epi32(255);
    // The fraction of 0 to 255 is halved to 0 to 127, the range Lerp7 can hold in 16 bits.
    const Quad wu = SpreadWeights(_mm_srli_epi32(_mm_and_si128(fu, byte), 1));
    const Quad wv = SpreadWeights(_mm_srli_epi32(_mm_and_si128(fv, byte), 1));
    // Blends down the left and right columns first, then across. Each step rounds, so another
    // order could change the result.
    return {Lerp7(Lerp7(qa.lo, qc.lo, wv.lo), Lerp7(qb.lo, qd.lo, wv.lo), wu.lo),
            Lerp7(Lerp7(qa.hi, qc.hi, wv.hi), Lerp7(qb.hi, qd.hi, wv.hi), wu.hi)};
}

// Shades four pixels from pixel index first of the span; lanes off in valid are left alone.
template <PixelPipe::FastPath kPath>
void ShadeQuad(const PixelPipe& pipe, const Span& span, int first, __m128i valid, bool linear, uint32_t* color,
               uint16_t* depth) {
    const __m128 offset = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(first), _mm_set_epi32(3, 2, 1, 0)));
    // Attribute 0 is depth and 1 the reciprocal of w; 2 to 5 are red, green, blue and alpha, 6 and
    // 7 the texture coordinates, these six still to be multiplied by w.
    const auto attribute = [&](int k) {
        return _mm_add_ps(_mm_set1_ps(span.start[k]), _mm_mul_ps(_mm_set1_ps(span.step[k]), offset));
    };
    // Depth is rounded to 16 bits: 0.5 becomes 32767.5 + 0.5 = 32768.
    const __m128i z = _mm_cvttps_epi32(
        _mm_add_ps(_mm_mul_ps(Clamp(attribute(0), 0.0f, 1.0f), _mm_set1_ps(65535.0f)), _mm_set1_ps(0.5f)));
    const __m128i oldDepth16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth));
    const __m128i oldDepth = _mm_unpacklo_epi16(oldDepth16, _mm_setzero_si128());
    // Equal depth passes. Both sides are widened to 32 bits because SSE2 compares signed lanes,
    // which would misorder 16-bit depths from 32768 up.
    const __m128i pass = _mm_andnot_si128(_mm_cmpgt_epi32(z, oldDepth), valid);
    // Leaves before the division and the texture reads when no pixel would be written.
    if (_mm_movemask_ps(_mm_castsi128_ps(pass)) == 0) return;

    const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), attribute(1));
    const auto channel = [&](int k) { return _mm_cvttps_epi32(Clamp(_mm_mul_ps(attribute(k), w), 0.0f, 255.0f)); };
    // Without modulation the alpha is 255, and Mul255 then returns the texel's alpha unchanged.
    const bool modulateAlpha = kPath == PixelPipe::FastPath::kBlended && pipe.alphaMode == PixelPipe::StageMode::kModulate;
    const __m128i alpha = modulateAlpha ? channel(5) : _mm_set1_epi32(255);
    const __m128i diffuse = _mm_or_si128(_mm_or_si128(channel(4), _mm_slli_epi32(channel(3), 8)),
                                         _mm_or_si128(_mm_slli_epi32(channel(2), 16), _mm_slli_epi32(alpha, 24)));
    const Quad texel = Sample(pipe.texture, _mm_mul_ps(attribute(6), w), _mm_mul_ps(attribute(7), w), linear);
    const Quad light = Widen(diffuse);
    const Quad source = {Mul255(texel.lo, light.lo), Mul255(texel.hi, light.hi)};

    const __m128i oldColor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color));
    __m128i out;
    if constexpr (kPath == PixelPipe::FastPath::kOpaque) {
        out = _mm_packus_epi16(source.lo, source.hi);
    } else {
        const Quad old = Widen(oldColor);
        // The destination's alpha lanes weighed by the pipe's constant where it has one.
        const int destAlpha = pipe.DestAlphaWeight();
        const __m128i alphaLanes = destAlpha >= 0 ? _mm_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull))
                                                  : _mm_setzero_si128();
        const __m128i destAlphaWeight = _mm_set1_epi16(static_cast<short>(destAlpha));
        // Source times its alpha plus destination times the rest; 0xFF copies a pixel's alpha lane
        // over its four channels. Source 200 at alpha 128 over 100 gives 100 + 50 = 150.
        const auto over = [&](__m128i src, __m128i dst) {
            const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
            const __m128i weight = Select(alphaLanes, destAlphaWeight, _mm_sub_epi16(_mm_set1_epi16(255), a));
            return _mm_add_epi16(Mul255(src, a), Mul255(dst, weight));
        };
        out = _mm_packus_epi16(over(source.lo, old.lo), over(source.hi, old.hi));
    }
    // All four pixels are stored, with the old values put back where pass is off, so the memory
    // must be writable for four even when fewer are valid.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(color), Select(pass, out, oldColor));
    if (kPath == PixelPipe::FastPath::kOpaque || pipe.zWrite) {
        // Unsigned 16-bit packing through the signed one.
        const __m128i bias = _mm_set1_epi32(32768);
        // For example, depth 40000 becomes 7232, survives the signed saturation, and flipping the
        // top bit restores 40000.
        const __m128i packed = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(z, bias), _mm_sub_epi32(z, bias)),
                                             _mm_set1_epi16(short(-32768)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(depth),
                         Select(_mm_packs_epi32(pass, pass), packed, oldDepth16));
    }
}

template <PixelPipe::FastPath kPath>
void ShadeSpanSse2(const PixelPipe& pipe, const Span& span, bool linear) {
    const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
    int i = 0;
    // A last partial group may run in place while four pixels still fit in room. With count 6,
    // room 8 handles pixels 4 and 5 here, but room 7 leaves them to the copy below.
    for (; i < span.count && i + 4 <= span.room; i += 4) {
        const __m128i valid = _mm_cmpgt_epi32(_mm_set1_epi32(span.count - i), lanes);
        ShadeQuad<kPath>(pipe, span, i, valid, linear, span.color + i, span.depth + i);
    }
    const int rest = span.count - i;
    // rest is negative when the last group ran in place past count.
    if (rest <= 0) return;
    // At the row's end: through a four-pixel copy, so that nothing past the row is touched.
    alignas(16) uint32_t color[4] = {};
    uint16_t depth[4] = {};
    for (int k = 0; k < rest; ++k) color[k] = span.color[i + k], depth[k] = span.depth[i + k];
    ShadeQuad<kPath>(pipe, span, i, _mm_cmpgt_epi32(_mm_set1_epi32(rest), lanes), linear, color, depth);
    for (int k = 0; k < rest; ++k) span.color[i + k] = color[k], span.depth[i + k] = depth[k];
}

template <PixelPipe::FastPath kPath>
void ShadeSpansSse2(const PixelPipe& pipe, const Span* spans, int count, bool linear) {
    for (int i = 0; i < count; ++i) ShadeSpanSse2<kPath>(pipe, spans[i], linear);
}

}  // namespace

#endif

#if defined(TAVLIN_D3D_AVX2)
namespace {

// Whether the eight-pixel loops take the pipe: AVX2, texture addressing they do, and a texture they
// index in 32 bits.
bool Avx2Takes(const PixelPipe& pipe) {
    const PixelPipe::Texture& t = pipe.texture;
    // Each axis needs a mask or clamping; a wrap without a mask is refused.
    const bool addressing = (t.maskU >= 0 || !t.wrapU) && (t.maskV >= 0 || !t.wrapV);
    return SimdLevel() == Simd::kAvx2 && addressing && t.pitch < 32768 && t.height < 32768;
}

}  // namespace
#endif

SpanShader ChooseSpanShader(const PixelPipe& pipe, PixelPipe::FastPath path) {
    using Path = PixelPipe::FastPath;
    // A null return means the caller gets no vector loop for this pipe.
    if (path == Path::kNone) return nullptr;
#if defined(TAVLIN_D3D_AVX2)
    if (Avx2Takes(pipe))
        return path == Path::kOpaque    ? &ShadeSpansAvx2<Path::kOpaque>
               : path == Path::kBlended ? &ShadeSpansAvx2<Path::kBlended>
                                        : &ShadeSpansAvx2<Path::kTested>;
#endif
    if (path == Path::kTested) return nullptr;  // no four-pixel form
#if defined(__SSE2__)
    // Reached for kOpaque and kBlended, when AVX2 is absent, switched down or refuses the pipe.
    if (SimdLevel() >= Simd::kSse2)
        return path == Path::kOpaque ? &ShadeSpansSse2<Path::kOpaque> : &ShadeSpansSse2<Path::kBlended>;
#endif
    (void)pipe;
    return nullptr;
}

PackedShader ChoosePackedShader(const PixelPipe& pipe, PixelPipe::FastPath path) {
    using Path = PixelPipe::FastPath;
    // Packed shading has no SSE2 form, so a pipe that Avx2Takes refuses gets null.
    if (path == Path::kNone) return nullptr;
#if defined(TAVLIN_D3D_AVX2)
    if (Avx2Takes(pipe))  // the same set-ups as the eight-pixel span loop's
        return path == Path::kOpaque    ? &ShadePackedAvx2<Path::kOpaque>
               : path == Path::kBlended ? &ShadePackedAvx2<Path::kBlended>
                                        : &ShadePackedAvx2<Path::kTested>;
#endif
    (void)pipe;
    return nullptr;
}

PackedFlush ChoosePackedFlush(const PixelPipe& pipe, PixelPipe::FastPath path) {
    using Path = PixelPipe::FastPath;
    if (path == Path::kNone) return nullptr;
#if defined(TAVLIN_D3D_AVX2)
    // The same test as in ChoosePackedShader: at an unchanged level, a pipe and path get both a
    // packed shader and a flush, or neither.
    if (Avx2Takes(pipe))
        return path == Path::kOpaque    ? &FlushPackedAvx2<Path::kOpaque>
               : path == Path::kBlended ? &FlushPackedAvx2<Path::kBlended>
                                        : &FlushPackedAvx2<Path::kTested>;
#endif
    (void)pipe;
    return nullptr;
}

}  // namespace d3d
