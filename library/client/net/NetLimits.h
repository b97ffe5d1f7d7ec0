#pragma once

#include <cstddef>
#include <cstdint>

namespace tavlin {

// Bounds of one server link's transport.
struct NetLimits {
    // A connect without an answer fails after this.
    uint32_t connectTimeoutMs = 10000;
    // A closing channel waits this long for its peer (to close, or to take the last writes), then is cut.
    uint32_t closeWaitMs = 10000;
    // Bytes a channel may hold unwritten; Send past them fails.
    size_t maxPendingWriteBytes = 32u << 20;
};

}  // namespace tavlin
