// AlphaBlend and HALFTONE StretchBlt of 480 x 360 frames, in megapixels per second.
#include <benchmark/benchmark.h>

#include "platform/gdi/Dc.h"

namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 360;

// The seed fully determines the picture, so every run blends the same pixels.
gdi::BitmapPtr Frame(uint32_t seed) {
    auto bm = gdi::Bitmap::Create(kWidth, kHeight, true);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // A linear congruential step that relies on unsigned wrap-around. Alpha comes from the
            // top byte because the low bits of such a generator repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            const uint32_t a = seed >> 24;
            // Premultiplied: no colour above its alpha.
            bm->SetPixel(x, y, gdi::Bgra(uint8_t(a / 2), uint8_t(a / 3), uint8_t(a / 4), uint8_t(a)));
        }
    return bm;
}

// Call it after the timed loop. kIsRate divides the total by the elapsed time: 1000 passes over
// 172800 pixels are 172.8 megapixels, which in 0.1 s gives 1728 MP/s.
void SetRate(benchmark::State& state, int64_t pixelsPerIteration) {
    state.counters["MP/s"] = benchmark::Counter(double(pixelsPerIteration) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// The target is not reset between passes, so each blend works on the result of the one before.
// Both frames have the same size, so no scaling enters the measurement.
void AlphaBlend(benchmark::State& state, uint8_t constantAlpha, uint8_t format) {
    gdi::Dc source(Frame(1));
    gdi::Dc target(Frame(2));
    const gdi::BlendFunction blend{gdi::AC_SRC_OVER, 0, constantAlpha, format};
    for (auto _ : state) {
        target.AlphaBlend(0, 0, kWidth, kHeight, source, 0, 0, kWidth, kHeight, blend);
        benchmark::DoNotOptimize(target.GetBitmap()->Row(0));
    }
    SetRate(state, int64_t(kWidth) * kHeight);
}

void BM_AlphaBlendPerPixel(benchmark::State& state) { AlphaBlend(state, 255, gdi::AC_SRC_ALPHA); }
// Without AC_SRC_ALPHA the constant alone weighs the source, here 96 / 255 or about 38 percent.
void BM_AlphaBlendConstant(benchmark::State& state) { AlphaBlend(state, 96, 0); }
void BM_AlphaBlendBoth(benchmark::State& state) { AlphaBlend(state, 127, gdi::AC_SRC_ALPHA); }

// Source frames of 480 x 360 scaled to the destination size given by the arguments.
void BM_HalftoneStretch(benchmark::State& state) {
    gdi::Dc source(Frame(3));
    const auto w = int32_t(state.range(0)), h = int32_t(state.range(1));
    gdi::Dc target(gdi::Bitmap::Create(w, h, true));
    target.SetStretchBltMode(gdi::HALFTONE);
    for (auto _ : state) {
        target.StretchBlt(0, 0, w, h, source, 0, 0, kWidth, kHeight, gdi::SRCCOPY);
        benchmark::DoNotOptimize(target.GetBitmap()->Row(0));
    }
    // The rate counts source pixels whatever the destination size, so the 640 x 480 case also
    // counts 172800 a pass.
    SetRate(state, int64_t(kWidth) * kHeight);
}

BENCHMARK(BM_AlphaBlendPerPixel);
BENCHMARK(BM_AlphaBlendConstant);
BENCHMARK(BM_AlphaBlendBoth);
// In order: an exact half, two thirds, a shrink with different ratios across and down, and an
// enlargement by 4 / 3.
BENCHMARK(BM_HalftoneStretch)->Args({240, 180})->Args({320, 240})->Args({176, 144})->Args({640, 480});

}  // namespace
