/*
 * Keeps the drawing state of a device context and paints its solid shapes. Setters for pens,
 * brushes, colours, modes and origins swap in the new value and hand back the old one, so a caller
 * can restore it. Shapes are converted from logical to device coordinates and end in FillDevice,
 * which paints only the pieces that ForEachDrawable leaves after clipping. The current clip stays
 * within the base clip, and without a bitmap drawing does nothing.
 */
#include "platform/gdi/Dc.h"

#include <cstdlib>
#include <utility>

namespace gdi {

Dc::Dc(BitmapPtr target) : mBitmap(std::move(target)), mFont(Font::Default()) {}

BitmapPtr Dc::SelectBitmap(BitmapPtr bitmap) {
    // Both clips are in the old bitmap's device coordinates, so neither carries over; a base clip
    // has to be set after the bitmap is selected.
    mClip.reset();
    mBaseClip.reset();
    return std::exchange(mBitmap, std::move(bitmap));
}

Font Dc::SelectFont(const Font& font) {
    // A null font leaves the selection as it is and returns the current font.
    if (font.IsNull()) return mFont;
    return std::exchange(mFont, font);
}

Pen Dc::SelectPen(const Pen& pen) { return std::exchange(mPen, pen); }
Brush Dc::SelectBrush(const Brush& brush) { return std::exchange(mBrush, brush); }
ColorRef Dc::SetTextColor(ColorRef c) { return std::exchange(mTextColor, c); }
ColorRef Dc::SetBkColor(ColorRef c) { return std::exchange(mBkColor, c); }
int32_t Dc::SetBkMode(int32_t mode) { return std::exchange(mBkMode, mode); }
int32_t Dc::SetStretchBltMode(int32_t mode) { return std::exchange(mStretchMode, mode); }
Point Dc::SetWindowOrg(int32_t x, int32_t y) { return std::exchange(mWindowOrg, Point{x, y}); }
Point Dc::SetViewportOrg(int32_t x, int32_t y) { return std::exchange(mViewportOrg, Point{x, y}); }

Rect Dc::ToDevice(const Rect& r) const {
    const Point tl = ToDevice(Point{r.left, r.top});
    return {tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()};
}

int32_t Dc::ExcludeClipRect(const Rect& r) {
    // No clip means the whole bitmap, which must become a real region before a piece can be cut
    // from it.
    const Region whole = mClip ? *mClip : Region::FromRect(mBitmap ? mBitmap->Bounds() : Rect{});
    mClip = Region::Combine(whole, Region::FromRect(ToDevice(r)), RGN_DIFF);
    return mClip->Kind();
}

int32_t Dc::IntersectClipRect(const Rect& r) {
    const Region whole = mClip ? *mClip : Region::FromRect(mBitmap ? mBitmap->Bounds() : Rect{});
    mClip = Region::Combine(whole, Region::FromRect(ToDevice(r)), RGN_AND);
    return mClip->Kind();
}

int32_t Dc::SelectClipRgn(const Region* region) {
    if (region == nullptr) {
        mClip = mBaseClip;
        return mClip ? mClip->Kind() : SIMPLEREGION;
    }
    // The given region replaces the current clip instead of narrowing it, but is cut to the base
    // clip so that a caller cannot draw beyond it.
    mClip = mBaseClip ? Region::Combine(*region, *mBaseClip, RGN_AND) : *region;
    return mClip->Kind();
}

void Dc::SetBaseClip(const Region& deviceRegion) {
    mBaseClip = deviceRegion;
    mClip = deviceRegion;
}

int32_t Dc::GetClipBox(Rect& out) const {
    Rect box;
    ForEachDrawable(mBitmap ? mBitmap->Bounds() : Rect{},
                    [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { box = box.Union({x0, y0, x1, y1}); });
    // Undoes ToDevice: with window origin 10 and viewport origin 3, device 0 becomes logical 7.
    out = box.Offset(mWindowOrg.x - mViewportOrg.x, mWindowOrg.y - mViewportOrg.y);
    if (box.IsEmpty()) return NULLREGION;
    return mClip ? mClip->Kind() : SIMPLEREGION;
}

void Dc::FillDevice(const Rect& deviceRect, uint32_t pixel) {
    ForEachDrawable(deviceRect, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) std::fill(mBitmap->Row(y) + x0, mBitmap->Row(y) + x1, pixel);
    });
}

void Dc::FillRect(const Rect& r, const Brush& brush) {
    if (!brush.null) FillDevice(ToDevice(r), PixelOf(brush.color));
}

void Dc::FillSolidRect(const Rect& r, ColorRef color) { FillDevice(ToDevice(r), PixelOf(color)); }

void Dc::FillSolidRect(int32_t x, int32_t y, int32_t cx, int32_t cy, ColorRef color) {
    FillSolidRect(Rect{x, y, x + cx, y + cy}, color);
}

void Dc::FrameRect(const Rect& r, const Brush& brush) {
    // Without the empty test, a rectangle of zero height would still get a painted row.
    if (brush.null || r.IsEmpty()) return;
    const uint32_t px = PixelOf(brush.color);
    const Rect d = ToDevice(r);
    FillDevice({d.left, d.top, d.right, d.top + 1}, px);
    FillDevice({d.left, d.bottom - 1, d.right, d.bottom}, px);
    // The sides skip the first and last rows, which already hold the corners.
    FillDevice({d.left, d.top + 1, d.left + 1, d.bottom - 1}, px);
    FillDevice({d.right - 1, d.top + 1, d.right, d.bottom - 1}, px);
}

void Dc::FillRgn(const Region& deviceRegion, const Brush& brush) {
    if (brush.null) return;
    for (const Rect& r : deviceRegion.Rects()) FillDevice(r, PixelOf(brush.color));
}

Point Dc::MoveTo(int32_t x, int32_t y) { return std::exchange(mCurrent, Point{x, y}); }

void Dc::Plot(int32_t devX, int32_t devY, int32_t size, uint32_t pixel) {
    // Centres the square on the point; an even size has its extra pixel to the right and below, so
    // size 4 covers -1 to +2.
    const int32_t half = (size - 1) / 2;
    FillDevice({devX - half, devY - half, devX - half + size, devY - half + size}, pixel);
}

bool Dc::LineTo(int32_t x, int32_t y) {
    const Point from = ToDevice(mCurrent);
    const Point to = ToDevice(Point{x, y});
    // The position moves even when a null pen draws nothing. It is kept in logical units, so a
    // later change of origin shifts where the next line starts.
    mCurrent = {x, y};
    if (mPen.style == PS_NULL) return true;
    const uint32_t px = PixelOf(mPen.color);
    const int32_t size = std::max(1, mPen.width);
    const int32_t dx = std::abs(to.x - from.x), sx = from.x < to.x ? 1 : -1;
    const int32_t dy = -std::abs(to.y - from.y), sy = from.y < to.y ? 1 : -1;
    // Bresenham's error term, with dy held negative, steps x, y or both. From (0,0) to (3,1) it
    // plots (0,0), (1,0) and (2,1), then stops at the end point unplotted.
    int32_t err = dx + dy;
    Point p = from;
    while (p.x != to.x || p.y != to.y) {
        Plot(p.x, p.y, size, px);
        const int32_t e2 = 2 * err;
        if (e2 >= dy) { err += dy; p.x += sx; }
        if (e2 <= dx) { err += dx; p.y += sy; }
    }
    return true;
}

ColorRef Dc::GetPixel(int32_t x, int32_t y) const {
    const Point d = ToDevice(Point{x, y});
    bool inside = false;
    ForEachDrawable({d.x, d.y, d.x + 1, d.y + 1}, [&](int32_t, int32_t, int32_t, int32_t) { inside = true; });
    if (!inside) return CLR_INVALID;
    const uint32_t v = mBitmap->Pixel(d.x, d.y);
    return Rgb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

}  // namespace gdi
