#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace web {

// The host and port of an http or https address, the host in lower case and the port explicit.
struct Origin {
    std::string host;
    int port = 0;
    bool operator==(const Origin&) const = default;
};

// A host as a setting names it: "host", "host:port", "[v6]" or "[v6]:port"; nullopt when malformed.
struct Authority {
    std::string host;
    std::optional<int> port;
};
std::optional<Authority> SplitAuthority(std::string_view text);

// The origin of an http or https address; nullopt for other schemes and for an authority with user
// information, a backslash or a bad port.
std::optional<Origin> HttpOriginOf(std::string_view url);

// Whether a page address belongs to the configured web host ("name" or "name:port").
// Only http and https pages count; an address with user information or a backslash in its
// authority is refused. Without a port in the setting the page must use its scheme's default port.
bool IsPageOfHost(std::string_view pageUrl, std::string_view configuredHost);

}  // namespace web
