/*
 * Replaces the five characters in a single pass over the input, so the ampersand that begins a
 * replacement is not itself escaped again.
 */
#include "platform/web/HtmlEscape.h"

namespace web {

std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

}  // namespace web
