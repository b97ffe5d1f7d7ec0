#pragma once

#include <string_view>

namespace sys {

// Stand-in for the debugger output channel: writes to stderr when TAVLIN_DEBUG_OUTPUT is set.
void OutputDebugString(std::string_view text);

}  // namespace sys
