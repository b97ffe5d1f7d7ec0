#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavlin::Helper {

// String resource 126: the pattern of the address that signs the member into a page of the web
// host, "http://%s/client/user/redirect/%d/%s/?url=%s" (host, account id, session id, target).
inline constexpr int32_t kRedirectUrlStringId = 126;

// The source of string resources by id; the program's string tables register it at start.
using StringResourceSource = std::function<std::string(int32_t id)>;
void SetStringResourceSource(StringResourceSource source);

// The "WebHost" option split into its scheme ("http" unless the option names "https://") and the
// host with its port.
struct WebHostParts {
    std::string scheme;
    std::string host;
};
WebHostParts SplitWebHost(const std::string& option);
// The web host option's domain: its host without the scheme and the port ("[::1]" keeps its brackets).
std::string WebDomain(const std::string& option);

// A string resource of the form "http://%s..." filled with the web host option and the values in
// order; the address takes the scheme the option names. Empty, with an error line, when the
// pattern does not fit the values.
std::string FormatWebAddress(const std::string& hostOption, int32_t stringId, const std::vector<std::string>& values);

// Every byte but A-Z, a-z, 0-9, "-", "_", "." and "~" as %XX, for a query value.
std::string PercentEncode(const std::string& text);

// The redirect pattern formatted with the options' web host, the member's account and session
// ids of this moment, the session id and the target percent-encoded. Only a path of the site is a target (it begins
// with one "/"); another target gives an empty text and an error line.
std::string MakeRedirectUrl(const std::string& target);
// MakeRedirectUrl of the text of a string resource.
std::string MakeRedirectUrlById(int32_t stringId);

}  // namespace tavlin::Helper
