/*
 * Builds skinned figure meshes by spinning ring profiles around an axis and writes skeletons,
 * meshes and animations as DirectX .x text. FigureSkeleton gives a rest pose without turns, and
 * Chain or Rigid makes the weight function that Build calls for each vertex it places. Append can
 * join several built parts into one mesh before MeshX writes it. MeshX and AnimationX find bones
 * by name, so the names in weights and turns must match those of the skeleton passed in. Matrices
 * are row-major for row vectors, with the offset in the last row.
 */
#include "tools/samplegen/SampleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace samplegen {

namespace {

constexpr float kPi = 3.14159265358979f;

// Up to four decimals, without trailing zeros; never "-0".
std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(v));
    std::string out = text;
    // The printed text has a decimal point, so only zeros after it are cut: "100.0000" becomes
    // "100." here and "100" once the point goes.
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.') out.pop_back();
    // A tiny negative such as -0.00001 prints as "-0.0000" and has been cut to "-0" by now.
    return out == "-0" ? "0" : out;
}

Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// A vector of no length has no direction, so it gives straight up; callers get a unit vector
// without a division by zero.
Vec3 Normalized(Vec3 a) {
    const float l = Length(a);
    return l > 0 ? Scale(a, 1.0f / l) : Vec3{0, 1, 0};
}

using Matrix = std::array<float, 16>;

// With row vectors the left matrix acts first: Multiply(a, b) applies a and then b.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) m[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    return m;
}

// Row-vector matrix: a turn about the axis.
Matrix AxisTurn(char axis, float degrees) {
    const float a = degrees * kPi / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    Matrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // At 90 degrees a turn about z takes x to y, one about y takes z to x, and one about x takes y
    // to z. A letter other than 'z' or 'y' counts as x.
    if (axis == 'z') {
        m[0] = c, m[1] = s, m[4] = -s, m[5] = c;
    } else if (axis == 'y') {
        m[0] = c, m[2] = -s, m[8] = s, m[10] = c;
    } else {
        m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
    }
    return m;
}

// Turns about x, y and z in that order, then the offset.
Matrix PoseMatrix(Vec3 degrees, Vec3 offset) {
    Matrix m = Multiply(Multiply(AxisTurn('x', degrees.x), AxisTurn('y', degrees.y)), AxisTurn('z', degrees.z));
    // The product of pure turns has zeros in its last row, so writing the offset there is the same
    // as moving after the turn. The bone thus turns about its own origin.
    m[12] = offset.x, m[13] = offset.y, m[14] = offset.z;
    return m;
}

// A space after every separator that has none: some readers take "1;;" or "0,1" for one word.
std::string Spaced(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Text in quotes, such as a texture name, must stay as it is, so separators inside it get
        // no space.
        if (text[i] == '"') quoted = !quoted;
        const bool separator = !quoted && (text[i] == ',' || text[i] == ';');
        // "0,1" becomes "0, 1" and "1;;" before a line end becomes "1; ;". A second run changes
        // nothing, which AnimationX needs because it passes SkeletonX's text through again.
        if (separator && i + 1 < text.size() && text[i + 1] != ' ' && text[i + 1] != '\n') out += ' ';
    }
    return out;
}

// Gives the sixteen numbers without a closing mark; callers add the semicolons that their template
// needs.
std::string MatrixText(const std::array<float, 16>& m) {
    std::string text;
    for (size_t i = 0; i < m.size(); ++i) text += Num(m[i]) + (i + 1 < m.size() ? "," : "");
    return text;
}

// Writes the bone's frame with its children nested inside. Each matrix is relative to the parent
// frame, so the bone's own offset goes in unchanged.
void WriteFrame(std::ostringstream& out, const Skeleton& skeleton, int index, int depth) {
    const std::string pad(static_cast<size_t>(depth), ' ');
    const BoneDef& bone = skeleton[static_cast<size_t>(index)];
    out << pad << "Frame " << bone.name << " {\n";
    out << pad << " FrameTransformMatrix {\n" << pad << "  " << MatrixText(PoseMatrix({0, 0, 0}, bone.offset)) << ";;\n"
        << pad << " }\n";
    // Children are found by their parent index, in list order. The parent links must not form a
    // loop, or the recursion would not end.
    for (size_t i = 0; i < skeleton.size(); ++i) {
        if (skeleton[i].parent == index) WriteFrame(out, skeleton, static_cast<int>(i), depth + 1);
    }
    out << pad << "}\n";
}

// Returns the first bone of that name or null. The pointer leads into the skeleton itself, so it
// lasts only as long as that list is unchanged.
const BoneDef* FindBone(const Skeleton& skeleton, const std::string& name) {
    for (const BoneDef& bone : skeleton) {
        if (bone.name == name) return &bone;
    }
    return nullptr;
}

}  // namespace

// Each row holds a name, the parent's position in this list and the offset from that parent.
// Inserting or moving a row means renumbering the parents that follow. Body type 2 gets wider
// shoulders and hips; other values share the narrower figure.
Skeleton FigureSkeleton(int bodyType) {
    const float shoulder = bodyType == 2 ? 15.0f : 13.0f;
    const float hip = bodyType == 2 ? 7.5f : 7.0f;
    return {
        {"Bip01", -1, {0, 50, 0}},
        {"Bip01_Spine", 0, {0, 5, 0}},
        {"Bip01_Neck", 1, {0, 27, 0}},
        {"Bip01_Head", 2, {0, 3, 0}},
        {"Head_Center", 3, {0, 22, 0}},
        {"Bip01_L_UpperArm", 2, {shoulder, -3, 0}},
        {"Bip01_L_Forearm", 5, {0, -17, 0}},
        {"Bip01_L_Hand", 6, {0, -15, 0}},
        {"Bip01_R_UpperArm", 2, {-shoulder, -3, 0}},
        {"Bip01_R_Forearm", 8, {0, -17, 0}},
        {"Bip01_R_Hand", 9, {0, -15, 0}},
        {"Bip01_L_Thigh", 0, {hip, -3, 0}},
        {"Bip01_L_Calf", 11, {0, -21, 0}},
        {"Bip01_L_Foot", 12, {0, -20, 0}},
        {"Bip01_R_Thigh", 0, {-hip, -3, 0}},
        {"Bip01_R_Calf", 14, {0, -21, 0}},
        {"Bip01_R_Foot", 15, {0, -20, 0}},
    };
}

// Adds the offsets from the bone up to its root, which is enough because the rest pose has no
// turns. Bip01_Head comes to y = 3 + 27 + 5 + 50 = 85. An unknown name gives the origin.
Vec3 BonePosition(const Skeleton& skeleton, const std::string& name) {
    Vec3 at{0, 0, 0};
    for (const BoneDef* bone = FindBone(skeleton, name); bone;
         bone = bone->parent < 0 ? nullptr : &skeleton[static_cast<size_t>(bone->parent)]) {
        at.x += bone->offset.x, at.y += bone->offset.y, at.z += bone->offset.z;
    }
    return at;
}

std::string SkeletonX(const Skeleton& skeleton) {
    std::ostringstream out;
    out << "xof 0303txt 0032\n\n";
    for (size_t i = 0; i < skeleton.size(); ++i) {
        if (skeleton[i].parent < 0) WriteFrame(out, skeleton, static_cast<int>(i), 0);
    }
    return Spaced(out.str());
}

// The name is captured by copy, so the returned function can outlive the argument.
Rig Rigid(const std::string& bone) {
    return [bone](const Vec3&) { return std::vector<Weight>{{bone, 1.0f}}; };
}

// Weights a point by how far it lies along the straight line from the first bone to the last. The
// list must not be empty, and its bones should advance along that line. The result holds copies
// and does not need the skeleton afterwards.
Rig Chain(const Skeleton& skeleton, const std::vector<std::string>& bones, float blend) {
    const Vec3 first = BonePosition(skeleton, bones.front());
    Vec3 dir{0, 1, 0};
    if (bones.size() > 1) dir = Normalized(Sub(BonePosition(skeleton, bones.back()), first));
    std::vector<float> along;
    for (const std::string& bone : bones) along.push_back(Dot(Sub(BonePosition(skeleton, bone), first), dir));
    return [bones, along, blend, first, dir](const Vec3& p) {
        const float s = Dot(Sub(p, first), dir);
        // Picks the last bone whose start the point has reached; points before the first bone stay
        // with the first.
        size_t k = 0;
        while (k + 1 < along.size() && s >= along[k + 1]) ++k;
        // The nearest inner joint within the blend: the child takes half at the joint, all beyond it.
        for (size_t j = 1; j < along.size(); ++j) {
            // Signed distance past joint j. With a blend of zero each joint is skipped here, so
            // the division below is not reached and the weights switch sharply.
            const float d = s - along[j];
            if (std::fabs(d) >= blend) continue;
            // The sine eases the child's share from 0 at -blend to 1 at +blend. With blend 4 and d
            // = 2 the child gets about 0.854 and the parent 0.146, so the two sum to 1.
            const float child = 0.5f + 0.5f * std::sin(d / blend * kPi / 2);
            return std::vector<Weight>{{bones[j - 1], 1.0f - child}, {bones[j], child}};
        }
        return std::vector<Weight>{{bones[k], 1.0f}};
    };
}

void MeshData::Append(const MeshData& other) {
    // Must be read before the insert: the other mesh's indices start at zero and have to move past
    // the vertices already here. Material numbers are kept, so both meshes must share one material
    // list.
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (MeshTriangle t : other.triangles) triangles.push_back({t.a + base, t.b + base, t.c + base, t.material});
}

// Gives stacks + 1 rings from the bottom pole to the top; stacks must be at least 1. With centre
// 107, radii.y 10 and 4 stacks the heights are 97, about 99.93, 107, about 114.07 and 117.
std::vector<Ring> EllipsoidRings(float centre, Vec3 radii, int stacks, float shift) {
    std::vector<Ring> rings;
    for (int i = 0; i <= stacks; ++i) {
        const float a = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(stacks);
        // The float cosine at a pole is not exactly zero, while Build recognises a pole by radii
        // equal to zero.
        const float c = i == 0 || i == stacks ? 0.0f : std::cos(a);
        rings.push_back({centre + radii.y * std::sin(a), radii.x * c, radii.z * c, shift});
    }
    return rings;
}

// Places a grid of vertices, joins it with triangles, then drops the vertices no triangle uses.
// The uv function is optional; rig, keep and material are called without a check.
MeshData Build(const Lathe& lathe) {
    const int rings = static_cast<int>(lathe.rings.size());
    const int slices = lathe.slices;
    // Axis frame: along, across (x) and the third direction.
    const bool forward = lathe.axis == 'z';
    auto place = [&](const Ring& ring, float angle) {
        const float a = ring.rx * std::sin(angle);
        const float b = ring.shift + ring.rz * std::cos(angle);
        return forward ? Vec3{lathe.base.x + a, lathe.base.y + b, lathe.base.z + ring.at}
                       : Vec3{lathe.base.x + a, lathe.base.y + ring.at, lathe.base.z + b};
    };
    auto centre = [&](const Ring& ring) {
        return forward ? Vec3{lathe.base.x, lathe.base.y + ring.shift, lathe.base.z + ring.at}
                       : Vec3{lathe.base.x, lathe.base.y + ring.at, lathe.base.z + ring.shift};
    };
    const Vec3 axis = forward ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    auto angleOf = [&](int j) { return 2 * kPi * static_cast<float>(j) / static_cast<float>(slices); };
    // The ring number is clamped so that the slopes at both ends use the end ring itself. The
    // slice needs no clamp, as the angle wraps round.
    auto at = [&](int i, int j) { return place(lathe.rings[static_cast<size_t>(std::clamp(i, 0, rings - 1))], angleOf(j)); };
    MeshData mesh;
    for (int i = 0; i < rings; ++i) {
        const Ring& ring = lathe.rings[static_cast<size_t>(i)];
        // The last column repeats the first position, so the default u can run from 0 to 1 without
        // jumping back across the seam.
        for (int j = 0; j <= slices; ++j) {
            MeshVertex v;
            v.position = at(i, j);
            const bool pole = ring.rx == 0 && ring.rz == 0;
            if (pole) {
                // All points of a pole ring coincide and give no slope. The first ring therefore
                // faces back along the axis and other poles face forward, which expects rings
                // listed in axis order.
                v.normal = i == 0 ? Scale(axis, -1) : axis;
            } else {
                const Vec3 around = Sub(at(i, j + 1), at(i, j - 1));
                const Vec3 up = Sub(at(i + 1, j), at(i - 1, j));
                v.normal = Normalized(Cross(up, around));
                // The cross product's sign depends on the ring order and the axis, so it is
                // flipped to point away from the ring's centre.
                if (Dot(v.normal, Sub(v.position, centre(ring))) < 0) v.normal = Scale(v.normal, -1);
            }
            if (lathe.uv) {
                const auto uv = lathe.uv(v.position);
                v.u = uv[0], v.v = uv[1];
            } else {
                v.u = static_cast<float>(j) / static_cast<float>(slices);
                v.v = 1.0f - static_cast<float>(i) / static_cast<float>(rings - 1);
            }
            v.weights = lathe.rig(v.position);
            mesh.vertices.push_back(v);
        }
    }
    // A row holds slices + 1 vertices: with 8 slices, ring 2 and slice 3 give 2 * 9 + 3 = 21.
    auto index = [&](int i, int j) { return static_cast<uint32_t>(i * (slices + 1) + j); };
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        const Vec3& pa = mesh.vertices[a].position;
        const Vec3& pb = mesh.vertices[b].position;
        const Vec3& pc = mesh.vertices[c].position;
        // Its length is twice the triangle's area, so a triangle with two corners on one pole
        // comes out near zero.
        const Vec3 n = Cross(Sub(pb, pa), Sub(pc, pa));
        if (Length(n) < 1e-6f) return;  // at a pole
        const Vec3 mid = Scale(Add(Add(pa, pb), pc), 1.0f / 3.0f);
        // The test is on the middle of the triangle, so triangles are kept or dropped whole and a
        // cut edge follows the grid.
        if (!lathe.keep(mid)) return;
        const Vec3 smooth = Add(Add(mesh.vertices[a].normal, mesh.vertices[b].normal), mesh.vertices[c].normal);
        // Front faces wind clockwise as seen from outside.
        if (Dot(n, smooth) < 0) std::swap(b, c);
        mesh.triangles.push_back({a, b, c, lathe.material(mid, Normalized(smooth))});
    };
    for (int i = 0; i + 1 < rings; ++i) {
        for (int j = 0; j < slices; ++j) {
            // Each grid cell is split in two along the same diagonal; next to a pole one half
            // collapses and add drops it.
            add(index(i, j), index(i, j + 1), index(i + 1, j + 1));
            add(index(i, j), index(i + 1, j + 1), index(i + 1, j));
        }
    }
    // Only the vertices the kept triangles use.
    std::vector<int64_t> renumber(mesh.vertices.size(), -1);
    MeshData used;
    for (MeshTriangle t : mesh.triangles) {
        // The loop works on a copy of the triangle and rewrites its corners in place. A vertex
        // gets its new number at first use, and -1 marks one not yet taken.
        for (uint32_t* corner : {&t.a, &t.b, &t.c}) {
            if (renumber[*corner] < 0) {
                renumber[*corner] = static_cast<int64_t>(used.vertices.size());
                used.vertices.push_back(mesh.vertices[*corner]);
            }
            *corner = static_cast<uint32_t>(renumber[*corner]);
        }
        used.triangles.push_back(t);
    }
    return used;
}

// Each triangle's material must be an index into the materials list, since the numbers are written
// out as they are.
std::string MeshX(const std::string& meshName, const Skeleton& skeleton, const MeshData& mesh,
                  const std::vector<Material>& materials) {
    std::ostringstream out;
    const size_t vertexCount = mesh.vertices.size();
    const size_t faceCount = mesh.triangles.size();
    // List entries are parted by commas and the last one takes the closing mark instead.
    auto end = [](size_t i, size_t count, const char* last) { return i + 1 < count ? ",\n" : last; };
    out << "xof 0303txt 0032\n\nMesh " << meshName << " {\n " << vertexCount << ";\n";
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vec3& p = mesh.vertices[i].position;
        out << " " << Num(p.x) << ";" << Num(p.y) << ";" << Num(p.z) << ";" << end(i, vertexCount, ";\n");
    }
    std::ostringstream faces;
    faces << faceCount << ";\n";
    for (size_t i = 0; i < faceCount; ++i) {
        const MeshTriangle& t = mesh.triangles[i];
        faces << "  3;" << t.a << "," << t.b << "," << t.c << ";" << end(i, faceCount, ";\n");
    }
    out << " " << faces.str();
    out << " MeshNormals {\n  " << vertexCount << ";\n";
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vec3& n = mesh.vertices[i].normal;
        out << "  " << Num(n.x) << ";" << Num(n.y) << ";" << Num(n.z) << ";" << end(i, vertexCount, ";\n");
    }
    // Each vertex has its own normal under the same index, so the face list for normals is the one
    // already written.
    out << "  " << faces.str() << " }\n";
    out << " MeshTextureCoords {\n  " << vertexCount << ";\n";
    for (size_t i = 0; i < vertexCount; ++i) {
        out << "  " << Num(mesh.vertices[i].u) << ";" << Num(mesh.vertices[i].v) << ";" << end(i, vertexCount, ";\n");
    }
    out << " }\n";
    out << " MeshMaterialList {\n  " << materials.size() << ";\n  " << faceCount << ";\n";
    for (size_t i = 0; i < faceCount; ++i) out << "  " << mesh.triangles[i].material << end(i, faceCount, ";\n");
    // Splits 0xRRGGBB into parts from 0 to 1: 0xFF8000 gives 1, 0.502 and 0. Higher bits are
    // ignored.
    auto rgb = [](uint32_t color) {
        return Num(static_cast<float>((color >> 16) & 0xFF) / 255.0f) + ";" +
               Num(static_cast<float>((color >> 8) & 0xFF) / 255.0f) + ";" + Num(static_cast<float>(color & 0xFF) / 255.0f);
    };
    for (const Material& material : materials) {
        out << "  Material {\n   " << rgb(material.color) << ";1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   "
            << rgb(material.emissive) << ";;\n   TextureFilename {\n    \"" << material.texture << "\";\n   }\n  }\n";
    }
    out << " }\n";
    // Turns the weights around, from bones per vertex to vertices per bone, as SkinWeights needs
    // them. Only bones that hold a weight get a block.
    std::map<std::string, std::vector<std::pair<size_t, float>>> bonesVertices;
    size_t perVertex = 1;
    for (size_t i = 0; i < vertexCount; ++i) {
        perVertex = std::max(perVertex, mesh.vertices[i].weights.size());
        for (const Weight& w : mesh.vertices[i].weights) bonesVertices[w.bone].emplace_back(i, w.weight);
    }
    // Header values are the most bones on one vertex, the most on one face and the bone count. A
    // face has three vertices, so 2 per vertex allows 6 per face, capped at 12.
    out << " XSkinMeshHeader {\n  " << perVertex << ";\n  " << std::min<size_t>(perVertex * 3, 12) << ";\n  "
        << bonesVertices.size() << ";\n }\n";
    for (const auto& [bone, vertices] : bonesVertices) {
        const Vec3 at = BonePosition(skeleton, bone);
        out << " SkinWeights {\n  \"" << bone << "\";\n  " << vertices.size() << ";\n";
        // Indices and weights are two parallel lists, so both loops must keep the same order.
        for (size_t i = 0; i < vertices.size(); ++i) out << "  " << vertices[i].first << end(i, vertices.size(), ";\n");
        for (size_t i = 0; i < vertices.size(); ++i) out << "  " << Num(vertices[i].second) << end(i, vertices.size(), ";\n");
        // This matrix takes a mesh point into the bone's own space. As the rest pose has no turns,
        // undoing it is just the negative position: -85 in y for Bip01_Head.
        out << "  " << MatrixText(PoseMatrix({0, 0, 0}, {-at.x, -at.y, -at.z})) << ";;\n }\n";
    }
    out << "}\n";
    return Spaced(out.str());
}

// Writes one Animation block per turn, with the skeleton's frames in the same text if asked for.
std::string AnimationX(const std::string& setName, const Skeleton& skeleton, const std::vector<Turn>& turns,
                       bool withSkeleton) {
    std::ostringstream out;
    if (withSkeleton) {
        // SkeletonX already begins with the file header, so only the other branch writes one.
        out << SkeletonX(skeleton);
    } else {
        out << "xof 0303txt 0032\n\n";
        std::set<std::string> declared;
        for (const Turn& turn : turns) {
            // The animations refer to frames by name, so each bone is declared once as an empty
            // frame even when several turns use it.
            if (declared.insert(turn.bone).second) out << "Frame " << turn.bone << " {\n}\n";
        }
    }
    out << "\nAnimationSet " << setName << " {\n";
    for (const Turn& turn : turns) {
        const BoneDef* bone = FindBone(skeleton, turn.bone);
        const Vec3 offset = bone ? bone->offset : Vec3{0, 0, 0};
        // A matrix key replaces the frame's whole transform, so it must include the bone's rest
        // offset; with the shift alone the bone would fall onto its parent. A bone missing from
        // the skeleton uses a zero offset.
        auto at = [&](const Key& key) { return Vec3{offset.x + key.shift.x, offset.y + key.shift.y, offset.z + key.shift.z}; };
        out << " Animation {\n  {" << turn.bone << "}\n  AnimationKey {\n   4;\n   " << turn.keys.size() << ";\n";
        for (size_t i = 0; i < turn.keys.size(); ++i) {
            out << "   " << turn.keys[i].time << ";16;" << MatrixText(PoseMatrix(turn.keys[i].degrees, at(turn.keys[i])))
                << (i + 1 < turn.keys.size() ? ";;,\n" : ";;;\n");
        }
        out << "  }\n }\n";
    }
    out << "}\n";
    return Spaced(out.str());
}

}  // namespace samplegen
