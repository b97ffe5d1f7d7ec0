#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavlin {

// One animation of a play request. Ids come from a process-wide counter: the first record made gets
// 1, each later one the previous plus 1. Main thread only.
class AnimationPlayItem {
public:
    AnimationPlayItem();

    std::string name;  // the animation item's name
    int32_t id;
    int32_t kind = 0;      // 1 compose scene, 3 interactive prop, 0 film clip
    float speed = 1.0f;    // animation ticks per millisecond
    int32_t blendTime = 0;  // ms of blending from the previous animation; 0 for none
    std::array<int32_t, 4> reserved{0, -1, 0, 0};
};

// What a figure is asked to play: the items in play order, and whether they replace what plays.
// Handing the request over passes every item to the figure's animation player.
struct AnimationPlayRequest {
    std::vector<std::unique_ptr<AnimationPlayItem>> items;
    bool replace = false;
};

}  // namespace tavlin
