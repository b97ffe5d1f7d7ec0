#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A tolerant reader of untrusted markup: text with character references decoded, start and end
// tags with lower-case names and attributes; comments, declarations and the content of <script>
// and <style> are skipped; unclosed tags and stray '<' read as text. Bounded in tokens and attributes.
namespace web {

struct HtmlToken {
    enum Kind { Text, StartTag, EndTag };
    Kind kind = Text;
    std::string name;  // tags: lower case
    std::string text;  // Text: decoded
    std::vector<std::pair<std::string, std::string>> attributes;  // names lower case, values decoded

    // The value of an attribute; null when absent.
    const std::string* Attribute(std::string_view attributeName) const;
};

constexpr size_t kMaxHtmlTokens = 100000;
constexpr size_t kMaxHtmlAttributes = 32;

std::vector<HtmlToken> TokenizeHtml(std::string_view html);

// Character references ("&amp;", "&#21152;", "&#x4E00;") as UTF-8; unknown ones stay as written.
std::string DecodeCharacterReferences(std::string_view text);

}  // namespace web
