/*
 * Turns markup into a flat list of text, start tag and end tag tokens in one forward pass. At each
 * '<' the reader tries markup first and otherwise takes text up to the next '<'. Each step moves
 * the position forward, so malformed input ends the loop too. Text and attribute values share the
 * same reference decoding. No tree is built, so matching start tags with end tags is left to the
 * user of the tokens.
 */
#include "platform/web/HtmlTokenizer.h"

#include <strings.h>

#include <cctype>
#include <charconv>

#include "platform/gdi/Utf8.h"

namespace web {
namespace {

// A reference to code point 0 reads as U+FFFD.
void AppendUtf8(std::string& out, char32_t c) { gdi::AppendUtf8(out, c == 0 ? char32_t(0xFFFD) : c); }

// Names are stored without '&' and ';' and compared with case, so "&AMP;" is not found and stays
// as written.
struct NamedReference {
    const char* name;
    char32_t code;
};
constexpr NamedReference kNamed[] = {{"amp", '&'},     {"lt", '<'},      {"gt", '>'},     {"quot", '"'},
                                     {"apos", '\''},   {"nbsp", 0xA0},   {"copy", 0xA9},  {"reg", 0xAE},
                                     {"middot", 0xB7}, {"times", 0xD7},  {"hellip", 0x2026}};

// Decodes the reference at text[at] == '&' into out; returns the characters used (0: none).
size_t DecodeReference(std::string_view text, size_t at, std::string& out) {
    // Only a short window is searched, so text full of '&' stays linear.
    const size_t window = text.substr(at, 14).find(';');
    // The window includes the '&', so the semicolon may stand at most 13 characters after it.
    if (window == std::string_view::npos) return 0;
    const size_t semicolon = at + window;
    const std::string_view body = text.substr(at + 1, semicolon - at - 1);
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        uint32_t code = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // The digits must be used up entirely: "&#12a;" and a number beyond 32 bits are refused.
        // "&#x41;" yields code 0x41 and counts as 6 characters.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
        AppendUtf8(out, code);
        return semicolon - at + 1;
    }
    for (const NamedReference& named : kNamed) {
        if (body == named.name) {
            AppendUtf8(out, named.code);
            return semicolon - at + 1;
        }
    }
    return 0;
}

// The cast matters for bytes above 0x7F: passing a negative char to the ctype functions is
// undefined.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':';
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Meant for a single run, since Run moves the token list out. The input is held only as a view and
// must outlive the reader.
class Reader {
public:
    explicit Reader(std::string_view html) : mHtml(html) {}

    std::vector<HtmlToken> Run() {
        // A step adds at most one token, so testing the limit before each step is enough to keep
        // it.
        while (mAt < mHtml.size() && mTokens.size() < kMaxHtmlTokens) {
            // When ReadMarkup returns false it has not moved mAt, so ReadText starts on the '<'
            // itself.
            if (mHtml[mAt] == '<' && ReadMarkup()) continue;
            ReadText();
        }
        return std::move(mTokens);
    }

private:
    void ReadText() {
        // A '<' that starts no markup is text.
        const size_t end = mHtml.find('<', mAt + 1);
        // The search above begins one past mAt, so at least one character is taken even when the
        // text starts with '<'.
        const std::string_view raw = mHtml.substr(mAt, end == std::string_view::npos ? end : end - mAt);
        mAt += raw.size();
        std::string text = DecodeCharacterReferences(raw);
        // Adjacent pieces are joined. "1 < 2" is read as "1 " and "< 2" but ends as one token, and
        // so does text interrupted by a comment.
        if (!mTokens.empty() && mTokens.back().kind == HtmlToken::Text)
            mTokens.back().text += text;
        else
            mTokens.push_back({HtmlToken::Text, {}, std::move(text), {}});
    }

    // True when markup at '<' was read (a tag, comment or declaration).
    bool ReadMarkup() {
        const std::string_view rest = mHtml.substr(mAt);
        if (rest.starts_with("<!--")) {
            const size_t end = rest.find("-->", 4);
            // An unclosed comment swallows the rest of the input.
            mAt += end == std::string_view::npos ? rest.size() : end + 3;
            return true;
        }
        if (rest.starts_with("<!") || rest.starts_with("<?")) {
            const size_t end = rest.find('>');
            mAt += end == std::string_view::npos ? rest.size() : end + 1;
            return true;
        }
        const bool closing = rest.size() > 1 && rest[1] == '/';
        size_t at = closing ? 2 : 1;
        // A letter must follow "<" or "</". "<3" fails here before anything is consumed.
        if (at >= rest.size() || !std::isalpha(static_cast<unsigned char>(rest[at]))) return false;
        size_t nameEnd = at;
        while (nameEnd < rest.size() && IsNameChar(rest[nameEnd])) ++nameEnd;
        HtmlToken tag{closing ? HtmlToken::EndTag : HtmlToken::StartTag, Lower(rest.substr(at, nameEnd - at)), {}, {}};
        at = ReadAttributes(rest, nameEnd, tag);
        mAt += at;
        const bool rawText = !closing && (tag.name == "script" || tag.name == "style");
        // Copied because the tag is moved into the list before the name is needed again.
        const std::string name = tag.name;
        mTokens.push_back(std::move(tag));
        if (rawText) SkipRawText(name);
        return true;
    }

    // Reads attributes up to '>' (or the end); returns the offset after the tag.
    static size_t ReadAttributes(std::string_view rest, size_t at, HtmlToken& tag) {
        while (at < rest.size()) {
            while (at < rest.size() && (IsSpace(rest[at]) || rest[at] == '/')) ++at;
            if (at >= rest.size()) break;
            if (rest[at] == '>') return at + 1;
            size_t nameEnd = at;
            while (nameEnd < rest.size() && !IsSpace(rest[nameEnd]) && rest[nameEnd] != '=' && rest[nameEnd] != '>' &&
                   rest[nameEnd] != '/')
                ++nameEnd;
            // Only a stray '=' gets here, as in "<a =x>". Stepping over it keeps the loop from
            // standing still.
            if (nameEnd == at) {
                ++at;
                continue;
            }
            std::string name = Lower(rest.substr(at, nameEnd - at));
            at = nameEnd;
            while (at < rest.size() && IsSpace(rest[at])) ++at;
            std::string value;
            // An attribute without '=' such as "checked" is kept with an empty value.
            if (at < rest.size() && rest[at] == '=') {
                ++at;
                while (at < rest.size() && IsSpace(rest[at])) ++at;
                size_t valueEnd;
                if (at < rest.size() && (rest[at] == '"' || rest[at] == '\'')) {
                    // The value ends at the same kind of quote that opened it, so "it's" survives
                    // in double quotes. Without a closing quote it takes the rest of the input,
                    // and the min below keeps the offset within range.
                    valueEnd = rest.find(rest[at], at + 1);
                    if (valueEnd == std::string_view::npos) valueEnd = rest.size();
                    value = DecodeCharacterReferences(rest.substr(at + 1, valueEnd - at - 1));
                    at = std::min(valueEnd + 1, rest.size());
                } else {
                    // An unquoted value ends only at a space or '>', so the slashes in href=a/b
                    // belong to it.
                    valueEnd = at;
                    while (valueEnd < rest.size() && !IsSpace(rest[valueEnd]) && rest[valueEnd] != '>') ++valueEnd;
                    value = DecodeCharacterReferences(rest.substr(at, valueEnd - at));
                    at = valueEnd;
                }
            }
            // Attributes past the limit are still parsed, as the end of the tag has to be found,
            // but they are dropped.
            if (tag.attributes.size() < kMaxHtmlAttributes) tag.attributes.emplace_back(std::move(name), std::move(value));
        }
        return rest.size();
    }

    // Stops on the '<' of the closing tag, which the next step then reads as an ordinary end tag.
    // Without a closing tag the rest of the input is skipped.
    void SkipRawText(const std::string& name) {
        const std::string close = "</" + name;
        for (size_t at = mAt; at < mHtml.size(); ++at) {
            if (mHtml[at] == '<' && mHtml.size() - at >= close.size() &&
                ::strncasecmp(mHtml.data() + at, close.c_str(), close.size()) == 0) {
                mAt = at;
                return;
            }
        }
        mAt = mHtml.size();
    }

    std::string_view mHtml;
    size_t mAt = 0;
    std::vector<HtmlToken> mTokens;
};

}  // namespace

// The comparison is exact, so ask in lower case. Of duplicate attributes the first one wins. The
// pointer refers into this token and lives no longer than it.
const std::string* HtmlToken::Attribute(std::string_view attributeName) const {
    for (const auto& [key, value] : attributes) {
        if (key == attributeName) return &value;
    }
    return nullptr;
}

// Decoded output is not scanned again: "&amp;lt;" becomes "&lt;", not "<". An '&' that starts no
// known reference is copied as a plain character.
std::string DecodeCharacterReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '&') {
            if (size_t used = DecodeReference(text, at, out)) {
                at += used;
                continue;
            }
        }
        out += text[at++];
    }
    return out;
}

std::vector<HtmlToken> TokenizeHtml(std::string_view html) {
    return Reader(html).Run();
}

}  // namespace web
