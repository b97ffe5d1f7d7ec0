#pragma once

#include <cstdint>

namespace tavlin {

// The event channels; the dispatcher creates all six.
struct EventType {
    enum Enum : int32_t {
        Network = 1,        // replies and notices of the server links (NEC::)
        Logic = 2,          // requests and notices between logic modules (LEC::)
        Unused3 = 3,        // exists; nothing is raised on it
        Application = 4,    // the application's own events (AEC::)
        UserInterface = 5,  // requests from windows and panels (UEC::)
        Unused6 = 6,
    };
    static constexpr int32_t kFirst = Network;
    static constexpr int32_t kLast = Unused6;
};

}  // namespace tavlin
