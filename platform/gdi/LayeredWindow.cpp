#include "platform/gdi/LayeredWindow.h"

#include <vector>

namespace gdi {

bool UpdateLayeredWindow(win::HWND hwnd, const Dc*, const Point* destination, const Size* size, const Dc* source,
                         const Point* sourcePoint, ColorRef colorKey, const BlendFunction* blend, uint32_t flags) {
    win::POINT dst, from;
    win::SIZE sz;
    if (destination) dst = {destination->x, destination->y};
    if (size) sz = {size->cx, size->cy};
    if (sourcePoint && source) {
        const Point d = source->ToDevice(*sourcePoint);
        from = {d.x, d.y};
    }
    win::BLENDFUNCTION bf;
    if (blend) bf = {blend->blendOp, blend->blendFlags, blend->sourceConstantAlpha, blend->alphaFormat};

    win::BitmapBits bits;
    std::vector<uint32_t> topDown;
    if (source && source->GetBitmap()) {
        const Bitmap& bm = *source->GetBitmap();
        bits.width = bm.Width();
        bits.height = bm.Height();
        if (bm.IsTopDown()) {
            bits.pixels = bm.Row(0);
            bits.stride = bm.Pitch() / 4;
        } else {
            topDown.reserve(size_t(bm.Width()) * size_t(bm.Height()));
            for (int32_t y = 0; y < bm.Height(); ++y) topDown.insert(topDown.end(), bm.Row(y), bm.Row(y) + bm.Width());
            bits.pixels = topDown.data();
            bits.stride = bm.Width();
        }
    }
    return win::UpdateLayeredWindow(hwnd, destination ? &dst : nullptr, size ? &sz : nullptr,
                                    source ? &bits : nullptr, &from, colorKey, blend ? &bf : nullptr, flags);
}

}  // namespace gdi
