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
    // The picture and its rectangle.
    bool AppendLook(std::string& look) override;
    bool AppendSharedLook(std::string& look) override;
    bool AfterReset() override { return true; }
    bool BeforeReset() override;

    void ReleaseModel() { mModel.reset(); }
    std::shared_ptr<Model2d> GetModel() const { return mModel; }

    d3d::RECT mRect{};

protected:
    std::shared_ptr<Model2d> mModel;
};

// A 2D sprite whose picture comes from the resource manager: the manager's second callback is
// passed on as ChangeDone, a failed load as LoadFailed (so a request waiting on it can end).
class ResourceSprite2d : public Sprite2d, public IResourceManagerListener {
public:
    explicit ResourceSprite2d(Sprite* parent) : Sprite2d(parent) {}
    ~ResourceSprite2d() override;

    void Notify(void* data) override;
    void OnLoadedFailed(const std::string& name) override;
};

// A single picture from a local file (the subtitle's background, a watermark logo).
class TextureSprite : public ResourceSprite2d {
public:
    explicit TextureSprite(Sprite* parent) : ResourceSprite2d(parent) {}

    void LoadTexture(const std::string& name);
    void OnResourceLoaded(ResourceNode* node) override;
};

}  // namespace tavlin
