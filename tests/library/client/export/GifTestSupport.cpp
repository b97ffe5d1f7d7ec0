/*
 * Gives GIF tests three views of an exported file and a source of input frames. ProbeGif and
 * DecodeGifFrames run ffprobe and ffmpeg through a pipe and parse their output, so they show what
 * an independent decoder makes of the file. ReadGifBlocks walks the raw bytes itself, for details
 * such as local colour tables that the decoded pixels don't reveal. MakeFrames builds predictable
 * pixels to encode.
 */
#include "GifTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavlin::test {

ProbedGif ProbeGif(const std::string& path) {
    ProbedGif probed;
    const std::string command =
        "ffprobe -v error -select_streams v:0 -show_entries stream=width,height:frame=pkt_duration "
        "-of default=noprint_wrappers=1 '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return probed;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text(line);
        const size_t equals = text.find('=');
        // Lines without '=' carry no value and are skipped; "width=320" splits into the key
        // "width" and the number 320.
        if (equals == std::string::npos) continue;
        const std::string key = text.substr(0, equals);
        const int32_t value = std::atoi(text.c_str() + equals + 1);
        if (key == "width") probed.width = value;
        if (key == "height") probed.height = value;
        // One such line comes per frame, so the length of delays is also the number of frames that
        // reported a numeric or other duration.
        if (key == "pkt_duration") probed.delays.push_back(value);
    }
    // The exit status is known only after pclose, and the width test also rejects a run that
    // succeeds without finding a video stream.
    probed.opened = ::pclose(pipe) == 0 && probed.width > 0;
    return probed;
}

// Raw video has no frame boundaries, so width and height must be the file's real size; otherwise
// the pixels of neighbouring frames run into each other. If the pipe can't be opened the result is
// empty.
std::vector<std::vector<uint32_t>> DecodeGifFrames(const std::string& path, int32_t width, int32_t height) {
    std::vector<std::vector<uint32_t>> frames;
    const std::string command =
        "ffmpeg -v error -i '" + path + "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return frames;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // Only a full frame of width * height * 3 bytes is kept; a short read means the end of output
    // or a cut-off frame and ends the loop.
    while (std::fread(rgb.data(), 1, rgb.size(), pipe) == rgb.size()) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
        frames.push_back(std::move(pixels));
    }
    ::pclose(pipe);
    return frames;
}

GifBlocks ReadGifBlocks(const std::string& bytes) {
    GifBlocks blocks;
    // Reads past the end give 0, so a truncated file can't cause an access outside the string.
    const auto byte = [&](size_t at) -> uint32_t { return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0; };
    if (bytes.compare(0, 6, "GIF89a") != 0) return blocks;
    // The 6-byte signature and the 7-byte logical screen descriptor come first. Its flags at
    // offset 10 hold the table size: low bits of 7 mean 3 << 8 = 768 bytes of colours.
    size_t pos = 13;
    blocks.globalTable = (byte(10) & 0x80) != 0;
    if (blocks.globalTable) pos += 3u << ((byte(10) & 7) + 1);
    // Expects the position of a length byte, hops over length-prefixed blocks and returns the
    // position after the zero terminator. On truncated data the result lies past the end, which
    // stops the main loop with valid still false.
    const auto skipSubBlocks = [&](size_t at) {
        while (at < bytes.size() && byte(at) != 0) at += byte(at) + 1;
        return at + 1;
    };
    int32_t delay = 0;
    while (pos < bytes.size()) {
        const uint32_t kind = byte(pos);
        if (kind == 0x3B) {
            // The file is valid only if the trailer is its very last byte; extra bytes after it
            // count as an error.
            blocks.valid = pos + 1 == bytes.size();
            return blocks;
        }
        if (kind == 0x21) {
            // The delay is little-endian after the introducer, label, size and flags: bytes 0x11
            // 0x00 give 17. It stays in force for later images until another graphic control block
            // replaces it.
            if (byte(pos + 1) == 0xF9) delay = static_cast<int32_t>(byte(pos + 4) | (byte(pos + 5) << 8));
            pos = skipSubBlocks(pos + 2);
        } else if (kind == 0x2C) {
            const uint32_t packed = byte(pos + 9);
            GifBlockFrame frame{delay, (packed & 0x80) != 0};
            // Skips the separator and the 9 descriptor bytes; after an optional local table, one
            // more byte, the LZW code size, precedes the sub-blocks.
            pos += 10;
            if (frame.localTable) pos += 3u << ((packed & 7) + 1);
            pos = skipSubBlocks(pos + 1);
            blocks.frames.push_back(frame);
        } else {
            return blocks;
        }
    }
    return blocks;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::vector<uint32_t>> MakeFrames(int32_t width, int32_t height, int32_t count) {
    std::vector<std::vector<uint32_t>> frames;
    for (int32_t k = 0; k < count; ++k) {
        // Colours are 0xAARRGGBB. The square covers rows 2 to 5 and moves right one pixel per
        // frame, so frame 3 fills columns 3 to 6; it is clipped at the frame's edges.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0x00204060);
        for (int32_t y = 2; y < 6 && y < height; ++y)
            for (int32_t x = k; x < k + 4 && x < width; ++x) pixels[y * width + x] = 0xFFF08010;
        frames.push_back(std::move(pixels));
    }
    return frames;
}

}  // namespace tavlin::test
