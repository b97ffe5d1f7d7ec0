/*
 * Checks and splits resource names as plain text, without touching the file system.
 */
#include "library/client/resource/ResourcePaths.h"

#include <algorithm>
#include <string_view>

namespace tavlin {

std::string NormalizeResourceName(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

bool IsSafeResourceName(const std::string& name) {
    // Expects a normalized name, since a remaining backslash is refused below.
    if (name.empty() || name.front() == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\') return false;
    }
    size_t begin = 0;
    // The bound includes the size so that a trailing slash is caught: "a/" leaves begin at 2,
    // giving an empty level, while "a" ends the loop.
    while (begin <= name.size()) {
        const size_t end = std::min(name.find('/', begin), name.size());
        const std::string_view level(name.data() + begin, end - begin);
        if (level.empty() || level == "." || level == "..") return false;
        begin = end + 1;
    }
    return true;
}

std::string NameAfterLastSlash(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tavlin
