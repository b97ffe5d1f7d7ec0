/*
 * Describes a device context's bitmap as top-down 32-bit pixels and passes it to the window
 * layer's function of the same name.
 */
#include "platform/gdi/LayeredWindow.h"

#include <vector>

namespace gdi {

bool UpdateLayeredWindow(win::HWND hwnd, const Dc*, const Point* destination, const Size* size, const Dc* source,
                         const Point* sourcePoint, ColorRef colorKey, const BlendFunction* blend, uint32_t flags) {
    Point from;
    // The bits are addressed in device pixels, so the caller's logical point is converted first.
    if (sourcePoint && source) from = source->ToDevice(*sourcePoint);

    win::BitmapBits bits;
    std::vector<uint32_t> topDown;
    if (source && source->GetBitmap()) {
        const Bitmap& bm = *source->GetBitmap();
        bits.width = bm.Width();
        bits.height = bm.Height();
        if (bm.IsTopDown()) {
            bits.pixels = bm.Row(0);
            // The stride counts pixels, while Pitch counts bytes.
            bits.stride = bm.Pitch() / 4;
        } else {
            // Bottom-up rows are copied in top-to-bottom order. The vector is declared outside
            // this block because bits.pixels points into it until the call below returns.
            topDown.reserve(size_t(bm.Width()) * size_t(bm.Height()));
            for (int32_t y = 0; y < bm.Height(); ++y) topDown.insert(topDown.end(), bm.Row(y), bm.Row(y) + bm.Width());
            bits.pixels = topDown.data();
            bits.stride = bm.Width();
        }
    }
    return win::UpdateLayeredWindow(hwnd, destination, size, source ? &bits : nullptr, &from, colorKey, blend,
                                    flags);
}

}  // namespace gdi
