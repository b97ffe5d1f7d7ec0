#pragma once

#include <cstdint>
#include <string>

namespace tavlin {

// The input video format of an export; frames are packed 32-bit pixels, bytes B, G, R, A in memory.
struct VideoFormat {
    int32_t width = 0;
    int32_t height = 0;
    // An FFmpeg pixel format, -1 when unset.
    int32_t pixelFormat = -1;
    int32_t frameRate = 0;
};

// A sample format: 16-bit signed PCM with interleaved channels in the export.
struct AudioFormat {
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t bits = 0;
};

// The settings of one encoder.
struct EncodecParam {
    uint8_t hasVideo = 0;
    uint8_t hasAudio = 0;
    // Path of the file to write, without extension.
    std::string outputName;
    // "mpg", "flv", "3gp" or "gif".
    std::string formatName;
    int32_t videoBitRate = 0;
    VideoFormat inVideo;
    VideoFormat outVideo;
    AudioFormat inAudio;
    AudioFormat outAudio;
    int32_t audioBitRate = 0;
    std::string spare;
};

}  // namespace tavlin
