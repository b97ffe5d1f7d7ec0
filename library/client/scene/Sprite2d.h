#pragma once

#include <memory>
#include <string>

#include "library/client/render/DxReset.h"
#include "library/client/resource/IResourceManagerListener.h"
#include "library/client/scene/Sprite.h"
#include "platform/d3d/Types.h"

namespace tavlin {

class Model2d;

// A sprite that draws one flat picture at its rectangle (target pixels at normal sample).
class Sprite2d : public Sprite, public DxResetBase {
public:
    explicit Sprite2d(Sprite* parent) : Sprite(parent) {}

    // Drops the picture: owners attach first and load after.
    void Attach() override;
    void DoBeforeRender() override;
    RenderStrategy* GetRenderStrategy() override;
    bool AfterReset() override { return true; }
    bool BeforeReset() override;

    void ReleaseModel() { mModel.reset(); }
    std::shared_ptr<Model2d> GetModel() const { return mModel; }

    d3d::RECT mRect{};

protected:
    std::shared_ptr<Model2d> mModel;
};

// A single picture from a local file (the subtitle's background, a watermark logo).
class TextureSprite : public Sprite2d, public IResourceManagerListener {
public:
    explicit TextureSprite(Sprite* parent) : Sprite2d(parent) {}
    ~TextureSprite() override;

    void LoadTexture(const std::string& name);
    void OnResourceLoaded(ResourceNode* node) override;
    void Notify(void* data) override;
    void OnLoadedFailed(const std::string& name) override;
};

}  // namespace tavlin
