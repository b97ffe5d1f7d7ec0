#pragma once

namespace tavlin {

class Sprite;

// How a family of sprites draws itself in the two drawing passes; shared by every sprite of the family.
class RenderStrategy {
public:
    virtual ~RenderStrategy() = default;
    virtual void MultiSampleRender(Sprite* sprite) = 0;
    virtual void NormalSampleRender(Sprite* sprite) = 0;
};

}  // namespace tavlin
