/*
 * Supplies what the export encoders share: a stored copy of the parameters, frame writes that
 * accept and ignore their data, and a size and alignment check on pixel buffers.
 */
#include "library/client/export/EncodecBase.h"

#include "library/common/ByteBuff.h"
#include "library/common/Logger.h"

namespace tavlin {

bool EncodecBase::Init(const EncodecParam& param) {
    mParam = param;
    return true;
}

bool EncodecBase::WriteVideoFrame(ByteBuff&) { return true; }

bool EncodecBase::WriteAudioFrame(ByteBuff&) { return true; }

uint32_t* EncodecBase::FramePixels(ByteBuff& frame, const VideoFormat& format) {
    // The product is 64-bit from its first factor on, so large sizes do not wrap at 32 bits; 320 x
    // 240 needs 307200 bytes.
    const uint64_t needed = uint64_t{4} * static_cast<uint32_t>(format.width) * static_cast<uint32_t>(format.height);
    uint8_t* data = frame.GetData();
    if (!data || frame.GetSize() < needed || reinterpret_cast<uintptr_t>(data) % alignof(uint32_t) != 0) {
        TV_LOG_ERROR("bad frame " << FormatNameValue("size", frame.GetSize()) << FormatNameValue("needed", needed));
        return nullptr;
    }
    return reinterpret_cast<uint32_t*>(data);
}

}  // namespace tavlin
