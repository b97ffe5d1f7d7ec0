/*
 * Fills codec frames from 16-bit PCM: Init, called before Convert, makes a libswresample context
 * unless the frame already takes packed 16-bit samples, and Convert then either converts or
 * copies.
 */
#include "library/client/export/SampleFormatConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

#include "library/common/Logger.h"

namespace tavlin {

bool SampleFormatConverter::Init(const AVFrame& frame) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    // mContext stays null, which tells Convert to copy the bytes.
    if (format == AV_SAMPLE_FMT_S16) return true;
    AVChannelLayout layout{};
    SwrContext* context = nullptr;
    const bool made = av_channel_layout_copy(&layout, &frame.ch_layout) == 0 &&
                      swr_alloc_set_opts2(&context, &layout, format, frame.sample_rate, &layout,
                                          AV_SAMPLE_FMT_S16, frame.sample_rate, 0, nullptr) == 0 &&
                      swr_init(context) == 0;
    av_channel_layout_uninit(&layout);
    if (!made) {
        swr_free(&context);
        TV_LOG_ERROR("sample format conversion fail "
                     << FormatNameValue("format", av_get_sample_fmt_name(format)));
        return false;
    }
    mContext.reset(context);
    return true;
}

bool SampleFormatConverter::Convert(const uint8_t* s16, int32_t samples, AVFrame& frame) {
    frame.nb_samples = samples;
    if (!mContext) {
        // Two bytes a sample: 1024 stereo samples are 4096 bytes.
        std::memcpy(frame.data[0], s16, static_cast<size_t>(samples) * frame.ch_layout.nb_channels * 2);
        return true;
    }
    const int converted = swr_convert(mContext.get(), frame.extended_data, samples, &s16, samples);
    // Both sides run at one rate, so as many samples must come out as went in; fewer would leave
    // the end of the frame unfilled.
    if (converted != samples) {
        TV_LOG_ERROR("sample format conversion fail " << TV_NV(converted) << TV_NV(samples));
        return false;
    }
    return true;
}

}  // namespace tavlin
