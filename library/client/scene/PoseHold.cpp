/*
 * Decides whether a figure's pose has changed visibly since the last kept one, and puts the kept
 * pose back if not. Hold gathers the current bones and measures how far the boxes round their
 * vertices have moved in pixels; it then keeps the new pose or restores the old. The comparison is
 * with the kept pose, not the previous frame, so slow motion adds up until it passes the limit.
 * mKeptBones and mKeptPose run in parallel, mKeptSlots finds an index by matrix address, and
 * mLeaves caches the boxes.
 */
#include "library/client/scene/PoseHold.h"

#include <algorithm>
#include <cstring>

#include "library/client/resource/MeshNode.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/RoleModelSet.h"
#include "library/xparser/Bone.h"
#include "platform/dx/Math.h"

namespace tavlin {

namespace {

// Parent first, then children in order. The order matters, because bone lists are later compared
// element by element.
void CollectTree(XP::Bone& bone, std::vector<XP::Bone*>& bones) {
    bones.push_back(&bone);
    for (XP::Bone* child : bone.mChildren) CollectTree(*child, bones);
}

// The fixed order of the three lists also fixes the running leaf index by which Moved finds its
// cached boxes.
template <class Visit>
void ForEachModel(const RoleModelSet& models, Visit visit) {
    for (const auto* list : {&models.GetBones(), &models.GetMeshes(), &models.GetPropBones()}) {
        for (Model3d* model : *list) visit(*model);
    }
}

// The pixel a bone-space point lands on; false behind the eye.
bool ToPixel(const dx::D3DXVECTOR3& point, const dx::D3DXMATRIX& transform, win::SIZE viewport, float& x,
             float& y) {
    dx::D3DXVECTOR4 clip;
    dx::D3DXVec3Transform(&clip, &point, &transform);
    // Written as a negation so that a NaN is rejected too.
    if (!(clip.w > 1e-6f)) return false;
    // From -1..1 to pixels, with y flipped. For a 200 x 100 viewport and x = 1, y = 1, w = 2, the
    // result is (0.5 + 1) * 0.5 * 200 = 150 and (1 - 0.5) * 0.5 * 100 = 25.
    x = (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(viewport.cx);
    y = (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(viewport.cy);
    return true;
}

}  // namespace

void PoseHold::CollectBones(const RoleModelSet& models) {
    mBones.clear();
    ForEachModel(models, [&](Model3d& model) {
        if (XP::Bone* root = model.GetRootBone()) CollectTree(*root, mBones);
    });
}

// The address map is rebuilt only when the list of bones differs, while the matrices are copied on
// each call. The keys are the addresses of the bones' combined transforms, which Moved looks up by
// the leaf's bone slots.
void PoseHold::Keep() {
    if (mKeptBones != mBones) {
        mKeptBones = mBones;
        mKeptSlots.clear();
        for (size_t i = 0; i < mKeptBones.size(); ++i)
            mKeptSlots.emplace(&mKeptBones[i]->mCombinedTransform, i);
    }
    mKeptPose.resize(mKeptBones.size());
    for (size_t i = 0; i < mKeptBones.size(); ++i) mKeptPose[i] = mKeptBones[i]->mCombinedTransform;
}

// With no kept bones, the next WouldMove answers true, so the next Hold keeps a fresh pose.
void PoseHold::Forget() {
    mKeptBones.clear();
    mKeptPose.clear();
    mKeptSlots.clear();
}

// Gives one box per bone round the vertices it influences. The boxes are in bone space, where they
// do not depend on the pose, so they can be reused between frames. Null means the leaf cannot be
// measured, which Moved counts as movement. The pointer holds until mLeaves is next resized.
const PoseHold::LeafBoxes* PoseHold::BoxesOf(const MeshNode& leaf, size_t index) {
    const d3d::ComPtr<dx::ID3DXSkinInfo> skin = leaf.GetSkinInfo();
    const d3d::ComPtr<dx::ID3DXMesh> mesh = leaf.GetOrgMesh();
    if (!skin || !mesh) return nullptr;
    // The index alone is not enough: a different leaf or skin at the same place makes the entry be
    // built again.
    if (index < mLeaves.size() && mLeaves[index].leaf == &leaf && mLeaves[index].skin == skin.Get())
        return &mLeaves[index];
    if (index >= mLeaves.size()) mLeaves.resize(index + 1);
    LeafBoxes& entry = mLeaves[index];
    entry = {&leaf, skin.Get(), {}, {}};
    const d3d::DWORD bones = skin->GetNumBones();
    entry.boxes.resize(bones);
    entry.used.assign(bones, false);
    void* data = nullptr;
    if (d3d::FAILED(mesh->LockVertexBuffer(d3d::D3DLOCK_READONLY, &data)) || !data) {
        // Clears the key so that the next call tries again instead of taking the unfilled entry
        // for a valid one.
        entry.leaf = nullptr;
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t stride = mesh->GetNumBytesPerVertex();
    const d3d::DWORD count = mesh->GetNumVertices();
    std::vector<d3d::DWORD> vertices;
    std::vector<float> weights;
    for (d3d::DWORD bone = 0; bone < bones; ++bone) {
        const d3d::DWORD influences = skin->GetNumBoneInfluences(bone);
        vertices.resize(influences);
        weights.resize(influences);
        if (influences == 0 || d3d::FAILED(skin->GetBoneInfluence(bone, vertices.data(), weights.data())))
            continue;
        const dx::D3DXMATRIX* offset = leaf.GetBoneOffsetMatrix(bone);
        if (!offset) continue;
        Box& box = entry.boxes[bone];
        for (d3d::DWORD i = 0; i < influences; ++i) {
            // Leaves out indices past the end of the mesh, vertices too small to hold a position,
            // and weights that are zero, negative or NaN.
            if (vertices[i] >= count || stride < sizeof(dx::D3DXVECTOR3) || !(weights[i] > 0.0f)) continue;
            dx::D3DXVECTOR3 point;
            // The position is read from the first bytes of the vertex.
            std::memcpy(&point, bytes + static_cast<size_t>(vertices[i]) * stride, sizeof point);
            dx::D3DXVec3TransformCoord(&point, &point, offset);  // into the bone's space
            if (!entry.used[bone]) {
                // Starts from the first point, so the box encloses nothing but real vertices.
                // Bones whose flag stays false are skipped by Moved.
                box = {point, point};
                entry.used[bone] = true;
            }
            dx::D3DXVec3Minimize(&box.low, &box.low, &point);
            dx::D3DXVec3Maximize(&box.high, &box.high, &point);
        }
    }
    mesh->UnlockVertexBuffer();
    return &entry;
}

// Answers true at the first box corner that moved by at least the given number of pixels, and also
// for whatever it cannot measure: when in doubt, the pose counts as new. Squares are compared to
// avoid a root: with a limit of 0.5, a shift of (0.3, 0.3) gives 0.18 < 0.25 and stays, while
// (0.4, 0.4) gives 0.32 and moves.
bool PoseHold::Moved(const RoleModelSet& models, const dx::D3DXMATRIX& viewProjection, win::SIZE viewport,
                     float pixels) {
    const float limit = pixels * pixels;
    bool moved = false;
    size_t index = 0;
    ForEachModel(models, [&](Model3d& model) {
        MeshContainer* tree = model.GetMesh();
        // ForEachModel cannot be stopped from here, so the remaining models are passed over once
        // the answer is known.
        if (moved || !tree) return;
        const std::unique_ptr<MeshIterator> leaves = tree->CreateIterator();
        for (MeshNode* leaf = leaves->First(); leaf && !moved; leaf = leaves->Next(), ++index) {
            const LeafBoxes* boxes = BoxesOf(*leaf, index);
            if (!boxes) {
                moved = true;
                break;
            }
            for (size_t bone = 0; bone < boxes->boxes.size() && !moved; ++bone) {
                if (!boxes->used[bone]) continue;
                const dx::D3DXMATRIX* slot = leaf->GetBoneSlot(static_cast<unsigned>(bone));
                const auto kept = slot ? mKeptSlots.find(slot) : mKeptSlots.end();
                // A matrix that is not among the kept bones has nothing to be compared with.
                if (kept == mKeptSlots.end()) {
                    moved = true;
                    break;
                }
                const dx::D3DXMATRIX& was = mKeptPose[kept->second];
                if (was == *slot) continue;
                // Both poses go through the current camera, so a change of camera alone does not
                // count as movement.
                const dx::D3DXMATRIX before = was * viewProjection;
                const dx::D3DXMATRIX now = *slot * viewProjection;
                const Box& box = boxes->boxes[bone];
                for (int corner = 0; corner < 8 && !moved; ++corner) {
                    // The three bits of the number choose low or high per axis: corner 5 is binary
                    // 101, so high x, low y, high z.
                    const dx::D3DXVECTOR3 point{(corner & 1) ? box.high.x : box.low.x,
                                                (corner & 2) ? box.high.y : box.low.y,
                                                (corner & 4) ? box.high.z : box.low.z};
                    float x0, y0, x1, y1;
                    if (!ToPixel(point, before, viewport, x0, y0) || !ToPixel(point, now, viewport, x1, y1)) {
                        moved = true;
                    } else {
                        moved = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) >= limit;
                    }
                }
            }
        }
    });
    // Drops entries of leaves that no longer exist. Only a walk that ran to its end knows the true
    // number of leaves, hence the check of moved.
    if (!moved && index < mLeaves.size()) mLeaves.resize(index);
    return moved;
}

// The order of the tests matters: Moved runs only when the current bones are the kept ones and the
// viewport has an area. The kept pose is left as it is, but mBones is refreshed.
bool PoseHold::WouldMove(const RoleModelSet& models, const dx::D3DXMATRIX& viewProjection, win::SIZE viewport,
                         float pixels) {
    CollectBones(models);
    return mBones.empty() || mBones != mKeptBones || viewport.cx <= 0 || viewport.cy <= 0 ||
           Moved(models, viewProjection, viewport, pixels);
}

void PoseHold::Restore() {
    // The kept pointers are followed only if they equal the list gathered last, so call
    // CollectBones or WouldMove first.
    if (mBones != mKeptBones) return;
    for (size_t i = 0; i < mKeptBones.size(); ++i) mKeptBones[i]->mCombinedTransform = mKeptPose[i];
}

// False means the current pose is new and has been kept; true means the bones again hold the kept
// pose. If an animation drifts 0.2, 0.4 and then 0.6 pixels from the kept pose with a limit of
// 0.5, the first two calls restore it and the third keeps the new one.
bool PoseHold::Hold(const RoleModelSet& models, const dx::D3DXMATRIX& viewProjection, win::SIZE viewport,
                    float pixels) {
    if (WouldMove(models, viewProjection, viewport, pixels)) {
        Keep();
        return false;
    }
    Restore();
    return true;
}

}  // namespace tavlin
