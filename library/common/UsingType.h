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

// The studio's material kinds; 0 is no kind. Inside the backpack the category ids Aspect (4) and
// BodyCard (5) name its dress-up and transform-card halves.
struct CategoryType {
    enum Enum : int32_t {
        Script = 1,
        Animation = 2,
        Background = 3,
        Aspect = 4,
        BodyCard = 5,
        Face = 6,
        Pack = 7,
        Expression = 8,
        Num = 9,
    };
};

}  // namespace tavlin
