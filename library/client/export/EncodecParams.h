#pragma once

#include <string>

#include "library/client/export/EncodecParam.h"
#include "library/client/export/RenderFormat.h"

namespace tavlin {

struct ClientOptions;

// The FFmpeg pixel format of rendered export frames, AV_PIX_FMT_BGRA (bytes B, G, R, A).
int32_t ExportPixelFormat();

// The parameters of one format's encoder from the export's formats and the options record.
// Without a video (audio) format the video (audio) fields keep their initial values; GIF never
// has audio.
EncodecParam MakeEncodecParam(RenderFormat::Enum format, const VideoFormat* video, const AudioFormat* audio,
                              const std::string& outputName, const ClientOptions& options);

}  // namespace tavlin
