#pragma once

#include <string>

namespace web {

// An address of a page resolved against the page's own: addresses with a scheme stand as they are,
// "/path" keeps the page's scheme and host, other names replace the page's last path part.
std::string ResolveAddress(const std::string& base, const std::string& href);

// Whether the address starts with the scheme (given with its separator, e.g. "file://"), any case.
bool HasScheme(const std::string& url, const char* scheme);

}  // namespace web
