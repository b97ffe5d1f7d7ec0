/*
 * Feeds raw bytes to the DDS decoder and traps when a returned bitmap has an empty side.
 */
#include <cstddef>
#include <cstdint>

#include "platform/gdi/DdsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gdi::DecodedImage image = gdi::DecodeDds(data, size);
    if (image.bitmap && (image.bitmap->Width() <= 0 || image.bitmap->Height() <= 0)) __builtin_trap();
    return 0;
}
