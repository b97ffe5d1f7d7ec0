#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/Types.h"

namespace gdi {

// A set of pixels kept as horizontal bands, each with sorted, disjoint spans [x0, x1).
class Region {
public:
    struct Span {
        int32_t x0;
        int32_t x1;
        friend bool operator==(const Span&, const Span&) = default;
    };
    struct Band {
        int32_t top;
        int32_t bottom;
        std::vector<Span> spans;
        friend bool operator==(const Band&, const Band&) = default;
    };

    Region() = default;
    static Region FromRect(const Rect& r);
    // One rectangle per entry, joined (the effect of ExtCreateRegion).
    static Region FromRects(const std::vector<Rect>& rects);
    // Rectangle (left, top, right, bottom) with corners cut by ellipses of the given width and height.
    static Region RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                            int32_t ellipseHeight);

    // The combination of a and b by mode (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY takes a).
    static Region Combine(const Region& a, const Region& b, int32_t mode);

    bool IsEmpty() const { return mBands.empty(); }
    bool Contains(Point p) const;
    Rect Box() const;
    void Offset(int32_t dx, int32_t dy);
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int32_t Kind() const;
    const std::vector<Band>& Bands() const { return mBands; }
    // The region's pixels as rectangles, one per span of each band.
    std::vector<Rect> Rects() const;

    friend bool operator==(const Region&, const Region&) = default;

private:
    void AppendBand(int32_t top, int32_t bottom, std::vector<Span> spans);

    std::vector<Band> mBands;
};

}  // namespace gdi
