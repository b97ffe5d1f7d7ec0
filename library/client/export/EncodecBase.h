#pragma once

#include <cstdint>
#include <string>

#include "library/client/export/EncodecParam.h"

namespace tavlin {

class ByteBuff;

// The interface of every export encoder. The pipeline calls Init once, Start once, the writes
// once per movie frame, End after the last frame and Close before deleting the encoder. An
// encoder writes exactly one file, GetOutputFileName, and reports through End whether it did.
class EncodecBase {
public:
    virtual ~EncodecBase() = default;

    // Keeps a copy of the parameters; subclasses call it first.
    virtual bool Init(const EncodecParam& param) = 0;
    // Sets frames received and written to 0 and begins the output.
    virtual bool Start() = 0;
    // Completes the stream; false when the file was not written whole.
    virtual bool End() = 0;
    // Releases the encoder's state.
    virtual bool Close() = 0;
    virtual bool HasAudio() { return mParam.hasAudio != 0; }
    virtual bool HasVideo() { return mParam.hasVideo != 0; }
    // width x height 32-bit pixels of the input video format, rows from the top. The memory
    // stays valid until the export has been closed, and the encoder may overwrite it.
    virtual bool WriteVideoFrame(ByteBuff& frame);
    // False when the encoder is done with a frame's pixels once WriteVideoFrame returns (it coded
    // or copied them): the caller may then draw the next frame into the same memory.
    virtual bool KeepsFramePixels() const { return true; }
    // 16-bit PCM of the input audio format covering one frame period.
    virtual bool WriteAudioFrame(ByteBuff& block);

    // Output name + "." + format name.
    std::string GetOutputFileName() const { return mParam.outputName + "." + mParam.formatName; }
    int32_t GetFramesReceived() const { return mFramesReceived; }
    int32_t GetFramesWritten() const { return mFramesWritten; }

protected:
    // The frame's pixels when it holds a whole frame of the input video size, else null (logged).
    static uint32_t* FramePixels(ByteBuff& frame, const VideoFormat& format);

    EncodecParam mParam;
    int32_t mFramesReceived = 0;
    int32_t mFramesWritten = 0;
};

}  // namespace tavlin
