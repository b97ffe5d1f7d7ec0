#pragma once

#include <string>

namespace gdi {

// The virtual screen as the display backend composes it (every visible top-level window over the
// desktop) written as a PNG file; false when it cannot be encoded or written.
bool WriteScreenPng(const std::string& path);

}  // namespace gdi
