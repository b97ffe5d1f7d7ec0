#pragma once

#include <cstdint>

namespace tavlin {

// The codes a sprite passes to its listeners (the figure's model and animation driver send some of
// them through its sprite). An animation player's event e arrives as AnimStart + e.
struct SpriteEvent {
    enum Enum : int32_t {
        None = 1,
        MouseMove = 2,
        MouseEnter = 3,
        MouseHover = 4,
        MouseLeave = 5,
        LeftBtnDown = 6,
        LeftBtnUp = 7,
        LeftBtnDblClk = 8,
        RightBtnDown = 10,
        RightBtnUp = 11,
        RightBtnDblClk = 12,
        AnimStart = 19,
        AnimStop = 21,
        AnimItemEnd = 22,
        AnimEnd = 24,
        AnimRepeat = 25,
        Loaded = 29,
        ItemExists = 32,
        RoleLoaded = 34,
        ChangeDone = 35,
        LoadFailed = 36,
    };
};

}  // namespace tavlin
