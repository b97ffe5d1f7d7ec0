/*
 * Turns PCM blocks from one format into another through a single libswresample context, made in
 * the constructor and kept until the destructor. Both Resample overloads hand their bytes to
 * Convert, which leaves its result in mWorkBuffer, and then copy it out before another call
 * overwrites it. A context that could not be made stays null, and Convert checks for that before
 * anything else.
 */
#include "library/client/export/ResamplerImpl.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "library/common/ByteBuff.h"
#include "library/common/Logger.h"
#include "library/common/VectorBuff.h"

namespace tavlin {

namespace {

constexpr size_t kWorkBufferSize = 192000;

// The packed (interleaved) formats, so Convert can pass one pointer for all channels; other sizes,
// such as 24, have none.
AVSampleFormat SampleFormatOf(int32_t bits) {
    switch (bits) {
        case 8:
            return AV_SAMPLE_FMT_U8;
        case 16:
            return AV_SAMPLE_FMT_S16;
        case 32:
            return AV_SAMPLE_FMT_S32;
        default:
            return AV_SAMPLE_FMT_NONE;
    }
}

bool IsUsable(const AudioFormat& format) {
    return format.channels > 0 && format.channels <= 64 && format.sampleRate > 0 &&
           SampleFormatOf(format.bits) != AV_SAMPLE_FMT_NONE;
}

// Gives null on failure, since swr_free also clears the pointer; otherwise the caller owns the
// context. The layouts can be released at once because the context has its own copies.
SwrContext* MakeContext(const AudioFormat& in, const AudioFormat& out) {
    if (!IsUsable(in) || !IsUsable(out)) return nullptr;
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, in.channels);
    av_channel_layout_default(&outLayout, out.channels);
    SwrContext* context = nullptr;
    const int made = swr_alloc_set_opts2(&context, &outLayout, SampleFormatOf(out.bits), out.sampleRate,
                                         &inLayout, SampleFormatOf(in.bits), in.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (made < 0 || swr_init(context) < 0) swr_free(&context);
    return context;
}

}  // namespace

std::unique_ptr<Resampler> CreateResampler(const SoundFormatInfo& source, const SoundFormatInfo& target) {
    return std::make_unique<ResamplerImpl>(AudioFormat{source.channel, source.frequency, source.bit},
                                           AudioFormat{target.channel, target.frequency, target.bit});
}

ResamplerImpl::ResamplerImpl(const AudioFormat& in, const AudioFormat& out)
    : mIn(in), mOut(out), mResampleContext(MakeContext(in, out)) {
    if (!mResampleContext) {
        TV_LOG_ERROR(
            "mResampleContext is null "
            << FormatNameValue("in.channels", in.channels) << FormatNameValue("in.sampleRate", in.sampleRate)
            << FormatNameValue("in.bits", in.bits) << FormatNameValue("out.channels", out.channels)
            << FormatNameValue("out.sampleRate", out.sampleRate) << FormatNameValue("out.bits", out.bits));
        return;
    }
    mWorkBuffer.resize(kWorkBufferSize);
}

ResamplerImpl::~ResamplerImpl() {
    swr_free(&mResampleContext);
}

int64_t ResamplerImpl::Convert(const uint8_t* bytes, uint64_t count) {
    if (!mResampleContext) {
        TV_LOG_ERROR("mResampleContext is null ");
        return -1;
    }
    const uint64_t inFrameBytes = static_cast<uint64_t>(mIn.channels) * (mIn.bits / 8);
    // Rounds down to whole frames: 10 bytes of 16-bit stereo are 2 frames of 4 bytes, and the last
    // 2 bytes are dropped. The divisor is not zero here, as a context exists only for usable
    // formats.
    const uint64_t samples = count / inFrameBytes;
    if (samples == 0 || samples > INT32_MAX) {
        TV_LOG_ERROR("audio_resample error " << TV_NV(count));
        return -1;
    }
    const uint64_t outFrameBytes = static_cast<uint64_t>(mOut.channels) * (mOut.bits / 8);
    // An upper bound that counts samples still held from earlier calls, so the output has room for
    // everything swr_convert can give.
    const int capacity = swr_get_out_samples(mResampleContext, static_cast<int>(samples));
    if (capacity < 0) {
        TV_LOG_ERROR("audio_resample error " << TV_NV(capacity));
        return -1;
    }
    // Grown before its address is taken, since resize may move the data.
    if (capacity * outFrameBytes > mWorkBuffer.size()) mWorkBuffer.resize(capacity * outFrameBytes);
    uint8_t* output = mWorkBuffer.data();
    const int converted = swr_convert(mResampleContext, &output, capacity, &bytes, static_cast<int>(samples));
    if (converted < 0) {
        TV_LOG_ERROR("audio_resample error " << TV_NV(converted));
        return -1;
    }
    // converted counts samples per channel: 1000 in 16-bit stereo are 4000 bytes. Zero is a
    // success with nothing to hand out yet.
    return static_cast<int64_t>(converted * outFrameBytes);
}

bool ResamplerImpl::Resample(const VectorBuff& in, VectorBuff& out) {
    const int64_t bytes = Convert(in.mBuff.data(), in.mBuff.size());
    if (bytes < 0) return false;
    // Ends the vector right after the new bytes; old data past the write position is cut off or
    // overwritten.
    out.mBuff.resize(out.mWritePos + static_cast<size_t>(bytes));
    out.Write(mWorkBuffer.data(), static_cast<uint32_t>(bytes));
    return true;
}

bool ResamplerImpl::Resample(const ByteBuff& in, std::unique_ptr<ByteBuff>& out) {
    const uint32_t readPos = in.GetReadPos();
    const int64_t bytes = Convert(in.GetData() + readPos, in.GetSize() - readPos);
    if (bytes < 0) return false;
    out = std::make_unique<ByteBuff>(static_cast<uint32_t>(bytes));
    out->Write(mWorkBuffer.data(), static_cast<uint32_t>(bytes));
    return true;
}

}  // namespace tavlin
