/*
 * Draws item pictures from simple shapes and returns them as PNG data in a string. The item name
 * is looked up in DrawingOf, which gives a colour and a drawing function; the colour tints the
 * card, then the function paints over it through a Pen. The drawings use one 100 x 75 frame, so
 * the same function serves the thumbnail and the square introduction picture, where the Pen shifts
 * it down. Later calls paint over earlier ones, so the order inside a drawing decides what lies in
 * front. An unknown name gives an empty string.
 */
#include "tools/samplegen/SampleThumbnails.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/samplegen/SamplePictures.h"

namespace samplegen {

namespace {

// The drawings hold absolute coordinates for these two sizes, so changing a constant crops them or
// leaves a margin and does not scale them.
constexpr int kWidth = 100;
constexpr int kHeight = 75;
constexpr uint32_t kInk = 0xFF2A2A3Au;

struct P {
    float x, y;
};

// Each channel of a colour moved towards another by t (0 .. 1).
uint32_t Mix(uint32_t a, uint32_t b, float t) {
    // The result starts opaque and the loop stops before the alpha byte, so the alpha of both
    // inputs is dropped. For 0xD0 moved towards black by 0.45 the channel is 208 * 0.55 = 114.4,
    // rounded to 114. A t outside 0 .. 1 could push a channel past its byte and into its
    // neighbour.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}
uint32_t Dark(uint32_t argb, float t = 0.35f) { return Mix(argb, 0xFF000000u, t); }
uint32_t Light(uint32_t argb, float t = 0.5f) { return Mix(argb, 0xFFFFFFFFu, t); }

// Even-odd test: an imaginary line runs from the point to the right, and each polygon edge it
// crosses flips the answer, so an odd count means inside. j trails i by one, which makes the first
// edge tested the closing one from the last point to the first.
bool Inside(const std::vector<P>& polygon, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const P& a = polygon[i];
        const P& b = polygon[j];
        // The first half holds just for edges with one end above y and the other not, so a
        // horizontal edge is skipped before the division by b.y - a.y could be by zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Draws in a 100 x 75 frame moved by an offset.
class Pen {
public:
    Pen(Canvas& canvas, float dx, float dy) : c(canvas), mDx(dx), mDy(dy) {}

    // A filled polygon with a darker outline; `also` narrows the fill (stripes, checks).
    void Shape(std::vector<P> points, uint32_t argb, const std::function<bool(float, float)>& also = {},
               bool outline = true) {
        // The points are a private copy, so they can be shifted in place; from here on they are
        // canvas coordinates.
        for (P& p : points) p = {p.x + mDx, p.y + mDy};
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const P& p : points) {
            left = std::min(left, p.x), top = std::min(top, p.y), right = std::max(right, p.x), bottom = std::max(bottom, p.y);
        }
        // The bounding box limits the pixels to test. `also` gets the offset taken off again, so a
        // pattern sits at the same place on the item in both picture sizes.
        c.Fill(left, top, right, bottom,
               [&](float x, float y) { return Inside(points, x, y) && (!also || also(x - mDx, y - mDy)); }, argb);
        if (!outline) return;
        for (size_t i = 0; i < points.size(); ++i) {
            const P& a = points[i];
            const P& b = points[(i + 1) % points.size()];
            c.Line(a.x, a.y, b.x, b.y, 1.3f, Dark(argb, 0.45f));
        }
    }
    void Ellipse(float x, float y, float rx, float ry, uint32_t argb) { c.Ellipse(x + mDx, y + mDy, rx, ry, argb); }
    void Line(float x0, float y0, float x1, float y1, float width, uint32_t argb) {
        c.Line(x0 + mDx, y0 + mDy, x1 + mDx, y1 + mDy, width, argb);
    }
    void Arc(float x, float y, float r, float width, float from, float to, uint32_t argb) {
        c.Arc(x + mDx, y + mDy, r, width, from, to, argb);
    }
    void Rect(float l, float t, float r, float b, uint32_t argb) { c.Rect(l + mDx, t + mDy, r + mDx, b + mDy, argb); }
    // A soft shadow under what stands on the card.
    void Shadow(float x, float y, float rx) { Ellipse(x, y, rx, rx * 0.14f, 0x30203040u); }

private:
    Canvas& c;
    float mDx, mDy;
};

// ---- the items

void Hat(Pen& p) {
    const uint32_t red = 0xFFD03A3Au;
    p.Shadow(50, 60, 36);
    // The dark brim peeps out below the red one as a rim: its lower edge is at 51 + 10 = 61
    // against 50 + 9.2 = 59.2. The crown comes afterwards and hides the back of the brim.
    p.Ellipse(50, 51, 40, 10, Dark(red, 0.45f));
    p.Ellipse(50, 50, 39, 9.2f, red);
    p.Shape({{31, 49}, {32, 24}, {38, 16}, {50, 14}, {62, 16}, {68, 24}, {69, 49}}, red);
    p.Shape({{31.5f, 38}, {68.5f, 38}, {68.8f, 46}, {31.2f, 46}}, 0xFF2A2A3Au, {}, false);
    p.Ellipse(42, 25, 4, 7, 0x50FFFFFFu);  // shine
}

std::vector<P> TopOutline(float bottom, float sleeve) {
    return {{40, 9}, {24, 14}, {10 - sleeve, 30 + sleeve}, {20 - sleeve, 39 + sleeve}, {28, 32},
            {28, bottom}, {72, bottom}, {72, 32}, {80 + sleeve, 39 + sleeve}, {90 + sleeve, 30 + sleeve}, {76, 14},
            {60, 9}, {55, 14}, {50, 15.5f}, {45, 14}};
}

void Top(Pen& p) {
    const uint32_t blue = 0xFF2F6FD0u;
    p.Shadow(50, 68, 28);
    p.Shape(TopOutline(64, 0), blue);
    // y / 5 cut to a whole number gives bands 5 high, and the even ones are filled: 20 to 25, 30
    // to 35 and so on down to the hem at 64. The x limits keep the stripes off the sleeves, and no
    // outline is drawn so that the blue one stays.
    p.Shape(TopOutline(64, 0), 0xFFF4F4F4u, [](float x, float y) { return y > 20 && static_cast<int>(y / 5) % 2 == 0 && x > 28 && x < 72; },
            false);
}

std::vector<P> TrousersOutline() {
    return {{30, 10}, {70, 10}, {73, 64}, {54, 64}, {50, 28}, {46, 64}, {27, 64}};
}

void Trousers(Pen& p, uint32_t colour) {
    p.Shadow(50, 68, 28);
    p.Shape(TrousersOutline(), colour);
    p.Rect(30.5f, 10.5f, 69.5f, 15, Dark(colour, 0.3f));
    p.Line(50, 15, 50, 27, 1.2f, Dark(colour, 0.45f));
    p.Ellipse(50, 12.8f, 2.4f, 1.6f, 0xFFE0C060u);  // the button
}

void Skirt(Pen& p) {
    const uint32_t pink = 0xFFD65A9Au;
    p.Shadow(50, 66, 32);
    const std::vector<P> outline{{36, 14}, {64, 14}, {80, 60}, {20, 60}};
    p.Shape(outline, pink);
    p.Shape(outline, 0xFF7A2A6Au, [](float x, float y) {
        return std::fmod(x + 100, 10.0f) < 1.4f || (y > 18 && std::fmod(y, 10.0f) < 1.4f);
    }, false);
    p.Shape(outline, 0xC0F6E0EEu, [](float x, float y) { return std::fmod(x + 105, 10.0f) < 0.8f || std::fmod(y + 5, 10.0f) < 0.8f; },
            false);
    // Drawn last, because the waistband has to cover the pale line at y = 15.
    p.Rect(36, 12, 64, 17, Dark(pink, 0.3f));
}

void Shoes(Pen& p) {
    const uint32_t brown = 0xFF6B3A1Eu;
    p.Shadow(50, 62, 40);
    for (float x : {14.0f, 52.0f}) {
        p.Shape({{x, 56}, {x, 36}, {x + 12, 34}, {x + 16, 44}, {x + 30, 48}, {x + 35, 55}, {x + 34, 58}}, brown);
        p.Rect(x - 0.5f, 56, x + 34.5f, 60, 0xFF2A1A10u);
        p.Line(x + 4, 40, x + 14, 38, 1.4f, Light(brown, 0.45f));
        p.Ellipse(x + 8, 42, 3, 2, 0x40FFFFFFu);
    }
}

void Jacket(Pen& p) {
    const uint32_t green = 0xFF2E7D52u;
    p.Shadow(50, 69, 30);
    p.Shape({{40, 8}, {22, 14}, {12, 54}, {22, 56}, {28, 34}, {28, 66}, {72, 66}, {72, 34}, {78, 56}, {88, 54}, {78, 14}, {60, 8}},
            green);
    p.Shape({{40, 8}, {60, 8}, {50, 40}}, 0xFFF4F4F4u);                // the shirt
    p.Shape({{48, 12}, {52, 12}, {54, 30}, {50, 36}, {46, 30}}, 0xFFC0303Au);  // the tie
    // The lapels follow the shirt and tie so that they lie over the shirt's slanted edges.
    p.Line(40, 8, 50, 42, 1.6f, Dark(green, 0.4f));                   // lapels
    p.Line(60, 8, 50, 42, 1.6f, Dark(green, 0.4f));
    for (float y : {48.0f, 57.0f}) p.Ellipse(53, y, 1.8f, 1.8f, 0xFFE0C060u);
}

void Glasses(Pen& p) {
    const uint32_t frame = 0xFF2A2430u;
    p.Shadow(50, 60, 34);
    for (float x : {31.0f, 69.0f}) {
        p.Ellipse(x, 38, 14, 12, 0x809CCBFFu);
        p.Arc(x, 38, 13.5f, 3.2f, 0, 360, frame);
        p.Ellipse(x - 5, 33, 3.5f, 2.2f, 0x90FFFFFFu);
    }
    p.Arc(50, 39, 6, 2.6f, 200, 340, frame);  // the bridge
    p.Line(17.5f, 35, 8, 30, 2.4f, frame);
    p.Line(82.5f, 35, 92, 30, 2.4f, frame);
}

// A figure in a pose: angles of the arms and legs (degrees from straight down, positive outwards),
// a shirt of the colour and dark trousers.
void Figure(Pen& p, uint32_t colour, float armL, float armR, float legL, float legR, float lean = 0) {
    p.Shadow(50, 68, 20);
    // The hips take the whole lean and the neck three tenths of it, which tilts the body: a lean
    // of -3 puts the hips at 47 and the neck at 49.1.
    const float hipX = 50 + lean, hipY = 45, neckX = 50 + lean * 0.3f, neckY = 27;
    const uint32_t trousers = 0xFF3A4A6Au, skin = 0xFFF2C9A0u;
    auto limb = [&](float x, float y, float length, float angle, float width, uint32_t argb, bool hand) {
        const float a = angle * 3.14159265f / 180;
        // Sine goes to x and cosine to y, so with y growing downwards an angle of 0 hangs straight
        // down. For the wave's right arm, 17 long at 150 degrees from (56, 29), the hand ends near
        // (64.5, 14.3), beside the head.
        const float ex = x + length * std::sin(a), ey = y + length * std::cos(a);
        p.Line(x, y, ex, ey, width, argb);
        if (hand) p.Ellipse(ex, ey, 2.6f, 2.6f, skin);
    };
    // Left limbs get the negated angle, so a positive value means outwards on both sides. The body
    // is drawn after the legs to cover their upper ends, and the arms after the body to lie in
    // front.
    limb(hipX - 3, hipY, 21, -legL, 5.5f, trousers, false);
    limb(hipX + 3, hipY, 21, legR, 5.5f, trousers, false);
    p.Shape({{neckX - 7, neckY}, {neckX + 7, neckY}, {hipX + 6, hipY + 2}, {hipX - 6, hipY + 2}}, colour);
    limb(neckX - 6, neckY + 2, 17, -armL, 4.5f, Dark(colour, 0.2f), true);
    limb(neckX + 6, neckY + 2, 17, armR, 4.5f, Dark(colour, 0.2f), true);
    p.Ellipse(neckX, 17, 8.5f, 8.5f, skin);
    p.Arc(neckX, 17, 8.5f, 1.4f, 0, 360, Dark(skin, 0.4f));
    p.Ellipse(neckX - 3, 16, 1.1f, 1.4f, kInk);
    p.Ellipse(neckX + 3, 16, 1.1f, 1.4f, kInk);
    p.Arc(neckX, 18.5f, 3, 1, 30, 150, kInk);
}

void Flag(Pen& p) {
    p.Shadow(40, 66, 16);
    p.Line(36, 66, 36, 8, 3, 0xFF7A5230u);
    p.Shape({{37, 10}, {74, 16}, {66, 24}, {74, 32}, {37, 34}}, 0xFFE0C020u);
    p.Ellipse(36, 7, 3, 3, 0xFFE0C020u);
}

// Four-pointed sparkles of a colour.
void Sparkles(Pen& p, uint32_t colour, bool ring) {
    struct Star {
        float x, y, r;
    };
    const Star stars[] = {{50, 36, 20}, {24, 20, 9}, {78, 22, 8}, {26, 56, 7}, {76, 56, 10}};
    if (ring) p.Arc(50, 36, 27, 2.5f, 0, 360, Light(colour, 0.3f));
    for (const Star& s : stars) {
        // The eight points alternate between tips at the full radius and inner corners a quarter
        // of it away on both axes: the big star has a tip at (50, 16) and its next corner at (55,
        // 31).
        p.Shape({{s.x, s.y - s.r}, {s.x + s.r * 0.25f, s.y - s.r * 0.25f}, {s.x + s.r, s.y}, {s.x + s.r * 0.25f, s.y + s.r * 0.25f},
                 {s.x, s.y + s.r}, {s.x - s.r * 0.25f, s.y + s.r * 0.25f}, {s.x - s.r, s.y}, {s.x - s.r * 0.25f, s.y - s.r * 0.25f}},
                colour);
        p.Ellipse(s.x, s.y, s.r * 0.18f, s.r * 0.18f, 0xD0FFFFFFu);
    }
}

// A figure in a suit between two sparkles: the transform card.
void Gentleman(Pen& p) {
    Figure(p, 0xFF2E7D52u, 10, 10, 5, 5);
    // The tie's coordinates rely on the figure above having no lean, which leaves its neck at x =
    // 50.
    p.Shape({{48.5f, 29}, {51.5f, 29}, {52.5f, 37}, {50, 40}, {47.5f, 37}}, 0xFFC0303Au, {}, false);  // the tie
    for (const P& s : {P{20, 20}, P{80, 28}}) {
        p.Shape({{s.x, s.y - 8}, {s.x + 2, s.y - 2}, {s.x + 8, s.y}, {s.x + 2, s.y + 2}, {s.x, s.y + 8}, {s.x - 2, s.y + 2},
                 {s.x - 8, s.y}, {s.x - 2, s.y - 2}},
                0xFFF0B429u);
    }
}

// A smiling face inside the corners of a photo frame: a face made from the member's photo.
void PhotoFace(Pen& p, uint32_t skin) {
    const uint32_t frame = 0xFF1F7A70u;
    for (const P& c : {P{24, 8}, P{76, 8}, P{24, 66}, P{76, 66}}) {
        // The signs turn both strokes of a corner towards the middle: from (76, 66) they run to
        // (67, 66) and (76, 57).
        const float sx = c.x < 50 ? 1.0f : -1.0f, sy = c.y < 37 ? 1.0f : -1.0f;
        p.Line(c.x, c.y, c.x + sx * 9, c.y, 2.6f, frame);
        p.Line(c.x, c.y, c.x, c.y + sy * 9, 2.6f, frame);
    }
    p.Ellipse(50, 37, 19, 23, skin);
    p.Arc(50, 37, 19, 1.4f, 0, 360, Dark(skin, 0.35f));
    for (float x : {43.0f, 57.0f}) {
        p.Ellipse(x, 34, 2.2f, 2.8f, kInk);
        p.Ellipse(x - 0.7f, 33, 0.8f, 0.8f, 0xFFFFFFFFu);
    }
    p.Ellipse(40, 42, 3.5f, 2, 0x60FF7A7Au);
    p.Ellipse(60, 42, 3.5f, 2, 0x60FF7A7Au);
    p.Arc(50, 42, 7, 1.8f, 25, 155, 0xFFB03A3Au);
}

// The item's colour (its card is a light tint of it) and its drawing; colour 0 when it has none.
struct Drawing {
    // Zero can mark a missing drawing because the colours in use have full alpha. `draw` is then
    // empty and calling it would throw, so test the colour first.
    uint32_t colour = 0;
    std::function<void(Pen&)> draw;
};

// Names must match exactly. Hat, Top, Skirt, Shoes and Jacket hold the same colour again as their
// own constant, so recolouring one of them takes a change in both places; the lambdas pass the
// colour on to drawings that several items share.
Drawing DrawingOf(const std::string& name) {
    if (name == "hat01") return {0xFFD03A3Au, Hat};
    if (name == "top01") return {0xFF2F6FD0u, Top};
    if (name == "trousers01") return {0xFF34507Eu, [](Pen& p) { Trousers(p, 0xFF34507Eu); }};
    if (name == "skirt01") return {0xFFD65A9Au, Skirt};
    if (name == "shoes01") return {0xFF6B3A1Eu, Shoes};
    if (name == "suit01" || name == "suit01top") return {0xFF2E7D52u, Jacket};
    if (name == "suit01pants") return {0xFF2E7D52u, [](Pen& p) { Trousers(p, 0xFF2E7D52u); }};
    if (name == "glasses01") return {0xFF5A8FD0u, Glasses};
    if (name == "idle") return {0xFF2A9D8Fu, [](Pen& p) { Figure(p, 0xFF2A9D8Fu, 14, 14, 6, 6); }};
    if (name == "wave") return {0xFFE07A2Fu, [](Pen& p) { Figure(p, 0xFFE07A2Fu, 14, 150, 6, 6); }};
    if (name == "walk") return {0xFF457B9Du, [](Pen& p) { Figure(p, 0xFF457B9Du, 30, -25, 24, 24, 2); }};
    if (name == "dance") return {0xFF9B5DE5u, [](Pen& p) { Figure(p, 0xFF9B5DE5u, 135, 125, 12, 40, -3); }};
    if (name == "prop01") return {0xFFC8A010u, Flag};
    if (name == "mass01") return {0xFF40C040u, [](Pen& p) { Sparkles(p, 0xFF40C040u, false); }};
    if (name == "effect01") return {0xFFF0A820u, [](Pen& p) { Sparkles(p, 0xFFF0A820u, true); }};
    if (name == "card01") return {0xFF8E5BD6u, Gentleman};
    if (name == "fphotoface") return {0xFF2AA198u, [](Pen& p) { PhotoFace(p, 0xFFF2C9A4u); }};
    if (name == "mphotoface") return {0xFF2AA198u, [](Pen& p) { PhotoFace(p, 0xFFDDA47Au); }};
    return {};
}

// A card of the colour's light tints, lighter at the top.
void Card(Canvas& canvas, uint32_t colour) {
    const uint32_t top = Mix(colour, 0xFFFFFFFFu, 0.9f), bottom = Mix(colour, 0xFFFFFFFFu, 0.72f);
    for (int y = 0; y < canvas.Height(); ++y) {
        // Dividing by the height less one makes t exactly 1 on the last row, so the canvas must be
        // more than one row high.
        const float t = static_cast<float>(y) / static_cast<float>(canvas.Height() - 1);
        canvas.Rect(0, static_cast<float>(y), static_cast<float>(canvas.Width()), static_cast<float>(y + 1), Mix(top, bottom, t));
    }
}

}  // namespace

std::string ThumbnailPng(const std::string& itemName) {
    const Drawing drawing = DrawingOf(itemName);
    if (!drawing.colour) return {};
    Canvas canvas(kWidth, kHeight, 0xFFFFFFFFu);
    Card(canvas, drawing.colour);
    Pen pen(canvas, 0, 0);
    drawing.draw(pen);
    return canvas.Png();
}

std::string IntroPicturePng(const std::string& itemName) {
    const Drawing drawing = DrawingOf(itemName);
    if (!drawing.colour) return {};
    Canvas canvas(kWidth, kWidth, 0xFFFFFFFFu);
    Card(canvas, drawing.colour);
    canvas.Ellipse(50, 50, 46, 46, 0x60FFFFFFu);  // a light halo behind the item
    // The offset is (100 - 75) / 2 = 12.5, which brings the frame's middle from 37.5 to 50, the
    // centre of the halo. The halo goes straight to the canvas because its position is already
    // that of the square.
    Pen pen(canvas, 0, (kWidth - kHeight) / 2.0f);
    drawing.draw(pen);
    return canvas.Png();
}

std::string ThumbnailPath(const std::string& itemName) { return "res/image/thumb/" + itemName + ".png"; }

std::string ThumbnailImagePath(const std::string& itemName) { return "1" + ThumbnailPath(itemName); }

std::string IntroPicturePath(const std::string& itemName) { return "res/image/intro/" + itemName + ".png"; }

}  // namespace samplegen
