/*
 * Parses cookie texts into a map of names per host key and joins them again on reading. Parsing
 * works on local strings, so the mutex is held only around the map.
 */
#include "platform/web/CookieJar.h"

#include "platform/web/PageHost.h"

namespace web {
namespace {

constexpr size_t kMaxCookiesPerHost = 50;
constexpr size_t kMaxCookieBytes = 4096;

std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

}  // namespace

void CookieJar::Set(const std::string& hostKey, const std::string& cookie) {
    const std::string pair = cookie.substr(0, cookie.find(';'));
    const size_t equals = pair.find('=');
    // The size is measured before trimming, so name, "=", value and surrounding blanks all count
    // towards the 4096 bytes.
    if (equals == std::string::npos || pair.size() > kMaxCookieBytes) return;
    const std::string name = Trim(pair.substr(0, equals));
    const std::string value = Trim(pair.substr(equals + 1));
    // Trim strips only spaces and tabs, so a line break at either end also reaches this test and
    // drops the cookie.
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    auto& cookies = mHosts[hostKey];
    // A full host still takes a new value for a name it already holds; only a 51st name is
    // dropped.
    if (cookies.size() >= kMaxCookiesPerHost && !cookies.contains(name)) return;
    cookies[name] = value;
}

std::string CookieJar::Get(const std::string& hostKey) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto found = mHosts.find(hostKey);
    if (found == mHosts.end()) return {};
    std::string text;
    for (const auto& [name, value] : found->second) {
        if (!text.empty()) text += "; ";
        text += name + "=" + value;
    }
    return text;
}

std::string CookieKeyOf(const std::string& url) {
    std::optional<Origin> origin = HttpOriginOf(url);
    if (!origin) return url;
    return origin->host + ":" + std::to_string(origin->port);
}

}  // namespace web
