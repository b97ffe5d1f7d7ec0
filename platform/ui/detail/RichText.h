#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"

namespace ui::detail {

// How a run of rich text looks.
struct RichFormat {
    gdi::ColorRef color = 0;
    std::string face;
    int32_t height = 13;  // character height in pixels
    int32_t weight = gdi::FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool operator==(const RichFormat&) const = default;
};

// Paragraphs of formatted runs with a word-wrapped layout. Each paragraph is laid out on its own and
// remembered, and the paragraphs' places are sums kept from the first changed one on, so appending
// at the end lays out only what was appended.
class RichText {
public:
    explicit RichText(const RichFormat& base);

    size_t Length() const { return mLength; }  // characters; a paragraph break counts 1
    std::u32string Text(size_t start, size_t end) const;
    // Replaces [start, end) with text in a format (from AddFormat); '\n' starts a paragraph.
    void Replace(size_t start, size_t end, std::u32string_view text, uint16_t format);
    // Changes the format of every run in [start, end).
    void Reformat(size_t start, size_t end, const std::function<RichFormat(const RichFormat&)>& change);

    uint16_t AddFormat(const RichFormat& format);
    const RichFormat& Format(uint16_t index) const { return mFormats[index]; }
    // The format of the character before `position` (at a paragraph's start: the end of the one
    // before, else its own first run).
    uint16_t FormatAt(size_t position);

    // ---- layout ----
    void SetWidth(int32_t width, bool wrap);
    int32_t Height();
    int32_t LineCount();
    // The line (from 0, over all paragraphs) that holds `position`.
    int32_t LineOf(size_t position);
    // Top and height of the line holding `position`, and its x.
    struct Caret {
        int32_t x = 0;
        int32_t top = 0;
        int32_t height = 0;
    };
    Caret CaretAt(size_t position);
    size_t PositionAt(int32_t x, int32_t y);
    // Draws the lines within [top, top + area height) into `area`; [selStart, selEnd) highlighted.
    void Paint(gdi::Dc& dc, const gdi::Rect& area, int32_t top, size_t selStart, size_t selEnd,
               gdi::ColorRef highlight, gdi::ColorRef highlightText);

private:
    struct Run {
        std::u32string text;
        uint16_t format = 0;
    };
    struct Line {
        size_t begin = 0;  // offsets in the paragraph
        size_t end = 0;
        int32_t top = 0;   // from the paragraph's top
        int32_t height = 0;
        int32_t ascent = 0;
    };
    struct Paragraph {
        std::vector<Run> runs;
        size_t length = 0;
        std::vector<Line> lines;
        int32_t height = 0;
        bool laidOut = false;
    };

    const gdi::Font& FontOf(uint16_t format);
    size_t ParagraphOf(size_t position) const;  // needs Places
    void Places();                               // starts, tops and line counts up to date
    void LayOut(Paragraph& paragraph);
    void Touch(size_t paragraph);
    static std::vector<Run> SplitAt(Paragraph& paragraph, size_t offset);  // the runs after `offset`
    static void Append(Paragraph& paragraph, std::u32string_view text, uint16_t format);
    size_t LineAt(const Paragraph& paragraph, int32_t y) const;
    static size_t LineIn(const Paragraph& paragraph, size_t offset);  // the line holding `offset`
    int32_t XOf(const Paragraph& paragraph, const Line& line, size_t offset);

    std::vector<RichFormat> mFormats;
    std::vector<gdi::Font> mFonts;
    std::vector<Paragraph> mParagraphs;
    std::vector<size_t> mStarts;     // character index of each paragraph
    std::vector<int32_t> mTops;      // pixel top of each paragraph
    std::vector<int32_t> mLineTotals;  // lines before each paragraph
    size_t mDirtyFrom = 0;           // first paragraph whose place is stale
    size_t mLength = 0;
    int32_t mWidth = 0;
    bool mWrap = true;
};

}  // namespace ui::detail
