#include "webadapter/LauncherSettings.h"

#include <string_view>

#include "platform/sys/Registry.h"

namespace tavlin {

std::string ConfiguredWebHost() {
    return sys::Registry::GetString(kLauncherKey, kWebHostValue).value_or(kDefaultWebHost);
}

std::vector<web::Authority> ServiceHosts() {
    std::vector<web::Authority> hosts;
    if (std::optional<web::Authority> web = web::SplitAuthority(ConfiguredWebHost())) {
        web->port.reset();  // the port of its pages, not of its services
        hosts.push_back(*web);
    }
    const std::string presence = sys::Registry::GetString(kLauncherKey, kPresenceHostsValue).value_or("");
    for (std::string_view rest = presence; !rest.empty();) {
        const size_t comma = rest.find(',');
        std::string_view entry = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        if (std::optional<web::Authority> host = web::SplitAuthority(entry)) hosts.push_back(*host);
    }
    return hosts;
}

}  // namespace tavlin
