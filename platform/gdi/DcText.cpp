/*
 * Lays out UTF-8 text in lines and either measures it or draws it into a device context's bitmap.
 * DrawText hands the string to Layout, which decodes it, cuts it into paragraphs, strips prefix
 * marks, wraps and measures; with DT_CALCRECT the work stops there and the size goes back through
 * the rectangle. Otherwise each line is placed in logical coordinates, converted with ToDevice and
 * passed to a TextPainter, which blends glyph coverage into the bitmap. The DC's own font is used,
 * or Font::Default() when that has no face.
 */
#include <algorithm>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/gdi/FontFace.h"
#include "platform/gdi/PixelMath.h"
#include "platform/gdi/Utf8.h"

namespace gdi {

namespace {

// Indexes count the characters left after prefix marks are removed. The width stays 0 until Layout
// measures the finished lines.
struct Line {
    std::u32string text;
    int32_t underlined = -1;  // index of the character marked by a prefix "&"
    int32_t width = 0;
};

// A line may end in front of a blank or of a character from U+2E80 up, where the CJK blocks begin,
// so Chinese text wraps without blanks.
bool BreaksBefore(char32_t c) { return c == U' ' || c >= 0x2E80; }

// Text extents saturate here, far beyond any surface, so that coordinates derived from them cannot overflow.
constexpr int64_t kMaxTextExtent = int64_t(1) << 30;

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kMaxTextExtent, kMaxTextExtent)); }

// Sums the advances of the characters in [from, to). The loop ends once the sum reaches
// kMaxTextExtent, so a huge string does not cost a full pass.
int32_t Measure(FontFace& face, const std::u32string& text, size_t from, size_t to) {
    int64_t w = 0;
    for (size_t i = from; i < to && w < kMaxTextExtent; ++i) w += face.Advance(text[i]);
    return Saturate(w);
}

// Removes prefix marks: "&&" is a literal "&", "&x" underlines x.
Line StripPrefix(const std::u32string& text) {
    Line line;
    for (size_t i = 0; i < text.size(); ++i) {
        // A mark needs a character after it: "a&b" becomes "ab" with underlined 1, while a lone
        // "&" at the end is dropped. With several marks the last one wins.
        if (text[i] == U'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != U'&') line.underlined = int32_t(line.text.size());
        } else if (text[i] == U'&') {
            continue;
        }
        line.text.push_back(text[i]);
    }
    return line;
}

// Splits a paragraph into lines no wider than maxWidth, breaking at blanks or before wide characters.
void Wrap(FontFace& face, Line para, int32_t maxWidth, std::vector<Line>& out) {
    size_t start = 0;
    const auto& t = para.text;
    while (start < t.size()) {
        int32_t w = 0;
        size_t end = start, lastBreak = start;
        // The first character is taken even if it is wider than maxWidth; otherwise a narrow
        // rectangle would keep the outer loop from advancing.
        while (end < t.size() && (end == start || w + face.Advance(t[end]) <= maxWidth)) {
            if (end > start && BreaksBefore(t[end])) lastBreak = end;
            w += face.Advance(t[end]);
            ++end;
        }
        // With advances of 5 and maxWidth 20, "ab cd" stops at end 4 and goes back to the blank at
        // 2, giving "ab" and "cd". With no break point after the first character, the word is cut
        // where the width ran out.
        if (end < t.size() && lastBreak > start) end = lastBreak;
        Line line;
        line.text = t.substr(start, end - start);
        if (para.underlined >= int32_t(start) && para.underlined < int32_t(end))
            line.underlined = para.underlined - int32_t(start);
        out.push_back(std::move(line));
        start = end;
        while (start < t.size() && t[start] == U' ') ++start;
    }
    // An empty paragraph never enters the loop, yet it must still take up one line of height.
    if (t.empty()) out.push_back(Line{});
}

std::vector<Line> Layout(FontFace& face, std::string_view text, uint32_t format, int32_t maxWidth) {
    const std::u32string all = DecodeUtf8(text);
    std::vector<std::u32string> paragraphs(1);
    for (char32_t c : all) {
        // CR is dropped and LF alone ends a paragraph, so CRLF counts once. Under DT_SINGLELINE LF
        // vanishes too, which joins the text on both sides of it.
        if (c == U'\r') continue;
        if (c == U'\n' && !(format & DT_SINGLELINE)) paragraphs.emplace_back();
        else if (c != U'\n') paragraphs.back().push_back(c);
    }
    std::vector<Line> lines;
    for (auto& p : paragraphs) {
        Line line = (format & DT_NOPREFIX) ? Line{p, -1, 0} : StripPrefix(p);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) Wrap(face, std::move(line), maxWidth, lines);
        else lines.push_back(std::move(line));
    }
    for (auto& l : lines) l.width = Measure(face, l.text, 0, l.text.size());
    return lines;
}

// A top-aligned line taller than its box would lose its descenders at the bottom: it moves up by what
// the font's cell overflows, as far as the empty rows of its ascent allow. The move depends on the
// font, not on the letters, so that neighbouring captions keep one baseline.
int32_t SpareRowsAbove(FontFace& face, const std::u32string& text, int32_t top, int32_t bottom) {
    int32_t above = 0;
    for (char32_t c : text) {
        const auto g = face.GetGlyph(c);
        if (g->rows > 0) above = std::max(above, g->top);
    }
    const int64_t overflow = int64_t(top) + face.Height() - bottom;
    // With top 0, bottom 14, height 16 and ascent 13, the overflow is 2. Glyphs reaching 10 rows
    // above the baseline leave 3 spare rows, so the line moves by 2; glyphs reaching 12 leave 1,
    // so it moves by 1.
    return overflow > 0 ? int32_t(std::clamp<int64_t>(face.Ascent() - above, 0, overflow)) : 0;
}

}  // namespace

// Draws laid-out glyphs into a DC's bitmap.
class TextPainter {
public:
    TextPainter(Dc& dc, FontFace& face, const Rect& clipDevice, bool clip)
        : mDc(dc), mFace(face), mClip(clipDevice), mUseClip(clip) {}

    void Fill(const Rect& device, uint32_t px) { mDc.FillDevice(Limit(device), px); }

    void DrawLine(const Line& line, int32_t devX, int32_t devTop) {
        const int32_t baseline = devTop + mFace.Ascent();
        const uint32_t colour = PixelOf(mDc.mTextColor);
        // Glyphs past the right edge of what can be drawn end the line.
        const int64_t right = mUseClip ? mClip.right : mDc.mBitmap->Width();
        int32_t x = devX;
        for (size_t i = 0; i < line.text.size() && int64_t(x) < right; ++i) {
            // Holding the shared pointer keeps the coverage alive even if the face drops this
            // glyph from its cache meanwhile.
            const auto glyph = mFace.GetGlyph(line.text[i]);
            const Glyph& g = *glyph;
            DrawGlyph(g, x + g.left, baseline - g.top, colour);
            if (mFace.Underline() || int32_t(i) == line.underlined)
                Fill({x, baseline + 1, x + g.advance, baseline + 2}, colour);
            if (mFace.StrikeOut()) {
                const int32_t y = baseline - mFace.Ascent() / 3;
                Fill({x, y, x + g.advance, y + 1}, colour);
            }
            x += g.advance;
        }
    }

private:
    Rect Limit(const Rect& r) const { return mUseClip ? r.Intersect(mClip) : r; }

    void DrawGlyph(const Glyph& g, int32_t gx, int32_t gy, uint32_t colour) {
        Bitmap& bm = *mDc.mBitmap;
        mDc.ForEachDrawable(Limit({gx, gy, gx + g.width, gy + g.rows}),
                            [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) {
                // gx and gy are the corner of the whole glyph, not of the clipped part, so a glyph
                // cut at its left or top still reads the matching coverage.
                const uint8_t* cov = &g.coverage[size_t(y - gy) * size_t(g.width)];
                uint32_t* row = bm.Row(y);
                for (int32_t x = x0; x < x1; ++x) {
                    const uint32_t c = cov[x - gx];
                    if (c == 0) continue;
                    if (c == 255) {
                        row[x] = colour;
                        continue;
                    }
                    // Partial coverage mixes the text colour with the pixel beneath, channel by
                    // channel. The shifts are 0, 8 and 16, so the top byte of a blended pixel
                    // becomes 0.
                    uint32_t v = 0;
                    for (int shift = 0; shift < 24; shift += 8)
                        v |= (Mul255(Channel(colour, shift), c) + Mul255(Channel(row[x], shift), 255 - c)) << shift;
                    row[x] = v;
                }
            }
        });
    }

    Dc& mDc;
    FontFace& mFace;
    Rect mClip;
    bool mUseClip;
};

int32_t Dc::DrawText(std::string_view text, const Rect& rect, uint32_t format) {
    // A const rectangle cannot receive a measured size, so DT_CALCRECT is masked out and the text
    // is drawn.
    Rect copy = rect;
    return DrawText(text, copy, format & ~DT_CALCRECT);
}

int32_t Dc::DrawText(std::string_view text, Rect& rect, uint32_t format) {
    const auto& faceRef = mFont.Face() ? mFont.Face() : Font::Default().Face();
    if (!faceRef || text.empty()) {
        if (format & DT_CALCRECT) rect = {rect.left, rect.top, rect.left, rect.top};
        return 0;
    }
    FontFace& face = *faceRef;
    const auto lines = Layout(face, text, format, rect.Width());
    const int32_t lineHeight = face.Height();
    const int32_t height = Saturate(int64_t(lineHeight) * int64_t(lines.size()));
    int32_t widest = 0;
    for (const auto& l : lines) widest = std::max(widest, l.width);

    // Returns before the bitmap check, so measuring also works in a DC without a bitmap.
    if (format & DT_CALCRECT) {
        rect.right = rect.left + widest;
        rect.bottom = rect.top + height;
        return height;
    }
    if (!mBitmap) return 0;

    int32_t top = rect.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) top = rect.top + (rect.Height() - height) / 2;
        else if (format & DT_BOTTOM) top = rect.bottom - height;
    }
    const bool topAligned = !(format & DT_SINGLELINE) || !(format & (DT_VCENTER | DT_BOTTOM));
    if (topAligned && lines.size() == 1 && !(format & DT_NOCLIP) && height > rect.Height())
        top -= SpareRowsAbove(face, lines[0].text, top, rect.bottom);
    TextPainter painter(*this, face, ToDevice(rect), !(format & DT_NOCLIP));
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        int32_t left = rect.left;
        if (format & DT_CENTER) left = rect.left + (rect.Width() - l.width) / 2;
        else if (format & DT_RIGHT) left = rect.right - l.width;
        // The line offset is computed in 64 bits and saturated, since many lines times the line
        // height can exceed 32 bits.
        const Point d = ToDevice(Point{left, Saturate(int64_t(top) + int64_t(i) * lineHeight)});
        // The background covers the line's own width, not the rectangle's, and must be filled
        // before the glyphs are drawn over it.
        if (mBkMode == OPAQUE) painter.Fill({d.x, d.y, d.x + l.width, d.y + lineHeight}, PixelOf(mBkColor));
        painter.DrawLine(l, d.x, d.y);
    }
    // For these two alignments the result is the distance from rect.top to the bottom of the text:
    // a 16-pixel line centred in 20 rows starts at 2 and returns 18.
    const bool offsetResult = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM));
    return offsetResult ? top - rect.top + height : height;
}

// Treats the text as one line: prefix marks and line breaks are not interpreted and go into the
// sum like other characters.
Size Dc::GetTextExtent(std::string_view text) const {
    const auto& face = mFont.Face() ? mFont.Face() : Font::Default().Face();
    if (!face) return {};
    const std::u32string t = DecodeUtf8(text);
    return {Measure(*face, t, 0, t.size()), face->Height()};
}

bool Dc::GetTextMetrics(TextMetrics& out) const {
    const auto& face = mFont.Face() ? mFont.Face() : Font::Default().Face();
    if (!face) return false;
    out = {face->Height(), face->Ascent(), face->Descent()};
    return true;
}

}  // namespace gdi
