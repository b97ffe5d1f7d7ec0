// A 256 x 256 premultiplied frame pushed into a layered window at constant alpha 128 (headless
// display), beside AlphaBlend of the same frame onto a 256 x 256 bitmap; pushes per second.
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

BENCHMARK(UpdateFrameImage);
BENCHMARK(AlphaBlend);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double push = reporter.CpuTime("UpdateFrameImage");
    const double blend = reporter.CpuTime("AlphaBlend");
    if (push > 0.0 && blend > 0.0)
        std::printf("256 x 256 at alpha 128: push %.1f us, AlphaBlend %.1f us, push/blend CPU time ratio %.2f\n",
                    push / 1000, blend / 1000, push / blend);
    benchmark::Shutdown();
    return 0;
}
