/*
 * Represents an area as horizontal bands from top to bottom, each with a sorted list of spans, and
 * combines such areas with boolean operations. All edges are half-open: the left and top belong to
 * the area, the right and bottom do not. Combine cuts both operands at every band edge, merges the
 * spans of each strip, and hands the strips in order to AppendBand, which joins equal neighbours.
 * The queries rely on that order and on bands having at least one span.
 */
#include "platform/gdi/Region.h"

#include <algorithm>
#include <cmath>

namespace gdi {

namespace {

// Rounded regions are built a band per row; their coordinates are held to this, far beyond any window.
constexpr int32_t kMaxRegionSide = 1 << 15;

// The spans must be sorted, since the search gives up at the first one starting beyond x.
bool Inside(const std::vector<Region::Span>& spans, int32_t x) {
    for (const auto& s : spans) {
        if (x < s.x0) return false;
        if (x < s.x1) return true;
    }
    return false;
}

bool Keep(bool inA, bool inB, int32_t mode) {
    switch (mode) {
        case RGN_AND: return inA && inB;
        case RGN_OR: return inA || inB;
        case RGN_XOR: return inA != inB;
        case RGN_DIFF: return inA && !inB;
        default: return inA;
    }
}

// Spans of one band row: the boolean combination of two span lists.
std::vector<Region::Span> CombineSpans(const std::vector<Region::Span>& a, const std::vector<Region::Span>& b,
                                       int32_t mode) {
    // Every span edge becomes a cut. For {0,10} XOR {5,15} the cuts are 0, 5, 10, 15; the middle
    // piece lies in both and drops out, leaving {0,5} and {10,15}. No edge falls inside a piece,
    // so testing its left end decides all of it.
    std::vector<int32_t> xs;
    for (const auto& s : a) { xs.push_back(s.x0); xs.push_back(s.x1); }
    for (const auto& s : b) { xs.push_back(s.x0); xs.push_back(s.x1); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Region::Span> out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        if (!Keep(Inside(a, xs[i]), Inside(b, xs[i]), mode)) continue;
        // Touching pieces are joined so that equal areas get equal span lists, which AppendBand
        // compares.
        if (!out.empty() && out.back().x1 == xs[i]) out.back().x1 = xs[i + 1];
        else out.push_back({xs[i], xs[i + 1]});
    }
    return out;
}

// The result points into bands or to a shared empty list, so it is valid only while bands stays
// unchanged.
const std::vector<Region::Span>* SpansAt(const std::vector<Region::Band>& bands, int32_t y) {
    static const std::vector<Region::Span> kNone;
    for (const auto& b : bands) {
        if (y < b.top) break;
        if (y < b.bottom) return &b.spans;
    }
    return &kNone;
}

}  // namespace

Region Region::FromRect(const Rect& r) {
    Region out;
    if (!r.IsEmpty()) out.mBands.push_back({r.top, r.bottom, {{r.left, r.right}}});
    return out;
}

Region Region::FromRects(const std::vector<Rect>& rects) {
    Region out;
    for (const auto& r : rects) out = Combine(out, FromRect(r), RGN_OR);
    return out;
}

Region Region::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                         int32_t ellipseHeight) {
    Region out;
    // Bounds the loop below to 65536 rows however large the arguments are.
    const auto clamp = [](int32_t at) { return std::clamp(at, -kMaxRegionSide, kMaxRegionSide); };
    left = clamp(left);
    top = clamp(top);
    right = clamp(right);
    bottom = clamp(bottom);
    if (right <= left || bottom <= top) return out;
    // The ellipse sizes are full diameters, cut down to the rectangle and then halved. Zero or
    // negative sizes leave dy or the inset at 0, giving square corners.
    const double rx = std::min(ellipseWidth, right - left) / 2.0;
    const double ry = std::min(ellipseHeight, bottom - top) / 2.0;
    for (int32_t y = top; y < bottom; ++y) {
        // Distance of the pixel row's centre from the nearer corner ellipse's centre line.
        const double cy = y + 0.5;
        double dy = 0;
        if (cy < top + ry) dy = top + ry - cy;
        else if (cy > bottom - ry) dy = cy - (bottom - ry);
        int32_t inset = 0;
        if (dy > 0 && ry > 0) {
            const double t = std::max(0.0, 1.0 - (dy * dy) / (ry * ry));
            // For a 20 by 20 rectangle with a 10 by 10 ellipse, row 0 has dy 4.5 and t 0.19, so
            // the inset is 5 - 2.18, rounded to 3, and the span is 3 to 17.
            inset = int32_t(std::lround(rx - rx * std::sqrt(t)));
        }
        if (left + inset < right - inset) out.AppendBand(y, y + 1, {{left + inset, right - inset}});
    }
    return out;
}

Region Region::Combine(const Region& a, const Region& b, int32_t mode) {
    if (mode == RGN_COPY) return a;
    std::vector<int32_t> ys;
    for (const auto& band : a.mBands) { ys.push_back(band.top); ys.push_back(band.bottom); }
    for (const auto& band : b.mBands) { ys.push_back(band.top); ys.push_back(band.bottom); }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        auto spans = CombineSpans(*SpansAt(a.mBands, ys[i]), *SpansAt(b.mBands, ys[i]), mode);
        out.AppendBand(ys[i], ys[i + 1], std::move(spans));
    }
    return out;
}

// Bands must arrive from top to bottom without overlap. An empty strip is skipped and leaves a
// gap, which SpansAt reads as no spans.
void Region::AppendBand(int32_t top, int32_t bottom, std::vector<Span> spans) {
    if (spans.empty()) return;
    if (!mBands.empty() && mBands.back().bottom == top && mBands.back().spans == spans) {
        mBands.back().bottom = bottom;
        return;
    }
    mBands.push_back({top, bottom, std::move(spans)});
}

bool Region::Contains(Point p) const { return Inside(*SpansAt(mBands, p.y), p.x); }

Rect Region::Box() const {
    Rect box;
    // The first and last spans give the band's extent because spans are sorted and no band is
    // stored empty.
    for (const auto& band : mBands) box = box.Union({band.spans.front().x0, band.top, band.spans.back().x1, band.bottom});
    return box;
}

void Region::Offset(int32_t dx, int32_t dy) {
    for (auto& band : mBands) {
        band.top += dy;
        band.bottom += dy;
        for (auto& s : band.spans) { s.x0 += dx; s.x1 += dx; }
    }
}

// Depends on the merging in AppendBand: two stacked rectangles of equal width combine into one
// band and count as simple.
int32_t Region::Kind() const {
    if (mBands.empty()) return NULLREGION;
    return mBands.size() == 1 && mBands[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::vector<Rect> Region::Rects() const {
    std::vector<Rect> out;
    for (const auto& band : mBands)
        for (const auto& s : band.spans) out.push_back({s.x0, band.top, s.x1, band.bottom});
    return out;
}

}  // namespace gdi
