/*
 * Checks frame formats for the GIF encoders and hands finished GIF data to the shared file writer.
 */
#include "library/client/export/GifEncodeSupport.h"

#include "library/client/export/FileWriter.h"
#include "library/common/Logger.h"

namespace tavlin {

bool IsGifFrameFormat(const VideoFormat& format) {
    // GIF stores width and height in 16 bits each, which sets this limit.
    constexpr int32_t kMaxSide = 65535;
    // A frame rate of 0 would also make GifFrameDelay divide by zero.
    if (format.width < 1 || format.width > kMaxSide || format.height < 1 || format.height > kMaxSide ||
        format.frameRate < 1) {
        TV_LOG_ERROR("bad gif format " << FormatNameValue("width", format.width)
                                       << FormatNameValue("height", format.height)
                                       << FormatNameValue("frameRate", format.frameRate));
        return false;
    }
    return true;
}

bool WriteGifFile(const std::string& path, const std::string& bytes) {
    FileWriter* writer = FileWriter::GetInstance();
    if (!writer) {
        TV_LOG_ERROR("writer is null ");
        return false;
    }
    // The size goes along because GIF data can contain zero bytes.
    return writer->Write(path, bytes.data(), bytes.size());
}

}  // namespace tavlin
