#pragma once

#include <cstdint>

namespace tavlin {

// The movie controller's progress record, sent with LEC::Playing, LEC::Recording and
// LEC::Outputing; a local of the sender, valid during the send.
struct MovieControlInfo {
    int32_t currIndex = 0;   // the animation being played, in the play queue
    int32_t currTime = 0;    // ms
    int32_t outputTime = 0;  // ms; LEC::Outputing only
    int32_t totalTime = 0;   // ms
    bool isPreview = false;
};

}  // namespace tavlin
