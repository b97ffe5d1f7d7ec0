/*
 * Encodes movie frames and PCM sound with FFmpeg codecs and muxes them into one file. Init builds
 * the container, opens the codecs and the output, Start writes the header, the two write methods
 * feed frames through Encode and WritePacket to the muxer, End drains the codecs and writes the
 * trailer, and Close completes the file. The steps must run in that order. A failure while writing
 * goes through Fail, whose mFailed flag makes End refuse and Close leave the file uncompleted.
 */
#include "library/client/export/FFMpegEncode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "library/client/export/FFmpegIOWrapper.h"
#include "library/client/export/FrameRateMatch.h"
#include "library/client/export/ResamplerImpl.h"
#include "library/common/ByteBuff.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

// At most 12 pictures from one key frame to the next, 0.48 seconds at 25 frames per second.
constexpr int kGroupOfPictures = 12;
// Codecs that take any frame length get frames of this many samples.
constexpr int kVariableFrameSamples = 1024;

std::string ErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The encoder of a format's default codec, or null (logged) when this FFmpeg has none.
const AVCodec* FindEncoder(AVCodecID id, const char* kind) {
    if (id == AV_CODEC_ID_NONE) {
        TV_LOG_ERROR("the format has no default " << kind << " codec");
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec)
        TV_LOG_ERROR("avcodec_find_encoder " << FormatNameValue("c->codec_id", avcodec_get_name(id))
                                             << "no encoder installed for this codec");
    return codec;
}

// 16-bit samples when the codec takes them, else its planar 16-bit form, else its first format.
AVSampleFormat ChooseSampleFormat(const AVCodec* codec) {
    const AVSampleFormat* formats = codec->sample_fmts;
    // A codec that lists no formats gets plain 16-bit samples. The list ends with
    // AV_SAMPLE_FMT_NONE.
    if (!formats) return AV_SAMPLE_FMT_S16;
    // The wanted format is the outer loop, so preference beats the codec's own order: a list of
    // S16P then S16 still gives S16, and a list of FLTP alone falls through to FLTP.
    for (AVSampleFormat wanted : {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P})
        for (const AVSampleFormat* format = formats; *format != AV_SAMPLE_FMT_NONE; ++format)
            if (*format == wanted) return wanted;
    return formats[0];
}

// The unset pixel format -1 has no descriptor and is refused here. A frame rate of 0 must not pass
// either, as it becomes the denominator of the codec's time base.
bool IsVideoFormatUsable(const VideoFormat& format) {
    return format.width > 0 && format.height > 0 && format.frameRate > 0 &&
           av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format.pixelFormat)) != nullptr;
}

bool IsAudioFormatUsable(const AudioFormat& format) {
    return format.channels > 0 && format.sampleRate > 0 && format.bits > 0;
}

bool SameAudioFormat(const AudioFormat& a, const AudioFormat& b) {
    return a.channels == b.channels && a.sampleRate == b.sampleRate && a.bits == b.bits;
}

}  // namespace

FFMpegEncode::FFMpegEncode() = default;

FFMpegEncode::~FFMpegEncode() = default;

bool FFMpegEncode::Init(const EncodecParam& param) {
    // Comes first because the file name, HasVideo and HasAudio are all read from mParam.
    EncodecBase::Init(param);
    const std::string fileName = GetOutputFileName();
    if (!CheckOutputFolder(fileName)) return false;
    if ((HasVideo() && (!IsVideoFormatUsable(mParam.inVideo) || !IsVideoFormatUsable(mParam.outVideo))) ||
        (HasAudio() && (!IsAudioFormatUsable(mParam.inAudio) || !IsAudioFormatUsable(mParam.outAudio)))) {
        TV_LOG_ERROR("bad format " << FormatNameValue("formatName", mParam.formatName));
        return false;
    }
    // The file name takes part because formatName need not be a muxer's short name: mpg is found
    // by its extension.
    const AVOutputFormat* outputFmt = av_guess_format(mParam.formatName.c_str(), fileName.c_str(), nullptr);
    if (!outputFmt) {
        TV_LOG_ERROR("outputFmt is null " << FormatNameValue("formatName", mParam.formatName));
        return false;
    }
    const AVCodec* videoCodec = HasVideo() ? FindEncoder(outputFmt->video_codec, "video") : nullptr;
    const AVCodec* audioCodec = HasAudio() ? FindEncoder(outputFmt->audio_codec, "audio") : nullptr;
    if ((HasVideo() && !videoCodec) || (HasAudio() && !audioCodec)) return false;

    mOutputCtx.reset(avformat_alloc_context());
    if (!mOutputCtx) {
        TV_LOG_ERROR("mOutputCtx is null ");
        return false;
    }
    mOutputCtx->oformat = outputFmt;
    // avformat frees the url with the context, so it needs a copy from FFmpeg's own allocator.
    mOutputCtx->url = av_strdup(fileName.c_str());
    mPacket.reset(av_packet_alloc());
    if (!mOutputCtx->url || !mPacket) {
        TV_LOG_ERROR("out of memory");
        return false;
    }
    if (HasVideo() && (!AddVideoStream(videoCodec) || !OpenVideo())) return false;
    if (HasAudio() && (!AddAudioStream(audioCodec) || !OpenAudio())) return false;
    av_dump_format(mOutputCtx.get(), 0, fileName.c_str(), 1);

    // The output is opened last, so that a codec that cannot be set up fails Init before the file
    // is opened. Formats flagged AVFMT_NOFILE get no pb, and mOutput stays null.
    if (!(outputFmt->flags & AVFMT_NOFILE)) {
        mOutput = std::make_unique<FFmpegIOWrapper>(fileName);
        mOutputCtx->pb = mOutput->Open();
        if (!mOutputCtx->pb) {
            TV_LOG_ERROR("Could not open " << FormatNameValue("mOutputCtx->filename", fileName));
            return false;
        }
    }
    TV_LOG_DEBUG("Successed " << FormatNameValue("fileName", fileName));
    return true;
}

bool FFMpegEncode::CheckOutputFolder(const std::string& fileName) const {
    std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        TV_LOG_ERROR("Could not open " << FormatNameValue("mOutputCtx->filename", fileName)
                                       << "output folder does not exist");
        return false;
    }
    return true;
}

bool FFMpegEncode::AddVideoStream(const AVCodec* codec) {
    mVideoStream = avformat_new_stream(mOutputCtx.get(), nullptr);
    mVideoCodec.reset(avcodec_alloc_context3(codec));
    if (!mVideoStream || !mVideoCodec) {
        TV_LOG_ERROR("av_new_stream fail");
        return false;
    }
    AVCodecContext* c = mVideoCodec.get();
    c->bit_rate = mParam.videoBitRate;
    c->width = mParam.outVideo.width;
    c->height = mParam.outVideo.height;
    // One tick is one output frame, so WriteVideoFrame can use the frame number as pts: at 25
    // frames per second, pts 50 is second 2.
    c->time_base = AVRational{1, mParam.outVideo.frameRate};
    c->framerate = AVRational{mParam.outVideo.frameRate, 1};
    c->gop_size = kGroupOfPictures;
    c->pix_fmt = static_cast<AVPixelFormat>(mParam.outVideo.pixelFormat);
    // Must be set before avcodec_open2: such containers keep the codec headers in the file header
    // rather than in the packets.
    if (mOutputCtx->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    mVideoStream->time_base = c->time_base;
    return true;
}

bool FFMpegEncode::AddAudioStream(const AVCodec* codec) {
    mAudioStream = avformat_new_stream(mOutputCtx.get(), nullptr);
    mAudioCodec.reset(avcodec_alloc_context3(codec));
    if (!mAudioStream || !mAudioCodec) {
        TV_LOG_ERROR("av_new_stream");
        return false;
    }
    AVCodecContext* c = mAudioCodec.get();
    c->bit_rate = mParam.audioBitRate;
    c->sample_rate = mParam.outAudio.sampleRate;
    c->sample_fmt = ChooseSampleFormat(codec);
    av_channel_layout_default(&c->ch_layout, mParam.outAudio.channels);
    c->time_base = AVRational{1, c->sample_rate};
    if (mOutputCtx->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    mAudioStream->time_base = c->time_base;
    if (!SameAudioFormat(mParam.inAudio, mParam.outAudio)) {
        // The resampler is asked for 16-bit samples; the step to the codec's own sample format is
        // left to mSampleConverter.
        auto resampler = std::make_unique<ResamplerImpl>(
            mParam.inAudio, AudioFormat{mParam.outAudio.channels, mParam.outAudio.sampleRate, 16});
        if (!resampler->IsValid()) return false;
        mResampler = std::move(resampler);
    }
    TV_LOG_INFO("Success");
    return true;
}

bool FFMpegEncode::OpenVideo() {
    AVCodecContext* c = mVideoCodec.get();
    const int opened = avcodec_open2(c, nullptr, nullptr);
    if (opened < 0) {
        TV_LOG_ERROR("avcodec_open fail " << FormatNameValue("codec", c->codec->name) << ErrorText(opened));
        return false;
    }
    // Copied only after the open, which fills in the codec headers the muxer needs.
    if (avcodec_parameters_from_context(mVideoStream->codecpar, c) < 0) {
        TV_LOG_ERROR("avcodec_parameters_from_context fail");
        return false;
    }
    mVideoOutFrame.reset(av_frame_alloc());
    if (!mVideoOutFrame) {
        TV_LOG_ERROR("avcodec_alloc_frame picture");
        return false;
    }
    mVideoOutFrame->format = c->pix_fmt;
    mVideoOutFrame->width = c->width;
    mVideoOutFrame->height = c->height;
    if (av_frame_get_buffer(mVideoOutFrame.get(), 0) < 0) {
        TV_LOG_ERROR("alloc_mVideoOutFrame fail");
        return false;
    }
    return true;
}

bool FFMpegEncode::OpenAudio() {
    AVCodecContext* c = mAudioCodec.get();
    const int opened = avcodec_open2(c, nullptr, nullptr);
    if (opened < 0) {
        TV_LOG_ERROR("avcodec_open fail " << FormatNameValue("codec", c->codec->name) << ErrorText(opened));
        return false;
    }
    if (avcodec_parameters_from_context(mAudioStream->codecpar, c) < 0) {
        TV_LOG_ERROR("avcodec_parameters_from_context fail");
        return false;
    }
    // frame_size is known only once the codec is open. 0 there, or the capability flag, means that
    // any length will do.
    const bool variable = (c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || c->frame_size <= 0;
    const int samples = variable ? kVariableFrameSamples : c->frame_size;
    mAudioFrame.reset(av_frame_alloc());
    if (!mAudioFrame) {
        TV_LOG_ERROR("av_frame_alloc fail");
        return false;
    }
    mAudioFrame->format = c->sample_fmt;
    mAudioFrame->sample_rate = c->sample_rate;
    mAudioFrame->nb_samples = samples;
    if (av_channel_layout_copy(&mAudioFrame->ch_layout, &c->ch_layout) < 0 ||
        av_frame_get_buffer(mAudioFrame.get(), 0) < 0) {
        TV_LOG_ERROR("audio frame alloc fail");
        return false;
    }
    // One codec frame of interleaved 16-bit samples, 2 bytes each: 1152 samples in stereo take
    // 1152 * 2 * 2 = 4608 bytes. The codec may want another layout, so the bytes go through
    // mSampleConverter into mAudioFrame.
    mAudioBlock.resize(static_cast<size_t>(samples) * c->ch_layout.nb_channels * 2);
    return mSampleConverter.Init(*mAudioFrame);
}

bool FFMpegEncode::Start() {
    mFramesReceived = 0;
    mFramesWritten = 0;
    mAudioSamples = 0;
    // mHeaderWritten stays set, so one object writes one file and a second Start fails.
    if (!mOutputCtx || mHeaderWritten) return Fail();
    // The muxer may replace the stream time bases in this call, which is why WritePacket rescales
    // each packet.
    const int written = avformat_write_header(mOutputCtx.get(), nullptr);
    if (written < 0) {
        TV_LOG_ERROR("av_write_header " << ErrorText(written));
        return Fail();
    }
    mHeaderWritten = true;
    return true;
}

bool FFMpegEncode::WriteVideoFrame(ByteBuff& frame) {
    // A stray frame for a stream that is off is logged and dropped; the export goes on.
    if (!HasVideo()) {
        TV_LOG_ERROR("no video frame");
        return true;
    }
    if (!mVideoCodec || !mHeaderWritten || mTrailerWritten) {
        TV_LOG_ERROR("mVideoStream not init");
        return Fail();
    }
    ++mFramesReceived;
    // From the frames received, this one included, the frames written and the two rates comes the
    // number of times to write this picture: 0 drops it before the conversion, 2 writes it twice
    // under successive pts.
    const int32_t copies =
        FrameCopies(mFramesReceived, mFramesWritten, mParam.inVideo.frameRate, mParam.outVideo.frameRate);
    if (copies == 0) return true;
    if (!ResampleVideoFrame(frame)) {
        TV_LOG_ERROR("ResampleVideoFrame");
        return Fail();
    }
    for (int32_t copy = 0; copy < copies; ++copy) {
        mVideoOutFrame->pts = mFramesWritten;
        if (!Encode(mVideoCodec.get(), mVideoStream, mVideoOutFrame.get())) return false;
        ++mFramesWritten;
    }
    return true;
}

bool FFMpegEncode::ResampleVideoFrame(ByteBuff& frame) {
    const VideoFormat& in = mParam.inVideo;
    const auto inFormat = static_cast<AVPixelFormat>(in.pixelFormat);
    // Alignment 1 means rows without padding: 320 x 240 BGRA needs 1280 * 240 = 307200 bytes. A
    // longer buffer passes.
    const int needed = av_image_get_buffer_size(inFormat, in.width, in.height, 1);
    if (needed < 0 || !frame.GetData() || frame.GetSize() < static_cast<uint32_t>(needed)) {
        TV_LOG_ERROR("bad frame " << FormatNameValue("size", frame.GetSize()) << TV_NV(needed));
        return false;
    }
    uint8_t* source[4] = {};
    int sourceLines[4] = {};
    if (av_image_fill_arrays(source, sourceLines, frame.GetData(), inFormat, in.width, in.height, 1) < 0)
        return false;
    AVFrame* out = mVideoOutFrame.get();
    // The client's own frames at the movie's size: converted by libyuv, many times faster than swscale
    // (luma the same within one step, chroma averaged over each 2 x 2 block).
    if (inFormat == AV_PIX_FMT_BGRA && out->format == AV_PIX_FMT_YUV420P && in.width == out->width &&
        in.height == out->height) {
        // The encoder may still hold a reference to the last picture's buffer; the frame then gets
        // a buffer of its own instead of overwriting that one.
        if (av_frame_make_writable(out) < 0) return false;
        // libyuv names formats by the 32-bit word, so its ARGB is the byte order B, G, R, A of
        // AV_PIX_FMT_BGRA. It returns 0 on success.
        return libyuv::ARGBToI420(source[0], sourceLines[0], out->data[0], out->linesize[0], out->data[1],
                                  out->linesize[1], out->data[2], out->linesize[2], in.width, in.height) == 0;
    }
    // The cached context is kept while sizes and formats are the same, otherwise freed and
    // replaced. The call takes the old pointer over, so mSwsContext must release it first or it
    // would be freed twice.
    mSwsContext.reset(sws_getCachedContext(mSwsContext.release(), in.width, in.height, inFormat, out->width,
                                           out->height, static_cast<AVPixelFormat>(out->format), SWS_BICUBIC,
                                           nullptr, nullptr, nullptr));
    if (!mSwsContext) {
        TV_LOG_ERROR("mSwsContext is null ");
        return false;
    }
    if (av_frame_make_writable(out) < 0) return false;
    sws_scale(mSwsContext.get(), source, sourceLines, 0, in.height, out->data, out->linesize);
    return true;
}

bool FFMpegEncode::WriteAudioFrame(ByteBuff& block) {
    if (!HasAudio()) {
        TV_LOG_ERROR("no audio frame");
        return true;
    }
    if (!mAudioCodec || !mHeaderWritten || mTrailerWritten) {
        TV_LOG_ERROR("mAudioStream not init");
        return Fail();
    }
    std::unique_ptr<ByteBuff> converted;
    ByteBuff* pcm = &block;
    if (mResampler) {
        // Less than one sample frame converts to nothing: skipped, not a failed export.
        const uint32_t inFrameBytes = static_cast<uint32_t>(mParam.inAudio.channels * (mParam.inAudio.bits / 8));
        if (block.GetSize() - block.GetReadPos() < inFrameBytes) {
            TV_LOG_DEBUG("sound block below one frame " << FormatNameValue("size", block.GetSize()));
            return true;
        }
        if (!ResampleAudioFrame(block, converted)) return Fail();
        pcm = converted.get();
    }
    // The caller's block counts from its read position, a converted one from its start.
    const uint32_t offset = pcm == &block ? block.GetReadPos() : 0;
    const auto count = static_cast<int32_t>(pcm->GetSize() - offset);
    if (!mAudioFifo.Realloc(mAudioFifo.Size() + count + 1) ||
        !mAudioFifo.Write(pcm->GetData() + offset, count))
        return Fail();
    return EncodeQueuedAudio();
}

bool FFMpegEncode::ResampleAudioFrame(ByteBuff& block, std::unique_ptr<ByteBuff>& out) {
    if (!mResampler) {
        TV_LOG_ERROR("mResampler is null ");
        return false;
    }
    return mResampler->Resample(block, out);
}

bool FFMpegEncode::EncodeQueuedAudio() {
    const int32_t samples = mAudioFrame->nb_samples;
    // Takes whole codec frames until Read no longer returns 0. With 4608-byte frames, 10000 queued
    // bytes give two frames, and the last 784 wait for the next block or for End.
    while (mAudioFifo.Read(mAudioBlock.data(), static_cast<int32_t>(mAudioBlock.size())) == 0)
        if (!EncodeAudioSamples(mAudioBlock.data(), samples)) return false;
    return true;
}

bool FFMpegEncode::EncodeAudioSamples(const uint8_t* s16, int32_t samples) {
    AVFrame* frame = mAudioFrame.get();
    if (av_frame_make_writable(frame) < 0 || !mSampleConverter.Convert(s16, samples, *frame)) return Fail();
    // pts is the number of samples sent before this frame: at 44100 Hz with 1152 samples a frame,
    // the second starts at 1152 / 44100, about 26 ms.
    frame->pts = mAudioSamples;
    mAudioSamples += samples;
    return Encode(mAudioCodec.get(), mAudioStream, frame);
}

// A null frame tells the codec that its input has ended. Packets are taken out until the codec has
// no more, since one frame may give none or several; this also keeps it ready to accept the next
// frame.
bool FFMpegEncode::Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    const int sent = avcodec_send_frame(codec, frame);
    if (sent < 0) {
        TV_LOG_ERROR("avcodec_send_frame fail " << FormatNameValue("codec", codec->codec->name)
                                                << ErrorText(sent));
        return Fail();
    }
    for (;;) {
        const int received = avcodec_receive_packet(codec, mPacket.get());
        // EAGAIN means the codec wants more input, AVERROR_EOF that a drained codec is empty; both
        // are normal ends.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) {
            TV_LOG_ERROR("Error while writing avcodec_encode_video " << FormatNameValue("outSize", received)
                                                                     << ErrorText(received));
            return Fail();
        }
        if (!WritePacket(codec, stream)) return false;
    }
}

bool FFMpegEncode::WritePacket(AVCodecContext* codec, AVStream* stream) {
    AVPacket* packet = mPacket.get();
    // From codec ticks to stream ticks: pts 50 at 1/25 becomes 180000 at 1/90000, both 2 seconds.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    int written = 0;
    {
        MutexLock lock(mMutex);
        // The muxer holds packets back to order sound and pictures by time, so the two streams
        // need not arrive in step. It takes over the packet's data and leaves mPacket blank for
        // the next one.
        written = av_interleaved_write_frame(mOutputCtx.get(), packet);
    }
    if (written < 0) {
        TV_LOG_ERROR("av_write_frame fail " << ErrorText(written));
        return Fail();
    }
    return true;
}

bool FFMpegEncode::End() {
    if (!mHeaderWritten || mTrailerWritten || mFailed) {
        TV_LOG_ERROR("no complete stream to end " << FormatNameValue("file", GetOutputFileName()));
        return Fail();
    }
    if (mAudioCodec) {
        const int32_t queued = mAudioFifo.Size();
        if (queued > 0) {
            // The rest is padded with zeros, which are silence in signed samples, to fill a codec
            // frame: 784 stereo bytes are 196 samples, followed by 956 silent ones in a frame of
            // 1152.
            std::fill(mAudioBlock.begin(), mAudioBlock.end(), uint8_t{0});
            if (mAudioFifo.Read(mAudioBlock.data(), queued) != 0 ||
                !EncodeAudioSamples(mAudioBlock.data(), mAudioFrame->nb_samples))
                return Fail();
        }
        if (!Encode(mAudioCodec.get(), mAudioStream, nullptr)) return false;
    }
    // Both codecs are drained before the trailer, because packets still held back in them would
    // otherwise be lost.
    if (mVideoCodec && !Encode(mVideoCodec.get(), mVideoStream, nullptr)) return false;
    const int written = av_write_trailer(mOutputCtx.get());
    if (written != 0) {
        TV_LOG_ERROR("av_write_trailer " << ErrorText(written));
        return Fail();
    }
    mTrailerWritten = true;
    TV_LOG_DEBUG("wrote " << FormatNameValue("file", GetOutputFileName()));
    return true;
}

// True only when the wrapper completes the file after a good End. A format without an output file,
// or a second Close, gives false.
bool FFMpegEncode::Close() {
    CloseVideo();
    CloseAudio();
    bool written = false;
    if (mOutput) {
        if (mTrailerWritten && !mFailed) {
            written = mOutput->Close();
        } else {
            TV_LOG_ERROR("file not written, the export did not complete "
                         << FormatNameValue("file", mOutput->GetPath()));
        }
        // pb comes from mOutput, so the context must let go of it before the wrapper is destroyed.
        if (mOutputCtx) mOutputCtx->pb = nullptr;
        mOutput.reset();
        TV_LOG_DEBUG("mOutputCtx->oformat->flags & AVFMT_NOFILE)");
    }
    mOutputCtx.reset();
    mVideoStream = nullptr;
    mAudioStream = nullptr;
    mSwsContext.reset();
    mPacket.reset();
    return written;
}

void FFMpegEncode::CloseVideo() {
    mVideoCodec.reset();
    mVideoOutFrame.reset();
}

void FFMpegEncode::CloseAudio() {
    mAudioCodec.reset();
    mAudioFrame.reset();
    mResampler.reset();
}

// The flag is not cleared again, so one failed step spoils the whole export; returning false lets
// callers fail in one statement.
bool FFMpegEncode::Fail() {
    mFailed = true;
    return false;
}

}  // namespace tavlin
