/*
 * Picks the encoder class for an export: FFMpegEncode for mpg, flv and 3gp, and for gif one of
 * three classes chosen by the settings, which are passed on to it.
 */
#include "library/client/export/EncodecFactory.h"

#include "library/client/export/FFMpegEncode.h"
#include "library/client/export/GifEncode.h"
#include "library/client/export/OctreeGifEncode.h"
#include "library/client/export/SeriesGifEncode.h"
#include "library/common/Logger.h"

namespace tavlin {

std::unique_ptr<EncodecBase> DefaultEncodecFactory::Create(RenderFormat::Enum format) {
    if (format == RenderFormat::Mpg || format == RenderFormat::Flv || format == RenderFormat::Gp3)
        return std::make_unique<FFMpegEncode>();
    // Other formats give null without a log entry, while a gif encoder kind outside the three
    // cases below is logged first; the caller must check for null both times.
    if (format != RenderFormat::Gif) return nullptr;
    switch (mSettings.mEncoder) {
        case GifEncoderKind::Libgd:
            return std::make_unique<GifEncode>(mSettings);
        case GifEncoderKind::Octree:
            return std::make_unique<OctreeGifEncode>(mSettings);
        case GifEncoderKind::Series:
            return std::make_unique<SeriesGifEncode>(mSettings);
        default:
            TV_LOG_ERROR("unknown gif encoder " << FormatNameValue("GifEncode", mSettings.mEncoder));
            return nullptr;
    }
}

}  // namespace tavlin
