/*
 * Turns a flat list of HTML tokens into positioned text runs and form fields for a given width. A
 * stack of frames holds the style and box that content inherits: styled start tags push a copy,
 * end tags pop back to the match. Words and fields gather on the current line with only their x
 * known; ending the line sets their y from the largest ascent and moves the top down. The pen,
 * pending space and line extents carry over from token to token, so a Layout object serves one
 * Run. Attributes and style declarations share one colour parser.
 */
#include "platform/web/HtmlLayout.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/sys/TextCodec.h"

namespace web {
namespace {

// With this many frames open, further styled tags push nothing and their content takes the
// innermost open style.
constexpr size_t kMaxDepth = 200;
constexpr int32_t kMaxSizePx = 200;
constexpr int32_t kMaxWidthPx = 100000;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
    return text;
}

// Sizes are compared first because a view need not end in a null; the count then keeps the
// comparison inside both.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// "12px" or "12": the number of pixels; nullopt otherwise.
std::optional<int32_t> ParsePixels(std::string_view text) {
    text = Trim(text);
    // A bare "px" keeps its letters and fails as a number. The whole text must be used up below,
    // so "12px" gives 12, while "12em", "1.5px" and "-3" give nullopt.
    if (text.size() > 2 && EqualsNoCase(text.substr(text.size() - 2), "px")) text.remove_suffix(2);
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// The wrap edges of the box being filled.
struct Box {
    int32_t left = 0;
    // Exclusive: a piece that ends exactly here still fits.
    int32_t right = 0;
    bool breakAll = false;
};

// An open element with the full style and box its content uses. As each frame holds complete
// copies, popping one restores the outer state with no undo step.
struct Frame {
    std::string tag;
    TextStyle style;
    Box box;
    bool sized = false;  // a span given a width: the line goes on after its box
    std::optional<win::COLORREF> fill;
};

constexpr int32_t kTextFieldWidth = 150;
constexpr int32_t kCheckBoxSize = 13;
constexpr int32_t kFieldPadding = 4;

class Layout {
public:
    Layout(int32_t width, const MeasureText& measure) : mMeasure(measure) {
        // The base frame, which End never pops. A width of zero or less becomes 1, so the box
        // always has some room.
        mFrames.push_back({"", TextStyle{}, Box{0, std::max(width, 1), false}, false, std::nullopt});
    }

    PageLayout Run(const std::vector<HtmlToken>& tokens) {
        for (const HtmlToken& token : tokens) {
            if (mPage.runs.size() >= kMaxLayoutRuns) break;
            if (token.kind == HtmlToken::Text)
                Text(token.text);
            else if (token.kind == HtmlToken::StartTag)
                Start(token);
            else
                End(token.name);
        }
        // The last line may have no tag to end it, and its height must be in mTop before the page
        // height is taken.
        EndLine();
        mPage.height = mTop;
        return std::move(mPage);
    }

private:
    // The reference leads into mFrames, so it holds only until a frame is pushed or popped.
    const TextStyle& Style() const { return mFrames.back().style; }
    const Box& CurrentBox() const { return mFrames.back().box; }

    void Start(const HtmlToken& tag) {
        const std::string& name = tag.name;
        if (name == "br") {
            NewLine();
            return;
        }
        if (name == "body") Body(tag);
        if (name == "input") {
            Input(tag);
            return;
        }
        // A count, so nested titles need as many end tags before text shows again.
        if (name == "title") ++mSkipText;
        const bool block = name == "p" || name == "div" || name == "table" || name == "tr";
        // Breaks only a line that holds something, so directly nested blocks add no blank lines.
        if (block && !LineEmpty()) NewLine();
        // Half a line of space before a paragraph, except at the top of the page: a line height of
        // 16 adds 8.
        if (name == "p" && mTop > 0) mTop += LineHeight() / 2;
        static constexpr const char* kStyled[] = {"b", "strong", "font", "a", "span", "div", "table", "p", "title"};
        // Other tags, such as tr, affect only the line and open no frame.
        if (std::find_if(std::begin(kStyled), std::end(kStyled), [&](const char* n) { return name == n; }) ==
                std::end(kStyled) ||
            mFrames.size() >= kMaxDepth)
            return;
        // Starts as a copy of the enclosing style and box, so attributes change only what they
        // name.
        Frame frame{name, Style(), CurrentBox(), false, std::nullopt};
        if (name == "b" || name == "strong") frame.style.bold = true;
        if (name == "font") FontAttributes(tag, frame.style);
        if (name == "a") {
            frame.style.color = kLinkColor;
            if (const std::string* href = tag.Attribute("href")) frame.style.href = *href;
        }
        if (name == "span" || name == "div" || name == "table") {
            if (const std::string* style = tag.Attribute("style")) StyleAttribute(*style, frame);
        }
        mFrames.push_back(std::move(frame));
        // Done after the push, so the pen starts at the new box's edge: a div with margin-left
        // 20px in a box at 0 starts at 20.
        if (block && LineEmpty()) mX = CurrentBox().left;
    }

    void End(const std::string& name) {
        // The test keeps a stray end tag from taking the count below zero.
        if (name == "title" && mSkipText > 0) --mSkipText;
        // Closes the nearest open element of that name and all opened inside it.
        for (size_t i = mFrames.size(); i-- > 1;) {
            // The index stops at 1, so the base frame stays and Style always has one to return.
            // Without a match nothing closes; in <b><font></b> both frames go.
            if (mFrames[i].tag != name) continue;
            const bool sized = mFrames[i].sized;
            const int32_t right = mFrames[i].box.right;
            mFrames.resize(i);
            // Fills out the span's declared width: one from 10 to 110 whose text ends at 40
            // continues at 110. The pending space is dropped, as the gap already parts the words.
            if (sized && mX < right) {
                mX = right;
                mPendingSpace = false;
            }
            break;
        }
        if (name == "p" || name == "div" || name == "table" || name == "tr") {
            if (!LineEmpty()) NewLine();
            // Needed even without a new line, because the pop may have brought back a box with
            // another left edge.
            mX = CurrentBox().left;
        }
    }

    void Body(const HtmlToken& tag) {
        if (const std::string* color = tag.Attribute("bgcolor")) mPage.background = ParseHtmlColor(*color);
        if (const std::string* picture = tag.Attribute("background")) mPage.backgroundPicture = *picture;
        if (const std::string* text = tag.Attribute("text")) {
            // Set on the base frame, so it reaches elements opened later; frames already open keep
            // their copies.
            if (auto color = ParseHtmlColor(*text)) mFrames.front().style.color = *color;
        }
    }

    static void FontAttributes(const HtmlToken& tag, TextStyle& style) {
        if (const std::string* color = tag.Attribute("color")) {
            if (auto parsed = ParseHtmlColor(*color)) style.color = *parsed;
        }
        if (const std::string* face = tag.Attribute("face"); face && !face->empty()) style.face = face->substr(0, 64);
    }

    // "name: value; ..." of a style attribute.
    void StyleAttribute(std::string_view text, Frame& frame) {
        while (!text.empty()) {
            const size_t end = text.find(';');
            const std::string_view declaration = text.substr(0, end);
            // Without this test a missing semicolon would make end + 1 wrap to 0 and the loop
            // would read the same declaration forever.
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            const size_t colon = declaration.find(':');
            if (colon == std::string_view::npos) continue;
            Declaration(Trim(declaration.substr(0, colon)), Trim(declaration.substr(colon + 1)), frame);
        }
    }

    void Declaration(std::string_view name, std::string_view value, Frame& frame) {
        TextStyle& style = frame.style;
        if (EqualsNoCase(name, "color")) {
            if (auto color = ParseHtmlColor(value)) style.color = *color;
        } else if (EqualsNoCase(name, "font-family")) {
            // Only the first family of the list is used: 'Arial', serif gives Arial once the
            // quotes are cut.
            value = Trim(value.substr(0, value.find(',')));
            if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"')) value = value.substr(1, value.size() - 2);
            if (!value.empty()) style.face = std::string(value.substr(0, 64));
        } else if (EqualsNoCase(name, "font-size")) {
            if (auto px = ParsePixels(value); px && *px > 0) style.sizePx = std::min(*px, kMaxSizePx);
        } else if (EqualsNoCase(name, "font-weight")) {
            int32_t weight = 0;
            // A word leaves the weight at 0, so "normal" turns off inherited bold, while 600 and
            // above turn it on.
            std::from_chars(value.data(), value.data() + value.size(), weight);
            style.bold = EqualsNoCase(value, "bold") || EqualsNoCase(value, "bolder") || weight >= 600;
        } else if (EqualsNoCase(name, "background") || EqualsNoCase(name, "background-color")) {
            frame.fill = ParseHtmlColor(value);
        } else if (EqualsNoCase(name, "margin-left")) {
            // The box keeps at least one pixel: with edges 0 and 100, a margin of 150 gives a left
            // edge of 99.
            if (auto px = ParsePixels(value); px && frame.tag == "div")
                frame.box.left = std::min(frame.box.left + *px, frame.box.right - 1);
        } else if (EqualsNoCase(name, "width")) {
            if (auto px = ParsePixels(value)) {
                // A span's box begins at the pen, others at the enclosing box's edge. CurrentBox
                // is still the enclosing one, because this frame has not been pushed yet.
                const int32_t left = frame.tag == "span" ? mX : CurrentBox().left;
                frame.box = {left, left + std::clamp(*px, 1, kMaxWidthPx), frame.box.breakAll};
                frame.sized = frame.tag == "span";
            }
        } else if (EqualsNoCase(name, "word-break")) {
            frame.box.breakAll = EqualsNoCase(value, "break-all");
        } else if (EqualsNoCase(name, "filter")) {
            Glow(value, style);
        }
    }

    // A text box, check box or button in the line; hidden and unknown inputs show nothing.
    void Input(const HtmlToken& tag) {
        const std::string* typeText = tag.Attribute("type");
        const std::string type = typeText ? *typeText : "text";
        // Counts the unfinished line's fields too, as they join the page only when the line ends.
        if (mPage.fields.size() + mLineFields.size() >= kMaxLayoutRuns) return;
        FormField field;
        if (EqualsNoCase(type, "text") || EqualsNoCase(type, "password")) {
            field.kind = EqualsNoCase(type, "text") ? FormField::Text : FormField::Password;
        } else if (EqualsNoCase(type, "checkbox")) {
            field.kind = FormField::CheckBox;
        } else if (EqualsNoCase(type, "submit") || EqualsNoCase(type, "button")) {
            field.kind = FormField::Button;
        } else {
            return;
        }
        // Never pushed; it only gathers the style attribute. The empty box stands for no declared
        // width.
        Frame frame{"input", Style(), Box{0, 0, false}, false, std::nullopt};
        if (const std::string* style = tag.Attribute("style")) StyleAttribute(*style, frame);
        field.style = frame.style;
        field.fill = frame.fill;
        if (const std::string* value = tag.Attribute("value")) field.text = value->substr(0, 256);
        field.checked = tag.Attribute("checked") != nullptr;
        const TextExtent line = mMeasure("X", field.style);
        const int32_t lineHeight = line.ascent + line.descent;
        if (field.kind == FormField::CheckBox) {
            field.width = field.height = kCheckBoxSize;
        } else {
            field.height = lineHeight + 2 * kFieldPadding;
            field.width = field.kind == FormField::Button
                              ? mMeasure(field.text, field.style).width + 6 * kFieldPadding
                              : kTextFieldWidth;
        }
        // Only a width declaration makes the box non-empty, and it then replaces the default: 80px
        // in a box starting at 10 gives 10 to 90, so 80.
        if (frame.box.right > frame.box.left) field.width = frame.box.right - frame.box.left;
        const Box& box = CurrentBox();
        if (mPendingSpace) mX += mMeasure(" ", Style()).width;
        mPendingSpace = false;
        // A field wider than the box wraps only if the pen is past the left edge; at the edge it
        // stays and sticks out, since a new line would give no more room.
        if (mX + field.width > box.right && mX > box.left) NewLine(box.left);
        // The box sits on the line's baseline, a text box's words on it as well.
        const int32_t ascent = field.kind == FormField::CheckBox ? field.height : line.ascent + kFieldPadding;
        // With a text ascent of 12 and descent of 4, a text box is 24 high: 16 above the baseline
        // and 8 below.
        mAscent = std::max(mAscent, ascent);
        mDescent = std::max(mDescent, field.height - ascent);
        field.x = mX;
        mLineFields.push_back({std::move(field), ascent});
        // Read back from the list because the field was moved into it.
        mX += mLineFields.back().field.width + (mLineFields.back().field.kind == FormField::CheckBox ? 3 : 0);
    }

    // "glow(color=#FFFF00, strength=1)" (also with the "progid:DXImageTransform.Microsoft." prefix).
    static void Glow(std::string_view value, TextStyle& style) {
        // Lowercasing byte by byte keeps the length, so offsets found in the copy hold for the
        // original value.
        std::string lower(value);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t glow = lower.find("glow(");
        if (glow == std::string::npos) return;
        const size_t color = lower.find("color=", glow);
        if (color == std::string::npos) return;
        std::string_view rest = value.substr(color + 6);
        rest = Trim(rest);
        // The colour ends at a comma, blank or bracket, so "glow(color=#FFFF00, strength=1)"
        // leaves "#FFFF00".
        rest = rest.substr(0, rest.find_first_of(", \t)"));
        if (auto parsed = ParseHtmlColor(Trim(rest))) style.glow = *parsed;
    }

    void Text(const std::string& text) {
        if (mSkipText > 0) return;
        const TextStyle& style = Style();
        const Box& box = CurrentBox();
        size_t at = 0;
        while (at < text.size() && mPage.runs.size() + mLine.size() < kMaxLayoutRuns) {
            const unsigned char c = static_cast<unsigned char>(text[at]);
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
                    ++at;
                // Any stretch of blanks becomes one pending space, and none at the left edge. It
                // is placed only with the next piece, so blanks at a line's end take no width, and
                // it survives a tag between two words.
                mPendingSpace = mX > box.left;
                continue;
            }
            const size_t end = UnitEnd(text, at, box.breakAll);
            Place(std::string(mPendingSpace ? " " : "") + text.substr(at, end - at), style, box);
            mPendingSpace = false;
            at = end;
        }
    }

    // The end of the unbreakable piece at `at`: one character for break-all and non-ASCII text,
    // else up to the next space or non-ASCII character.
    static size_t UnitEnd(const std::string& text, size_t at, bool breakAll) {
        if (breakAll || static_cast<unsigned char>(text[at]) >= 0x80)
            return at + sys::DecodeUtf8Char(std::string_view(text).substr(at)).length;
        size_t end = at;
        while (end < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[end]);
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c >= 0x80) break;
            ++end;
        }
        return end;
    }

    void Place(std::string piece, const TextStyle& style, const Box& box) {
        TextExtent extent = mMeasure(piece, style);
        // With a right edge of 100 and the pen at 80, a piece 20 wide stays and one 30 wide wraps.
        // At the left edge it is placed whatever its width, so an overlong word sticks out.
        if (mX + extent.width > box.right && mX > box.left) {
            NewLine(box.left);
            // The space parted it from the word before, now on another line; the piece is measured
            // again without it.
            if (piece[0] == ' ') piece.erase(0, 1);
            extent = mMeasure(piece, style);
        }
        if (piece.empty()) return;
        mAscent = std::max(mAscent, extent.ascent);
        mDescent = std::max(mDescent, extent.descent);
        // Joins pieces of one style that touch, so words in a row become one run. The gap after a
        // sized span or a field starts a new one.
        if (!mLine.empty() && mLine.back().run.style == style && mLine.back().run.x + mLine.back().run.width == mX) {
            Pending& last = mLine.back();
            last.run.text += piece;
            last.run.width += extent.width;
            last.ascent = std::max(last.ascent, extent.ascent);
        } else {
            // The y stays 0 until EndLine, since a later piece may still raise the line's ascent.
            mLine.push_back({TextRun{std::move(piece), mX, 0, extent.width, extent.ascent + extent.descent, style},
                             extent.ascent});
        }
        mX += extent.width;
    }

    int32_t LineHeight() const {
        const TextExtent extent = mMeasure("X", Style());
        return extent.ascent + extent.descent;
    }

    // Ends the line; an empty line still takes the height of the current font.
    void NewLine(std::optional<int32_t> left = std::nullopt) {
        // This is what makes <br><br> show a blank line: the first ends the text, the second finds
        // the line empty and adds a height.
        if (LineEmpty()) {
            mTop += LineHeight();
        } else {
            EndLine();
        }
        mX = left.value_or(CurrentBox().left);
        mPendingSpace = false;
    }

    bool LineEmpty() const { return mLine.empty() && mLineFields.empty(); }

    void EndLine() {
        if (LineEmpty()) return;
        for (Pending& pending : mLine) {
            // Puts all pieces on one baseline: at top 100 with ascents 12 and 20, the baseline is
            // 120 and the pieces start at 108 and 100.
            pending.run.y = mTop + mAscent - pending.ascent;
            mPage.runs.push_back(std::move(pending.run));
        }
        for (PendingField& pending : mLineFields) {
            if (mPage.fields.size() >= kMaxLayoutRuns) break;
            pending.field.y = mTop + mAscent - pending.ascent;
            mPage.fields.push_back(std::move(pending.field));
        }
        mTop += mAscent + mDescent;
        mLine.clear();
        mLineFields.clear();
        // Cleared so that a tall line does not stretch the next one.
        mAscent = mDescent = 0;
    }

    struct Pending {
        // A run stores only its full height, so its ascent is kept beside it until the baseline is
        // known.
        TextRun run;
        int32_t ascent = 0;
    };
    struct PendingField {
        FormField field;
        int32_t ascent = 0;
    };

    // Held by reference: the caller's function must outlive this object, as it does in LayOutHtml,
    // where the object lasts for one expression.
    const MeasureText& mMeasure;
    std::vector<Frame> mFrames;
    PageLayout mPage;
    std::vector<Pending> mLine;
    std::vector<PendingField> mLineFields;
    // The pen: where the next piece or field starts on the line being filled.
    int32_t mX = 0;
    int32_t mTop = 0;
    int32_t mAscent = 0;
    int32_t mDescent = 0;
    int32_t mSkipText = 0;
    bool mPendingSpace = false;
};

struct NamedColor {
    const char* name;
    win::COLORREF color;
};
// Values are in COLORREF order with red in the low byte, so orange, FFA500 in HTML, stands as
// 0x00A5FF.
constexpr NamedColor kNamedColors[] = {{"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0x0000FF},
                                       {"green", 0x008000}, {"blue", 0xFF0000},  {"yellow", 0x00FFFF},
                                       {"gray", 0x808080},  {"grey", 0x808080},  {"orange", 0x00A5FF}};

}  // namespace

std::optional<win::COLORREF> ParseHtmlColor(std::string_view text) {
    text = Trim(text);
    for (const NamedColor& named : kNamedColors) {
        if (EqualsNoCase(text, named.name)) return named.color;
    }
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    // Eight digits are a 32-bit 0xAARRGGBB value as the client writes its colours; the alpha is not used.
    if (text.size() == 8) text.remove_prefix(2);
    else if (text.size() != 6 && text.size() != 3) return std::nullopt;
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (text.size() == 3) {
        // Doubles each digit of the short form: #1AF becomes 0x11AAFF, which the swap below
        // returns as 0xFFAA11.
        value = ((value & 0xF00) << 12) | ((value & 0xF00) << 8) | ((value & 0x0F0) << 8) | ((value & 0x0F0) << 4) |
                ((value & 0x00F) << 4) | (value & 0x00F);
    }
    // RRGGBB to COLORREF's 0x00BBGGRR.
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

PageLayout LayOutHtml(const std::vector<HtmlToken>& tokens, int32_t width, const MeasureText& measure) {
    return Layout(width, measure).Run(tokens);
}

}  // namespace web
