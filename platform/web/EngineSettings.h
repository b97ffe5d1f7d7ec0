#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/sys/http/HttpClient.h"

namespace web {

// What a page view's engine may do, the same for both engines.
struct EngineSettings {
    // file:// pages are read only under these absolute folders.
    std::vector<std::string> localFolders;
    sys::http::Timeouts timeouts{10000, 15};
    size_t maxBodyBytes = 4 * 1024 * 1024;
    // How long a page that has arrived may take to finish loading (its pictures, scripts, frames):
    // then it is shown as it is when it has drawn anything, else its load fails with the time-out.
    unsigned finishWaitMs = 20000;
    // "host[:port]" of the pages that get window.external; empty: no page is the web host.
    std::string webHost{};
};

}  // namespace web
