#pragma once

#include <cstdint>

namespace tavlin {

// Something the render task draws once per tick.
class IRenderable {
public:
    virtual ~IRenderable() = default;
    virtual void Render(uint32_t time, uint32_t frames) = 0;
};

}  // namespace tavlin
