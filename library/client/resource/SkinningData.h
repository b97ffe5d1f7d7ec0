#pragma once

#include <cstdint>
#include <vector>

#include "library/common/RefCounter.h"
#include "platform/dx/Matrix.h"
#include "platform/dx/mesh/Mesh.h"

namespace tavlin {

// What a skinning strategy made of one mesh node: the converted mesh and how to draw it. Owned by
// the node through the reference count; clones of the node share it.
class SkinningData : public RefCounter {
public:
    uint32_t numInfl = 0;
    uint32_t numPalettenEntries = 0;
    uint32_t numAttributeGroups = 0;
    uint32_t firstSoftwareGroup = 0;
    d3d::ComPtr<dx::ID3DXBuffer> boneCombinationBuf;
    d3d::ComPtr<dx::ID3DXMesh> skinMesh;
    std::vector<dx::D3DXATTRIBUTERANGE> mAttributeTable;
    std::vector<dx::D3DXMATRIX> mTransform;

    // The bone-combination records, null without a buffer.
    dx::D3DXBONECOMBINATION* BoneCombinations() const {
        return boneCombinationBuf ? static_cast<dx::D3DXBONECOMBINATION*>(boneCombinationBuf->GetBufferPointer())
                                  : nullptr;
    }
};

}  // namespace tavlin
