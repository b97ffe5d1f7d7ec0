/*
 * Paints small pictures in memory and returns them, along with a test tone, as strings holding
 * complete file bytes. The canvas shapes each hand a point test to one fill loop, which counts
 * covered samples per pixel and blends the result into the shared pixel array. The TGA, PNG and
 * JPEG exports copy that array into a bitmap for the platform encoders, while DDS and WAV bytes
 * are put together here by hand. The watermark takes another path: it works out each pixel from
 * distances to strokes and outlines and layers colours from back to front.
 */
#include "tools/samplegen/SamplePictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/gdi/TgaCodec.h"

namespace samplegen {

namespace {

// Writes the low byte first whatever the machine's byte order, as the DDS and WAV layouts need.
// Bits above the lowest 16 are dropped.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Multiplies before the integer division so the fraction is not lost: with 4 steps a channel of 64
// becomes 32, 48, 64 and 80. Alpha is kept.
uint32_t Shade(uint32_t argb, int step, int steps) {
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (argb >> shift) & 0xFF;
        out |= (c * static_cast<uint32_t>(steps / 2 + step) / static_cast<uint32_t>(steps)) << shift;
    }
    return out;
}

struct Point {
    double x, y;
};

// Projects p onto the line through a and b and clamps the position t to the segment, so beyond an
// end the distance is to that end point. That is what makes strokes round-ended.
double SegmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    // Here length is the squared length. A segment of zero length gets t = 0 and acts as a single
    // point, which the dot of the "i" relies on.
    double t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Distance to the half circle of centre c and radius r on the side where y <= c.y (upper) or
// y >= c.y (lower).
double Distance(Point a, Point b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

// On the arc's own side the nearest point lies on the circle, hence |distance to centre - r|. On
// the other side it is one of the two ends at c.x - r and c.x + r. Upper means smaller y, since y
// grows downwards.
double HalfRingDistance(Point p, Point c, double r, bool upper) {
    if (upper ? p.y <= c.y : p.y >= c.y) return std::fabs(Distance(p, c) - r);
    return std::min(Distance(p, {c.x - r, c.y}), Distance(p, {c.x + r, c.y}));
}

// Coverage of a shape at distance d from its edge line, for a stroke of half width w.
double Coverage(double d, double w) {
    // The edge fades over one pixel: with w 0.75 a stroke is solid up to d 0.25 and gone at 1.25.
    // With w 0 and a signed distance, negative inside, the same formula fills a shape, half
    // covered exactly on its outline.
    const double v = w + 0.5 - d;
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Source-over of a colour with the coverage onto a premultiplied-free ARGB pixel.
uint32_t Over(uint32_t under, uint32_t colour, double coverage) {
    const double a = ((colour >> 24) & 0xFF) / 255.0 * coverage;
    const double ua = ((under >> 24) & 0xFF) / 255.0;
    const double oa = a + ua * (1 - a);
    // Nothing visible in either layer; returning here also keeps the division by oa below from
    // dividing by zero.
    if (oa <= 0) return 0;
    uint32_t out = static_cast<uint32_t>(std::lround(oa * 255)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        // Colours are weighted by alpha, then divided by the resulting alpha, so they do not
        // darken at soft edges. Half-covered 0xC8FFFFFF over 0 gives alpha 100 and still pure
        // white.
        const double c = ((colour >> shift) & 0xFF) * a + ((under >> shift) & 0xFF) * ua * (1 - a);
        out |= static_cast<uint32_t>(std::lround(c / oa)) << shift;
    }
    return out;
}

// Distance from p to the strokes of "tavlin" in a letter box of 4 x 6 units (x-height from 2),
// letters 4.6 units apart, scaled by s and placed at the origin o.
double NameDistance(Point p, Point o, double s) {
    // Measures in letter units; the result is multiplied by s at the end so that callers can
    // compare it with stroke widths in pixels.
    const Point q{(p.x - o.x) / s, (p.y - o.y) / s};
    double d = 1e9;
    auto seg = [&](double x, double ax, double ay, double bx, double by) {
        d = std::min(d, SegmentDistance(q, {x + ax, ay}, {x + bx, by}));
    };
    auto half = [&](double x, double cx, double cy, double r, bool upper) {
        d = std::min(d, HalfRingDistance(q, {x + cx, cy}, r, upper));
    };
    // x is the left edge of the current letter and moves on by a different amount after each one.
    // The last letter starts at 17.8 and its right stroke is at 21.0, so the name is 21 units wide
    // before scaling.
    double x = 0;
    seg(x, 1.2, 0.4, 1.2, 5.2), half(x, 2.2, 5.2, 1.0, false), seg(x, 0.2, 2.0, 2.8, 2.0);  // t
    x += 4.0;
    half(x, 1.5, 4.3, 1.5, true), half(x, 1.5, 4.3, 1.5, false), seg(x, 3.0, 2.6, 3.0, 6.0);  // a
    x += 4.6;
    seg(x, 0, 2.0, 1.6, 6.0), seg(x, 1.6, 6.0, 3.2, 2.0);  // v
    x += 4.4;
    seg(x, 0.8, 0, 0.8, 6.0);  // l
    x += 2.4;
    seg(x, 0.8, 2.2, 0.8, 6.0), seg(x, 0.8, 0.5, 0.8, 0.5);  // i
    x += 2.4;
    seg(x, 0.4, 2.0, 0.4, 6.0), half(x, 1.8, 3.6, 1.4, true), seg(x, 3.2, 3.6, 3.2, 6.0);  // n
    return d * s;
}

// The 4-byte magic is followed by exactly 31 values of 32 bits, the 124 bytes stated in the size
// field. Adding or dropping a Put32 would shift the pixels that callers append straight after it.
std::string DdsHeader(int width, int height) {
    std::string out = "DDS ";
    Put32(out, 124);                              // header size
    Put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);   // caps, height, width, pitch, pixel format
    Put32(out, static_cast<uint32_t>(height));
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(width * 4));  // pitch
    Put32(out, 0);                                 // depth
    Put32(out, 0);                                 // mip levels
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    Put32(out, 32);                                // pixel format size
    Put32(out, 0x41);                              // RGB with alpha
    Put32(out, 0);
    Put32(out, 32);
    // Channel masks for red, green, blue and alpha. They match 0xAARRGGBB pixels written through
    // Put32, which land as the bytes B, G, R, A.
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
    Put32(out, 0x1000);                            // texture
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    return out;
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

Canvas::Canvas(int width, int height, uint32_t argb)
    : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width * height), argb) {}

// Does no bounds check: x and y must lie on the canvas, which Fill ensures by clipping its box
// first.
void Canvas::Blend(int x, int y, uint32_t argb, float coverage) {
    uint32_t& pixel = mPixels[static_cast<size_t>(y * mWidth + x)];
    const float a = coverage * static_cast<float>(argb >> 24) / 255.0f;
    const float da = static_cast<float>(pixel >> 24) / 255.0f;
    const float outA = a + da * (1 - a);
    uint32_t out = static_cast<uint32_t>(std::lround(outA * 255.0f)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const float s = static_cast<float>((argb >> shift) & 0xFF);
        const float d = static_cast<float>((pixel >> shift) & 0xFF);
        // A fully transparent result has no defined colour, so its channels become 0 instead of
        // dividing by zero.
        const float c = outA > 0 ? (s * a + d * da * (1 - a)) / outA : 0.0f;
        out |= static_cast<uint32_t>(std::clamp(std::lround(c), 0L, 255L)) << shift;
    }
    pixel = out;
}

void Canvas::Fill(float left, float top, float right, float bottom, const std::function<bool(float, float)>& inside,
                  uint32_t argb) {
    // The box is widened to whole pixels and clipped to the canvas, so shapes may hang over the
    // edges. A point the test accepts outside these pixels is not painted.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = std::min(mWidth, static_cast<int>(std::ceil(right)));
    const int y1 = std::min(mHeight, static_cast<int>(std::ceil(bottom)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            // Tests a 4 x 4 grid at offsets 0.125, 0.375, 0.625 and 0.875. A rectangle starting at
            // x 10.5 takes two of the four columns in pixel 10, so 8 of 16 hits and coverage 0.5.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4,
                                                              static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4);
            if (hits) Blend(x, y, argb, static_cast<float>(hits) / 16.0f);
        }
    }
}

void Canvas::Ellipse(float cx, float cy, float rx, float ry, uint32_t argb) {
    Fill(cx - rx, cy - ry, cx + rx, cy + ry,
         [=](float x, float y) { return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1; }, argb);
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, uint32_t argb) {
    const float r = width / 2;
    const float dx = x1 - x0, dy = y1 - y0;
    // The lower limit avoids a division by zero when both points coincide; the stroke then becomes
    // a disc of the given width.
    const float length2 = std::max(dx * dx + dy * dy, 1e-6f);
    Fill(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r,
         [=](float x, float y) {
             const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0f, 1.0f);
             const float ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
             return ex * ex + ey * ey <= r * r;
         },
         argb);
}

void Canvas::Arc(float cx, float cy, float r, float width, float from, float to, uint32_t argb) {
    const float outer = r + width / 2, inner = r - width / 2;
    Fill(cx - outer, cy - outer, cx + outer, cy + outer,
         [=](float x, float y) {
             const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
             if (d2 > outer * outer || d2 < inner * inner) return false;
             float angle = std::atan2(y - cy, x - cx) * 180.0f / kPi;
             // atan2 yields -180 to 180, so angles below the start are moved up one turn. For an
             // arc from 195 to 345, straight up is -90 and becomes 270, which is inside.
             if (angle < from) angle += 360;
             return angle >= from && angle <= to;
         },
         argb);
}

void Canvas::Rect(float left, float top, float right, float bottom, uint32_t argb) {
    // Right and bottom are exclusive, so rectangles sharing an edge do not both claim a sample on
    // it.
    Fill(left, top, right, bottom, [=](float x, float y) { return x >= left && x < right && y >= top && y < bottom; },
         argb);
}

void Canvas::Put(const Canvas& other, int x, int y) {
    for (int row = 0; row < other.mHeight; ++row) {
        for (int col = 0; col < other.mWidth; ++col) {
            // Parts of the other canvas that fall outside this one are skipped. Transparent source
            // pixels also overwrite what was there.
            if (x + col < 0 || x + col >= mWidth || y + row < 0 || y + row >= mHeight) continue;
            mPixels[static_cast<size_t>((y + row) * mWidth + x + col)] = other.Pixel(col, row);
        }
    }
}

std::shared_ptr<gdi::Bitmap> Canvas::Bitmap() const {
    auto bitmap = gdi::Bitmap::Create(mWidth, mHeight, true);
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) bitmap->SetPixel(x, y, Pixel(x, y));
    return bitmap;
}

std::string Canvas::Tga() const {
    std::vector<uint8_t> bytes;
    gdi::EncodeTga(*Bitmap(), false, bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string Canvas::Png() const {
    std::vector<uint8_t> bytes;
    // A failed encoding gives an empty string, so callers can tell it from a picture by its
    // length.
    if (!gdi::EncodeImage(*Bitmap(), gdi::ImageFormat::Png, bytes)) return {};
    return std::string(bytes.begin(), bytes.end());
}

std::string Canvas::Jpeg() const {
    std::vector<uint8_t> bytes;
    if (!gdi::EncodeImage(*Bitmap(), gdi::ImageFormat::Jpeg, bytes)) return {};
    return std::string(bytes.begin(), bytes.end());
}

std::string Canvas::Dds() const {
    std::string out = DdsHeader(mWidth, mHeight);
    // The array already runs row by row from the top, and rows have no padding, in line with the
    // pitch of width * 4 in the header.
    for (uint32_t pixel : mPixels) Put32(out, pixel);
    return out;
}

std::string WatermarkTga(int width, int height) {
    auto bitmap = gdi::Bitmap::Create(width, height, true);
    // For 82 x 20 the radius is 9, the end centres are (10, 10) and (72, 10), the scale is 2 and
    // the name starts at (21, 4), ending near x 63. The letter box fills y 4 to 16.
    const double radius = height / 2.0 - 1;
    const Point left{radius + 1, height / 2.0}, right{width - radius - 1, height / 2.0};
    const double scale = (height - 8) / 6.0;
    const Point name{height + 1.0, 4.0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Point p{x + 0.5, y + 0.5};
            // The badge: a white pill with a thin blue rim.
            const double pill = SegmentDistance(p, left, right) - radius;
            uint32_t pixel = Over(0, 0xC8FFFFFFu, Coverage(pill, 0));
            // The rim runs 0.6 pixels inside the pill's outline, so it is drawn on the badge and
            // not around it.
            pixel = Over(pixel, 0xFF3A6EA5u, Coverage(std::fabs(pill + 0.6), 0.4));
            // The play mark: a round orange disc with a white triangle.
            const Point disc{left.x + 1, left.y};
            const double round = Distance(p, disc) - (radius - 2.5);
            pixel = Over(pixel, 0xFFF08A24u, Coverage(round, 0));
            const double r = radius - 2.5;
            // Triangle corners relative to the disc: at height 20, r is 6.5 and the disc centre
            // (11, 10), giving corners (8.725, 6.75), (8.725, 13.25) and (14.575, 10).
            const Point a{disc.x - r * 0.35, disc.y - r * 0.5}, b{disc.x - r * 0.35, disc.y + r * 0.5},
                c{disc.x + r * 0.55, disc.y};
            const bool inside = p.x >= a.x && (p.y - a.y) * (c.x - a.x) - (p.x - a.x) * (c.y - a.y) >= 0 &&
                                (p.y - b.y) * (c.x - b.x) - (p.x - b.x) * (c.y - b.y) <= 0;
            const double edge = std::min({SegmentDistance(p, a, b), SegmentDistance(p, b, c), SegmentDistance(p, c, a)});
            // The distance to the nearest side has no sign, so it is negated inside to make
            // Coverage fill the triangle rather than trace its outline.
            pixel = Over(pixel, 0xFFFFFFFFu, Coverage(inside ? -edge : edge, 0));
            // The name.
            pixel = Over(pixel, 0xFF24406Eu, Coverage(NameDistance(p, name, scale), 0.75));
            bitmap->SetPixel(x, y, pixel);
        }
    }
    std::vector<uint8_t> bytes;
    gdi::EncodeTga(*bitmap, false, bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string FlatTga(int width, int height, uint32_t argb) {
    auto bitmap = gdi::Bitmap::Create(width, height, true);
    bitmap->Fill(argb);
    std::vector<uint8_t> bytes;
    gdi::EncodeTga(*bitmap, false, bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string StripDds(int frameWidth, int height, int frames, uint32_t argb) {
    const int width = frameWidth * frames;
    std::string out = DdsHeader(width, height);
    for (int y = 0; y < height; ++y) {
        // Rows cross the whole strip, so the frame is found from x: with frames 8 wide, x 17
        // belongs to frame 2.
        for (int x = 0; x < width; ++x) Put32(out, Shade(argb, x / frameWidth, frames));
    }
    return out;
}

std::string ToneWav(int sampleRate, int samples, int frequency) {
    // Samples are built first because the header before them needs their byte count.
    std::string data;
    for (int i = 0; i < samples; ++i) {
        const double v = std::sin(2.0 * 3.14159265358979 * frequency * i / sampleRate);
        // Peaks at 8000 of a possible 32767. Negative samples pass through int16_t to keep their
        // two's complement bits.
        Put16(data, static_cast<uint32_t>(static_cast<int16_t>(std::lround(v * 8000.0))) & 0xFFFF);
    }
    std::string out = "RIFF";
    // The size counts everything after this field: 4 bytes for WAVE, 24 for the format chunk and 8
    // for the data chunk's header, plus the samples. 800 samples give 1600 bytes and 1636 here.
    Put32(out, static_cast<uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second, followed by bytes per sample frame and bits per sample; all three follow
    // from one 16-bit channel and must change together.
    Put32(out, static_cast<uint32_t>(sampleRate * 2));
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

}  // namespace samplegen
