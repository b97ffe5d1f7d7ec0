#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/TgaCodec.h"

// Decodes any bytes; a picture that decodes must encode and decode again to the same pixels.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gdi::BitmapPtr bitmap = gdi::DecodeTga(data, size);
    if (!bitmap) return 0;
    std::vector<uint8_t> bytes;
    if (!gdi::EncodeTga(*bitmap, (size & 1) != 0, bytes)) __builtin_trap();
    gdi::BitmapPtr again = gdi::DecodeTga(bytes.data(), bytes.size());
    if (!again) __builtin_trap();
    for (int32_t y = 0; y < bitmap->Height(); ++y)
        for (int32_t x = 0; x < bitmap->Width(); ++x)
            if (bitmap->Pixel(x, y) != again->Pixel(x, y)) __builtin_trap();
    return 0;
}
