#include "platform/gdi/ScreenShot.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/sys/AtomicFile.h"
#include "platform/win/Display.h"

namespace gdi {

bool WriteScreenPng(const std::string& path) {
    const win::SIZE size = win::GetDisplayBackend().ScreenSize();
    const std::vector<uint32_t> screen = win::ComposeScreen(size);
    BitmapPtr bitmap = Bitmap::Create(size.cx, size.cy, true);
    for (int32_t y = 0; y < size.cy; ++y) {
        std::copy_n(screen.begin() + static_cast<std::ptrdiff_t>(y) * size.cx, size.cx, bitmap->Row(y));
    }
    std::vector<uint8_t> png;
    return EncodeImage(*bitmap, ImageFormat::Png, png) && sys::WriteFileAtomic(path, png.data(), png.size());
}

}  // namespace gdi
