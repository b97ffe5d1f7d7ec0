#pragma once

#include <string>

namespace dx {

// The binary form ("xof 0303bin 0032") of a text X file whose data objects use the standard templates,
// the templates of `templates` (an X file of template definitions) or templates the file defines: keywords by their token codes, each data member in a list of its
// template's type (floats in float lists, signed integers in two's complement), no separators between
// numbers. The text's 16-byte header is replaced; an empty string when the text does not read.
std::string EncodeBinaryX(const std::string& text, const std::string& templates = {});

}  // namespace dx
