#pragma once

#include <string>
#include <string_view>

namespace tavlin {

// Text inside the program is UTF-8; the service's peers and stored files speak GBK.
// The wire coding of strings: a character that has no counterpart becomes '?', so it never fails.
void EncodeGbk(std::string_view utf8, std::string& gbk);
void DecodeGbk(std::string_view gbk, std::string& utf8);

}  // namespace tavlin
