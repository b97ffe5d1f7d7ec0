/*
 * Turns a link found in a page into a full address by cutting the base as plain text; "." and ".."
 * parts stay as written.
 */
#include "platform/web/Address.h"

#include <strings.h>

#include <cctype>
#include <string>

namespace web {
namespace {

bool HasScheme(const std::string& href) {
    const size_t colon = href.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        if (!std::isalpha(static_cast<unsigned char>(href[i]))) return false;
    }
    return true;
}

}  // namespace

std::string ResolveAddress(const std::string& base, const std::string& href) {
    if (HasScheme(href)) return href;
    const size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return href;
    // Searching past "://" finds the slash that ends the host, not the scheme's own.
    const size_t pathStart = base.find('/', schemeEnd + 3);
    const std::string root = base.substr(0, pathStart);
    if (!href.empty() && href[0] == '/') return root + href;
    if (pathStart == std::string::npos) return root + "/" + href;
    const std::string path = base.substr(0, base.find_first_of("?#", pathStart));
    return path.substr(0, path.rfind('/') + 1) + href;
}

bool HasScheme(const std::string& url, const char* scheme) {
    const size_t length = std::char_traits<char>::length(scheme);
    return url.size() >= length && ::strncasecmp(url.c_str(), scheme, length) == 0;
}

}  // namespace web
