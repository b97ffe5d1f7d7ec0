#include "platform/web/LocalFiles.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace web {
namespace {

// The byte of a "%XX" escape at `at`; nullopt when it is not one.
std::optional<char> EscapedByte(std::string_view text, size_t at) {
    if (text[at] != '%' || at + 2 >= text.size()) return std::nullopt;
    unsigned value = 0;
    const char* end = text.data() + at + 3;
    auto [stop, error] = std::from_chars(text.data() + at + 1, end, value, 16);
    if (error != std::errc() || stop != end) return std::nullopt;
    return static_cast<char>(value);
}

// Percent-decoded, '\' as '/', without query or fragment; nullopt for control characters.
std::optional<std::string> DecodePath(std::string_view text) {
    // Cut before decoding, so an escaped "%3F" or "%23" remains part of the file name.
    text = text.substr(0, text.find_first_of("?#"));
    std::string path;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (std::optional<char> escaped = EscapedByte(text, i)) {
            c = *escaped;
            i += 2;
        }
        // Tested after decoding, so "%00" is refused like a raw zero byte.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
        path += c == '\\' ? '/' : c;
    }
    return path;
}

// Compares whole parts: "/a/../b" is caught, while "/a..b" passes.
bool HasDotDot(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

// Works on path components, so "/app2/x" is not under "/app". The folder itself does not count
// either, since at least one further component is needed.
bool IsUnder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() && pathAt != path.end();
}

}  // namespace

std::optional<std::string> ConfinedFilePath(std::string_view url, const std::vector<std::string>& folders) {
    if (url.size() < 7 || ::strncasecmp(url.data(), "file://", 7) != 0) return std::nullopt;
    url.remove_prefix(7);
    if (url.size() >= 9 && ::strncasecmp(url.data(), "localhost", 9) == 0) url.remove_prefix(9);
    std::optional<std::string> path = DecodePath(url);
    // The leading '/' also rules out other hosts, whose name would still stand here.
    if (!path || path->empty() || (*path)[0] != '/' || HasDotDot(*path)) return std::nullopt;
    std::error_code error;
    // The weak form accepts a path whose last parts do not exist, so a result does not prove that
    // the file is there.
    const std::filesystem::path real = std::filesystem::weakly_canonical(*path, error);
    if (error) return std::nullopt;
    for (const std::string& folder : folders) {
        if (folder.empty() || folder[0] != '/') continue;
        const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
        if (!error && IsUnder(real, root)) return real.string();
    }
    return std::nullopt;
}

bool IsLocalPageUnder(std::string_view url, const std::vector<std::string>& folders) {
    return ConfinedFilePath(url, folders).has_value();
}

}  // namespace web
