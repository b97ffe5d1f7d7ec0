/*
 * Carries the decoding bounds from the client options to the picture codec and the X file parser.
 */
#include "library/client/resource/DecodeLimits.h"

#include "library/common/ClientOptions.h"
#include "platform/gdi/ImageCodec.h"

namespace tavlin {

// The value is handed over at the time of the call, so later option changes need another call.
void ApplyPictureLimit(const ClientOptions& options) {
    gdi::SetMaxPixels(static_cast<uint64_t>(options.MAX_PICTURE_PIXELS));
}

XP::XParser::Limits XFileLimits(const ClientOptions& options) {
    XP::XParser::Limits limits;
    limits.maxObjects = static_cast<size_t>(options.MAX_X_OBJECTS);
    limits.maxFrames = static_cast<size_t>(options.MAX_X_FRAMES);
    limits.maxBones = static_cast<size_t>(options.MAX_X_BONES);
    return limits;
}

}  // namespace tavlin
