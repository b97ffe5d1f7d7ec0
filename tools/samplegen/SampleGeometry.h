#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace samplegen {

struct Vec3 {
    float x, y, z;
};

// One bone: its parent (-1 for the root) and its offset from the parent in the bind pose.
struct BoneDef {
    std::string name;
    int parent;
    Vec3 offset;
};

using Skeleton = std::vector<BoneDef>;

// The figure skeleton of a body type (1 female, 2 male): about 150 units tall, feet at y 0,
// facing -z. Root "Bip01"; head "Bip01_Head" with "Head_Center"; hands and feet by side.
Skeleton FigureSkeleton(int bodyType);
// Where a bone sits in the bind pose.
Vec3 BonePosition(const Skeleton& skeleton, const std::string& bone);

// An axis-aligned box (figure coordinates) carried rigidly by one bone, drawn with one material;
// the front face (towards -z) may use another.
struct Box {
    std::string bone;
    Vec3 min, max;
    int material = 0;
    int frontMaterial = -1;  // -1: the box's material
};

// A material: flat colour (0xRRGGBB) and the texture file name that carries its slot.
struct Material {
    uint32_t color;
    std::string texture;
};

// A bone turned about an axis ('x', 'y' or 'z') by an angle in degrees at a key time.
struct Turn {
    std::string bone;
    char axis;
    std::vector<std::pair<uint32_t, float>> keys;  // time, degrees
};

// Text X files ("xof 0303txt 0032").
std::string SkeletonX(const Skeleton& skeleton);
// One skinned mesh named meshName over the skeleton's bones that carry its boxes.
std::string MeshX(const std::string& meshName, const Skeleton& skeleton, const std::vector<Box>& boxes,
                  const std::vector<Material>& materials);
// One animation set of matrix keys, each turned bone at its bind offset. The file declares the turned
// bones as empty frames, or carries the whole skeleton (a camera file).
std::string AnimationX(const std::string& setName, const Skeleton& skeleton, const std::vector<Turn>& turns,
                       bool withSkeleton = false);

}  // namespace samplegen
