#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Types.h"

namespace gdi {

// Premultiplied BGRA pixels of the size, rows top-down, written as a PNG file; false when they
// cannot be encoded or written.
bool WritePixelsPng(const std::string& path, const std::vector<uint32_t>& pixels, win::SIZE size);
// The virtual screen as the display backend composes it (every visible top-level window over the
// desktop) written as a PNG file.
bool WriteScreenPng(const std::string& path);

}  // namespace gdi
