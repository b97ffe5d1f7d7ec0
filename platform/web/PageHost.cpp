/*
 * Reduces web addresses to a host and port and compares them with a configured host. Addresses and
 * the setting go through the same authority parser, so both must have the same form. Whatever
 * fails to parse gives no value and therefore no match.
 */
#include "platform/web/PageHost.h"

#include <strings.h>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>

namespace web {
namespace {

// The size test comes first because a view need not end in a zero byte.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::optional<Authority> SplitAuthority(std::string_view text) {
    if (text.empty() || text.find_first_of("@\\ ") != std::string_view::npos) return std::nullopt;
    // Colons inside brackets belong to the host: "[::1]:8080" is split after the ']'. Other text
    // is split at its last colon.
    size_t hostEnd = text[0] == '[' ? text.find(']') : text.rfind(':');
    if (text[0] == '[') {
        if (hostEnd == std::string_view::npos) return std::nullopt;
        ++hostEnd;
        if (hostEnd < text.size() && text[hostEnd] != ':') return std::nullopt;
    }
    if (hostEnd == std::string_view::npos) hostEnd = text.size();
    Authority authority{std::string(text.substr(0, hostEnd)), std::nullopt};
    if (authority.host.empty()) return std::nullopt;
    if (hostEnd < text.size()) {
        std::string_view digits = text.substr(hostEnd + 1);
        int port = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // "host:", "host:80x" and "host:70000" are all malformed; none of them falls back to a
        // default port.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port < 1 ||
            port > 65535)
            return std::nullopt;
        authority.port = port;
    }
    return authority;
}

std::optional<Origin> HttpOriginOf(std::string_view url) {
    int defaultPort = 0;
    if (StartsWithNoCase(url, "http://")) {
        url.remove_prefix(7);
        defaultPort = 80;
    } else if (StartsWithNoCase(url, "https://")) {
        url.remove_prefix(8);
        defaultPort = 443;
    } else {
        return std::nullopt;
    }
    std::optional<Authority> authority = SplitAuthority(url.substr(0, url.find_first_of("/?#")));
    if (!authority) return std::nullopt;
    Origin origin{std::move(authority->host), authority->port.value_or(defaultPort)};
    // Lower case lets two origins be compared with == whatever case the addresses used.
    for (char& c : origin.host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return origin;
}

bool IsPageOfHost(std::string_view pageUrl, std::string_view configuredHost) {
    std::optional<Origin> page = HttpOriginOf(pageUrl);
    std::optional<Authority> host = SplitAuthority(configuredHost);
    if (!page || !host) return false;
    if (::strcasecmp(page->host.c_str(), host->host.c_str()) != 0) return false;
    const bool secure = StartsWithNoCase(pageUrl, "https://");
    return page->port == host->port.value_or(secure ? 443 : 80);
}

}  // namespace web
