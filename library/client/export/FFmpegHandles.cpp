/*
 * Releases FFmpeg objects for the owning pointers. Free functions that take a pointer to a pointer
 * get the address of the by-value parameter, so they null just that local copy.
 */
#include "library/client/export/FFmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tavlin {

void FFmpegDeleter::operator()(AVCodecContext* context) const {
    avcodec_free_context(&context);
}

void FFmpegDeleter::operator()(AVFormatContext* context) const {
    // Frees the streams too, but not the I/O context in pb, which its owner must release.
    avformat_free_context(context);
}

void FFmpegDeleter::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}

void FFmpegDeleter::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}

void FFmpegDeleter::operator()(SwrContext* context) const {
    swr_free(&context);
}

void FFmpegDeleter::operator()(SwsContext* context) const {
    sws_freeContext(context);
}

}  // namespace tavlin
