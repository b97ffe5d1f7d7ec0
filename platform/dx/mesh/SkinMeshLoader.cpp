/*
 * Converts a Mesh object from an X file into an ID3DXMesh, with skin weights, adjacency and
 * materials on request. The vertices and faces are read first, because the child objects are
 * checked against their counts. Polygons are then cut into triangles while vertices that need
 * several normals are split, and the triangles are sorted by material so that each material forms
 * one attribute range. Adjacency and skin weights are worked out through the source vertex of
 * every output vertex, so splitting breaks neither. Unusable data ends the load with a recorded
 * message.
 */
#include "platform/dx/mesh/SkinMeshLoader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>

#include "platform/d3d/Finite.h"
#include "platform/dx/mesh/DataReader.h"
#include "platform/dx/xfile/XTemplateIds.h"

namespace dx {

namespace {

using d3d::AllFinite;

// Stands for a normal not yet chosen, a missing neighbour and a range without vertices. Being the
// largest DWORD, it also loses every std::min against a real index.
constexpr DWORD kUnset = 0xFFFFFFFF;

// Corners of all faces lie in one array; face f owns size[f] of them from start[f]. A triangle
// followed by a quad gives start {0, 3}, size {3, 4} and seven corners. Two sets with equal sizes
// therefore also have equal starts.
struct Polygons {
    std::vector<DWORD> start;
    std::vector<DWORD> size;
    std::vector<DWORD> corners;
};

struct MaterialData {
    d3d::D3DMATERIAL9 material;
    std::string texture;
    // Kept apart from the string so that an empty file name still differs from having no texture.
    bool hasTexture = false;
};

struct BoneWeights {
    std::string name;
    // Indices of source vertices, parallel to weights; they are spread to the split copies only
    // when the skin is built.
    std::vector<DWORD> vertices;
    std::vector<float> weights;
    D3DXMATRIX offset;
};

struct SourceMesh {
    std::vector<float> positions;
    Polygons faces;
    bool hasNormals = false;
    std::vector<float> normals;
    // Same face shapes as faces, but its corners index normals instead of positions.
    Polygons normalFaces;
    bool hasUv = false;
    std::vector<float> uvs;
    // One entry per polygon, not per triangle; every triangle cut from the polygon inherits it.
    std::vector<DWORD> faceMaterial;
    std::vector<MaterialData> materials;
    bool skinned = false;
    std::vector<BoneWeights> bones;
    DWORD VertexCount() const { return static_cast<DWORD>(positions.size() / 3); }
};

// Records the message and returns the error code, so a caller can fail in one statement. A
// successful load clears the message again.
HRESULT Invalid(const std::string& what) {
    SetLastXFileError("mesh: " + what);
    return d3d::D3DXERR_INVALIDDATA;
}

using ChildPtr = d3d::ComPtr<ID3DXFileData>;

// Gives an empty pointer when the child cannot be fetched; callers skip such children instead of
// failing.
ChildPtr ChildAt(ID3DXFileData* object, SIZE_T index) {
    ID3DXFileData* child = nullptr;
    if (d3d::FAILED(object->GetChild(index, &child))) return {};
    return ChildPtr::Adopt(child);
}

GUID TypeOf(ID3DXFileData* object) {
    GUID type;
    object->GetType(&type);
    return type;
}

bool ReadPolygons(DataReader& in, DWORD count, DWORD indexLimit, Polygons* out) {
    // Each face needs at least its 4-byte corner count, so an impossible face count is refused
    // before memory is reserved for it.
    if (!in.Has(count, 4)) return false;
    out->start.reserve(count);
    for (DWORD f = 0; f < count; ++f) {
        DWORD n = 0;
        // Fewer than three corners make no triangle. The size check covers the whole index list,
        // which is why the reads in the loop below go unchecked.
        if (!in.Read(&n) || n < 3 || !in.Has(n, 4)) return false;
        out->start.push_back(static_cast<DWORD>(out->corners.size()));
        out->size.push_back(n);
        for (DWORD c = 0; c < n; ++c) {
            DWORD index = 0;
            in.Read(&index);
            // The limit is the vertex count for mesh faces and the normal count for normal faces;
            // later lookups by corner depend on it.
            if (index >= indexLimit) return false;
            out->corners.push_back(index);
        }
    }
    return true;
}

// Geometry must be finite: NaN or infinite values would reach the rasteriser's integer arithmetic.
bool ReadFloats(DataReader& in, size_t count, std::vector<float>* out) {
    // Checked before the resize so that a false count cannot cause a huge allocation.
    if (!in.Has(count, 4)) return false;
    out->resize(count);
    return in.ReadArray(out->data(), count) && AllFinite(out->data(), count);
}

HRESULT ReadMaterial(ID3DXFileData* object, MaterialData* out) {
    DataReader in(object);
    // Four diffuse values, the power, three specular and three emissive values: 4 + 1 + 3 + 3 =
    // 11. The last two colours carry no alpha in the data, so it is set to 1.
    float v[11];
    if (!in.ReadArray(v, 11)) return Invalid("short Material");
    d3d::D3DMATERIAL9& m = out->material;
    m.Diffuse = {v[0], v[1], v[2], v[3]};
    m.Power = v[4];
    m.Specular = {v[5], v[6], v[7], 1.0f};
    m.Emissive = {v[8], v[9], v[10], 1.0f};
    SIZE_T children = 0;
    object->GetChildren(&children);
    // If several texture names are present, the last one stays.
    for (SIZE_T i = 0; i < children; ++i) {
        ChildPtr child = ChildAt(object, i);
        if (!child || TypeOf(child.Get()) != TID_D3DRMTextureFilename) continue;
        DataReader name(child.Get());
        if (!name.ReadString(&out->texture)) return Invalid("short TextureFilename");
        out->hasTexture = true;
    }
    return d3d::S_OK;
}

HRESULT ReadMaterialList(ID3DXFileData* object, SourceMesh* mesh) {
    DataReader in(object);
    DWORD count = 0;
    DWORD indexCount = 0;
    // The size check here lets the index array be allocated and read below without further tests.
    if (!in.Read(&count) || !in.Read(&indexCount) || !in.Has(indexCount, 4)) return Invalid("short MeshMaterialList");
    std::vector<DWORD> indices(indexCount);
    in.ReadArray(indices.data(), indexCount);
    std::vector<MaterialData> materials;
    SIZE_T children = 0;
    object->GetChildren(&children);
    // Stops at the announced count, so surplus materials are ignored; too few are an error.
    for (SIZE_T i = 0; i < children && materials.size() < count; ++i) {
        ChildPtr child = ChildAt(object, i);
        if (!child || TypeOf(child.Get()) != TID_D3DRMMaterial) continue;
        materials.emplace_back();
        if (HRESULT hr = ReadMaterial(child.Get(), &materials.back()); d3d::FAILED(hr)) return hr;
    }
    if (materials.size() < count)
        return Invalid("material list names " + std::to_string(count) + " materials but has " +
                       std::to_string(materials.size()));
    const size_t faces = mesh->faces.size.size();
    mesh->faceMaterial.assign(faces, 0);
    // With indices {0, 1} and four faces, the faces get 0, 1, 1, 1. An empty index list leaves all
    // of them on material 0.
    for (size_t f = 0; f < faces && !indices.empty(); ++f) {
        const DWORD index = indices[std::min(f, indices.size() - 1)];  // the last index repeats
        if (index >= count) return Invalid("material index " + std::to_string(index) + " out of range");
        mesh->faceMaterial[f] = index;
    }
    mesh->materials = std::move(materials);
    return d3d::S_OK;
}

// Needs the positions and faces already in the mesh, as the children are validated against them.
// Child types not handled here are passed over.
HRESULT ReadChildren(ID3DXFileData* object, SourceMesh* mesh) {
    const DWORD vertices = mesh->VertexCount();
    SIZE_T children = 0;
    object->GetChildren(&children);
    for (SIZE_T i = 0; i < children; ++i) {
        ChildPtr child = ChildAt(object, i);
        if (!child) continue;
        const GUID type = TypeOf(child.Get());
        DataReader in(child.Get());
        if (type == TID_D3DRMMeshNormals) {
            DWORD count = 0;
            DWORD faceCount = 0;
            if (!in.Read(&count) || !ReadFloats(in, size_t{count} * 3, &mesh->normals) || !in.Read(&faceCount) ||
                !ReadPolygons(in, faceCount, count, &mesh->normalFaces))
                return Invalid("malformed or non-finite MeshNormals");
            // Equal face sizes let the triangulation use a mesh face's start to find the matching
            // corner among the normals.
            if (faceCount != mesh->faces.size.size() || mesh->normalFaces.size != mesh->faces.size)
                return Invalid("MeshNormals faces do not match the mesh faces");
            mesh->hasNormals = true;
        } else if (type == TID_D3DRMMeshTextureCoords) {
            DWORD count = 0;
            if (!in.Read(&count) || count != vertices || !ReadFloats(in, size_t{count} * 2, &mesh->uvs))
                return Invalid("MeshTextureCoords do not match the vertices or are not finite");
            mesh->hasUv = true;
        } else if (type == TID_D3DRMMeshMaterialList) {
            if (HRESULT hr = ReadMaterialList(child.Get(), mesh); d3d::FAILED(hr)) return hr;
        } else if (type == DXFILEOBJ_XSkinMeshHeader) {
            // The values are read only to prove that the header is complete. Its presence alone
            // marks the mesh as skinned, so a skin with no bones is possible.
            uint16_t header[3];
            if (!in.ReadArray(header, 3)) return Invalid("short XSkinMeshHeader");
            mesh->skinned = true;
        } else if (type == DXFILEOBJ_SkinWeights) {
            BoneWeights bone;
            DWORD count = 0;
            // Eight bytes per influence: all 4-byte indices come first, then all 4-byte weights.
            // This one check covers both array reads below.
            if (!in.ReadString(&bone.name) || !in.Read(&count) || !in.Has(count, 8))
                return Invalid("malformed SkinWeights");
            bone.vertices.resize(count);
            bone.weights.resize(count);
            in.ReadArray(bone.vertices.data(), count);
            in.ReadArray(bone.weights.data(), count);
            if (!in.ReadArray(&bone.offset.m[0][0], 16)) return Invalid("SkinWeights without offset matrix");
            if (!AllFinite(bone.weights.data(), count) || !AllFinite(&bone.offset.m[0][0], 16))
                return Invalid("SkinWeights of " + bone.name + " are not finite");
            // These indices later select entries in the per-vertex copy lists, so each must name
            // an existing source vertex.
            for (DWORD v : bone.vertices) {
                if (v >= vertices) return Invalid("SkinWeights of " + bone.name + " names vertex " + std::to_string(v));
            }
            mesh->bones.push_back(std::move(bone));
            mesh->skinned = true;
        }
    }
    return d3d::S_OK;
}

// Corners are output vertices, after splitting; the attribute is the material index.
struct Triangle {
    DWORD corner[3];
    DWORD attribute;
};

// Output vertices: vertex i is source vertex i with the first normal its corners use; a source vertex whose
// corners use other normals gets further copies.
struct VertexPlan {
    // Parallel to normal, with one entry per output vertex. Source vertices come first under their
    // own numbers and copies are appended.
    std::vector<DWORD> source;
    std::vector<DWORD> normal;
    std::map<std::pair<DWORD, DWORD>, DWORD> copies;

    // Returns the output vertex for a vertex and normal pair, and the same one whenever the pair
    // comes again. In a plan of 8 vertices, placing vertex 5 with normals 2, 7 and 7 returns 5, 8
    // and 8: the first normal claims the original, the second makes a copy, the third finds it.
    DWORD Place(DWORD vertex, DWORD normalIndex) {
        if (normal[vertex] == kUnset || normal[vertex] == normalIndex) {
            normal[vertex] = normalIndex;
            return vertex;
        }
        // The current size is the number the copy will get, so it has to be taken before the
        // vertex is appended.
        const auto [it, added] = copies.emplace(std::make_pair(vertex, normalIndex), static_cast<DWORD>(source.size()));
        if (added) {
            source.push_back(vertex);
            normal.push_back(normalIndex);
        }
        return it->second;
    }
};

std::vector<DWORD> Adjacency(const std::vector<Triangle>& triangles, const std::vector<DWORD>& source) {
    // Each edge's first two faces: a face's neighbour across it is the first of them that is not itself.
    std::unordered_map<uint64_t, std::pair<DWORD, DWORD>> byEdge;
    byEdge.reserve(triangles.size() * 3);
    auto key = [&](const Triangle& t, int k) {
        // Edges are compared by source vertex, so faces on both sides of a split vertex still
        // count as neighbours.
        DWORD a = source[t.corner[k]];
        DWORD b = source[t.corner[(k + 1) % 3]];
        if (a > b) std::swap(a, b);
        // With the smaller index in the upper half, 3 to 7 and 7 to 3 give the same key, whichever
        // way each face runs along the edge.
        return uint64_t{a} << 32 | b;
    };
    for (DWORD f = 0; f < triangles.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            const auto [it, added] = byEdge.try_emplace(key(triangles[f], k), f, kUnset);
            // The test against f keeps a degenerate triangle that meets the same edge twice from
            // becoming its own neighbour.
            if (!added && it->second.second == kUnset && it->second.first != f) it->second.second = f;
        }
    }
    std::vector<DWORD> adjacency(triangles.size() * 3, kUnset);
    for (DWORD f = 0; f < triangles.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            const std::pair<DWORD, DWORD>& faces = byEdge.find(key(triangles[f], k))->second;
            // If faces 0, 1 and 2 share an edge, 0 sees 1 while 1 and 2 both see 0. On an open
            // edge the second entry is still kUnset and becomes the result.
            adjacency[f * 3 + k] = faces.first != f ? faces.first : faces.second;
        }
    }
    return adjacency;
}

// Builds one block holding all records followed by the texture names. The name pointers lead into
// that same block, so they last only as long as the buffer.
ID3DXBuffer* MaterialBuffer(const std::vector<MaterialData>& materials) {
    size_t size = materials.size() * sizeof(D3DXMATERIAL);
    // The extra byte is the terminating zero, which the copy below includes.
    for (const MaterialData& m : materials) size += m.hasTexture ? m.texture.size() + 1 : 0;
    auto* buffer = new ID3DXBuffer(size);
    auto* records = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());
    char* text = reinterpret_cast<char*>(records + materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        records[i].MatD3D = materials[i].material;
        records[i].pTextureFilename = nullptr;
        if (materials[i].hasTexture) {
            std::memcpy(text, materials[i].texture.c_str(), materials[i].texture.size() + 1);
            records[i].pTextureFilename = text;
            text += materials[i].texture.size() + 1;
        }
    }
    return buffer;
}

}  // namespace

HRESULT D3DXLoadSkinMeshFromXof(ID3DXFileData* xofMesh, DWORD options, d3d::IDirect3DDevice9* device,
                                ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                DWORD* numMaterials, ID3DXSkinInfo** skinInfo, ID3DXMesh** mesh) {
    if (!xofMesh || !mesh) return d3d::D3DERR_INVALIDCALL;
    *mesh = nullptr;
    // Optional outputs are cleared before any data is read, so a load that fails on bad data
    // leaves no stale pointers behind.
    if (adjacency) *adjacency = nullptr;
    if (materials) *materials = nullptr;
    if (effectInstances) *effectInstances = nullptr;
    if (numMaterials) *numMaterials = 0;
    if (skinInfo) *skinInfo = nullptr;
    if (TypeOf(xofMesh) != TID_D3DRMMesh) return Invalid("not a Mesh object");

    SourceMesh source;
    {
        DataReader in(xofMesh);
        DWORD vertexCount = 0;
        DWORD faceCount = 0;
        if (!in.Read(&vertexCount) || !ReadFloats(in, size_t{vertexCount} * 3, &source.positions) ||
            !in.Read(&faceCount) || !ReadPolygons(in, faceCount, vertexCount, &source.faces))
            return Invalid("malformed or non-finite vertices or faces");
        if (vertexCount == 0 || faceCount == 0) return Invalid("no vertices or faces");
    }
    // The default for a mesh without a material list: everything uses attribute 0.
    source.faceMaterial.assign(source.faces.size.size(), 0);
    if (HRESULT hr = ReadChildren(xofMesh, &source); d3d::FAILED(hr)) return hr;

    const DWORD vertexCount = source.VertexCount();
    VertexPlan plan;
    plan.source.resize(vertexCount);
    // Every source vertex keeps its number, even one that no face uses.
    std::iota(plan.source.begin(), plan.source.end(), 0);
    plan.normal.assign(vertexCount, kUnset);
    std::vector<Triangle> triangles;
    for (size_t p = 0; p < source.faces.size.size(); ++p) {
        const DWORD start = source.faces.start[p];
        DWORD placed[3] = {};
        auto place = [&](DWORD corner) {
            // Without normals, each corner passes the same index 0, so Place never makes a copy.
            const DWORD normal = source.hasNormals ? source.normalFaces.corners[start + corner] : 0;
            return plan.Place(source.faces.corners[start + corner], normal);
        };
        placed[0] = place(0);
        // Fans the polygon out from its first corner: a quad becomes 0,1,2 and 0,2,3, and n
        // corners give n - 2 triangles. The shared corner is placed twice, which is harmless
        // because Place repeats its answer.
        for (DWORD k = 1; k + 1 < source.faces.size[p]; ++k) {
            placed[1] = place(k);
            placed[2] = place(k + 1);
            triangles.push_back({{placed[0], placed[1], placed[2]}, source.faceMaterial[p]});
        }
    }
    // Brings each material's faces together, keeping file order within it. It has to come before
    // the indices, ranges and adjacency, as all of them use the sorted face numbers.
    std::stable_sort(triangles.begin(), triangles.end(),
                     [](const Triangle& a, const Triangle& b) { return a.attribute < b.attribute; });

    const DWORD outVertices = static_cast<DWORD>(plan.source.size());
    const DWORD fvf = d3d::D3DFVF_XYZ | (source.hasNormals ? d3d::D3DFVF_NORMAL : 0) |
                      (source.hasUv ? d3d::D3DFVF_TEX1 : 0);
    // Up to 65535 vertices the caller's choice of index size stands; one more forces 32-bit
    // indices.
    if (outVertices > 0xFFFF) options |= D3DXMESH_32BIT;
    ID3DXMesh* result = nullptr;
    if (HRESULT hr = D3DXCreateMeshFVF(static_cast<DWORD>(triangles.size()), outVertices, options, fvf, device, &result);
        d3d::FAILED(hr))
        return Invalid("cannot create the mesh");
    // Owns the new mesh from here until the function returns.
    d3d::ComPtr<ID3DXMesh> holder = d3d::ComPtr<ID3DXMesh>::Adopt(result);
    const VertexLayout& layout = result->Layout();
    for (DWORD v = 0; v < outVertices; ++v) {
        uint8_t* target = result->Vertices() + static_cast<size_t>(v) * layout.stride;
        const DWORD from = plan.source[v];
        std::memcpy(target, &source.positions[size_t{from} * 3], 12);
        // A vertex used by no face never received a normal, and kUnset must not be used as an
        // index.
        if (source.hasNormals && plan.normal[v] != kUnset)
            std::memcpy(target + layout.normal, &source.normals[size_t{plan.normal[v]} * 3], 12);
        // Texture coordinates belong to the source vertex, so its copies share them.
        if (source.hasUv) std::memcpy(target + layout.tex[0], &source.uvs[size_t{from} * 2], 8);
    }
    DWORD* attributes = nullptr;
    result->LockAttributeBuffer(0, &attributes);
    std::vector<D3DXATTRIBUTERANGE> table;
    for (DWORD f = 0; f < triangles.size(); ++f) {
        const Triangle& t = triangles[f];
        attributes[f] = t.attribute;
        // As the triangles are sorted, a change of attribute starts a new range, and no attribute
        // gets more than one.
        if (table.empty() || table.back().AttribId != t.attribute) {
            table.push_back({t.attribute, f, 0, kUnset, 0});
        }
        D3DXATTRIBUTERANGE& range = table.back();
        ++range.FaceCount;
        for (DWORD c = 0; c < 3; ++c) {
            result->SetIndex(f, c, t.corner[c]);
            // The old end is worked out before VertexStart moves. A range of 3 vertices from 10
            // ends at 13; adding vertex 4 moves the start to 4 and the count to 13 - 4 = 9.
            const DWORD end = range.VertexStart == kUnset ? t.corner[c] + 1 : range.VertexStart + range.VertexCount;
            range.VertexStart = std::min(range.VertexStart, t.corner[c]);
            range.VertexCount = std::max(end, t.corner[c] + 1) - range.VertexStart;
        }
    }
    result->UnlockAttributeBuffer();
    result->SetAttributeTable(table.data(), static_cast<DWORD>(table.size()));

    if (source.skinned && skinInfo) {
        // The reverse of plan.source: for each source vertex, the output vertices made from it,
        // itself included.
        std::vector<std::vector<DWORD>> copiesOf(vertexCount);
        for (DWORD v = 0; v < outVertices; ++v) copiesOf[plan.source[v]].push_back(v);
        ID3DXSkinInfo* skin = nullptr;
        // Created with the output vertex count and format, so the skin fits the mesh built above
        // rather than the file's vertex list.
        D3DXCreateSkinInfoFVF(outVertices, fvf, static_cast<DWORD>(source.bones.size()), &skin);
        for (DWORD b = 0; b < source.bones.size(); ++b) {
            const BoneWeights& bone = source.bones[b];
            std::vector<DWORD> vertices;
            std::vector<float> weights;
            for (size_t i = 0; i < bone.vertices.size(); ++i) {
                // Each copy needs the full weight or it would stay behind when the bone moves: if
                // vertex 5 was split into 5 and 8, a weight of 0.5 is entered for both.
                for (DWORD copy : copiesOf[bone.vertices[i]]) {
                    vertices.push_back(copy);
                    weights.push_back(bone.weights[i]);
                }
            }
            skin->SetBoneName(b, bone.name.c_str());
            skin->SetBoneOffsetMatrix(b, &bone.offset);
            skin->SetBoneInfluence(b, static_cast<DWORD>(vertices.size()), vertices.data(), weights.data());
        }
        *skinInfo = skin;
    }
    if (adjacency) {
        // Three entries per triangle, in the sorted order that the mesh uses.
        const std::vector<DWORD> faces = Adjacency(triangles, plan.source);
        *adjacency = new ID3DXBuffer(faces.size() * sizeof(DWORD));
        std::memcpy((*adjacency)->GetBufferPointer(), faces.data(), faces.size() * sizeof(DWORD));
    }
    // Without materials the buffer pointer stays null and the count is 0.
    if (materials && !source.materials.empty()) *materials = MaterialBuffer(source.materials);
    if (numMaterials) *numMaterials = static_cast<DWORD>(source.materials.size());
    SetLastXFileError({});
    // The holder gives up its reference on return, so the caller needs one of its own.
    result->AddRef();
    *mesh = result;
    return d3d::S_OK;
}

}  // namespace dx
