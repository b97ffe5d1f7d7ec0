#pragma once

#include <cstdint>

namespace tavlin {

// The notification codes a figure's model and animation driver have its sprite send.
struct SpriteEvent {
    enum Enum : int32_t {
        AnimStart = 19,
        AnimStop = 21,
        AnimItemEnd = 22,
        AnimEnd = 24,
        RoleLoaded = 34,
        ChangeDone = 35,
        LoadFailed = 36,
    };
};

}  // namespace tavlin
