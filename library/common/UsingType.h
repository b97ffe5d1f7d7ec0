#pragma once

#include <cstdint>

namespace tavlin {

// The studio's tab kinds.
struct UsingType {
    enum Enum : int32_t {
        Movie = 1,
        Cast = 2,
        Friend = 3,
        Pack = 4,
        Information = 5,
        WebPage = 6,
        Expression = 7,
        Pet = 8,
    };
};

}  // namespace tavlin
