#pragma once

#include <array>
#include <memory>
#include <string>

#include "library/client/export/EncodecBase.h"
#include "library/client/export/GifSettings.h"
#include "platform/sys/AtomicFile.h"

struct gdImageStruct;

namespace tavlin {

// GIF encoder over libgd: each frame is copied into a true-colour image and appended with
// libgd's animation calls, which quantise and code it; the bytes go to the file as they come.
// The file is written under a temporary name and put in place by a successful End; otherwise it is
// removed.
class GifEncode : public EncodecBase {
public:
    explicit GifEncode(const GifSettings& settings);
    ~GifEncode() override;

    bool Init(const EncodecParam& param) override;
    bool Start() override;
    bool End() override;
    bool Close() override;
    bool HasAudio() override { return false; }
    bool WriteVideoFrame(ByteBuff& frame) override;
    bool KeepsFramePixels() const override { return false; }

private:
    void CopyToImage(const uint32_t* pixels, gdImageStruct* image) const;
    // Writes and releases a block that libgd returned; false when it is null or not written whole.
    bool WriteBlock(void* block, int size);

    GifSettings mSettings;
    std::array<gdImageStruct*, 2> mOutputImage{};
    int32_t mCurrentImage = 0;
    std::unique_ptr<sys::AtomicFile> mFile;
    int32_t mAccumulatedDelay = 0;
};

}  // namespace tavlin
