#pragma once

#include <vector>

#include "library/client/scene/RenderStrategy.h"

namespace tavlin {

class Model2d;
class Model3d;
class Sprite2d;

// Draws a 2D sprite's picture in whichever pass the sprite is drawn in.
class Render2dStrategy : public RenderStrategy {
public:
    void MultiSampleRender(Sprite* sprite) override { DoRender(sprite); }
    void NormalSampleRender(Sprite* sprite) override { DoRender(sprite); }
    virtual void SetModelRect(Sprite2d* sprite, Model2d* model);
    void DoRender(Sprite* sprite);
    void RenderModel2d(Model2d* model);
};

// Figures: the role sprite's model hands its meshes to RenderMeshes in the multisample pass, so
// the pass itself only checks that it was given a role sprite.
class Render3dStrategy : public RenderStrategy {
public:
    void MultiSampleRender(Sprite* sprite) override;
    void NormalSampleRender(Sprite*) override {}
    void RenderMeshes(const std::vector<Model3d*>& meshes);
};

// Text sprites, drawn in the normal-sample pass only.
class RenderTextStrategy : public RenderStrategy {
public:
    void MultiSampleRender(Sprite*) override {}
    void NormalSampleRender(Sprite* sprite) override { RenderText(sprite); }
    void RenderText(Sprite* sprite);
};

// Particle sprites draw themselves through the particle renderer: the passes draw nothing here.
class RenderParticleStrategy : public RenderStrategy {
public:
    void MultiSampleRender(Sprite*) override {}
    void NormalSampleRender(Sprite*) override {}
};

}  // namespace tavlin
