#include "platform/sys/DebugOutput.h"

#include <cstdio>
#include <cstdlib>

namespace sys {

namespace {

// Read before main, while one thread runs: a first write from a worker thread would read the
// environment while another thread may change it (setenv is not safe beside getenv).
const bool gEnabled = std::getenv("TAVLIN_DEBUG_OUTPUT") != nullptr;

}  // namespace

void OutputDebugString(std::string_view text) {
    if (!gEnabled) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace sys
