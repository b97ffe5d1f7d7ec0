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

// Text read from a file of the service: kept as it is when valid UTF-8, otherwise read as GBK.
// Gives false (and leaves the text unchanged) when it is neither.
bool ToUtf8FromForeign(std::string& text);

}  // namespace tavlin
