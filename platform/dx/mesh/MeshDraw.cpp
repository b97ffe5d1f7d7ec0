/*
 * Draws one attribute's faces straight from the mesh's memory, setting the vertex format first.
 * Ranges from the attribute table are used when there is one; otherwise the attribute buffer is
 * scanned for runs. The result is that of the last draw, or of SetFVF when nothing matched.
 */
#include "platform/d3d/Device.h"
#include "platform/dx/mesh/Mesh.h"

namespace dx {

HRESULT ID3DXMesh::DrawSubset(DWORD attribId) {
    if (!mDevice) return d3d::D3DERR_INVALIDCALL;
    const d3d::D3DFORMAT format = Uses32BitIndices() ? d3d::D3DFMT_INDEX32 : d3d::D3DFMT_INDEX16;
    const size_t indexSize = Uses32BitIndices() ? 4 : 2;
    auto draw = [&](DWORD faceStart, DWORD faceCount, DWORD vertexStart, DWORD vertexCount) {
        return mDevice->DrawIndexedPrimitiveUP(d3d::D3DPT_TRIANGLELIST, vertexStart, vertexCount, faceCount,
                                               mIndices.data() + size_t{faceStart} * 3 * indexSize, format,
                                               mVertices.data(), mLayout.stride);
    };
    HRESULT result = mDevice->SetFVF(mFvf);
    if (d3d::FAILED(result)) return result;
    if (!mAttributeTable.empty()) {
        for (const D3DXATTRIBUTERANGE& range : mAttributeTable) {
            if (range.AttribId == attribId && range.FaceCount > 0) {
                result = draw(range.FaceStart, range.FaceCount, range.VertexStart, range.VertexCount);
            }
        }
        return result;
    }
    for (DWORD face = 0; face < mNumFaces;) {
        // Neighbouring faces with the id go into one draw: for attributes 1, 0, 0, 1 and id 0,
        // faces 1 and 2 are drawn together.
        DWORD end = face;
        while (end < mNumFaces && mAttributes[end] == attribId) ++end;
        if (end > face) {
            result = draw(face, end - face, 0, mNumVertices);
            face = end;
        } else {
            ++face;
        }
    }
    return result;
}

}  // namespace dx
