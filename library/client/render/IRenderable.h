#pragma once

#include <cstdint>

namespace tavlin {

// Something the render task draws once per tick.
class IRenderable {
public:
    virtual ~IRenderable() = default;
    virtual void Render(uint32_t time, uint32_t frames) = 0;
    // Frames until a render may draw something new (ITask::FramesUntilWork); 0 for the next frame.
    virtual uint32_t FramesUntilChange() { return 0; }
};

}  // namespace tavlin
