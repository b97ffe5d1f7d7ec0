/*
 * Plays one sound: Render reads its PCM in chunks, lets libswresample convert them to
 * System::kOutputFormat and adds the result to the caller's mix. Begin must succeed before the
 * other methods are used, because it creates the converter they share. mFrame is the next frame to
 * read from the sound, which runs ahead of what has been heard by whatever the converter still
 * holds.
 */
#include "platform/snd/Voice.h"

#include <algorithm>

extern "C" {
#include <libswresample/swresample.h>
}

#include "platform/snd/System.h"

namespace snd {

namespace {

constexpr uint32_t kInputChunkFrames = 1024;

// All three are packed formats, with the channels interleaved in one plane, so a single buffer
// pointer is enough for swr_convert.
AVSampleFormat SampleFormatOf(int32_t bits) {
    switch (bits) {
        case 8: return AV_SAMPLE_FMT_U8;
        case 32: return AV_SAMPLE_FMT_S32;
        default: return AV_SAMPLE_FMT_S16;
    }
}

}  // namespace

// Converts the sound's PCM to the output format, keeping the filter state between blocks.
struct Voice::Converter {
    SwrContext* swr = nullptr;
    // swr_free accepts a null context, so a voice that never began can be destroyed as well.
    ~Converter() { swr_free(&swr); }
};

Voice::Voice(Sound* sound) : mSound(sound), mConverter(std::make_unique<Converter>()) {}

Voice::~Voice() = default;

Result Voice::Begin() {
    const PcmFormat& in = mSound->mFormat;
    const PcmFormat& out = System::kOutputFormat;
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    av_channel_layout_default(&inLayout, in.channels);
    av_channel_layout_default(&outLayout, out.channels);
    const int made = swr_alloc_set_opts2(&mConverter->swr, &outLayout, SampleFormatOf(out.bits), out.rate, &inLayout,
                                         SampleFormatOf(in.bits), in.rate, 0, nullptr);
    // The converter has its own copies of the layouts, so these are released before the result is
    // checked, on success and failure alike.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (made < 0 || swr_init(mConverter->swr) < 0) return ERR_FORMAT;
    // A count of 2 gives three passes in all, and -1 never runs out.
    mLoopsLeft = (mSound->mMode & LOOP_NORMAL) ? mSound->mLoopCount : 0;
    mFrame = 0;
    mPlaying = true;
    return OK;
}

uint64_t Voice::PositionFrames() const {
    // Asked for in the sound's own rate, so it can be subtracted from mFrame: 2048 frames read
    // with 16 still held give 2032. Just after a loop the delay can exceed mFrame, and the answer
    // is then 0 rather than an unsigned wrap.
    const int64_t delay = swr_get_delay(mConverter->swr, mSound->mFormat.rate);
    return mFrame > static_cast<uint64_t>(delay) ? mFrame - static_cast<uint64_t>(delay) : 0;
}

Result Voice::SeekFrame(uint64_t frame) {
    if (frame > mSound->mLengthFrames) return ERR_INVALID_PARAM;
    mFrame = frame;
    // Closing and initialising again drops the held samples, so nothing from the old position is
    // heard. A seek to the very end is allowed.
    swr_close(mConverter->swr);
    return swr_init(mConverter->swr) < 0 ? ERR_FORMAT : OK;
}

bool Voice::Render(int32_t* mix, uint32_t frames) {
    const uint32_t outChannels = static_cast<uint32_t>(System::kOutputFormat.channels);
    const uint32_t inFrameBytes = mSound->mFormat.FrameBytes();
    mOutput.resize(static_cast<size_t>(frames) * outChannels);
    mInput.resize(static_cast<size_t>(kInputChunkFrames) * inFrameBytes);
    uint32_t produced = 0;
    bool ended = false;
    while (produced < frames) {
        auto* out = reinterpret_cast<uint8_t*>(mOutput.data() + static_cast<size_t>(produced) * outChannels);
        const uint8_t* in = mInput.data();
        // Output the converter still holds, without ending its stream.
        int converted = swr_convert(mConverter->swr, &out, static_cast<int>(frames - produced), &in, 0);
        if (converted <= 0 && !ended) {
            uint32_t read = mSound->ReadFrames(mFrame, mInput.data(), kInputChunkFrames);
            // No frames means the end of a pass. A negative count is not decremented and so
            // repeats for ever.
            if (read == 0 && mLoopsLeft != 0) {
                if (mLoopsLeft > 0) --mLoopsLeft;
                mFrame = 0;
                read = mSound->ReadFrames(mFrame, mInput.data(), kInputChunkFrames);
            }
            // Reached after a rewind too, so an empty sound ends instead of looping endlessly.
            if (read == 0) {
                ended = true;
                // Null input tells the converter that no more follows, which releases the tail
                // held in its filter.
                converted = swr_convert(mConverter->swr, &out, static_cast<int>(frames - produced), nullptr, 0);
            } else {
                mFrame += read;
                converted = swr_convert(mConverter->swr, &out, static_cast<int>(frames - produced), &in,
                                        static_cast<int>(read));
            }
        }
        if (converted <= 0) {
            if (ended) break;
            // The input went into the filter without giving output yet, so more is read.
            continue;
        }
        produced += static_cast<uint32_t>(converted);
    }
    // A short last block adds just what was produced: 300 of 512 frames touch 600 samples and
    // leave the rest of the mix alone.
    for (size_t i = 0; i < static_cast<size_t>(produced) * outChannels; ++i) mix[i] += mOutput[i];
    return !ended;
}

}  // namespace snd
