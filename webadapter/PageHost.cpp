#include "webadapter/PageHost.h"

#include <strings.h>
#include <charconv>
#include <optional>
#include <string>

namespace tavlin {
namespace {

struct Authority {
    std::string host;
    std::optional<int> port;
};

// "host", "host:port", "[v6]" or "[v6]:port"; nullopt when malformed.
std::optional<Authority> SplitAuthority(std::string_view text) {
    if (text.empty() || text.find_first_of("@\\ ") != std::string_view::npos) return std::nullopt;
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
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port < 1 ||
            port > 65535)
            return std::nullopt;
        authority.port = port;
    }
    return authority;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

bool IsPageOfHost(std::string_view pageUrl, std::string_view configuredHost) {
    int defaultPort = 0;
    if (StartsWithNoCase(pageUrl, "http://")) {
        pageUrl.remove_prefix(7);
        defaultPort = 80;
    } else if (StartsWithNoCase(pageUrl, "https://")) {
        pageUrl.remove_prefix(8);
        defaultPort = 443;
    } else {
        return false;
    }
    std::optional<Authority> page = SplitAuthority(pageUrl.substr(0, pageUrl.find_first_of("/?#")));
    std::optional<Authority> host = SplitAuthority(configuredHost);
    if (!page || !host) return false;
    if (::strcasecmp(page->host.c_str(), host->host.c_str()) != 0) return false;
    return page->port.value_or(defaultPort) == host->port.value_or(defaultPort);
}

}  // namespace tavlin
