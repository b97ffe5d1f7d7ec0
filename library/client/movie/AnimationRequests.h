#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/client/resource/AnimationPlayItem.h"

namespace tavlin {

// The compose scene's request for names[start] .. names[start + count - 1]: kind 1, the option
// speed and blend time, replacing what the figure plays. The range must lie inside names.
AnimationPlayRequest MakePlayRangeRequest(const std::vector<std::string>& names, int32_t start, int32_t count);
// The compose scene's stop: no items, replacing what the figure plays.
AnimationPlayRequest MakeStopRequest();

}  // namespace tavlin
