/*
 * Holds formatted text as paragraphs of runs, wraps it into lines, and answers questions about
 * carets, hits and painting. Edits go through SplitAt and Append, which change runs and lengths,
 * and then Touch, which marks where the cached sums go stale. The layout queries, and Paint, first
 * call Places, which lays out stale paragraphs and rebuilds mStarts, mTops and mLineTotals from
 * mDirtyFrom on. Positions count characters plus one for each paragraph break, and runs refer to
 * formats by index into mFormats and mFonts, which grow together.
 */
#include "platform/ui/detail/RichText.h"

#include <algorithm>

#include "platform/gdi/FontFace.h"
#include "platform/sys/TextCodec.h"
#include "platform/ui/detail/TextUnits.h"

namespace ui::detail {

// Starts with one empty paragraph, and Replace keeps at least one, so back() on the paragraph
// vectors is valid after Places. The base format gets index 0, the fallback used elsewhere.
RichText::RichText(const RichFormat& base) : mParagraphs(1) {
    AddFormat(base);
    Touch(0);
}

// Equal formats share an index, which lets Append merge neighbouring runs by comparing numbers.
// Once 0xFFFF formats exist, a new one falls back to the base format instead of overflowing the
// 16-bit index.
uint16_t RichText::AddFormat(const RichFormat& format) {
    auto it = std::find(mFormats.begin(), mFormats.end(), format);
    if (it != mFormats.end()) return static_cast<uint16_t>(it - mFormats.begin());
    if (mFormats.size() >= 0xFFFF) return 0;
    mFormats.push_back(format);
    gdi::LogFont logFont;
    // A negative lfHeight asks for character height rather than cell height; the max keeps it from
    // being 0, which would select a default size.
    logFont.lfHeight = -std::max(1, format.height);
    logFont.lfWeight = format.weight;
    logFont.lfItalic = format.italic ? 1 : 0;
    logFont.lfUnderline = format.underline ? 1 : 0;
    logFont.lfFaceName = format.face;
    gdi::Font font;
    font.CreateFontIndirect(logFont);
    mFonts.push_back(font);
    return static_cast<uint16_t>(mFormats.size() - 1);
}

const gdi::Font& RichText::FontOf(uint16_t format) { return mFonts[format < mFonts.size() ? format : 0]; }

// SplitAt and Append are static and clear only laidOut, so a caller that edits a paragraph must
// also come here, or Places would skip it.
void RichText::Touch(size_t paragraph) {
    mDirtyFrom = std::min(mDirtyFrom, paragraph);
    if (paragraph < mParagraphs.size()) mParagraphs[paragraph].laidOut = false;
}

void RichText::Places() {
    mStarts.resize(mParagraphs.size());
    mTops.resize(mParagraphs.size());
    mLineTotals.resize(mParagraphs.size());
    // Later paragraphs that are still laid out return at once from LayOut and only have their sums
    // redone. Entries before mDirtyFrom are current, so index i - 1 can be relied on.
    for (size_t i = mDirtyFrom; i < mParagraphs.size(); ++i) {
        LayOut(mParagraphs[i]);
        if (i == 0) {
            mStarts[0] = 0;
            mTops[0] = 0;
            mLineTotals[0] = 0;
            continue;
        }
        const Paragraph& previous = mParagraphs[i - 1];
        // The extra 1 is the paragraph break: for "ab\ncd" the starts are 0 and 3, and position 2
        // is the end of the first paragraph.
        mStarts[i] = mStarts[i - 1] + previous.length + 1;
        mTops[i] = mTops[i - 1] + previous.height;
        mLineTotals[i] = mLineTotals[i - 1] + static_cast<int32_t>(previous.lines.size());
    }
    mDirtyFrom = mParagraphs.size();
}

// Finds the last paragraph starting at or before the position. With starts 0 and 3, position 2
// gives paragraph 0 and position 3 gives paragraph 1.
size_t RichText::ParagraphOf(size_t position) const {
    auto it = std::upper_bound(mStarts.begin(), mStarts.end(), position);
    return it == mStarts.begin() ? 0 : static_cast<size_t>(it - mStarts.begin()) - 1;
}

// Cuts the paragraph at the offset and hands back the runs behind it; an offset at or past the end
// gives an empty tail. The caller has to append the tail somewhere or that text is dropped.
std::vector<RichText::Run> RichText::SplitAt(Paragraph& paragraph, size_t offset) {
    std::vector<Run> tail;
    size_t at = 0;
    size_t keep = 0;
    for (; keep < paragraph.runs.size(); ++keep) {
        Run& run = paragraph.runs[keep];
        if (at + run.text.size() > offset) {
            const size_t inside = offset - at;
            // A cut inside a run leaves its front half here and puts the back half first in the
            // tail, so keep moves past it. With inside at 0 the whole run goes to the tail.
            if (inside > 0) {
                tail.push_back({run.text.substr(inside), run.format});
                run.text.resize(inside);
                ++keep;
            }
            break;
        }
        at += run.text.size();
    }
    for (size_t i = keep; i < paragraph.runs.size(); ++i) tail.push_back(std::move(paragraph.runs[i]));
    paragraph.runs.resize(std::min(keep, paragraph.runs.size()));
    paragraph.length = std::min(paragraph.length, offset);
    paragraph.laidOut = false;
    return tail;
}

// Extends the last run when the format matches, so repeated appends don't pile up small runs.
// Empty text adds no run, so an empty paragraph has no runs at all.
void RichText::Append(Paragraph& paragraph, std::u32string_view text, uint16_t format) {
    if (text.empty()) return;
    if (!paragraph.runs.empty() && paragraph.runs.back().format == format) paragraph.runs.back().text += text;
    else paragraph.runs.push_back({std::u32string(text), format});
    paragraph.length += text.size();
    paragraph.laidOut = false;
}

void RichText::Replace(size_t start, size_t end, std::u32string_view text, uint16_t format) {
    // ParagraphOf and the offsets below read mStarts, which must be current before anything is
    // cut.
    Places();
    start = std::min(start, mLength);
    end = std::clamp(end, start, mLength);
    const size_t first = ParagraphOf(start);
    const size_t last = ParagraphOf(end);
    // The end is cut before the start because both may lie in one paragraph: the text after the
    // range is saved first, then the second cut discards the range itself. Replacing [1, 4) of
    // "ab\ncd" with "X" saves "d", keeps "a", erases the second paragraph and ends as "aXd".
    std::vector<Run> tail = SplitAt(mParagraphs[last], end - mStarts[last]);
    SplitAt(mParagraphs[first], start - mStarts[first]);
    mParagraphs.erase(mParagraphs.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                      mParagraphs.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    mLength -= end - start;
    size_t current = first;
    size_t from = 0;
    // Each '\n' opens a new paragraph after the current one, and the piece after the last '\n'
    // stays open so that the saved tail can join it. Text without '\n' goes round once, and empty
    // text simply joins head and tail.
    while (true) {
        const size_t lineEnd = text.find(U'\n', from);
        Append(mParagraphs[current], text.substr(from, lineEnd == std::u32string_view::npos ? text.npos : lineEnd - from),
               format);
        if (lineEnd == std::u32string_view::npos) break;
        mParagraphs.insert(mParagraphs.begin() + static_cast<std::ptrdiff_t>(current) + 1, Paragraph{});
        ++current;
        from = lineEnd + 1;
    }
    // The '\n' characters are counted too, matching the 1 that each paragraph break takes up in
    // positions.
    mLength += text.size();
    for (Run& run : tail) Append(mParagraphs[current], run.text, run.format);
    // Touching the first paragraph is enough: inserted ones start with laidOut false, and Places
    // redoes the sums of all that follow.
    Touch(first);
}

// Counts positions itself instead of using mStarts, so it can be const and works while the layout
// is stale. Text(1, 4) of "ab\ncd" gives "b\nc": the break sits at position 2 and is written
// between the paragraphs.
std::u32string RichText::Text(size_t start, size_t end) const {
    std::u32string out;
    size_t at = 0;
    for (size_t p = 0; p < mParagraphs.size() && at < end; ++p) {
        if (p > 0) {
            if (at >= start) out += U'\n';
            ++at;
        }
        for (const Run& run : mParagraphs[p].runs) {
            const size_t runEnd = at + run.text.size();
            if (runEnd > start && at < end) {
                const size_t from = start > at ? start - at : 0;
                out += run.text.substr(from, std::min(runEnd, end) - at - from);
            }
            at = runEnd;
        }
    }
    return out;
}

uint16_t RichText::FormatAt(size_t position) {
    Places();
    position = std::min(position, mLength);
    size_t p = ParagraphOf(position);
    size_t offset = position - mStarts[p];
    // The character before a paragraph's start is the break, so the format comes from the end of
    // the previous paragraph, unless that one is empty.
    if (offset == 0 && p > 0 && !mParagraphs[p - 1].runs.empty()) return mParagraphs[p - 1].runs.back().format;
    size_t at = 0;
    for (const Run& run : mParagraphs[p].runs) {
        at += run.text.size();
        // With >= a position on the border of two runs takes the earlier one: after "ab" and "cd"
        // in different formats, position 2 gives the format of "ab".
        if (at >= offset) return run.format;
    }
    return mParagraphs[p].runs.empty() ? 0 : mParagraphs[p].runs.back().format;
}

// Splits each paragraph touched into head, middle and rest, then appends the middle back with
// changed formats and the rest as it was. Lengths come out the same, so the mStarts read at the
// top stay right for the whole loop even though Touch marks them stale.
void RichText::Reformat(size_t start, size_t end, const std::function<RichFormat(const RichFormat&)>& change) {
    if (start >= end) return;
    Places();
    const size_t first = ParagraphOf(start);
    const size_t last = ParagraphOf(std::min(end, mLength));
    for (size_t p = first; p <= last && p < mParagraphs.size(); ++p) {
        Paragraph& paragraph = mParagraphs[p];
        const size_t from = start > mStarts[p] ? start - mStarts[p] : 0;
        const size_t to = std::min(end - mStarts[p], paragraph.length);
        // Skips empty paragraphs and those where the range covers just the break.
        if (from >= to) continue;
        std::vector<Run> after = SplitAt(paragraph, from);
        Paragraph middle;
        for (Run& run : after) Append(middle, run.text, run.format);
        std::vector<Run> rest = SplitAt(middle, to - from);
        for (Run& run : middle.runs) Append(paragraph, run.text, AddFormat(change(mFormats[run.format])));
        for (Run& run : rest) Append(paragraph, run.text, run.format);
        Touch(p);
    }
}

void RichText::SetWidth(int32_t width, bool wrap) {
    if (width == mWidth && wrap == mWrap) return;
    mWidth = width;
    mWrap = wrap;
    // A new width or wrap mode can move every line break, so no paragraph's layout is kept; the
    // early return above avoids that cost when nothing changed.
    for (Paragraph& paragraph : mParagraphs) paragraph.laidOut = false;
    mDirtyFrom = 0;
}

// Breaks the paragraph into lines greedily, measuring one character at a time. It produces at
// least one line even for an empty paragraph, and LineAt, CaretAt and PositionAt index lines
// relying on that.
void RichText::LayOut(Paragraph& paragraph) {
    if (paragraph.laidOut) return;
    paragraph.lines.clear();
    const uint16_t emptyFormat = paragraph.runs.empty() ? 0 : paragraph.runs.front().format;
    Line line;
    int32_t x = 0;
    size_t offset = 0;
    size_t lastSpace = SIZE_MAX;
    auto grow = [&](uint16_t format) {
        const auto& face = FontOf(format).Face();
        line.height = std::max(line.height, face ? face->Height() : 13);
        line.ascent = std::max(line.ascent, face ? face->Ascent() : 10);
    };
    auto close = [&](size_t end) {
        line.end = end;
        // A line without characters still needs a height for the caret, taken from the paragraph's
        // first run or the base format.
        if (line.height == 0) grow(emptyFormat);
        paragraph.lines.push_back(line);
        line = Line{end, end, paragraph.lines.back().top + paragraph.lines.back().height, 0, 0};
    };
    // Widths of the characters from `from` to `to` of the paragraph, for the carried part of a break.
    std::vector<std::pair<int32_t, uint16_t>> advances;
    advances.reserve(paragraph.length);
    std::u32string characters;
    characters.reserve(paragraph.length);
    for (const Run& run : paragraph.runs) {
        const auto& face = FontOf(run.format).Face();
        for (char32_t c : run.text) {
            const int32_t advance = face ? face->Advance(c == U'\t' ? U' ' : c) : 8;
            // Recorded before the overflow test, because the break may fall at this very character
            // and characters[breakAt] must exist.
            advances.push_back({advance, run.format});
            characters.push_back(c);
            // The offset test leaves at least one character on each line, so a width narrower than
            // a character can't loop on empty lines. A width of 0 or less turns wrapping off.
            if (mWrap && mWidth > 0 && x + advance > mWidth && offset > line.begin) {
                // Breaks after the last space, which stays on the old line, or before this
                // character if the line has none. With 10-pixel characters and width 40, "ab cd"
                // overflows at "d": the line ends at 3 and "c" is carried over.
                size_t breakAt = lastSpace != SIZE_MAX && lastSpace >= line.begin ? lastSpace + 1 : offset;
                // Closing marks take the character before them along rather than start the line.
                while (sys::IsClosingMark(characters[breakAt]) && breakAt > line.begin + 1) --breakAt;
                close(breakAt);
                x = 0;
                // The carried characters were measured on the old line, so their widths and
                // heights are added again to the new one; in the example above x restarts at 10.
                for (size_t i = breakAt; i < offset; ++i) {
                    x += advances[i].first;
                    grow(advances[i].second);
                }
                lastSpace = SIZE_MAX;
            }
            if (c == U' ') lastSpace = offset;
            grow(run.format);
            x += advance;
            ++offset;
        }
    }
    close(paragraph.length);
    paragraph.height = paragraph.lines.back().top + paragraph.lines.back().height;
    paragraph.laidOut = true;
}

int32_t RichText::Height() {
    Places();
    return mTops.back() + mParagraphs.back().height;
}

int32_t RichText::LineCount() {
    Places();
    return mLineTotals.back() + static_cast<int32_t>(mParagraphs.back().lines.size());
}

size_t RichText::LineAt(const Paragraph& paragraph, int32_t y) const {
    for (size_t i = 0; i < paragraph.lines.size(); ++i)
        if (y < paragraph.lines[i].top + paragraph.lines[i].height) return i;
    // A y below the last line counts as that line.
    return paragraph.lines.size() - 1;
}

// Sums the advances from the line's begin up to the offset. The measuring must match LayOut,
// PositionAt and Paint, including a tab as wide as a space, or carets and hits drift from the
// drawn text.
int32_t RichText::XOf(const Paragraph& paragraph, const Line& line, size_t offset) {
    int32_t x = 0;
    size_t at = 0;
    for (const Run& run : paragraph.runs) {
        const auto& face = FontOf(run.format).Face();
        for (char32_t c : run.text) {
            if (at >= offset) return x;
            if (at >= line.begin) x += face ? face->Advance(c == U'\t' ? U' ' : c) : 8;
            ++at;
        }
    }
    return x;
}

RichText::Caret RichText::CaretAt(size_t position) {
    Places();
    position = std::min(position, mLength);
    const size_t p = ParagraphOf(position);
    const Paragraph& paragraph = mParagraphs[p];
    const size_t offset = position - mStarts[p];
    const Line& line = paragraph.lines[LineIn(paragraph, offset)];
    return {XOf(paragraph, line, offset), mTops[p] + line.top, line.height};
}

// At a wrap point the offset equals the next line's begin, so it belongs to the later line.
size_t RichText::LineIn(const Paragraph& paragraph, size_t offset) {
    size_t index = 0;
    while (index + 1 < paragraph.lines.size() && paragraph.lines[index + 1].begin <= offset) ++index;
    return index;
}

int32_t RichText::LineOf(size_t position) {
    Places();
    position = std::min(position, mLength);
    const size_t p = ParagraphOf(position);
    return mLineTotals[p] + static_cast<int32_t>(LineIn(mParagraphs[p], position - mStarts[p]));
}

size_t RichText::PositionAt(int32_t x, int32_t y) {
    Places();
    if (y < 0) return 0;
    auto it = std::upper_bound(mTops.begin(), mTops.end(), y);
    const size_t p = it == mTops.begin() ? 0 : static_cast<size_t>(it - mTops.begin()) - 1;
    const Paragraph& paragraph = mParagraphs[p];
    // Below all the text the hit is the very end, whatever x is.
    if (y >= mTops[p] + paragraph.height && p + 1 == mParagraphs.size()) return mLength;
    const Line& line = paragraph.lines[LineAt(paragraph, y - mTops[p])];
    int32_t left = 0;
    size_t at = 0;
    for (const Run& run : paragraph.runs) {
        const auto& face = FontOf(run.format).Face();
        for (char32_t c : run.text) {
            if (at >= line.end) return mStarts[p] + line.end;
            if (at >= line.begin) {
                const int32_t advance = face ? face->Advance(c == U'\t' ? U' ' : c) : 8;
                // The nearer side of the character wins: for one 10 pixels wide starting at 20, x
                // = 24 gives the position before it and x = 25 the one after.
                if (x < left + advance / 2) return mStarts[p] + at;
                left += advance;
            }
            ++at;
        }
    }
    return mStarts[p] + line.end;
}

// Here top is the scroll offset within the text, while area is where it lands on the device
// context, so a line's y is area.top + lineTop - top.
void RichText::Paint(gdi::Dc& dc, const gdi::Rect& area, int32_t top, size_t selStart, size_t selEnd,
                     gdi::ColorRef highlight, gdi::ColorRef highlightText) {
    Places();
    const int32_t bottom = top + area.Height();
    auto it = std::upper_bound(mTops.begin(), mTops.end(), top);
    // Starts at the paragraph containing top, so the ones scrolled off above cost just a binary
    // search.
    size_t p = it == mTops.begin() ? 0 : static_cast<size_t>(it - mTops.begin()) - 1;
    dc.SetBkMode(gdi::TRANSPARENT);
    for (; p < mParagraphs.size() && mTops[p] < bottom; ++p) {
        const Paragraph& paragraph = mParagraphs[p];
        for (const Line& line : paragraph.lines) {
            const int32_t lineTop = mTops[p] + line.top;
            if (lineTop + line.height <= top) continue;
            // Leaves the line loop only; the next paragraph's top is then at or below bottom too,
            // which ends the outer loop.
            if (lineTop >= bottom) break;
            const int32_t y = area.top + lineTop - top;
            int32_t x = area.left;
            size_t at = 0;
            for (const Run& run : paragraph.runs) {
                const size_t runEnd = at + run.text.size();
                const size_t from = std::max(at, line.begin);
                const size_t to = std::min(runEnd, line.end);
                if (from < to) {
                    const gdi::Font& font = FontOf(run.format);
                    const auto& face = font.Face();
                    // Shifts smaller runs down so that mixed sizes share a baseline: with a line
                    // ascent of 20 and a face ascent of 12, the text is drawn 8 pixels lower.
                    const int32_t baseline = y + line.ascent - (face ? face->Ascent() : 10);
                    dc.SelectFont(font);
                    // Pieces split at the selection's ends.
                    size_t piece = from;
                    while (piece < to) {
                        const size_t global = mStarts[p] + piece;
                        const bool selected = global >= selStart && global < selEnd;
                        size_t pieceEnd = to;
                        // A run over [0, 10) with selection [3, 6) is drawn as [0, 3), [3, 6) and
                        // [6, 10). An empty selection may still split a run, but highlights
                        // nothing.
                        if (!selected && global < selStart && mStarts[p] + to > selStart) pieceEnd = selStart - mStarts[p];
                        if (selected && mStarts[p] + to > selEnd) pieceEnd = selEnd - mStarts[p];
                        const std::u32string_view text = std::u32string_view(run.text).substr(piece - at, pieceEnd - piece);
                        int32_t width = 0;
                        for (char32_t c : text) width += face ? face->Advance(c == U'\t' ? U' ' : c) : 8;
                        if (selected) dc.FillSolidRect(x, y, width, line.height, highlight);
                        dc.SetTextColor(selected ? highlightText : mFormats[run.format].color);
                        dc.DrawText(EncodeUtf8(text), gdi::Rect{x, baseline, x + width + 1, baseline + line.height},
                                    gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX | gdi::DT_NOCLIP);
                        x += width;
                        piece = pieceEnd;
                    }
                }
                at = runEnd;
                if (at >= line.end) break;
            }
        }
    }
}

}  // namespace ui::detail
