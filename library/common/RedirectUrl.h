#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tavlin::Helper {

// String resource 126: the pattern of the address that signs the member into a page of the web
// host, "http://%s/client/user/redirect/%d/%s/?url=%s" (host, account id, session id, target).
inline constexpr int32_t kRedirectUrlStringId = 126;

// The source of string resources by id; the program's string tables register it at start.
using StringResourceSource = std::function<std::string(int32_t id)>;
void SetStringResourceSource(StringResourceSource source);

// The redirect pattern formatted with the options' web host, the member's account and session
// ids and the target as it is (unencoded). Empty, with an error line, when the pattern does not fit.
std::string MakeRedirectUrl(const std::string& target);
// MakeRedirectUrl of the text of a string resource.
std::string MakeRedirectUrlById(int32_t stringId);

}  // namespace tavlin::Helper
