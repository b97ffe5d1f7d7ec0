#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace tavlin::test {

// What a standard decoder (ffprobe) reports of a GIF file.
struct ProbedGif {
    bool opened = false;
    int32_t width = 0;
    int32_t height = 0;
    // Frame durations in hundredths of a second.
    std::vector<int32_t> delays;
};
ProbedGif ProbeGif(const std::string& path);

// Every frame as a standard decoder (ffmpeg) shows it, 0xRRGGBB per pixel.
std::vector<std::vector<uint32_t>> DecodeGifFrames(const std::string& path, int32_t width, int32_t height);

// The frames of a GIF as its blocks say: the graphic control delay and whether a local colour
// table follows the image descriptor.
struct GifBlockFrame {
    int32_t delay = 0;
    bool localTable = false;
};
struct GifBlocks {
    bool valid = false;
    bool globalTable = false;
    std::vector<GifBlockFrame> frames;
};
GifBlocks ReadGifBlocks(const std::string& bytes);

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Frames of width x height pixels: a background of alpha 0 with a moving opaque square.
std::vector<std::vector<uint32_t>> MakeFrames(int32_t width, int32_t height, int32_t count);

}  // namespace tavlin::test
