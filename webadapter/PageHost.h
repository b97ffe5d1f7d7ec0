#pragma once

#include <string_view>

namespace tavlin {

// Whether a page address belongs to the configured web host ("name" or "name:port").
// Only http and https pages count; an address with user information or a backslash in its
// authority is refused. Without a port in the setting the page must use its scheme's default port.
bool IsPageOfHost(std::string_view pageUrl, std::string_view configuredHost);

}  // namespace tavlin
