// A 256 x 256 premultiplied frame pushed into a layered window at constant alpha 128 (headless
// display), beside AlphaBlend of the same frame onto a 256 x 256 bitmap, interleaved on one core;
// pushes per second, and the ratio of the two medians (goal: a push at most twice a blend).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/BenchSupport.h"
#include "library/client/ui/TransparentFrameWnd.h"
#include "platform/gdi/Dc.h"
#include "platform/win/Display.h"

namespace {

constexpr int32_t kSide = 256;
constexpr uint8_t kAlpha = 128;

// Premultiplied noise.
void FillFrame(gdi::Bitmap& bitmap) {
    uint32_t seed = 1;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t a = seed >> 24;
            bitmap.SetPixel(x, y, gdi::Bgra(uint8_t(a / 2), uint8_t(a / 3), uint8_t(a / 4), uint8_t(a)));
        }
}

class FrameWnd : public tavlin::TransparentFrameWnd {
public:
    void UpdateFrame(uint8_t alpha) override { UpdateCacheFrame(alpha, 0); }
};

void SetRate(benchmark::State& state) {
    state.counters["pushes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void UpdateFrameImage(benchmark::State& state) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
    gdi::Image frame;
    frame.Create(kSide, -kSide, 32, gdi::Image::createAlphaChannel);
    FillFrame(*frame.GetBitmap());
    FrameWnd window;
    window.Create(win::SIZE{kSide, kSide});
    for (auto _ : state) window.UpdateFrameImage(kAlpha, frame);
    SetRate(state);
    window.DestroyWindow();
}

void AlphaBlend(benchmark::State& state) {
    gdi::Dc source(gdi::Bitmap::Create(kSide, kSide, true));
    FillFrame(*source.GetBitmap());
    gdi::Dc target(gdi::Bitmap::Create(kSide, kSide, true));
    const gdi::BlendFunction blend{gdi::AC_SRC_OVER, 0, kAlpha, gdi::AC_SRC_ALPHA};
    for (auto _ : state) {
        target.AlphaBlend(0, 0, kSide, kSide, source, 0, 0, kSide, kSide, blend);
        benchmark::DoNotOptimize(target.GetBitmap()->Row(0));
    }
    SetRate(state);
}

constexpr int kRuns = 9;

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    bench::RegisterInterleaved("", {{"UpdateFrameImage", UpdateFrameImage}, {"AlphaBlend", AlphaBlend}}, kRuns, 300);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npinned to core %d; medians of interleaved runs, CPU time of the process\n", core);
    bench::PrintComparison(reporter, "256 x 256 at alpha 128", "UpdateFrameImage", "AlphaBlend", "at most 2");
    benchmark::Shutdown();
    return 0;
}
