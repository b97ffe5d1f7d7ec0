#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Types.h"

namespace gdi {

struct TextMetrics {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
};

// A device context drawing into a BGRA bitmap. Coordinates are logical:
// device = logical - window origin + viewport origin. Fills, lines and text write the colour with
// alpha byte 0, as GDI does on 32-bit bitmaps; blits copy or blend all four bytes.
class Dc {
public:
    explicit Dc(BitmapPtr target = nullptr);
    virtual ~Dc() = default;
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    // Selects a bitmap (a memory DC); returns the previous one. Resets the clip region.
    BitmapPtr SelectBitmap(BitmapPtr bitmap);
    const BitmapPtr& GetBitmap() const { return mBitmap; }

    Font SelectFont(const Font& font);
    const Font& GetFont() const { return mFont; }
    Pen SelectPen(const Pen& pen);
    Brush SelectBrush(const Brush& brush);

    ColorRef SetTextColor(ColorRef c);
    ColorRef GetTextColor() const { return mTextColor; }
    ColorRef SetBkColor(ColorRef c);
    ColorRef GetBkColor() const { return mBkColor; }
    int32_t SetBkMode(int32_t mode);
    int32_t GetBkMode() const { return mBkMode; }
    int32_t SetStretchBltMode(int32_t mode);
    int32_t GetStretchBltMode() const { return mStretchMode; }

    Point SetWindowOrg(int32_t x, int32_t y);
    Point GetWindowOrg() const { return mWindowOrg; }
    Point SetViewportOrg(int32_t x, int32_t y);
    Point GetViewportOrg() const { return mViewportOrg; }

    // Clipping; rectangles are logical, the region passed to SelectClipRgn is in device coordinates
    // (null: back to the default, the whole bitmap or a window's visible part). Each returns the new region's kind (NULLREGION, SIMPLEREGION, COMPLEXREGION).
    int32_t ExcludeClipRect(const Rect& r);
    int32_t IntersectClipRect(const Rect& r);
    int32_t SelectClipRgn(const Region* region);
    // Smallest logical rectangle round the drawable area.
    int32_t GetClipBox(Rect& out) const;

    void FillRect(const Rect& r, const Brush& brush);
    void FillSolidRect(const Rect& r, ColorRef color);
    void FillSolidRect(int32_t x, int32_t y, int32_t cx, int32_t cy, ColorRef color);
    // A one-pixel border of the brush along the rectangle's inner edge.
    void FrameRect(const Rect& r, const Brush& brush);
    void FillRgn(const Region& deviceRegion, const Brush& brush);

    Point MoveTo(int32_t x, int32_t y);
    // A line of the pen from the current position to (x, y), the end point excluded.
    bool LineTo(int32_t x, int32_t y);

    // Text, UTF-8. Flags DT_*: DT_CALCRECT measures (sets right and bottom) without drawing.
    // Returns the text height, or with DT_VCENTER/DT_BOTTOM the offset from rect.top to the text's bottom;
    // 0 for empty text or without a usable font.
    int32_t DrawText(std::string_view text, Rect& rect, uint32_t format);
    int32_t DrawText(std::string_view text, const Rect& rect, uint32_t format);
    // Width and height of one line of text (no prefix processing).
    Size GetTextExtent(std::string_view text) const;
    bool GetTextMetrics(TextMetrics& out) const;

    // SRCCOPY copies; the source rectangle is clipped to the source bitmap.
    bool BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const Dc& src, int32_t sx, int32_t sy,
                uint32_t rop);
    // Scales the source rectangle (which must lie inside the source bitmap) into the destination:
    // HALFTONE averages areas, other modes take the nearest pixel.
    bool StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, const Dc& src, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh, uint32_t rop);
    // Blends the source over the destination (BlendPixel in PixelMath.h); scaling takes the nearest pixel.
    bool AlphaBlend(int32_t x, int32_t y, int32_t width, int32_t height, const Dc& src, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh, const BlendFunction& blend);
    // Copies the source pixels whose colour (alpha ignored) is not the transparent colour.
    bool TransparentBlt(int32_t x, int32_t y, int32_t width, int32_t height, const Dc& src, int32_t sx, int32_t sy,
                        int32_t sw, int32_t sh, ColorRef transparent);

    // Colour at a logical point; CLR_INVALID outside the bitmap or clip region.
    ColorRef GetPixel(int32_t x, int32_t y) const;
    static constexpr ColorRef CLR_INVALID = 0xFFFFFFFF;

    Point ToDevice(Point p) const { return {p.x - mWindowOrg.x + mViewportOrg.x, p.y - mWindowOrg.y + mViewportOrg.y}; }
    Rect ToDevice(const Rect& r) const;

protected:
    // The device area that every clip region stays within (a window's visible part).
    void SetBaseClip(const Region& deviceRegion);

    // The device rectangles that may be drawn within a device rectangle: its intersection with the
    // bitmap and the clip region, one callback per piece (x0, y0, x1, y1).
    template <typename F>
    void ForEachDrawable(const Rect& deviceRect, F&& f) const;

private:
    friend class TextPainter;
    void FillDevice(const Rect& deviceRect, uint32_t pixel);
    void Plot(int32_t devX, int32_t devY, int32_t size, uint32_t pixel);
    bool SourceInside(const Dc& src, const Rect& deviceSource) const;

    BitmapPtr mBitmap;
    std::optional<Region> mClip;
    std::optional<Region> mBaseClip;
    Font mFont;
    Pen mPen;
    Brush mBrush;
    ColorRef mTextColor = 0;
    ColorRef mBkColor = 0x00FFFFFF;
    int32_t mBkMode = OPAQUE;
    int32_t mStretchMode = BLACKONWHITE;
    Point mWindowOrg;
    Point mViewportOrg;
    Point mCurrent;
};

template <typename F>
void Dc::ForEachDrawable(const Rect& deviceRect, F&& f) const {
    if (!mBitmap) return;
    const Rect r = deviceRect.Intersect(mBitmap->Bounds());
    if (r.IsEmpty()) return;
    if (!mClip) {
        f(r.left, r.top, r.right, r.bottom);
        return;
    }
    for (const auto& band : mClip->Bands()) {
        if (band.bottom <= r.top) continue;
        if (band.top >= r.bottom) break;
        const int32_t y0 = std::max(band.top, r.top);
        const int32_t y1 = std::min(band.bottom, r.bottom);
        for (const auto& s : band.spans) {
            const int32_t x0 = std::max(s.x0, r.left);
            const int32_t x1 = std::min(s.x1, r.right);
            if (x0 < x1) f(x0, y0, x1, y1);
        }
    }
}

}  // namespace gdi
