#pragma once

#include <string>
#include <string_view>

namespace tavlin {

// Text inside the program is UTF-8; the service's peers and stored files speak GBK.
// A character that has no counterpart becomes '?', so a conversion never fails.
void Utf8ToGbk(std::string_view utf8, std::string& gbk);
void GbkToUtf8(std::string_view gbk, std::string& utf8);

}  // namespace tavlin
