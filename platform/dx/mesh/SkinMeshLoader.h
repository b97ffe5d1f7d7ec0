#pragma once

#include "platform/dx/mesh/SkinInfo.h"
#include "platform/dx/xfile/XFile.h"

namespace dx {

// Loads a Mesh data object with its MeshNormals, MeshTextureCoords, MeshMaterialList (Material,
// TextureFilename), XSkinMeshHeader and SkinWeights children. Polygons are split into triangle fans, faces
// are sorted by material with an attribute table, and a vertex is split where its corners carry different
// normals. Every count and index is checked against the data: a malformed mesh fails with
// D3DXERR_INVALIDDATA and GetLastXFileError() says what was wrong.
// materials: D3DXMATERIAL records followed by their texture names (null and 0 without a material list);
// skinInfo: null for a mesh without XSkinMeshHeader and SkinWeights; effectInstances: always null.
// The vertex format is position, then normal and one texture set when the file has them.
HRESULT D3DXLoadSkinMeshFromXof(ID3DXFileData* xofMesh, DWORD options, d3d::IDirect3DDevice9* device,
                                ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                DWORD* numMaterials, ID3DXSkinInfo** skinInfo, ID3DXMesh** mesh);

}  // namespace dx
