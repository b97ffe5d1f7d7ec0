#pragma once

namespace tavlin {

class SceneSprite;

// Places the camera of a scene around its frame; the scene sprite calls these three.
class ViewerBase {
public:
    virtual ~ViewerBase() = default;
    virtual void BeforeRender(SceneSprite* scene) = 0;
    virtual void AfterRender(SceneSprite* scene) = 0;
    // The next frame runs the first-frame set-up again.
    virtual void Reset() = 0;
};

}  // namespace tavlin
