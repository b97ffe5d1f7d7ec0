/*
 * Turns parsed X file content into plain text, so that a test can compare two parses by comparing
 * two strings, and supplies what such tests feed in: fixture bytes, a binary encoding of a text
 * file and one shared Direct3D device. The text walks the root bones depth first, then the skin
 * meshes, then the animation sets, in the order the content's lists hold them, so a reordered list
 * makes two descriptions differ.
 */
#include "tests/library/xparser/XfileTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "library/xparser/AnimationSet.h"
#include "library/xparser/Bone.h"
#include "library/xparser/SkinMesh.h"
#include "platform/d3d/Device.h"
#include "platform/dx/xfile/XBinary.h"

namespace XP::test {

namespace {

// One line for a bone and then its children, indented one space a level, so that the tree's shape
// is compared along with its names and matrices.
void Describe(std::ostringstream& out, const Bone& bone, int depth) {
    out << std::string(depth, ' ') << "bone '" << bone.mName << "'";
    for (int i = 0; i < 16; ++i) out << ' ' << (&bone.mBindTransform.m[0][0])[i];
    out << '\n';
    for (const Bone* child : bone.mChildren) Describe(out, *child, depth + 1);
}

template <typename Track>
void DescribeTrack(std::ostringstream& out, const char* kind, const Track* track) {
    // An absent track adds no line, while a track without keys still prints its label, so the two
    // stay distinct in the text.
    if (!track) return;
    out << "  " << kind << ':';
    for (const auto& key : track->mKeys) {
        out << ' ' << key.time << '[';
        // Printing the raw floats lets one template serve every track kind: a 12-byte value gives
        // three numbers, a 64-byte one sixteen. A key value must therefore hold nothing but
        // floats.
        const float* v = reinterpret_cast<const float*>(&key.value);
        for (size_t i = 0; i < sizeof(key.value) / sizeof(float); ++i) out << v[i] << ' ';
        out << ']';
    }
    out << '\n';
}

}  // namespace

std::string FixturePath(const std::string& name) {
    const char* root = std::getenv("TAVLIN_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/fixtures/xfile/" + name;
}

std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    std::ostringstream bytes;
    // A fixture that can't be opened gives an empty string, not an error.
    bytes << in.rdbuf();
    return bytes.str();
}

std::string BinaryTwin(const std::string& text) {
    // The figure files' own template, which the parser registers.
    static const std::string kTemplates =
        "xof 0303txt 0032\ntemplate ReferenceFrameName { <1994FD9A-7F0F-4a2a-A8EC-9CE546314409> STRING frameName; }\n";
    return dx::EncodeBinaryX(text, kTemplates);
}

std::string Describe(const XContent& content) {
    std::ostringstream out;
    for (const Bone* root : content.mRootBones) Describe(out, *root, 0);
    for (const SkinMesh* mesh : content.mSkinMeshes) {
        out << "mesh '" << mesh->mName << "' faces " << mesh->mMesh->GetNumFaces() << " vertices "
            << mesh->mMesh->GetNumVertices() << " materials " << mesh->mMaterials.size() << " bones "
            << mesh->mBoneOffsets.size() << '\n';
    }
    for (const AnimationSet* set : content.mAnimationSets) {
        out << "set '" << set->mName << "' length " << set->mLength << '\n';
        for (const BoneAnimation* animation : set->mBoneAnimations) {
            out << " animation '" << animation->mBoneName << "'\n";
            DescribeTrack(out, "rotation", animation->mRotationTrack);
            DescribeTrack(out, "scale", animation->mScaleTrack);
            DescribeTrack(out, "translation", animation->mTranslationTrack);
            DescribeTrack(out, "matrix", animation->mMatrixTrack);
        }
    }
    return out.str();
}

d3d::IDirect3DDevice9* TestDevice() {
    struct Device {
        Device() {
            d3d = d3d::Direct3DCreate9(d3d::D3D_SDK_VERSION);
            d3d::D3DPRESENT_PARAMETERS parameters;
            parameters.BackBufferWidth = 16;
            parameters.BackBufferHeight = 16;
            parameters.BackBufferFormat = d3d::D3DFMT_A8R8G8B8;
            parameters.Windowed = d3d::TRUE;
            if (d3d) d3d->CreateDevice(d3d::D3DADAPTER_DEFAULT, d3d::D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device);
        }
        ~Device() {
            if (device) device->Release();
            if (d3d) d3d->Release();
        }
        // These initialisers run before the constructor's body, so the destructor can tell what
        // was created.
        d3d::IDirect3D9* d3d = nullptr;
        d3d::IDirect3DDevice9* device = nullptr;
    };
    static Device instance;
    // The pointer is lent without a new reference: callers must not release it.
    return instance.device;
}

}  // namespace XP::test
