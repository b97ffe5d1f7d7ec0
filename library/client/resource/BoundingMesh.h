#pragma once

#include <memory>
#include <vector>

#include "library/client/resource/SkinnedLeaf.h"

namespace tavlin {

// The leaf of a bounding model: a skinned mesh that is not drawn but measured. Its visit hands every
// vertex, skinned by the current bone transforms, to a bound visitor; it is drawn as wireframe only
// when the debug option DRAW_BOUNDING is on. It has no textures, no materials and no render flags.
class BoundingMesh : public SkinnedLeaf {
public:
    // Takes ownership of the record.
    explicit BoundingMesh(XP::SkinMesh* record);

    std::unique_ptr<MeshNode> Clone() const override;
    void Render(SkinMeshStrategy* strategy) override;
    bool VisitVertices(CheckBoundPred& visitor) override;
    // Nothing while it is not drawn.
    bool AppendSharedLook(std::string&) const override;

    // DRAW_BOUNDING of section "DebugOption" is read at the first draw of any bounding mesh and kept;
    // this makes the next draw read it again (after the system store changed).
    static void ForgetDrawOption();

private:
    std::vector<dx::D3DXMATRIX> mSkinningMatrices;
    d3d::ComPtr<dx::ID3DXMesh> mPoseMesh;  // the skinned copy of the source mesh
    d3d::DWORD mAttributeRangeCount = 0;
};

}  // namespace tavlin
