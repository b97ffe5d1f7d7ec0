#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/export/EncodecBase.h"
#include "library/client/export/FFmpegHandles.h"
#include "library/client/export/FifoBuff.h"
#include "library/client/export/SampleFormatConverter.h"
#include "library/common/Mutex.h"

struct AVCodec;
struct AVStream;

namespace tavlin {

class FFmpegIOWrapper;
class Resampler;

// The encoder of the video outputs "mpg", "flv" and "3gp" over FFmpeg: the container named by
// the format name with its default video and audio codecs, frames converted to the codec's
// picture format and size and dropped or repeated so that the video lasts as long as the input
// (FrameCopies), sound resampled to the codec's format and collected in a FIFO until a whole
// codec frame is there. The container is built in memory and written to disk by Close, and only
// when every step succeeded.
class FFMpegEncode : public EncodecBase {
public:
    FFMpegEncode();
    ~FFMpegEncode() override;

    // False (logged) when the output folder does not exist, the format or one of its codecs is
    // not available, or a codec refuses the settings.
    bool Init(const EncodecParam& param) override;
    // Writes the container header.
    bool Start() override;
    // Encodes the sound still queued (the last codec frame padded with silence), drains the
    // codecs and writes the trailer.
    bool End() override;
    // Releases the codecs and writes the file; false when the file was not written, also when
    // an earlier step failed.
    bool Close() override;
    bool WriteVideoFrame(ByteBuff& frame) override;
    bool KeepsFramePixels() const override { return false; }
    bool WriteAudioFrame(ByteBuff& block) override;

private:
    bool CheckOutputFolder(const std::string& fileName) const;
    bool AddVideoStream(const AVCodec* codec);
    bool AddAudioStream(const AVCodec* codec);
    bool OpenVideo();
    bool OpenAudio();
    void CloseVideo();
    void CloseAudio();
    bool ResampleVideoFrame(ByteBuff& frame);
    bool ResampleAudioFrame(ByteBuff& block, std::unique_ptr<ByteBuff>& out);
    // Encodes every whole codec frame of sound in the FIFO.
    bool EncodeQueuedAudio();
    bool EncodeAudioSamples(const uint8_t* s16, int32_t samples);
    // Sends a frame (null drains the codec) and writes every packet that comes out.
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
    bool WritePacket(AVCodecContext* codec, AVStream* stream);
    // Marks the output as failed; the file will not be written.
    bool Fail();

    FFmpegPtr<AVFormatContext> mOutputCtx;
    AVStream* mVideoStream = nullptr;
    AVStream* mAudioStream = nullptr;
    FFmpegPtr<AVCodecContext> mVideoCodec;
    FFmpegPtr<AVCodecContext> mAudioCodec;
    std::unique_ptr<Resampler> mResampler;
    FFmpegPtr<AVFrame> mVideoOutFrame;
    FFmpegPtr<AVFrame> mAudioFrame;
    SampleFormatConverter mSampleConverter;
    FifoBuff mAudioFifo{1024};
    std::vector<uint8_t> mAudioBlock;
    FFmpegPtr<SwsContext> mSwsContext;
    FFmpegPtr<AVPacket> mPacket;
    std::unique_ptr<FFmpegIOWrapper> mOutput;
    Mutex mMutex;
    int64_t mAudioSamples = 0;
    bool mHeaderWritten = false;
    bool mTrailerWritten = false;
    bool mFailed = false;
};

}  // namespace tavlin
