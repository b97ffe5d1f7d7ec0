#pragma once

#include <string>

#include "library/client/export/EncodecParam.h"

namespace tavlin {

// A GIF takes frames of 1 to 65535 pixels each way at a positive frame rate; logs otherwise.
bool IsGifFrameFormat(const VideoFormat& format);

// The whole GIF through the process's file writer; false (logged) when it was not written whole.
bool WriteGifFile(const std::string& path, const std::string& bytes);

}  // namespace tavlin
