#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/HtmlTokenizer.h"
#include "platform/win/Types.h"

// A small inline layout of tokenized markup: text runs with their font, colour, glow and link, and
// the boxes of form inputs, placed in lines that wrap at a width. Markup it does not know adds
// nothing but its text.
namespace web {

struct TextStyle {
    win::COLORREF color = 0;
    std::string face = "SimSun";
    int32_t sizePx = 12;
    bool bold = false;
    std::optional<win::COLORREF> glow;  // drawn as a one-pixel outline
    std::string href;                   // the link the text belongs to

    bool operator==(const TextStyle&) const = default;
};

struct TextRun {
    std::string text;
    int32_t x = 0;
    int32_t y = 0;  // top
    int32_t width = 0;
    int32_t height = 0;
    TextStyle style;
};

// An <input> as the page shows it: a text box (a password's text as dots), a check box or a button
// with its caption.
struct FormField {
    enum Kind { Text, Password, CheckBox, Button };
    Kind kind = Text;
    int32_t x = 0;
    int32_t y = 0;  // top
    int32_t width = 0;
    int32_t height = 0;
    std::string text;  // the value; a button's caption
    bool checked = false;
    std::optional<win::COLORREF> fill;
    TextStyle style;
};

struct PageLayout {
    std::optional<win::COLORREF> background;
    std::string backgroundPicture;  // the address as written
    std::vector<TextRun> runs;
    std::vector<FormField> fields;
    int32_t height = 0;
};

// Width and height (ascent, descent) of a text in a style.
struct TextExtent {
    int32_t width = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
};
using MeasureText = std::function<TextExtent(const std::string& text, const TextStyle& style)>;

constexpr win::COLORREF kLinkColor = 0x00FF0000;  // blue, as COLORREF
constexpr size_t kMaxLayoutRuns = 20000;

PageLayout LayOutHtml(const std::vector<HtmlToken>& tokens, int32_t width, const MeasureText& measure);

// "#RRGGBB", "#RGB", "RRGGBB" or a basic colour name; nullopt otherwise.
std::optional<win::COLORREF> ParseHtmlColor(std::string_view text);

}  // namespace web
