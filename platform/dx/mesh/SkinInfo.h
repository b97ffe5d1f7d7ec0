#pragma once

#include <string>
#include <vector>

#include "platform/dx/Matrix.h"
#include "platform/dx/mesh/Mesh.h"

// Skin information: bones with names, offset matrices and vertex weights; software skinning and the
// conversion of a mesh into blended meshes grouped by bone combinations.
namespace dx {

class ID3DXSkinInfo : public d3d::IUnknown {
public:
    ID3DXSkinInfo(DWORD numVertices, DWORD fvf, DWORD numBones);

    DWORD GetNumBones() const { return static_cast<DWORD>(mBones.size()); }
    DWORD GetNumVertices() const { return mNumVertices; }
    DWORD GetFVF() const { return mFvf; }
    // Null for a bone index out of range.
    const char* GetBoneName(DWORD bone) const;
    HRESULT SetBoneName(DWORD bone, const char* name);
    D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone);
    HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* offset);
    DWORD GetNumBoneInfluences(DWORD bone) const;
    HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) const;
    // Fails for a vertex index not below the vertex count.
    HRESULT SetBoneInfluence(DWORD bone, DWORD count, const DWORD* vertices, const float* weights);
    HRESULT GetMaxVertexInfluences(DWORD* maxInfluences) const;
    // The largest number of distinct bones acting on the three vertices of any face of the mesh.
    HRESULT GetMaxFaceInfluences(const ID3DXMesh* mesh, DWORD* maxInfluences) const;

    // dst = skinned src, both in the skin's vertex format. Positions and normals of weighted vertices are
    // the weighted sums over their bones (normals through the inverse-transposed matrices when given);
    // everything else is copied.
    HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                              const void* src, void* dst) const;

    // Faces grouped so that each group uses at most paletteSize bones; vertices carry up to four weights
    // and UBYTE4 palette indices. The output mesh's attribute ids are the group numbers.
    HRESULT ConvertToIndexedBlendedMesh(const ID3DXMesh* mesh, DWORD options, DWORD paletteSize,
                                        const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                        ID3DXBuffer** vertexRemap, DWORD* maxVertexInfluences,
                                        DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable,
                                        ID3DXMesh** out) const;
    // Faces grouped so that each group uses at most the largest face influence count of bones, one world
    // matrix per slot; vertices carry one weight per slot but the last.
    HRESULT ConvertToBlendedMesh(const ID3DXMesh* mesh, DWORD options, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                 DWORD* faceRemap, ID3DXBuffer** vertexRemap, DWORD* maxFaceInfluences,
                                 DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable,
                                 ID3DXMesh** out) const;

    struct Influence {
        DWORD bone;
        float weight;
    };
    // Per vertex, its bones with weight above zero, strongest first.
    std::vector<std::vector<Influence>> VertexInfluences() const;

private:
    struct Bone {
        std::string name;
        D3DXMATRIX offset;
        std::vector<DWORD> vertices;
        std::vector<float> weights;
    };
    // The bones' influences by vertex, for skinning: those of vertex v from mFirstInfluence[v] to
    // mFirstInfluence[v + 1], in the order of the bones and of their lists.
    void IndexInfluences();

    DWORD mNumVertices;
    DWORD mFvf;
    std::vector<Bone> mBones;
    std::vector<DWORD> mFirstInfluence;
    std::vector<Influence> mInfluences;
};

HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** out);

}  // namespace dx
