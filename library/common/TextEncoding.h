#pragma once

#include <string>
#include <string_view>

#include "platform/sys/TextCodec.h"

namespace tavlin {

// The platform's one UTF-8 decoder and GBK (code page 936) converter, which the framework and the
// client use: `DecodeUtf8Char` (one character, a malformed byte standing alone), `IsValidUtf8` (no
// overlong forms, surrogates or values above U+10FFFF), `GbkToUtf8` and `Utf8ToGbk` (the output may
// be the input's own string; `Unconvertible` says what becomes of a character without a
// counterpart).
using sys::DecodeUtf8Char;
using sys::GbkToUtf8;
using sys::IsValidUtf8;
using sys::Unconvertible;
using sys::Utf8Char;
using sys::Utf8ToGbk;

// The text with every byte that starts no well-formed UTF-8 character replaced by U+FFFD.
std::string ReplaceMalformedUtf8(std::string_view text);

// The text as XML 1.0 allows it in a document: malformed bytes and characters the standard
// forbids (control characters but tab, line feed and carriage return; U+FFFE, U+FFFF) become U+FFFD.
std::string ToXmlText(std::string_view text);

// Text read from a file of the service: kept as it is when valid UTF-8, otherwise read as GBK.
// Gives false (and leaves the text unchanged) when it is neither.
bool ToUtf8FromForeign(std::string& text);

}  // namespace tavlin
