// GIF export of 150 opaque frames of a rendered, photograph-like scene (grain, gradients, a
// textured landscape panning under a lit figure) at 320x240 and 480x360, by each of the program's
// GIF encoders and by libgd per frame with and without dithering, all in one run: the encoders take
// turns (five rounds) on one pinned core, timed by CPU time. After the timed runs every encoder's
// last file is decoded with FFmpeg and one table gives the median frames per second, file size and
// PSNR against the source frames.
#include <benchmark/benchmark.h>
#include <gd.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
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
// GIF delays are in hundredths of a second: 100 / 6 is 16.67, rounded to 17.
constexpr int32_t kDelay = 17;

using Frames = std::vector<std::vector<uint32_t>>;

// The folder is made on the first call and shared by every later one. mkdtemp overwrites the X
// characters in place, so it needs the writable string.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavlin-gif-bench-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }();
    return folder;
}

// The name has no extension, for example "Series320" inside the folder. The libgd run and main add
// ".gif" themselves, while EncodeMovie passes the format name separately. Only the width tells
// frame sizes apart.
std::string OutputName(const std::string& encoder, int32_t width) {
    return Folder() + "/" + encoder + std::to_string(width);
}

// Depends on its arguments alone and relies on unsigned wrap-around, so the scene is the same in
// every run.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Folds the high bits into the low ones, which are the bits the callers mask out.
    return h ^ (h >> 16);
}

// Smooth value noise in [0, 1) on a lattice of the given cell size.
double Noise(double x, double y, double cell, uint32_t seed) {
    const double fx = x / cell, fy = y / cell;
    const auto ix = static_cast<uint32_t>(std::floor(fx)), iy = static_cast<uint32_t>(std::floor(fy));
    const double tx = fx - std::floor(fx), ty = fy - std::floor(fy);
    // The value at a cell corner: 16 bits of the hash divided by 65536, so it stays below 1.
    const auto at = [&](uint32_t dx, uint32_t dy) { return (Hash(ix + dx, iy + dy, seed) & 0xFFFF) / 65536.0; };
    // Smoothstep weights: 0, 0.5 and 1 stay as they are, and 0.25 becomes 0.156. The slope is zero
    // at both ends, so neighbouring cells meet without a visible crease.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

uint32_t Pixel(double r, double g, double b) {
    // Clamping comes before packing, since a value such as 262 would otherwise spill into the next
    // channel, and a negative one into all of them.
    const auto clamp = [](double v) { return static_cast<uint32_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
    return 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

// Sky, sun, hills with grass texture panning by two pixels a frame, a lit ball that moves and
// sensor grain: every frame opaque and different everywhere, as a camera would give it.
const Frames& SceneFrames(int32_t width, int32_t height) {
    static std::map<int32_t, Frames> cache;
    // The cache is keyed by width alone, so two sizes of equal width must not be used together.
    // References handed out stay valid when another size is added, because std::map does not move
    // its elements.
    Frames& frames = cache[width];
    if (!frames.empty()) return frames;
    // The scene is laid out in 320x240 units: the scale is 1 at width 320 and 1.5 at 480, so both
    // sizes show the same composition.
    const double scale = width / 320.0;
    for (int32_t k = 0; k < kFrames; ++k) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        const double pan = 2.0 * k;
        // The ball moves from 20 percent of the width to just under 80 in 75 frames, then jumps
        // back, making two passes in 150 frames.
        const double ballX = width * (0.2 + 0.6 * (k % 75) / 75.0), ballY = height * 0.62;
        const double radius = 28.0 * scale;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const double wx = (x + pan) / scale, wy = y / scale;
                // The horizon stays between 105 and 167 of 240 units, so neither the division by
                // it nor the one by (240 - horizon) below can meet zero.
                const double horizon = 130 + 25 * std::sin(wx / 53.0) + 12 * Noise(wx, 0, 40, 7);
                double r, g, b;
                if (wy < horizon) {
                    const double t = wy / horizon;
                    r = 90 + 110 * t, g = 140 + 80 * t, b = 230 - 20 * t;
                    // The sun uses x without the pan, so it stands still while the hills and
                    // clouds move past.
                    const double sun = std::hypot(x / scale - 250, wy - 40);
                    if (sun < 40) {
                        const double glow = (40 - sun) / 40;
                        r += 120 * glow, g += 100 * glow, b += 30 * glow;
                    }
                    // Halving wx stretches the clouds to twice their height in width. Only noise
                    // above 0.6 shows, so a value of 0.8 adds 40 to red and green and 30 to blue.
                    const double cloud = Noise(wx * 0.5, wy, 30, 3);
                    if (cloud > 0.6) r += (cloud - 0.6) * 200, g += (cloud - 0.6) * 200, b += (cloud - 0.6) * 150;
                } else {
                    // Fine and coarse noise are mixed with weights that add up to 1, which keeps
                    // the result in [0, 1).
                    const double grass = 0.6 * Noise(wx, wy, 6, 11) + 0.4 * Noise(wx, wy, 23, 5);
                    const double depth = (wy - horizon) / (240 - horizon);
                    r = 40 + 70 * grass + 30 * depth, g = 90 + 90 * grass - 20 * depth, b = 30 + 30 * grass;
                }
                const double dx = x - ballX, dy = y - ballY;
                // The squared distance from the centre, measured in radii. Below 1 the pixel lies
                // on the ball, and the square root of 1 - d2 in the shading is real.
                const double d2 = (dx * dx + dy * dy) / (radius * radius);
                if (d2 < 1) {
                    // Diffuse light from the upper left and front over an ambient 0.35. At the
                    // centre it is 0.35 + 0.65 * 0.6 = 0.74, giving a red of about 163; sides
                    // turned away keep 0.35.
                    const double light = 0.35 + 0.65 * std::fmax(0.0, -0.5 * dx / radius - 0.6 * dy / radius + 0.6 * std::sqrt(1 - d2));
                    r = 220 * light, g = 60 * light + 20, b = 70 * light + 10;
                }
                // Grain of just under 4 levels up or down, the same for all three channels, so it
                // alters brightness and not hue. The frame number is the seed, so even still parts
                // of the picture change.
                const double grain = (static_cast<double>(Hash(x, y, k) & 0xFF) - 127.5) / 32.0;
                pixels[static_cast<size_t>(y) * width + x] = Pixel(r + grain, g + grain, b + grain);
            }
        }
        frames.push_back(std::move(pixels));
    }
    return frames;
}

constexpr int kRuns = 5;

template <class Encoder>
void EncodeMovie(benchmark::State& state, const tavlin::GifSettings& settings, const char* name, int32_t width,
                 int32_t height) {
    const Frames& source = SceneFrames(width, height);
    tavlin::FileWriter::Create();
    tavlin::EncodecParam param;
    param.hasVideo = 1;
    param.outputName = OutputName(name, width);
    param.formatName = "gif";
    param.inVideo = {width, height, 28, kFrameRate};
    std::vector<uint32_t> buffer(source.front().size());
    for (auto _ : state) {
        Encoder encoder(settings);
        encoder.Init(param);
        encoder.Start();
        // One buffer for every frame, as the export hands them over.
        for (const std::vector<uint32_t>& pixels : source) {
            // The copy also keeps the cached scene out of the encoder's reach; Psnr later compares
            // the output with that scene. Its cost is part of the measured time.
            buffer = pixels;
            tavlin::ByteBuff frame(reinterpret_cast<uint8_t*>(buffer.data()), static_cast<uint32_t>(buffer.size() * 4));
            encoder.WriteVideoFrame(frame);
        }
        if (!encoder.End()) state.SkipWithError("encoder failed");
        encoder.Close();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Like PerFrame, it changes one field of the default settings, so the two octree rows of the table
// differ in those two fields only.
tavlin::GifSettings Grouped() {
    tavlin::GifSettings settings;
    settings.mNumFrameQuantize = 10;
    return settings;
}

tavlin::GifSettings PerFrame() {
    tavlin::GifSettings settings;
    settings.mFastEncodeGif = true;
    return settings;
}

// libgd per frame without dithering: each true-colour frame to a 256-colour palette image, coded
// with its own table.
void LibgdPlain(benchmark::State& state, int32_t width, int32_t height) {
    const Frames& source = SceneFrames(width, height);
    const std::string path = OutputName("LibgdPlain", width) + ".gif";
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        gdImagePtr image = gdImageCreateTrueColor(width, height);
        int size = 0;
        // No global colour table is written, as every frame brings its own, and a loop count of 0
        // repeats the animation for ever. libgd allocates each returned block, so it must go back
        // through gdFree.
        void* block = gdImageGifAnimBeginPtr(image, &size, 0, 0);
        std::fwrite(block, 1, static_cast<size_t>(size), file);
        gdFree(block);
        for (const std::vector<uint32_t>& pixels : source) {
            for (int32_t y = 0; y < height; ++y) {
                int* row = image->tpixels[y];
                // The alpha byte is cut off because libgd counts the other way: its alpha is 0 for
                // opaque and at most 127.
                for (int32_t x = 0; x < width; ++x) row[x] = static_cast<int>(pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF);
            }
            // The second argument turns dithering off. The call returns a new image for every
            // frame, which is destroyed below, while the true-colour image is refilled and reused.
            gdImagePtr palette = gdImageCreatePaletteFromTrueColor(image, 0, 256);
            // Local colour table on, offset 0, 0, and disposal 1, which leaves the frame in place.
            // With no previous image given, libgd codes the whole frame and not just the changed
            // area.
            block = gdImageGifAnimAddPtr(palette, &size, 1, 0, 0, kDelay, 1, nullptr);
            std::fwrite(block, 1, static_cast<size_t>(size), file);
            gdFree(block);
            gdImageDestroy(palette);
        }
        block = gdImageGifAnimEndPtr(&size);
        std::fwrite(block, 1, static_cast<size_t>(size), file);
        gdFree(block);
        gdImageDestroy(image);
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Every encoder of one frame size, by its name; the program's libgd encoder quantises each
// true-colour frame with dithering.
std::vector<std::pair<std::string, bench::SideFunction>> Encoders(int32_t width, int32_t height) {
    using namespace tavlin;
    // The lambdas capture the size by value because they run long after this function has
    // returned. Each label must equal the name its encoder writes under, since main builds the
    // file path from the label.
    return {
        {"Series", [=](benchmark::State& s) { EncodeMovie<SeriesGifEncode>(s, {}, "Series", width, height); }},
        {"OctreeGrouped",
         [=](benchmark::State& s) { EncodeMovie<OctreeGifEncode>(s, Grouped(), "OctreeGrouped", width, height); }},
        {"OctreePerFrame",
         [=](benchmark::State& s) { EncodeMovie<OctreeGifEncode>(s, PerFrame(), "OctreePerFrame", width, height); }},
        {"LibgdDithered", [=](benchmark::State& s) { EncodeMovie<GifEncode>(s, {}, "LibgdDithered", width, height); }},
        {"LibgdPlain", [=](benchmark::State& s) { LibgdPlain(s, width, height); }},
    };
}

std::string SizeName(int32_t width, int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height) + "/";
}

// The widths must differ, because both the scene cache and the output names tell sizes apart by
// width.
constexpr std::pair<int32_t, int32_t> kSizes[] = {{320, 240}, {480, 360}};

// PSNR (dB) over red, green and blue of the GIF's frames as FFmpeg decodes them against the
// source; 0 when the file does not decode to as many frames.
double Psnr(const std::string& path, const Frames& source, int32_t width, int32_t height) {
    // Passthrough makes FFmpeg emit each decoded frame once, without repeating or dropping any to
    // reach a constant rate. That keeps frame n of the output matched with frame n of the source.
    const std::string command =
        "ffmpeg -v error -i '" + path + "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return 0;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    double squares = 0;
    size_t frames = 0;
    // One read takes one whole frame, 230400 bytes at 320x240. A short read ends the loop and
    // leaves the count below the source's, which gives 0 below.
    while (frames < source.size() && std::fread(rgb.data(), 1, rgb.size(), pipe) == rgb.size()) {
        for (size_t i = 0; i < source[frames].size(); ++i) {
            const uint32_t colour = source[frames][i];
            for (int32_t c = 0; c < 3; ++c) {
                // The shift is 16, 8 and 0 for c = 0, 1 and 2, picking red, green and blue in the
                // order of the rgb24 bytes.
                const double difference = static_cast<double>(rgb[3 * i + c]) - ((colour >> (16 - 8 * c)) & 0xFF);
                squares += difference * difference;
            }
        }
        ++frames;
    }
    ::pclose(pipe);
    if (frames != source.size()) return 0;
    const double mean = squares / (static_cast<double>(frames) * width * height * 3);
    // A mean squared error of 65.025, for example, gives a ratio of 1000 and so 30 dB.
    return 10 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    for (const auto& [width, height] : kSizes) {
        SceneFrames(width, height);  // made before the timed runs
        bench::RegisterInterleaved(SizeName(width, height), Encoders(width, height), kRuns, 1);
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npinned to core %d; medians of %d interleaved runs, CPU time of the process\n", core, kRuns);
    std::printf("| encoder | frame size | frames/s | x libgd plain | file KB | PSNR dB | threads |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const auto& [width, height] : kSizes) {
        const std::string size = SizeName(width, height);
        const double plain = reporter.MedianCpuTime(size + "LibgdPlain");
        for (const auto& [encoder, function] : Encoders(width, height)) {
            const double ms = reporter.MedianCpuTime(size + encoder);
            // An encoder without a measured time gets no row, which also keeps zero out of the
            // divisions below.
            if (ms <= 0) continue;
            const std::string path = OutputName(encoder, width) + ".gif";
            std::error_code error;
            // With the error code a missing file does not throw; its size is printed as 0.
            const auto bytes = std::filesystem::file_size(path, error);
            // With medians in milliseconds, 3000 ms for 150 frames is 50 frames/s. If plain libgd
            // took 6000 ms, the next column shows 2.00, so above 1 means faster than plain libgd.
            std::printf("| %s | %dx%d | %.1f | %.2f | %.0f | %.2f | %d |\n", encoder.c_str(), width, height,
                        kFrames * 1000.0 / ms, plain / ms, error ? 0.0 : bytes / 1024.0,
                        Psnr(path, SceneFrames(width, height), width, height), reporter.Threads(size + encoder));
        }
    }
    // Removed only after the table is printed, since file sizes and PSNR are read from these
    // files.
    std::filesystem::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
