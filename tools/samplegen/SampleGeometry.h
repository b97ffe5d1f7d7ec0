#pragma once

#include <array>
#include <cstdint>
#include <functional>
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

// The figure skeleton of a body type (1 female, 2 male): a cartoon figure about 130 units tall with a
// head a third of that, feet at y 0, facing -z, arms hanging. Root "Bip01"; head "Bip01_Head" with
// "Head_Center"; arms, legs, hands and feet by side.
Skeleton FigureSkeleton(int bodyType);
// Where a bone sits in the bind pose.
Vec3 BonePosition(const Skeleton& skeleton, const std::string& bone);

// A vertex's share of one bone's movement.
struct Weight {
    std::string bone;
    float weight;
};
// The bones that move a point of the bind pose, weights summing to 1.
using Rig = std::function<std::vector<Weight>(const Vec3&)>;

// Moves every point with one bone.
Rig Rigid(const std::string& bone);
// Moves a point with the bones of a chain (parent to child, the bind pose a straight line of them):
// the bone of the segment it lies beside, blended half and half at each joint over `blend` units.
Rig Chain(const Skeleton& skeleton, const std::vector<std::string>& bones, float blend);

struct MeshVertex {
    Vec3 position, normal;
    float u, v;
    std::vector<Weight> weights;
};
struct MeshTriangle {
    uint32_t a, b, c;
    int material;
};
// Triangles over smooth-shaded vertices, each vertex skinned.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<MeshTriangle> triangles;
    void Append(const MeshData& other);
};

// One ring of a surface of revolution: its height on the axis, its radii across (x) and along (z)
// and how far it sits off the axis towards z.
struct Ring {
    float at;
    float rx, rz;
    float shift = 0;
};

// A smooth surface of revolution about an axis through `base`: 'y' (upright, rings in the x-z plane)
// or 'z' (facing forward, rings in the x-y plane, `rz` then across y). Rings from the lowest; a ring of
// radius 0 closes the end. u runs once around (starting at the back, the front at 0.5), v down the
// rings from the top. `material` picks each triangle's material from its centre and normal.
struct Lathe {
    Vec3 base{0, 0, 0};
    char axis = 'y';
    std::vector<Ring> rings;
    int slices = 16;
    Rig rig;
    std::function<int(const Vec3& centre, const Vec3& normal)> material = [](const Vec3&, const Vec3&) { return 0; };
    // Triangles whose centre this rejects are left out (an open cap, a cut-out face).
    std::function<bool(const Vec3& centre)> keep = [](const Vec3&) { return true; };
    // Texture coordinates of a point instead of the wrap-around ones (a face projected from the front).
    std::function<std::array<float, 2>(const Vec3&)> uv;
};
MeshData Build(const Lathe& lathe);
// An ellipsoid's rings: `stacks` + 1 rings from the bottom pole to the top one.
std::vector<Ring> EllipsoidRings(float centre, Vec3 radii, int stacks, float shift = 0);

// A material: diffuse colour (0xRRGGBB), emissive colour, and the texture file name that carries its slot.
struct Material {
    uint32_t color;
    std::string texture;
    uint32_t emissive = 0;
};

// A bone's pose at a key time: turns about x, then y, then z (degrees), and a shift of its bind offset.
struct Key {
    uint32_t time;
    Vec3 degrees;
    Vec3 shift{0, 0, 0};
};
struct Turn {
    std::string bone;
    std::vector<Key> keys;
};

// Text X files ("xof 0303txt 0032"), a space after every separator.
std::string SkeletonX(const Skeleton& skeleton);
// One skinned mesh named meshName over the skeleton's bones that move its vertices.
std::string MeshX(const std::string& meshName, const Skeleton& skeleton, const MeshData& mesh,
                  const std::vector<Material>& materials);
// One animation set of matrix keys, each turned bone at its bind offset. The file declares the turned
// bones as empty frames, or carries the whole skeleton (a camera file).
std::string AnimationX(const std::string& setName, const Skeleton& skeleton, const std::vector<Turn>& turns,
                       bool withSkeleton = false);

}  // namespace samplegen
