#pragma once

#include <functional>
#include <vector>

#include "platform/d3d/Device.h"
#include "platform/dx/Matrix.h"

namespace tavlin {

class CheckBoundPred;
class MeshNode;
class Model3d;

// How skinned mesh nodes are converted once and drawn every frame. One strategy serves the program;
// the render library makes the kinds and registers the engine's one (SetSkinMeshStrategyGetter).
// This base walks the leaves of models; the kinds convert and draw one leaf. Main thread only.
class SkinMeshStrategy {
public:
    explicit SkinMeshStrategy(d3d::ComPtr<d3d::IDirect3DDevice9> device) : mDevice(std::move(device)) {}
    virtual ~SkinMeshStrategy() = default;
    SkinMeshStrategy(const SkinMeshStrategy&) = delete;
    SkinMeshStrategy& operator=(const SkinMeshStrategy&) = delete;

    // Draws one leaf with its bone matrices.
    virtual void DrawMesh(MeshNode* node) = 0;
    // View, then projection transform of the device.
    virtual void SetTransform(const dx::D3DXMATRIX& view, const dx::D3DXMATRIX& projection);
    // The stage-0 texture transform, two coordinates.
    virtual void SetTextureUV(dx::D3DXMATRIX textureUVmat);
    // Converts one leaf; the leaf owns the skinning data made, even when the conversion fails.
    virtual void DoGenSkinMesh(MeshNode* node) = 0;
    virtual void BeforeDraw() {}
    virtual void AfterDraw() {}
    // Every vertex position of the leaf's converted mesh; nothing without one.
    virtual void VisitVertices(MeshNode* node, CheckBoundPred& visitor);

    // Converts every leaf of the model.
    void GenSkinMesh(Model3d* model);
    // Draws the leaves of all models: the opaque ones at once, then the transparent ones of every model
    // in the order met, with depth writes off.
    void DrawMesh(const std::vector<Model3d*>& models);
    void DrawModel(Model3d* model);
    // Hands the bound points of every leaf of the model to the visitor.
    void CalcModelBound(Model3d* model, CheckBoundPred& visitor);

    const d3d::ComPtr<d3d::IDirect3DDevice9>& GetDevice() const { return mDevice; }

protected:
    // Offset x current transform of a skin bone of the leaf; false when the leaf lacks either.
    static bool BoneTransform(const MeshNode* node, d3d::DWORD bone, dx::D3DXMATRIX& out);
    // The leaf's texture (none unbinds stage 0 when unbindMissing), texture-UV matrix and material of
    // an attribute, as far as the leaf has them.
    void SetAttribute(MeshNode* node, d3d::DWORD attribute, bool unbindMissing);

    d3d::ComPtr<d3d::IDirect3DDevice9> mDevice;
};

// The render engine's strategy, through the getter the render library registers; null without one.
SkinMeshStrategy* GetEngineSkinMeshStrategy();
void SetSkinMeshStrategyGetter(std::function<SkinMeshStrategy*()> getter);

}  // namespace tavlin
