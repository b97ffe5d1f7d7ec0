#pragma once

#include <string>

namespace figureshot {

// The whole screen of the X display named by DISPLAY as a PNG file; false when it cannot be had.
bool WriteRootShot(const std::string& path);

}  // namespace figureshot
