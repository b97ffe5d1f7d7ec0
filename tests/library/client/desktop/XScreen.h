#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Types.h"

namespace tavlin::test {

// The X display's root window as 0xFFRRGGBB pixels, rows top-down; empty when it cannot be read.
std::vector<uint32_t> GrabXScreen(const std::string& display, win::SIZE size);

}  // namespace tavlin::test
