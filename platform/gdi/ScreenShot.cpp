/*
 * Turns a buffer of screen pixels into a PNG file. The rows are copied into a bitmap and encoded
 * in memory, and the file is written only once encoding has succeeded.
 */
#include "platform/gdi/ScreenShot.h"

#include <algorithm>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/sys/AtomicFile.h"
#include "platform/win/Display.h"

namespace gdi {

bool WritePixelsPng(const std::string& path, const std::vector<uint32_t>& pixels, win::SIZE size) {
    // The row copies read exactly cx * cy values, so a vector of another length must be turned
    // away here.
    if (size.cx <= 0 || size.cy <= 0 || pixels.size() != static_cast<size_t>(size.cx) * size.cy) return false;
    BitmapPtr bitmap = Bitmap::Create(size.cx, size.cy, true);
    for (int32_t y = 0; y < size.cy; ++y) {
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * size.cx, size.cx, bitmap->Row(y));
    }
    std::vector<uint8_t> png;
    return EncodeImage(*bitmap, ImageFormat::Png, png) && sys::WriteFileAtomic(path, png.data(), png.size());
}

bool WriteScreenPng(const std::string& path) {
    const win::SIZE size = win::GetDisplayBackend().ScreenSize();
    return WritePixelsPng(path, win::ComposeScreen(size), size);
}

}  // namespace gdi
