#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/snd/PcmFormat.h"
#include "platform/snd/Types.h"

namespace snd {

// Decodes a sound file or an in-memory file image to interleaved PCM, read in sequence. Integer
// PCM keeps its sample width (8, 16 or 32 bits); every other coding is read as 16-bit.
class Decoder {
public:
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // ERR_FILE_NOTFOUND for a missing file, ERR_FORMAT for data that holds no readable sound.
    static Result OpenFile(const std::string& path, std::unique_ptr<Decoder>& out);
    static Result OpenMemory(std::vector<uint8_t> image, std::unique_ptr<Decoder>& out);

    const PcmFormat& Format() const { return mFormat; }
    // Exact length in sample frames, counted when the file was opened.
    uint64_t LengthFrames() const { return mLengthFrames; }
    uint64_t PositionFrames() const { return mPosition; }

    // Up to bytes of PCM (whole frames) at the position; fewer at the end.
    uint32_t Read(uint8_t* destination, uint32_t bytes);
    // Moves to a sample frame (clamped to the length).
    Result Seek(uint64_t frame);

private:
    struct Handles;
    Decoder();
    Result Open();
    Result Rewind();
    // Decodes one more packet's PCM into mPending; false at the end of the data.
    bool DecodeMore();
    uint64_t CountFrames();

    std::unique_ptr<Handles> mHandles;
    std::string mPath;
    std::vector<uint8_t> mImage;
    uint64_t mImagePos = 0;
    PcmFormat mFormat;
    uint64_t mLengthFrames = 0;
    uint64_t mPosition = 0;
    std::vector<uint8_t> mPending;
    size_t mPendingStart = 0;
    bool mEnded = false;
};

}  // namespace snd
