#pragma once

#include <string>
#include <vector>

#include "platform/web/PageHost.h"

namespace tavlin {

// The control's own settings in the user's registry.
constexpr const char* kLauncherKey = "Software\\Tavlin\\TavlinLib";
constexpr const char* kWebHostValue = "WebHost";
constexpr const char* kDefaultWebHost = "127.0.0.1";
// The service's presence hosts, "name" or "name:port", separated by commas.
constexpr const char* kPresenceHostsValue = "PresenceHosts";

// The web host whose pages may use the control ("name" or "name:port").
std::string ConfiguredWebHost();

// The hosts a link may aim the client at: the web host's name (any port) and each presence host
// (any port unless it names one); a malformed entry names none.
std::vector<web::Authority> ServiceHosts();

}  // namespace tavlin
