#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavlin::test {

// One stream of a media file as ffprobe reports it (frames counted by decoding).
struct ProbedStream {
    std::string codecType;
    std::string codecName;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t frames = 0;
    double duration = 0;
    // When its last decoded frame ends, in seconds from the start of the file's earliest stream.
    double end = 0;
};

struct ProbedMedia {
    bool opened = false;
    std::string formatName;
    double duration = 0;
    std::vector<ProbedStream> streams;

    // The first stream of the type ("video", "audio"); an empty record when there is none.
    ProbedStream Stream(const std::string& codecType) const;
};

ProbedMedia ProbeMedia(const std::string& path);

// Whether ffprobe can be run at all.
bool HasFfprobe();

}  // namespace tavlin::test
