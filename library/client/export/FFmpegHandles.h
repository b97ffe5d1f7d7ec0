#pragma once

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace tavlin {

// Owners of FFmpeg objects, each released with its library's own free function.
struct FFmpegDeleter {
    void operator()(AVCodecContext* context) const;
    void operator()(AVFormatContext* context) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVPacket* packet) const;
    void operator()(SwrContext* context) const;
    void operator()(SwsContext* context) const;
};

template <class T>
using FFmpegPtr = std::unique_ptr<T, FFmpegDeleter>;

}  // namespace tavlin
