// Video export: seconds to encode 250 frames of 480x360 at 25 frames a second, with a frame
// period of stereo sound each, into an mpg, flv and 3gp file through the FFmpeg encoder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "library/client/export/EncodecParams.h"
#include "library/client/export/FFMpegEncode.h"
#include "library/client/export/FileWriter.h"
#include "library/common/ByteBuff.h"
#include "library/common/ClientOptions.h"
#include "library/common/IniConfig.h"

namespace {

constexpr int32_t kFrames = 250;
constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 360;
// At 44100 Hz this rate divides evenly: 44100 / 25 = 1764 samples a channel for each frame, so
// picture and sound stay the same length with no remainder to carry over.
constexpr int32_t kFrameRate = 25;
constexpr int32_t kSampleRate = 44100;

// A gradient with a moving disc: detail that changes every frame, as a rendered movie has.
std::vector<uint32_t> MovieFrame(int32_t index) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    // The centre steps three pixels a frame through 60 to 417 and starts over after 120 frames.
    // With a radius of 50 the whole disc stays inside the 480-pixel width.
    const int32_t cx = 60 + (index * 3) % (kWidth - 120);
    const int32_t cy = kHeight / 2;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const int32_t dx = x - cx, dy = y - cy;
            const bool inside = dx * dx + dy * dy < 50 * 50;
            // Each pixel is opaque: red grows with x, green with y, and blue is a sawtooth that
            // shifts by one pixel a frame, so the background changes too.
            pixels[static_cast<size_t>(y) * kWidth + x] =
                inside ? 0xFFF0C080u
                       : 0xFF000000u | (static_cast<uint32_t>(x * 255 / kWidth) << 16) |
                             (static_cast<uint32_t>(y * 255 / kHeight) << 8) | ((x + index) & 0x7F);
        }
    return pixels;
}

// One frame period of a stereo 440 Hz tone.
std::vector<int16_t> ToneBlock(int32_t index) {
    const int32_t samples = kSampleRate / kFrameRate;
    std::vector<int16_t> block(static_cast<size_t>(samples) * 2);
    for (int32_t i = 0; i < samples; ++i) {
        // The sample number runs on from block to block (block 1 starts at 1764), so the sine
        // keeps its phase and the tone has no click at the joins.
        const double t = static_cast<double>(index * samples + i) / kSampleRate;
        // Left and right are interleaved and carry the same value. The peak of 10000 fits in 16
        // bits.
        block[2 * i] = block[2 * i + 1] = static_cast<int16_t>(10000.0 * std::sin(2.0 * M_PI * 440.0 * t));
    }
    return block;
}

void EncodeMovie(benchmark::State& state, tavlin::RenderFormat::Enum format) {
    tavlin::FileWriter::Create();
    const tavlin::IniConfig ini("/nonexistent/system.ini");
    const tavlin::ClientOptions options(ini);
    const tavlin::VideoFormat video{kWidth, kHeight, tavlin::ExportPixelFormat(), kFrameRate};
    const tavlin::AudioFormat audio{2, kSampleRate, 16};
    const std::string name = (std::filesystem::temp_directory_path() / "tavlin-bench-video").string();
    const tavlin::EncodecParam param = tavlin::MakeEncodecParam(format, &video, &audio, name, options);
    // All pictures and sound are made before the timed loop, so only the encoder's work is
    // measured.
    std::vector<std::vector<uint32_t>> frames;
    std::vector<std::vector<int16_t>> sound;
    for (int32_t i = 0; i < kFrames; ++i) {
        frames.push_back(MovieFrame(i));
        sound.push_back(ToneBlock(i));
    }
    for (auto _ : state) {
        tavlin::FFMpegEncode encoder;
        // SkipWithError does not leave the loop by itself, hence the break.
        if (!encoder.Init(param) || !encoder.Start()) {
            state.SkipWithError("encoder did not start");
            break;
        }
        for (int32_t i = 0; i < kFrames; ++i) {
            // The buffer length is in bytes, four to a pixel: 480 * 360 * 4 = 691200.
            tavlin::ByteBuff frame(reinterpret_cast<uint8_t*>(frames[i].data()),
                                   static_cast<uint32_t>(frames[i].size() * 4));
            tavlin::ByteBuff block(reinterpret_cast<uint8_t*>(sound[i].data()),
                                   static_cast<uint32_t>(sound[i].size() * 2));
            // Each pass hands over 40 ms of picture and then 40 ms of sound, so the two streams
            // advance together.
            encoder.WriteVideoFrame(frame);
            encoder.WriteAudioFrame(block);
        }
        if (!encoder.End() || !encoder.Close()) state.SkipWithError("file not written");
    }
    std::remove((name + "." + param.formatName).c_str());
    tavlin::FileWriter::Destroy();
}

}  // namespace

BENCHMARK_CAPTURE(EncodeMovie, mpg, tavlin::RenderFormat::Mpg)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(EncodeMovie, flv, tavlin::RenderFormat::Flv)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(EncodeMovie, 3gp, tavlin::RenderFormat::Gp3)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();
