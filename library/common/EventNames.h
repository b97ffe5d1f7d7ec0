#pragma once

#include <cstdint>
#include <string>

namespace tavlin {

// The prefixed name of an event as logs write it ("LEC::GetUpdateList"); for a code without a
// name, the prefix and the number ("LEC::999"), or "channel 3 code 7" on a channel without codes.
std::string EventName(int32_t channel, int32_t code);

}  // namespace tavlin
