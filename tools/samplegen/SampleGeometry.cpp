#include "tools/samplegen/SampleGeometry.h"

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
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.') out.pop_back();
    return out == "-0" ? "0" : out;
}

// Row-vector matrix: a turn about the axis, then the offset.
std::array<float, 16> TurnMatrix(char axis, float degrees, Vec3 offset) {
    const float a = degrees * kPi / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, offset.x, offset.y, offset.z, 1};
    if (axis == 'z') {
        m[0] = c, m[1] = s, m[4] = -s, m[5] = c;
    } else if (axis == 'y') {
        m[0] = c, m[2] = -s, m[8] = s, m[10] = c;
    } else {
        m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
    }
    return m;
}

std::string MatrixText(const std::array<float, 16>& m) {
    std::string text;
    for (size_t i = 0; i < m.size(); ++i) text += Num(m[i]) + (i + 1 < m.size() ? "," : "");
    return text;
}

void WriteFrame(std::ostringstream& out, const Skeleton& skeleton, int index, int depth) {
    const std::string pad(static_cast<size_t>(depth), ' ');
    const BoneDef& bone = skeleton[static_cast<size_t>(index)];
    out << pad << "Frame " << bone.name << " {\n";
    out << pad << " FrameTransformMatrix {\n" << pad << "  " << MatrixText(TurnMatrix('z', 0, bone.offset)) << ";;\n"
        << pad << " }\n";
    for (size_t i = 0; i < skeleton.size(); ++i) {
        if (skeleton[i].parent == index) WriteFrame(out, skeleton, static_cast<int>(i), depth + 1);
    }
    out << pad << "}\n";
}

const BoneDef* FindBone(const Skeleton& skeleton, const std::string& name) {
    for (const BoneDef& bone : skeleton) {
        if (bone.name == name) return &bone;
    }
    return nullptr;
}

// The four corners of each face (counter-clockwise seen from outside), its normal and its side.
struct Face {
    std::array<int, 4> corners;  // bits: x, y, z of max
    Vec3 normal;
    bool front;
};
const Face kFaces[6] = {
    {{0, 2, 3, 1}, {0, 0, -1}, true},  {{4, 5, 7, 6}, {0, 0, 1}, false}, {{0, 4, 6, 2}, {-1, 0, 0}, false},
    {{1, 3, 7, 5}, {1, 0, 0}, false},  {{2, 6, 7, 3}, {0, 1, 0}, false}, {{0, 1, 5, 4}, {0, -1, 0}, false},
};

}  // namespace

Skeleton FigureSkeleton(int bodyType) {
    const float shoulder = bodyType == 2 ? 19.0f : 16.0f;
    const float hip = bodyType == 2 ? 9.0f : 8.0f;
    return {
        {"Bip01", -1, {0, 80, 0}},
        {"Bip01_Spine", 0, {0, 10, 0}},
        {"Bip01_Neck", 1, {0, 38, 0}},
        {"Bip01_Head", 2, {0, 4, 0}},
        {"Head_Center", 3, {0, 9, 0}},
        {"Bip01_L_UpperArm", 2, {shoulder, -2, 0}},
        {"Bip01_L_Forearm", 5, {0, -25, 0}},
        {"Bip01_L_Hand", 6, {0, -22, 0}},
        {"Bip01_R_UpperArm", 2, {-shoulder, -2, 0}},
        {"Bip01_R_Forearm", 8, {0, -25, 0}},
        {"Bip01_R_Hand", 9, {0, -22, 0}},
        {"Bip01_L_Thigh", 0, {hip, -4, 0}},
        {"Bip01_L_Calf", 11, {0, -36, 0}},
        {"Bip01_L_Foot", 12, {0, -36, 0}},
        {"Bip01_R_Thigh", 0, {-hip, -4, 0}},
        {"Bip01_R_Calf", 14, {0, -36, 0}},
        {"Bip01_R_Foot", 15, {0, -36, 0}},
    };
}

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
    return out.str();
}

std::string MeshX(const std::string& meshName, const Skeleton& skeleton, const std::vector<Box>& boxes,
                  const std::vector<Material>& materials) {
    std::ostringstream positions, normals, uvs, faces, normalFaces, faceMaterials;
    const size_t vertexCount = boxes.size() * 24;
    const size_t faceCount = boxes.size() * 12;
    std::map<std::string, std::vector<size_t>> bonesVertices;
    size_t vertex = 0;
    size_t face = 0;
    for (const Box& box : boxes) {
        for (const Face& side : kFaces) {
            const size_t first = vertex;
            static const float kU[4] = {0, 0, 1, 1};
            static const float kV[4] = {1, 0, 0, 1};
            for (int k = 0; k < 4; ++k) {
                const int c = side.corners[static_cast<size_t>(k)];
                const Vec3 p{(c & 1) ? box.max.x : box.min.x, (c & 2) ? box.max.y : box.min.y,
                             (c & 4) ? box.max.z : box.min.z};
                const char* end = ++vertex == vertexCount ? ";;\n" : ";,\n";
                positions << " " << Num(p.x) << ";" << Num(p.y) << ";" << Num(p.z) << end;
                normals << "  " << Num(side.normal.x) << ";" << Num(side.normal.y) << ";" << Num(side.normal.z) << end;
                uvs << "  " << Num(kU[k]) << ";" << Num(kV[k]) << end;
                bonesVertices[box.bone].push_back(vertex - 1);
            }
            const int material = side.front && box.frontMaterial >= 0 ? box.frontMaterial : box.material;
            for (const auto& tri : {std::array<size_t, 3>{0, 1, 2}, std::array<size_t, 3>{0, 2, 3}}) {
                const char* end = ++face == faceCount ? ";;\n" : ";,\n";
                const std::string text = "3;" + std::to_string(first + tri[0]) + "," + std::to_string(first + tri[1]) +
                                         "," + std::to_string(first + tri[2]);
                faces << " " << text << end;
                normalFaces << "  " << text << end;
                faceMaterials << "   " << material << (face == faceCount ? ";;\n" : ",\n");
            }
        }
    }
    std::ostringstream out;
    out << "xof 0303txt 0032\n\nMesh " << meshName << " {\n " << vertexCount << ";\n" << positions.str() << " "
        << faceCount << ";\n" << faces.str();
    out << " MeshNormals {\n  " << vertexCount << ";\n" << normals.str() << "  " << faceCount << ";\n"
        << normalFaces.str() << " }\n";
    out << " MeshTextureCoords {\n  " << vertexCount << ";\n" << uvs.str() << " }\n";
    out << " MeshMaterialList {\n  " << materials.size() << ";\n  " << faceCount << ";\n" << faceMaterials.str();
    for (const Material& material : materials) {
        const float r = static_cast<float>((material.color >> 16) & 0xFF) / 255.0f;
        const float g = static_cast<float>((material.color >> 8) & 0xFF) / 255.0f;
        const float b = static_cast<float>(material.color & 0xFF) / 255.0f;
        out << "  Material {\n   " << Num(r) << ";" << Num(g) << ";" << Num(b) << ";1.0;;\n   0.0;\n"
            << "   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n   TextureFilename {\n    \""
            << material.texture << "\";\n   }\n  }\n";
    }
    out << " }\n";
    out << " XSkinMeshHeader {\n  1;\n  1;\n  " << bonesVertices.size() << ";\n }\n";
    for (const auto& [bone, vertices] : bonesVertices) {
        const Vec3 at = BonePosition(skeleton, bone);
        out << " SkinWeights {\n  \"" << bone << "\";\n  " << vertices.size() << ";\n";
        for (size_t i = 0; i < vertices.size(); ++i) out << "  " << vertices[i] << (i + 1 < vertices.size() ? ",\n" : ";\n");
        for (size_t i = 0; i < vertices.size(); ++i) out << "  1.0" << (i + 1 < vertices.size() ? ",\n" : ";\n");
        out << "  " << MatrixText(TurnMatrix('z', 0, {-at.x, -at.y, -at.z})) << ";;\n }\n";
    }
    out << "}\n";
    return out.str();
}

std::string AnimationX(const std::string& setName, const Skeleton& skeleton, const std::vector<Turn>& turns,
                       bool withSkeleton) {
    std::ostringstream out;
    if (withSkeleton) {
        out << SkeletonX(skeleton);
    } else {
        out << "xof 0303txt 0032\n\n";
        std::set<std::string> declared;
        for (const Turn& turn : turns) {
            if (declared.insert(turn.bone).second) out << "Frame " << turn.bone << " {\n}\n";
        }
    }
    out << "\nAnimationSet " << setName << " {\n";
    for (const Turn& turn : turns) {
        const BoneDef* bone = FindBone(skeleton, turn.bone);
        const Vec3 offset = bone ? bone->offset : Vec3{0, 0, 0};
        out << " Animation {\n  {" << turn.bone << "}\n  AnimationKey {\n   4;\n   " << turn.keys.size() << ";\n";
        for (size_t i = 0; i < turn.keys.size(); ++i) {
            out << "   " << turn.keys[i].first << ";16;" << MatrixText(TurnMatrix(turn.axis, turn.keys[i].second, offset))
                << (i + 1 < turn.keys.size() ? ";;,\n" : ";;;\n");
        }
        out << "  }\n }\n";
    }
    out << "}\n";
    return out.str();
}

}  // namespace samplegen
