/*
 * Builds the parameter record that an encoder is initialized with. OptionsOf reduces the options
 * record to five numbers for the chosen format, and MakeEncodecParam joins them with the caller's
 * input formats, output name and format name. An input format passed as null leaves its stream
 * switched off.
 */
#include "library/client/export/EncodecParams.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "library/common/ClientOptions.h"

namespace tavlin {

namespace {

struct FormatOptions {
    int32_t videoBitRate;
    int32_t audioBitRate;
    int32_t frameRate;
    int32_t channels;
    int32_t sampleRate;
};

FormatOptions OptionsOf(RenderFormat::Enum format, const ClientOptions& o) {
    switch (format) {
        case RenderFormat::Mpg:
            return {o.MPG_VIDEO_STREAM_RATE, o.MPG_AUDIO_STREAM_RATE, o.MPG_FPS, o.MPG_AUDIO_CHANNEL,
                    o.MPG_AUDIO_FREQUENCY};
        case RenderFormat::Flv:
            return {o.FLV_VIDEO_STREAM_RATE, o.FLV_AUDIO_STREAM_RATE, o.FLV_FPS, o.FLV_AUDIO_CHANNEL,
                    o.FLV_AUDIO_FREQUENCY};
        case RenderFormat::Gp3:
            return {o.GP3_VIDEO_STREAM_RATE, o.GP3_AUDIO_STREAM_RATE, o.GP3_FPS, o.GP3_AUDIO_CHANNEL,
                    o.GP3_AUDIO_FREQUENCY};
        // Covers gif and any format without a case above: only the frame rate is taken from the
        // options, the bit rates and sound values are 0.
        default:
            return {0, 0, o.OUTPUT_GIF_FPS, 0, 0};
    }
}

}  // namespace

int32_t ExportPixelFormat() { return AV_PIX_FMT_BGRA; }

EncodecParam MakeEncodecParam(RenderFormat::Enum format, const VideoFormat* video, const AudioFormat* audio,
                              const std::string& outputName, const ClientOptions& options) {
    const FormatOptions formatOptions = OptionsOf(format, options);
    EncodecParam param;
    param.outputName = outputName;
    param.formatName = GetFormatNameByFlag(format);
    // Set before the null checks below, so the bit rates are filled in even for a stream that is
    // off.
    param.videoBitRate = formatOptions.videoBitRate;
    param.audioBitRate = formatOptions.audioBitRate;
    if (video) {
        param.hasVideo = 1;
        param.inVideo = *video;
        // 3gp takes its picture size from the options whatever the input's size, so the encoder
        // may have to scale; the other formats keep the input's size.
        param.outVideo.width = format == RenderFormat::Gp3 ? options.GP3_VIDEO_WIDTH : video->width;
        param.outVideo.height = format == RenderFormat::Gp3 ? options.GP3_VIDEO_HEIGHT : video->height;
        param.outVideo.pixelFormat = AV_PIX_FMT_YUV420P;
        param.outVideo.frameRate = formatOptions.frameRate;
    }
    if (audio && format != RenderFormat::Gif) {
        constexpr int32_t kOutputBits = 16;
        param.hasAudio = 1;
        param.inAudio = *audio;
        param.outAudio = {formatOptions.channels, formatOptions.sampleRate, kOutputBits};
    }
    return param;
}

}  // namespace tavlin
