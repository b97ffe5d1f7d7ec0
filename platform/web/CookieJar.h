#pragma once

#include <map>
#include <mutex>
#include <string>

// Cookies kept per host key ("host:port" of an http page; other documents keep their own key).
// Used from the engine's thread and its worker.
namespace web {

class CookieJar {
public:
    // Keeps the first "name=value" pair of a cookie text; attributes after ';' are ignored, an
    // empty name or a text without '=' is dropped. At most 50 cookies of 4 KiB per host.
    void Set(const std::string& hostKey, const std::string& cookie);
    // "name=value; name=value" in name order; empty when the host has none.
    std::string Get(const std::string& hostKey) const;

private:
    mutable std::mutex mMutex;
    std::map<std::string, std::map<std::string, std::string>> mHosts;
};

// The key of a page's cookies: "host:port" for http and https, the whole address otherwise.
std::string CookieKeyOf(const std::string& url);

}  // namespace web
