/*
 * Draws pictures, figure meshes and text for the sprite passes. The functions that take a plain
 * Sprite cast it to the type they need and log an error when that fails. From there a 2D sprite
 * draws through its Model2d, figure meshes go to the render engine's SkinMeshStrategy, and text
 * goes to the engine with a size taken from the sprite's RenderWrapper. Nothing is remembered
 * between calls, and without a model, engine or wrapper the draw is skipped.
 */
#include "library/client/scene/RenderStrategies.h"

#include "library/client/render/RenderEngine.h"
#include "library/client/render/RenderWrapper.h"
#include "library/client/resource/Model2d.h"
#include "library/client/resource/SkinMeshStrategy.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Sprite2d.h"
#include "library/client/scene/SpriteManager.h"
#include "library/client/scene/TextSprite.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

constexpr DWORD kCentred = 5;  // DT_CENTER | DT_VCENTER

}  // namespace

void Render2dStrategy::DoRender(Sprite* sprite) {
    TV_PROFILE();
    auto* sprite2d = dynamic_cast<Sprite2d*>(sprite);
    if (!sprite2d) {
        TV_LOG_ERROR("sprite2d is null ");
        return;
    }
    // The shared pointer keeps the model alive until its drawing is done. A sprite without a model
    // draws nothing and logs nothing.
    if (std::shared_ptr<Model2d> model = sprite2d->GetModel()) RenderModel2d(model.get());
}

void Render2dStrategy::RenderModel2d(Model2d* model) {
    TV_PROFILE();
    model->Render();
}

void Render2dStrategy::SetModelRect(Sprite2d* sprite, Model2d* model) {
    TV_PROFILE();
    RenderWrapper* wrapper = FindRenderWrapper(sprite);
    if (!wrapper) return;
    // The sprite's rectangle is converted for the pass it is drawn in, chosen by mNormalSample.
    const RECT rect =
        sprite->mNormalSample ? wrapper->ToNormalSampleRect(sprite->mRect) : wrapper->ToMultiSampleRect(sprite->mRect);
    model->SetRect(&rect);
    model->SetZorder(sprite->mZorder);
}

void Render3dStrategy::MultiSampleRender(Sprite* sprite) {
    TV_PROFILE();
    if (!dynamic_cast<RoleSprite*>(sprite)) TV_LOG_ERROR("roleSprite is null ");
}

void Render3dStrategy::RenderMeshes(const std::vector<Model3d*>& meshes) {
    RenderEngine* engine = Helper::GetRenderEngine();
    if (!engine || !engine->Device()) return;
    d3d::IDirect3DDevice9* device = engine->Device();
    // Device states stay set until changed, so meshes start with blending off whatever was drawn
    // before. The factors are set as well, so blending switched on later mixes by source alpha.
    device->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
    device->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_INVSRCALPHA);
    if (SkinMeshStrategy* strategy = engine->GetSkinMeshStrategy()) strategy->DrawMesh(meshes);
}

void RenderTextStrategy::RenderText(Sprite* sprite) {
    TV_PROFILE();
    auto* text = dynamic_cast<TextSprite*>(sprite);
    if (!text) {
        TV_LOG_ERROR("textSprite is null ");
        return;
    }
    if (text->mText.empty()) return;
    RenderWrapper* wrapper = FindRenderWrapper(sprite);
    RenderEngine* engine = Helper::GetRenderEngine();
    if (!wrapper || !engine) return;
    // The one size chosen here is passed for both size arguments below.
    const SIZE size = engine->CanStretch() ? *wrapper->GetSize() : wrapper->GetRenderSize();
    engine->DrawTextA(text->mText.c_str(), text->mTextRect, size, size, static_cast<uint32_t>(text->mFontHeight),
                      static_cast<uint32_t>(text->mFontWidth), kCentred, text->mColor, text->mFontName.c_str());
}

}  // namespace tavlin
