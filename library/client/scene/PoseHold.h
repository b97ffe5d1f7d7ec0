#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/d3d/Types.h"
#include "platform/dx/Matrix.h"
#include "platform/dx/Vector.h"

namespace XP {
class Bone;
}

namespace tavlin {

class MeshNode;
class RoleModelSet;

// Keeps the pose a figure was last let through with, and gives it back to the bones while a new pose
// would move no point of the figure's skinned meshes by a pixel on the screen: the frame then looks as
// the one drawn and need not be drawn again. Motion adds up against the kept pose, so every change of a
// pixel or more comes through. Main thread only.
class PoseHold {
public:
    // After the bones of the models were posed. viewProjection maps the posed (world) points to clip
    // space, viewport is the picture's size in pixels. True when the bones took the kept pose back;
    // otherwise the pose they have is kept from now on.
    bool Hold(const RoleModelSet& models, const dx::D3DXMATRIX& viewProjection, win::SIZE viewport,
              float pixels);
    // Whether the bones' pose would be let through (Hold false), without keeping it.
    bool WouldMove(const RoleModelSet& models, const dx::D3DXMATRIX& viewProjection, win::SIZE viewport,
                   float pixels);
    // The bones take the kept pose (the one they had after the last Hold) back; nothing when the bones
    // last looked at are not those kept.
    void Restore();
    // The next pose is let through and kept.
    void Forget();

private:
    struct Box {
        dx::D3DXVECTOR3 low, high;
    };
    // The box, in the bone's own space, of the vertices each skin bone of a leaf moves (unused when it
    // moves none).
    struct LeafBoxes {
        const MeshNode* leaf = nullptr;
        const void* skin = nullptr;
        std::vector<Box> boxes;
        std::vector<bool> used;
    };

    // The bones of the models' trees, in the order the figure's look lists them.
    void CollectBones(const RoleModelSet& models);
    // Whether a point of some leaf would move by `pixels` or more from the kept pose; true also when a
    // leaf cannot be measured.
    bool Moved(const RoleModelSet& models, const dx::D3DXMATRIX& viewProjection, win::SIZE viewport,
               float pixels);
    const LeafBoxes* BoxesOf(const MeshNode& leaf, size_t index);
    void Keep();

    std::vector<XP::Bone*> mBones;  // this tick's
    std::vector<XP::Bone*> mKeptBones;
    std::vector<dx::D3DXMATRIX> mKeptPose;
    std::unordered_map<const dx::D3DXMATRIX*, size_t> mKeptSlots;  // a bone's transform to its kept pose
    std::vector<LeafBoxes> mLeaves;
};

}  // namespace tavlin
