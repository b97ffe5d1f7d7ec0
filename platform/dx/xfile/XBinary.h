#pragma once

#include <string>

namespace dx {

// The binary form ("xof 0303bin 0032") of a text X file: the same tokens, keywords by their token
// codes, numbers as integer and float lists without separators. The text's 16-byte header is replaced.
std::string EncodeBinaryX(const std::string& text);

}  // namespace dx
