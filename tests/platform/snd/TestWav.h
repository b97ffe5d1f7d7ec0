/*
 * Builds wave files for the sound tests: a sine is turned into raw sample bytes, the bytes are
 * wrapped in a header, and the image is either written to disk or used straight from memory. The
 * parts share no state and do not check that the sample bytes fit the format given, so the caller
 * has to pass matching channels, rate and bits.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace snd::test {

// A RIFF WAVE image of PCM with the given samples (interleaved, bits/8 bytes each, little-endian).
inline std::vector<uint8_t> WavImage(int32_t channels, int32_t rate, int32_t bits, const std::vector<uint8_t>& pcm) {
    std::vector<uint8_t> image;
    // The low byte goes first: 44100 is 0xAC44, so four bytes come out as 44 AC 00 00.
    auto put = [&image](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) image.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto text = [&image](const char* letters) { image.insert(image.end(), letters, letters + 4); };
    const auto frameBytes = static_cast<uint32_t>(channels * bits / 8);
    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the head of the data chunk make 36.
    put(static_cast<uint32_t>(36 + pcm.size()), 4);
    text("WAVE");
    text("fmt ");
    // The fmt chunk has 16 bytes, and the format tag 1 after it means plain PCM.
    put(16, 4);
    put(1, 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate) * frameBytes, 4);
    put(frameBytes, 2);
    put(static_cast<uint32_t>(bits), 2);
    text("data");
    put(static_cast<uint32_t>(pcm.size()), 4);
    image.insert(image.end(), pcm.begin(), pcm.end());
    return image;
}

// 16-bit PCM of a sine of the given peak, the same value on every channel.
inline std::vector<uint8_t> SinePcm16(int32_t channels, int32_t rate, uint32_t frames, double hertz, int16_t peak) {
    std::vector<uint8_t> pcm;
    pcm.reserve(static_cast<size_t>(frames) * static_cast<size_t>(channels) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        // At 441 Hz and 44100 frames a second one wave takes 100 frames: frame 0 is 0 and frame 25
        // is the peak.
        const auto value = static_cast<int16_t>(std::lround(peak * std::sin(2.0 * M_PI * hertz * i / rate)));
        for (int32_t c = 0; c < channels; ++c) {
            // The cast to unsigned keeps the two's complement bits for the split: -2 becomes FE
            // FF.
            pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xFF));
            pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
        }
    }
    return pcm;
}

// Replaces whatever is at the path. The stream closes on return, so the caller can open the file
// by the returned path at once.
inline std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace snd::test
