#pragma once

#include <cstddef>
#include <string>

#include "platform/sys/http/HttpClient.h"

namespace tavlin {

// Fetches a page into memory.
class WebConnector {
public:
    static constexpr size_t kMaxBytes = 4u << 20;

    // GET of url: true with the body in out. False, out unchanged, for a failed request, a status
    // outside 200-299, an empty body or one above maxBytes.
    static bool ConnectUrl(const std::string& url, std::string& out, const sys::http::Timeouts& timeouts = {},
                           size_t maxBytes = kMaxBytes);
};

}  // namespace tavlin
