/*
 * Turns compressed or plain audio into interleaved PCM with FFmpeg. Open builds the chain of
 * demuxer, decoder and converter, from a path or through callbacks over the image in memory, and
 * on the first open decodes everything once to count the frames, then rewinds. After that Read
 * copies from mPending, which DecodeMore refills, and Seek works by rewinding and reading forward.
 * The unread PCM is the part of mPending from mPendingStart on, and mPosition counts the frames
 * handed out by Read.
 */
#include "platform/snd/Decoder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace snd {

namespace {

constexpr int kIoBufferSize = 32768;

// Planar formats are first mapped to their packed twin, so planar 32-bit integer also yields S32.
// Float and whatever else has no case here becomes S16.
AVSampleFormat OutputSampleFormat(AVSampleFormat codecFormat) {
    switch (av_get_packed_sample_fmt(codecFormat)) {
        case AV_SAMPLE_FMT_U8: return AV_SAMPLE_FMT_U8;
        case AV_SAMPLE_FMT_S32: return AV_SAMPLE_FMT_S32;
        default: return AV_SAMPLE_FMT_S16;
    }
}

}  // namespace

// Owns the FFmpeg objects of one opening. Members start null and the free functions accept that,
// so an Open that stops halfway can simply return and leave the cleanup to the destructor.
struct Decoder::Handles {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    AVSampleFormat outFormat = AV_SAMPLE_FMT_S16;
    ~Handles() {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        // A caller-made I/O context is not freed by avformat_close_input, and must outlive it. The
        // buffer is taken from io->buffer because libavformat may have replaced the one first
        // allocated.
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

Decoder::Decoder() : mHandles(std::make_unique<Handles>()) {}
Decoder::~Decoder() = default;

Result Decoder::OpenFile(const std::string& path, std::unique_ptr<Decoder>& out) {
    std::error_code error;
    // The error_code overload keeps a file system failure from throwing; it counts as not found.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return ERR_FILE_NOTFOUND;
    std::unique_ptr<Decoder> decoder(new Decoder());
    decoder->mPath = path;
    const Result result = decoder->Open();
    // The caller's pointer is replaced only on success.
    if (result == OK) out = std::move(decoder);
    return result;
}

Result Decoder::OpenMemory(std::vector<uint8_t> image, std::unique_ptr<Decoder>& out) {
    if (image.empty()) return ERR_INVALID_PARAM;
    std::unique_ptr<Decoder> decoder(new Decoder());
    decoder->mImage = std::move(image);
    const Result result = decoder->Open();
    if (result == OK) out = std::move(decoder);
    return result;
}

// Also called by Rewind to start over, so it begins with fresh handles, which frees the old chain.
// mPath or mImage must already be set; a non-empty mImage decides for the memory route.
Result Decoder::Open() {
    mHandles = std::make_unique<Handles>();
    Handles& h = *mHandles;
    if (!mImage.empty()) {
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
        if (!buffer) return ERR_MEMORY;
        auto read = [](void* opaque, uint8_t* dest, int size) -> int {
            auto* self = static_cast<Decoder*>(opaque);
            const uint64_t left = self->mImage.size() - self->mImagePos;
            const int count = static_cast<int>(std::min<uint64_t>(left, static_cast<uint64_t>(size)));
            // The end must be reported as AVERROR_EOF, since FFmpeg does not take a count of 0 as
            // the end of the data.
            if (count == 0) return AVERROR_EOF;
            std::memcpy(dest, self->mImage.data() + self->mImagePos, static_cast<size_t>(count));
            self->mImagePos += static_cast<uint64_t>(count);
            return count;
        };
        auto seek = [](void* opaque, int64_t offset, int whence) -> int64_t {
            auto* self = static_cast<Decoder*>(opaque);
            const auto size = static_cast<int64_t>(self->mImage.size());
            // AVSEEK_SIZE asks for the total size and must not move the position.
            if (whence & AVSEEK_SIZE) return size;
            int64_t target = offset;
            // The mask drops extra flags such as AVSEEK_FORCE. With a 1000-byte image, SEEK_END
            // and offset -128 lead to 872; a target equal to the size is allowed and makes the
            // next read report the end.
            if ((whence & 3) == SEEK_CUR) target += static_cast<int64_t>(self->mImagePos);
            if ((whence & 3) == SEEK_END) target += size;
            if (target < 0 || target > size) return -1;
            self->mImagePos = static_cast<uint64_t>(target);
            return target;
        };
        mImagePos = 0;
        h.io = avio_alloc_context(buffer, kIoBufferSize, 0, this, read, nullptr, seek);
        if (!h.io) {
            // No I/O context took over the buffer, so the Handles destructor would not free it.
            av_free(buffer);
            return ERR_MEMORY;
        }
        h.format = avformat_alloc_context();
        if (!h.format) return ERR_MEMORY;
        // Must be set before avformat_open_input, which then reads through the callbacks and needs
        // no URL.
        h.format->pb = h.io;
    }
    const char* url = mImage.empty() ? mPath.c_str() : nullptr;
    if (avformat_open_input(&h.format, url, nullptr, nullptr) < 0) return ERR_FORMAT;
    if (avformat_find_stream_info(h.format, nullptr) < 0) return ERR_FORMAT;
    h.stream = av_find_best_stream(h.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (h.stream < 0) return ERR_FORMAT;
    const AVCodecParameters* params = h.format->streams[h.stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(params->codec_id);
    if (!codec) return ERR_FORMAT;
    h.codec = avcodec_alloc_context3(codec);
    if (!h.codec || avcodec_parameters_to_context(h.codec, params) < 0) return ERR_FORMAT;
    if (avcodec_open2(h.codec, codec, nullptr) < 0) return ERR_FORMAT;
    if (h.codec->ch_layout.nb_channels <= 0 || h.codec->sample_rate <= 0) return ERR_FORMAT;
    h.outFormat = OutputSampleFormat(h.codec->sample_fmt);
    // Layout and rate are the same on both sides, so only the sample format and interleaving
    // change and the frame count is kept.
    const int made = swr_alloc_set_opts2(&h.swr, &h.codec->ch_layout, h.outFormat, h.codec->sample_rate,
                                         &h.codec->ch_layout, h.codec->sample_fmt, h.codec->sample_rate, 0,
                                         nullptr);
    if (made < 0 || swr_init(h.swr) < 0) return ERR_FORMAT;
    h.packet = av_packet_alloc();
    h.frame = av_frame_alloc();
    if (!h.packet || !h.frame) return ERR_MEMORY;
    // Has to be set before CountFrames, which divides by FrameBytes. Stereo S16 gives 2 channels
    // and 16 bits, so 4 bytes per frame.
    mFormat = {h.codec->ch_layout.nb_channels, h.codec->sample_rate, av_get_bytes_per_sample(h.outFormat) * 8};
    // Only the first open counts. On a reopening from Rewind the length is already known, which
    // also stops Open and Rewind from calling each other without end.
    if (mLengthFrames == 0) {
        mLengthFrames = CountFrames();
        if (mLengthFrames == 0) return ERR_FORMAT;
        return Rewind();
    }
    return OK;
}

uint64_t Decoder::CountFrames() {
    uint64_t frames = 0;
    while (DecodeMore()) {
        frames += (mPending.size() - mPendingStart) / mFormat.FrameBytes();
        // Only the size matters here, so the PCM is dropped at once and memory use stays small.
        mPending.clear();
        mPendingStart = 0;
    }
    return frames;
}

Result Decoder::Rewind() {
    mPending.clear();
    mPendingStart = 0;
    mPosition = 0;
    mEnded = false;
    Handles& h = *mHandles;
    if (av_seek_frame(h.format, h.stream, 0, AVSEEK_FLAG_BACKWARD) >= 0 ||
        avformat_seek_file(h.format, -1, INT64_MIN, 0, 0, 0) >= 0) {
        // Frames the decoder still holds belong to the old position, and after a full pass it is
        // also in its drained state; flushing clears both. Closing and initialising the converter
        // again does the same for its buffered samples.
        avcodec_flush_buffers(h.codec);
        swr_close(h.swr);
        if (swr_init(h.swr) >= 0) return OK;
    }
    // Some demuxers cannot seek back: open the data anew.
    return Open();
}

bool Decoder::DecodeMore() {
    Handles& h = *mHandles;
    while (!mEnded) {
        const int received = avcodec_receive_frame(h.codec, h.frame);
        if (received == 0) {
            const int outSamples = swr_get_out_samples(h.swr, h.frame->nb_samples);
            const size_t oldSize = mPending.size();
            // Makes room for the upper bound that swr_get_out_samples gives; the second resize
            // trims it to what was really converted.
            mPending.resize(oldSize + static_cast<size_t>(outSamples) * mFormat.FrameBytes());
            uint8_t* out = mPending.data() + oldSize;
            const int converted = swr_convert(h.swr, &out, outSamples,
                                              const_cast<const uint8_t**>(h.frame->extended_data),
                                              h.frame->nb_samples);
            av_frame_unref(h.frame);
            mPending.resize(oldSize + static_cast<size_t>(std::max(converted, 0)) * mFormat.FrameBytes());
            if (converted > 0) return true;
            continue;
        }
        if (received == AVERROR_EOF) {
            mEnded = true;
            break;
        }
        // EAGAIN means the decoder wants another packet. Other errors end the sound as its normal
        // end does.
        if (received != AVERROR(EAGAIN)) {
            mEnded = true;
            break;
        }
        const int read = av_read_frame(h.format, h.packet);
        if (read < 0) {
            // A null packet starts draining: the decoder gives out its delayed frames and then
            // AVERROR_EOF, which ends the loop.
            avcodec_send_packet(h.codec, nullptr);
            continue;
        }
        if (h.packet->stream_index == h.stream) avcodec_send_packet(h.codec, h.packet);
        av_packet_unref(h.packet);
    }
    return false;
}

uint32_t Decoder::Read(uint8_t* destination, uint32_t bytes) {
    const uint32_t frameBytes = mFormat.FrameBytes();
    const uint64_t framesLeft = mLengthFrames > mPosition ? mLengthFrames - mPosition : 0;
    // Cuts the request to whole frames and to the counted length: with 4-byte frames, 10 bytes
    // become 8.
    uint64_t wanted = std::min<uint64_t>(bytes / frameBytes, framesLeft) * frameBytes;
    uint32_t done = 0;
    while (done < wanted) {
        if (mPendingStart == mPending.size()) {
            mPending.clear();
            mPendingStart = 0;
            if (!DecodeMore()) break;
        }
        const size_t count = std::min<size_t>(mPending.size() - mPendingStart, wanted - done);
        std::memcpy(destination + done, mPending.data() + mPendingStart, count);
        mPendingStart += count;
        done += static_cast<uint32_t>(count);
    }
    done -= done % frameBytes;
    mPosition += done / frameBytes;
    return done;
}

Result Decoder::Seek(uint64_t frame) {
    frame = std::min(frame, mLengthFrames);
    // Decoding runs only forward, so an earlier frame means starting again from 0. A later one is
    // reached by decoding and discarding, which costs time in proportion to the distance.
    if (frame < mPosition) {
        const Result result = Rewind();
        if (result != OK) return result;
    }
    // A whole number of frames, so that full chunks leave no remainder: 6-byte frames give 65532
    // bytes.
    std::vector<uint8_t> scratch(65536 - 65536 % mFormat.FrameBytes());
    while (mPosition < frame) {
        const uint64_t left = (frame - mPosition) * mFormat.FrameBytes();
        const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(left, scratch.size()));
        if (Read(scratch.data(), chunk) == 0) return ERR_FILE_EOF;
    }
    return OK;
}

}  // namespace snd
