#pragma once

#include <string>
#include <string_view>

namespace web {

// Text made safe to stand in HTML as text or inside a quoted attribute: & < > " ' become
// character references.
std::string EscapeHtml(std::string_view text);

}  // namespace web
