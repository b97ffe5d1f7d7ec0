/*
 * Turns a mesh object into a SkinMesh. D3DX loads the mesh, then SetMesh, SetMaterials and
 * CopySkinInfo fill the new object in that order, because the later two work with the mesh stored
 * by the first. The attribute table and adjacency are read last, and the result is appended to the
 * target content. Texture names come from the file itself and are checked before they are opened.
 */
#include <algorithm>

#include "library/common/Logger.h"
#include "library/xparser/Codecs.h"
#include "library/xparser/SkinMesh.h"
#include "library/xparser/XContent.h"
#include "platform/dx/Texture.h"
#include "platform/dx/mesh/SkinMeshLoader.h"

namespace XP {

namespace {

// Wraps a pointer that a D3DX call has just handed out, so that its reference is given back on
// every return path.
template <typename T>
d3d::ComPtr<T> Adopt(T* object) {
    return d3d::ComPtr<T>::Adopt(object);
}

// A texture name from a downloaded file opens only below the current folder: no absolute path, drive
// letter, ".." part or control character. Backslashes separate folders.
bool ToRelativePath(const char* name, std::string* path) {
    *path = name;
    // Backslashes are converted first, so the checks below need to know only one separator: "..\a"
    // becomes "../a" and is refused.
    for (char& c : *path) {
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (c == '\\') c = '/';
    }
    if (path->empty() || path->front() == '/' || path->find(':') != std::string::npos) return false;
    size_t start = 0;
    while (start <= path->size()) {
        // Without a further slash find returns npos, which min turns into the end of the path. In
        // "a/../b" the parts start at 0 and 2; the second, [2, 4), equals ".." and the name is
        // refused. "a..b" is a single part and passes.
        const size_t end = std::min(path->find('/', start), path->size());
        if (path->compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

d3d::ComPtr<d3d::IDirect3DTexture9> LoadTexture(d3d::IDirect3DDevice9* device, const char* name) {
    std::string path;
    if (!ToRelativePath(name, &path)) {
        TV_LOG_ERROR("texture name refused: " << name);
        return {};
    }
    d3d::IDirect3DTexture9* texture = nullptr;
    // The result code is not needed: after a failure texture is still null, and so is the returned
    // pointer.
    dx::D3DXCreateTextureFromFileA(device, path.c_str(), &texture);
    return Adopt(texture);
}

}  // namespace

void MeshCodec::Decode(DecodeContext& context) {
    // A reference adds no mesh of its own, so the same mesh is not loaded twice.
    if (context.mIsReference || !context.mDevice) return;
    dx::ID3DXBuffer* adjacency = nullptr;
    dx::ID3DXBuffer* materials = nullptr;
    dx::ID3DXBuffer* effects = nullptr;
    dx::DWORD materialCount = 0;
    dx::ID3DXSkinInfo* skinInfo = nullptr;
    dx::ID3DXMesh* loaded = nullptr;
    const std::string name = GetDataName(context.mDataObject.Get());
    if (d3d::FAILED(dx::D3DXLoadSkinMeshFromXof(context.mDataObject.Get(), dx::D3DXMESH_SYSTEMMEM, context.mDevice,
                                                &adjacency, &materials, &effects, &materialCount, &skinInfo,
                                                &loaded))) {
        TV_LOG_ERROR("mesh " << name << " not loaded: " << dx::GetLastXFileError());
        return;
    }
    // Held before the budget check, so that its early return releases them too.
    const auto adjacencyHolder = Adopt(adjacency);
    const auto materialHolder = Adopt(materials);
    const auto effectHolder = Adopt(effects);
    const auto skinHolder = Adopt(skinInfo);
    const auto meshHolder = Adopt(loaded);
    // Charged before the SkinMesh is allocated, so that a refusal has nothing to delete. The
    // refusal also marks the budget as exceeded, which stops the rest of the parse.
    if (skinInfo && context.mBudget &&
        !context.mBudget->Take(context.mBudget->bonesLeft, skinInfo->GetNumBones(), "skin bones"))
        return;

    auto* skinMesh = new SkinMesh;
    skinMesh->mName = name;
    SetMesh(loaded, skinMesh);
    if (materialCount == 0) TV_LOG_ERROR("没有材质 随便搞个材质,可能是框没有");
    // A missing buffer is passed on as a count of 0, which selects the default material.
    SetMaterials(materials ? static_cast<const dx::D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr,
                 materials ? materialCount : 0, skinMesh);
    CopySkinInfo(skinInfo, skinMesh);
    // The first call, without a buffer, only asks for the number of ranges; the second fills the
    // table sized from it.
    dx::DWORD ranges = 0;
    skinMesh->mMesh->GetAttributeTable(nullptr, &ranges);
    if (ranges != 0) {
        skinMesh->mAttributeTable.resize(ranges);
        skinMesh->mMesh->GetAttributeTable(skinMesh->mAttributeTable.data(), &ranges);
    }
    const size_t entries = size_t{skinMesh->mMesh->GetNumFaces()} * 3;
    // The zeros remain when the buffer is missing or too short. A mesh of 12 faces has 36 entries
    // and so needs at least 144 bytes.
    skinMesh->mAdjacency.assign(entries, 0);
    if (adjacency && adjacency->GetBufferSize() >= entries * sizeof(uint32_t)) {
        const auto* faces = static_cast<const uint32_t*>(adjacency->GetBufferPointer());
        skinMesh->mAdjacency.assign(faces, faces + entries);
    }
    // From here the content's list holds the mesh; without a target nobody else would delete it.
    if (context.mTarget) {
        context.mTarget->mSkinMeshes.push_back(skinMesh);
    } else {
        delete skinMesh;
    }
}

bool MeshCodec::SetMesh(dx::ID3DXMesh* mesh, SkinMesh* skinMesh) {
    d3d::IDirect3DDevice9* device = nullptr;
    mesh->GetDevice(&device);
    dx::ID3DXMesh* copy = nullptr;
    // Same options and vertex format as the loaded mesh, which Decode lets go of when it returns.
    if (d3d::FAILED(mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF(), device, &copy))) return false;
    skinMesh->mMesh = Adopt(copy);
    skinMesh->mMeshDataType = 1;
    return true;
}

bool MeshCodec::SetMaterials(const dx::D3DXMATERIAL* materials, uint32_t count, SkinMesh* skinMesh) {
    // One white material and one null texture keep both lists the same length and never empty.
    if (count == 0 || !materials) {
        dx::D3DXMATERIAL white;
        white.MatD3D.Diffuse = {1, 1, 1, 1};
        white.MatD3D.Ambient = {1, 1, 1, 1};
        white.MatD3D.Specular = {1, 1, 1, 1};
        white.MatD3D.Emissive = {0, 0, 0, 0};
        white.MatD3D.Power = 0;
        skinMesh->AddMaterial(white);
        skinMesh->mTextures.push_back(nullptr);
        return true;
    }
    d3d::IDirect3DDevice9* device = nullptr;
    skinMesh->mMesh->GetDevice(&device);
    for (uint32_t i = 0; i < count; ++i) {
        skinMesh->AddMaterial(materials[i]);
        const char* name = materials[i].pTextureFilename;
        // A null is pushed as well, so that index i means the same material in both lists.
        skinMesh->mTextures.push_back(name ? LoadTexture(device, name) : nullptr);
    }
    return true;
}

bool MeshCodec::CopySkinInfo(dx::ID3DXSkinInfo* skinInfo, SkinMesh* skinMesh) {
    if (!skinInfo) return true;
    skinMesh->mSkinInfo = skinInfo;
    d3d::IDirect3DDevice9* device = nullptr;
    skinMesh->mMesh->GetDevice(&device);
    dx::ID3DXMesh* work = nullptr;
    // The work mesh has the same vertex format but options 0 instead of the mesh's own. It stays
    // null when cloning fails.
    if (d3d::SUCCEEDED(skinMesh->mMesh->CloneMeshFVF(0, skinMesh->mMesh->GetFVF(), device, &work)))
        skinMesh->mSkinningWorkMesh = Adopt(work);
    const dx::DWORD bones = skinInfo->GetNumBones();
    if (bones == 0) {
        // Logged instead of a message box: a modal box inside the tick loop stalls the program.
        TV_LOG_ERROR("睇下是无绑骨定是多旧鱼啦~~ 无绑骨啊");
    }
    // Copied by value in bone order, so index b is the same skin bone in the offsets, slots and
    // work matrices.
    for (dx::DWORD b = 0; b < bones; ++b) skinMesh->mBoneOffsets.push_back(*skinInfo->GetBoneOffsetMatrix(b));
    skinMesh->SetBoneCount(bones);
    return true;
}

}  // namespace XP
