#include "platform/sys/DebugOutput.h"

#include <cstdio>
#include <cstdlib>

namespace sys {

void OutputDebugString(std::string_view text) {
    static const bool enabled = std::getenv("TAVLIN_DEBUG_OUTPUT") != nullptr;
    if (!enabled) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace sys
