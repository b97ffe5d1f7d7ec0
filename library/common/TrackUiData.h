#pragma once

#include <cstdint>
#include <vector>

namespace tavlin {

// One timeline row's content for one synchronous send; receivers copy what they keep.
template <class T>
struct TrackUiData {
    const std::vector<T>* data = nullptr;  // not owned
    int32_t length = 0;                    // ms; 0 empties the row
    int32_t from = 0;                      // first changed ms
    int32_t to = 0;                        // last changed ms
    int32_t offset = 0;                    // where the track starts on the timeline, ms
    int32_t recorded = -1;                 // ms of it filled by a recording, -1 for a row not recorded
};

}  // namespace tavlin
