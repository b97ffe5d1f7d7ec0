/*
 * Rebuilds a skinned mesh so that each group of faces needs only a limited set of bones. Both
 * public conversions pack their arguments into a request and share one routine, which trims the
 * influences, sorts and groups the faces, copies vertices per group, and then writes the new mesh
 * and its bone table. The order of these steps matters: slot numbers are positions in a group's
 * bone list, so weights can be written only once the groups are complete. The indexed form stores
 * slot numbers in the vertices, while the other form places each weight at its slot's position.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string>

#include "platform/d3d/Script.h"
#include "platform/dx/mesh/SkinInfo.h"

// Conversion of a skinned mesh into meshes blended by groups of bones (bone combinations).
namespace dx {

namespace {

// Matches the four slot bytes an indexed vertex carries.
constexpr DWORD kMaxVertexInfluences = 4;
constexpr DWORD kMaxBlendedSlots = 6;  // five weights in a vertex
constexpr DWORD kMaxPaletteSize = 256;  // palette slots are bytes

// Faces of one attribute that share a bone set. A bone's position in the list is its slot number,
// so bones are only ever appended.
struct Group {
    DWORD attribute = 0;
    std::vector<DWORD> bones;
    std::vector<DWORD> faces;
};

// What the two conversions pass differently, plus the optional arrays; a null output pointer skips
// that output.
struct Request {
    bool indexed = false;
    DWORD paletteSize = 0;
    DWORD options = 0;
    const DWORD* adjacencyIn = nullptr;
    DWORD* adjacencyOut = nullptr;
    DWORD* faceRemap = nullptr;
    ID3DXBuffer** vertexRemap = nullptr;
};

void Normalize(std::vector<ID3DXSkinInfo::Influence>* list) {
    if (list->size() > kMaxVertexInfluences) list->resize(kMaxVertexInfluences);
    float sum = 0.0f;
    for (const auto& in : *list) sum += in.weight;
    if (sum > 0.0f) {
        for (auto& in : *list) in.weight /= sum;
    }
}

// Gives the distinct bones of a face's three corners, sorted. With influences already trimmed to
// four per vertex, there are at most 12.
std::vector<DWORD> FaceBones(const ID3DXMesh& mesh, DWORD face,
                             const std::vector<std::vector<ID3DXSkinInfo::Influence>>& influences) {
    std::vector<DWORD> bones;
    for (DWORD c = 0; c < 3; ++c) {
        for (const auto& in : influences[mesh.Index(face, c)]) bones.push_back(in.bone);
    }
    std::sort(bones.begin(), bones.end());
    bones.erase(std::unique(bones.begin(), bones.end()), bones.end());
    return bones;
}

// Counts the bones a group would have after taking the face: {2, 5} with {5, 7} gives 3. The
// face's list must have no duplicates, or a new bone would count twice.
size_t UnionSize(const std::vector<DWORD>& groupBones, const std::vector<DWORD>& faceBones) {
    size_t size = groupBones.size();
    for (DWORD b : faceBones) size += std::find(groupBones.begin(), groupBones.end(), b) == groupBones.end();
    return size;
}

// An absent bone gives the list's size, which the grouping below uses as its test for a missing
// one.
DWORD SlotOf(const Group& group, DWORD bone) {
    return static_cast<DWORD>(std::find(group.bones.begin(), group.bones.end(), bone) - group.bones.begin());
}

HRESULT Convert(const ID3DXSkinInfo& skin, const ID3DXMesh* mesh, const Request& request, DWORD* maxInfluences,
                DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable, ID3DXMesh** out) {
    if (!mesh || !maxInfluences || !numBoneCombinations || !boneCombinationTable || !out)
        return d3d::D3DERR_INVALIDCALL;
    *out = nullptr;
    *boneCombinationTable = nullptr;
    if (mesh->GetNumVertices() != skin.GetNumVertices()) return d3d::D3DERR_INVALIDCALL;
    // Indices are checked once here, because the later steps use them unchecked to look up
    // influences and vertex copies.
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        for (DWORD c = 0; c < 3; ++c) {
            if (mesh->Index(f, c) >= mesh->GetNumVertices()) return d3d::D3DERR_INVALIDCALL;
        }
    }

    auto influences = skin.VertexInfluences();
    // Starting at 1 keeps at least one influence even when no vertex has a bone.
    DWORD vertexInfluences = 1;
    for (auto& list : influences) {
        Normalize(&list);
        vertexInfluences = std::max(vertexInfluences, static_cast<DWORD>(list.size()));
    }
    const DWORD numFaces = mesh->GetNumFaces();
    std::vector<std::vector<DWORD>> faceBones(numFaces);
    DWORD faceInfluences = 1;
    for (DWORD f = 0; f < numFaces; ++f) {
        faceBones[f] = FaceBones(*mesh, f, influences);
        faceInfluences = std::max(faceInfluences, static_cast<DWORD>(faceBones[f].size()));
    }
    DWORD slots = 0;
    if (request.indexed) {
        // The palette must hold the bones of the most demanding single face, as a face cannot be
        // split between groups.
        if (request.paletteSize == 0 || request.paletteSize > kMaxPaletteSize || faceInfluences > request.paletteSize)
            return d3d::D3DERR_INVALIDCALL;
        slots = request.paletteSize;
    } else {
        if (faceInfluences > kMaxBlendedSlots) return d3d::D3DXERR_TOOMANYINFLUENCES;
        slots = faceInfluences;
    }

    // Faces by attribute, then greedily into groups that stay within the slot count.
    std::vector<DWORD> order(numFaces);
    std::iota(order.begin(), order.end(), 0);
    const DWORD* attributes = mesh->Attributes();
    // A stable sort keeps the faces of one attribute in their old order.
    std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
    std::vector<Group> groups;
    for (DWORD f : order) {
        // Only the newest group is tried. With 4 slots and bones {1, 2, 3}, a face using {3, 4}
        // fits; a following face using {5} would make five and opens a new group.
        if (groups.empty() || groups.back().attribute != attributes[f] ||
            UnionSize(groups.back().bones, faceBones[f]) > slots) {
            groups.push_back(Group{attributes[f], {}, {}});
        }
        Group& group = groups.back();
        for (DWORD b : faceBones[f]) {
            if (SlotOf(group, b) == group.bones.size()) group.bones.push_back(b);
        }
        group.faces.push_back(f);
    }

    // Vertices are copied per group, so that each copy can carry its group's slot numbers.
    std::vector<DWORD> vertexSource;
    std::vector<DWORD> vertexStart(groups.size());
    // Holds the last group that copied each vertex; the start value matches no group number. It
    // needs no reset between groups, because groups are handled one after another.
    std::vector<DWORD> stamp(mesh->GetNumVertices(), kUnusedBone);
    std::vector<DWORD> newIndex(mesh->GetNumVertices());
    std::vector<std::array<DWORD, 3>> newFaces;
    newFaces.reserve(numFaces);
    for (size_t g = 0; g < groups.size(); ++g) {
        vertexStart[g] = static_cast<DWORD>(vertexSource.size());
        for (DWORD f : groups[g].faces) {
            std::array<DWORD, 3> corners{};
            for (DWORD c = 0; c < 3; ++c) {
                const DWORD v = mesh->Index(f, c);
                // Faces of one group share a copy, while a vertex used by two groups is copied
                // twice. Vertices that no face uses are dropped.
                if (stamp[v] != g) {
                    stamp[v] = static_cast<DWORD>(g);
                    newIndex[v] = static_cast<DWORD>(vertexSource.size());
                    vertexSource.push_back(v);
                }
                corners[c] = newIndex[v];
            }
            newFaces.push_back(corners);
        }
    }

    // Without indices one weight fewer than the slots is asked for, since normalised weights sum
    // to 1 and the last follows from the others.
    const DWORD betas = request.indexed ? vertexInfluences : slots - 1;
    // Only the position and blend bits are replaced; the normal, colour and texture bits carry
    // over.
    const DWORD fvf = (mesh->GetFVF() & ~(d3d::D3DFVF_POSITION_MASK | d3d::D3DFVF_LASTBETA_UBYTE4 |
                                          d3d::D3DFVF_LASTBETA_D3DCOLOR)) |
                      BlendPositionFvf(betas, request.indexed);
    // Drops the top byte, where D3DXMESHOPT_VERTEXCACHE lies, leaving the creation flags.
    DWORD options = request.options & 0x00FFFFFF;
    // Copying per group can push the count past 16 bits even when the source mesh fitted.
    if (vertexSource.size() > 0xFFFF) options |= D3DXMESH_32BIT;
    d3d::IDirect3DDevice9* device = nullptr;
    mesh->GetDevice(&device);
    ID3DXMesh* result = nullptr;
    const HRESULT hr =
        D3DXCreateMeshFVF(numFaces, static_cast<DWORD>(vertexSource.size()), options, fvf, device, &result);
    if (d3d::FAILED(hr)) return hr;

    const VertexLayout& from = mesh->Layout();
    const VertexLayout& to = result->Layout();
    for (size_t g = 0; g < groups.size(); ++g) {
        const DWORD end = g + 1 < groups.size() ? vertexStart[g + 1] : static_cast<DWORD>(vertexSource.size());
        for (DWORD nv = vertexStart[g]; nv < end; ++nv) {
            const DWORD v = vertexSource[nv];
            uint8_t* target = result->Vertices() + static_cast<size_t>(nv) * to.stride;
            ConvertVertex(from, mesh->Vertices() + static_cast<size_t>(v) * from.stride, to, target);
            float weights[kMaxBlendedSlots] = {};
            if (request.indexed) {
                uint8_t slotBytes[4] = {};
                for (size_t k = 0; k < influences[v].size(); ++k) {
                    weights[k] = influences[v][k].weight;
                    // A slot fits in a byte because the palette is limited to 256 entries.
                    slotBytes[k] = static_cast<uint8_t>(SlotOf(groups[g], influences[v][k].bone));
                }
                std::memcpy(target + to.indices, slotBytes, 4);
            } else {
                // With group bones {3, 7}, a vertex bound fully to bone 7 gets weights {0, 1};
                // slots it does not use stay 0.
                for (const auto& in : influences[v]) weights[SlotOf(groups[g], in.bone)] = in.weight;
            }
            // Must follow ConvertVertex, which may have copied the source's own blend weights to
            // this place.
            std::memcpy(target + 12, weights, 4 * to.weightCount);
        }
    }
    DWORD* resultAttributes = nullptr;
    result->LockAttributeBuffer(0, &resultAttributes);
    std::vector<D3DXATTRIBUTERANGE> table;
    DWORD face = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        D3DXATTRIBUTERANGE range;
        // The new mesh's attribute ids are group numbers, so DrawSubset takes a group number; the
        // original attribute is kept in the combination record.
        range.AttribId = static_cast<DWORD>(g);
        range.FaceStart = face;
        range.FaceCount = static_cast<DWORD>(groups[g].faces.size());
        range.VertexStart = vertexStart[g];
        range.VertexCount =
            (g + 1 < groups.size() ? vertexStart[g + 1] : static_cast<DWORD>(vertexSource.size())) - vertexStart[g];
        // The faces were collected group by group, so one running counter matches them to their
        // ranges.
        for (DWORD i = 0; i < range.FaceCount; ++i, ++face) {
            for (DWORD c = 0; c < 3; ++c) result->SetIndex(face, c, newFaces[face][c]);
            resultAttributes[face] = static_cast<DWORD>(g);
        }
        table.push_back(range);
    }
    result->UnlockAttributeBuffer();
    result->SetAttributeTable(table.data(), static_cast<DWORD>(table.size()));

    // The bone-combination records, followed by their bone-id arrays.
    const size_t records = groups.size() * sizeof(D3DXBONECOMBINATION);
    // One allocation holds both parts, so the BoneId pointers last only as long as the buffer. Two
    // groups with 4 slots have 8 ids after the two records.
    auto* buffer = new ID3DXBuffer(records + groups.size() * slots * sizeof(DWORD));
    auto* combinations = static_cast<D3DXBONECOMBINATION*>(buffer->GetBufferPointer());
    auto* ids = reinterpret_cast<DWORD*>(static_cast<uint8_t*>(buffer->GetBufferPointer()) + records);
    for (size_t g = 0; g < groups.size(); ++g) {
        D3DXBONECOMBINATION& c = combinations[g];
        c.AttribId = groups[g].attribute;
        c.FaceStart = table[g].FaceStart;
        c.FaceCount = table[g].FaceCount;
        c.VertexStart = table[g].VertexStart;
        c.VertexCount = table[g].VertexCount;
        c.BoneId = ids + g * slots;
        // Every record gets the full slot count, with spare entries marked kUnusedBone.
        for (DWORD s = 0; s < slots; ++s) c.BoneId[s] = s < groups[g].bones.size() ? groups[g].bones[s] : kUnusedBone;
    }

    std::vector<DWORD> newFaceOf(numFaces);
    std::vector<DWORD> oldFaceOf;
    for (const Group& group : groups) oldFaceOf.insert(oldFaceOf.end(), group.faces.begin(), group.faces.end());
    // Inverts the face order: old faces {2, 0, 1} in their new positions give new numbers {1, 2,
    // 0}.
    for (DWORD nf = 0; nf < numFaces; ++nf) newFaceOf[oldFaceOf[nf]] = nf;
    if (request.faceRemap) std::copy(oldFaceOf.begin(), oldFaceOf.end(), request.faceRemap);
    if (request.adjacencyOut) {
        for (DWORD nf = 0; nf < numFaces; ++nf) {
            for (DWORD k = 0; k < 3; ++k) {
                // Neighbours are looked up by old face number while the output is being written,
                // so the two adjacency arrays must not overlap.
                const DWORD old = request.adjacencyIn ? request.adjacencyIn[oldFaceOf[nf] * 3 + k] : kUnusedBone;
                // A neighbour number outside the mesh, including the no-neighbour marker, becomes
                // kUnusedBone.
                request.adjacencyOut[nf * 3 + k] = old < numFaces ? newFaceOf[old] : kUnusedBone;
            }
        }
    }
    // Entry n gives the source vertex that new vertex n was copied from.
    if (request.vertexRemap) {
        *request.vertexRemap = new ID3DXBuffer(vertexSource.size() * sizeof(DWORD));
        std::memcpy((*request.vertexRemap)->GetBufferPointer(), vertexSource.data(), vertexSource.size() * sizeof(DWORD));
    }
    *maxInfluences = request.indexed ? vertexInfluences : slots;
    *numBoneCombinations = static_cast<DWORD>(groups.size());
    *boneCombinationTable = buffer;
    *out = result;
    return d3d::S_OK;
}

}  // namespace

HRESULT ID3DXSkinInfo::ConvertToIndexedBlendedMesh(const ID3DXMesh* mesh, DWORD options, DWORD paletteSize,
                                                   const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                                   ID3DXBuffer** vertexRemap, DWORD* maxVertexInfluences,
                                                   DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable,
                                                   ID3DXMesh** out) const {
    d3d::LogCall("ConvertToIndexedBlendedMesh(" + std::to_string(options) + ", " + std::to_string(paletteSize) + ")");
    Request request{true, paletteSize, options, adjacencyIn, adjacencyOut, faceRemap, vertexRemap};
    return Convert(*this, mesh, request, maxVertexInfluences, numBoneCombinations, boneCombinationTable, out);
}

HRESULT ID3DXSkinInfo::ConvertToBlendedMesh(const ID3DXMesh* mesh, DWORD options, const DWORD* adjacencyIn,
                                            DWORD* adjacencyOut, DWORD* faceRemap, ID3DXBuffer** vertexRemap,
                                            DWORD* maxFaceInfluences, DWORD* numBoneCombinations,
                                            ID3DXBuffer** boneCombinationTable, ID3DXMesh** out) const {
    d3d::LogCall("ConvertToBlendedMesh(" + std::to_string(options) + ")");
    // The palette size of 0 is not read on this path; the slot count comes from the face with the
    // most bones.
    Request request{false, 0, options, adjacencyIn, adjacencyOut, faceRemap, vertexRemap};
    return Convert(*this, mesh, request, maxFaceInfluences, numBoneCombinations, boneCombinationTable, out);
}

}  // namespace dx
