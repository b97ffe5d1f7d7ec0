// GIF export of 150 frames at 320x240 and 480x360 with each of the program's GIF encoders, beside
// libgd's own quantise-and-write path (true-colour image per frame, gdImageGifAnimAddPtr), all in
// one run; prints each encoder's speed as a multiple of libgd's.
#include <benchmark/benchmark.h>
#include <gd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/client/export/FileWriter.h"
#include "library/client/export/GifEncode.h"
#include "library/client/export/OctreeGifEncode.h"
#include "library/client/export/SeriesGifEncode.h"
#include "library/common/ByteBuff.h"

namespace {

constexpr int32_t kFrames = 150;
constexpr int32_t kFrameRate = 6;

using Frames = std::vector<std::vector<uint32_t>>;

// A still gradient background of alpha 0 with a shaded figure that moves and changes its shape.
const Frames& MovieFrames(int32_t width, int32_t height) {
    static std::map<int32_t, Frames> cache;
    Frames& frames = cache[width];
    if (!frames.empty()) return frames;
    for (int32_t k = 0; k < kFrames; ++k) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        const int32_t cx = width / 4 + (k * 3) % (width / 2);
        const int32_t cy = height / 2 + (k % 20) - 10;
        const int32_t radius = height / 5 + (k % 7);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const int32_t dx = x - cx, dy = y - cy;
                const int32_t d2 = dx * dx + dy * dy;
                uint32_t colour;
                if (d2 < radius * radius) {
                    const uint32_t shade = 255 - static_cast<uint32_t>(d2 * 160 / (radius * radius));
                    colour = 0xFF000000 | (shade << 16) | ((shade * 3 / 4) << 8) | ((x * 2 + k) & 0x3F);
                } else {
                    colour = (static_cast<uint32_t>(x * 255 / width) << 16) |
                             (static_cast<uint32_t>(y * 255 / height) << 8) | 0x80;
                }
                pixels[static_cast<size_t>(y) * width + x] = colour;
            }
        }
        frames.push_back(std::move(pixels));
    }
    return frames;
}

std::string OutputName(const char* tag) {
    return (std::filesystem::temp_directory_path() / (std::string("tavlin-bench-") + tag)).string();
}

template <class Encoder>
void EncodeMovie(benchmark::State& state, const char* tag) {
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    const Frames& pristine = MovieFrames(width, height);
    tavlin::FileWriter::Create();
    tavlin::GifSettings settings;
    settings.mNumFrameQuantize = 10;
    tavlin::EncodecParam param;
    param.hasVideo = 1;
    param.outputName = OutputName(tag);
    param.formatName = "gif";
    param.inVideo = {width, height, 28, kFrameRate};
    for (auto _ : state) {
        state.PauseTiming();
        Frames frames = pristine;  // the encoders overwrite the frames they keep
        state.ResumeTiming();
        Encoder encoder(settings);
        encoder.Init(param);
        encoder.Start();
        for (std::vector<uint32_t>& pixels : frames) {
            tavlin::ByteBuff frame(reinterpret_cast<uint8_t*>(pixels.data()), static_cast<uint32_t>(pixels.size() * 4));
            encoder.WriteVideoFrame(frame);
        }
        if (!encoder.End()) state.SkipWithError("encoder failed");
        encoder.Close();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    std::filesystem::remove(param.outputName + ".gif");
}

void Series(benchmark::State& state) { EncodeMovie<tavlin::SeriesGifEncode>(state, "series"); }
void OctreeGrouped(benchmark::State& state) { EncodeMovie<tavlin::OctreeGifEncode>(state, "octree"); }
void LibgdEncoder(benchmark::State& state) { EncodeMovie<tavlin::GifEncode>(state, "gd"); }

// libgd alone: each frame into a true-colour image, quantised and coded by libgd, written out.
void LibgdOwnPath(benchmark::State& state) {
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    const Frames& frames = MovieFrames(width, height);
    const std::string path = OutputName("libgd") + ".gif";
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        gdImagePtr image = gdImageCreateTrueColor(width, height);
        int size = 0;
        void* block = gdImageGifAnimBeginPtr(image, &size, 0, 0);
        std::fwrite(block, 1, size, file);
        gdFree(block);
        for (const std::vector<uint32_t>& pixels : frames) {
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) gdImageSetPixel(image, x, y, pixels[y * width + x] & 0xFFFFFF);
            block = gdImageGifAnimAddPtr(image, &size, 1, 0, 0, 17, 1, nullptr);
            std::fwrite(block, 1, size, file);
            gdFree(block);
        }
        block = gdImageGifAnimEndPtr(&size);
        std::fwrite(block, 1, size, file);
        gdFree(block);
        gdImageDestroy(image);
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    std::filesystem::remove(path);
}

void Sizes(benchmark::internal::Benchmark* bench) {
    bench->Args({320, 240})->Args({480, 360})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}

BENCHMARK(Series)->Apply(Sizes);
BENCHMARK(OctreeGrouped)->Apply(Sizes);
BENCHMARK(LibgdEncoder)->Apply(Sizes);
BENCHMARK(LibgdOwnPath)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"320/240", "480/360"}) {
        const std::string suffix = std::string("/") + size + "/iterations:3/real_time";
        const double libgd = reporter.Time("LibgdOwnPath" + suffix);
        for (const char* encoder : {"Series", "OctreeGrouped", "LibgdEncoder"}) {
            const double own = reporter.Time(encoder + suffix);
            if (own > 0.0 && libgd > 0.0) {
                std::printf("%s %s: %.1f frames/s, libgd %.1f frames/s, speed ratio %.2fx\n", encoder, size,
                            kFrames * 1000.0 / own, kFrames * 1000.0 / libgd, libgd / own);
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
