#pragma once

#include <string>

namespace tavlin {

// The control's own settings in the user's registry.
constexpr const char* kLauncherKey = "Software\\Tavlin\\TavlinLib";
constexpr const char* kWebHostValue = "WebHost";
constexpr const char* kDefaultWebHost = "127.0.0.1";

// The web host whose pages may use the control ("name" or "name:port").
std::string ConfiguredWebHost();

}  // namespace tavlin
