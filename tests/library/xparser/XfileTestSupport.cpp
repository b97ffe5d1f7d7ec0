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
#include "platform/dx/xfile/XTokenizer.h"

namespace XP::test {

namespace {

void Put16(std::string& out, uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
void Put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

void PutNumbers(std::string& out, const std::vector<dx::XToken>& run) {
    size_t i = 0;
    while (i < run.size()) {
        const bool floats = run[i].kind == dx::XToken::Float;
        size_t end = i;
        while (end < run.size() && (run[end].kind == dx::XToken::Float) == floats) ++end;
        Put16(out, floats ? 7 : 6);
        Put32(out, static_cast<uint32_t>(end - i));
        for (; i < end; ++i) {
            if (floats) {
                const float f = static_cast<float>(run[i].number);
                out.append(reinterpret_cast<const char*>(&f), 4);
            } else {
                Put32(out, static_cast<uint32_t>(run[i].integer));
            }
        }
    }
}

void Describe(std::ostringstream& out, const Bone& bone, int depth) {
    out << std::string(depth, ' ') << "bone '" << bone.mName << "'";
    for (int i = 0; i < 16; ++i) out << ' ' << (&bone.mBindTransform.m[0][0])[i];
    out << '\n';
    for (const Bone* child : bone.mChildren) Describe(out, *child, depth + 1);
}

template <typename Track>
void DescribeTrack(std::ostringstream& out, const char* kind, const Track* track) {
    if (!track) return;
    out << "  " << kind << ':';
    for (const auto& key : track->mKeys) {
        out << ' ' << key.time << '[';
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
    bytes << in.rdbuf();
    return bytes.str();
}

std::string BinaryTwin(const std::string& text) {
    static const std::map<std::string, uint16_t> kKeywords = {
        {"template", 31}, {"WORD", 40}, {"DWORD", 41}, {"FLOAT", 42}, {"DOUBLE", 43}, {"CHAR", 44},
        {"UCHAR", 45},    {"SWORD", 46}, {"SDWORD", 47}, {"VOID", 48}, {"STRING", 49}, {"array", 52}};
    static const std::string kPuncts = "{}()[]<>.,;";
    std::string out = "xof 0303bin 0032";
    dx::XTokenizer tokens(std::string_view(text).substr(16), false, false);
    dx::XToken token;
    std::vector<dx::XToken> run;
    while (tokens.Next(&token)) {
        if (token.kind == dx::XToken::Integer || token.kind == dx::XToken::Float) {
            run.push_back(token);
            continue;
        }
        if (token.IsSeparator() && !run.empty()) continue;  // lists carry no separators
        PutNumbers(out, run);
        run.clear();
        switch (token.kind) {
            case dx::XToken::Name:
                if (const auto keyword = kKeywords.find(token.text); keyword != kKeywords.end()) {
                    Put16(out, keyword->second);
                } else {
                    Put16(out, 1);
                    Put32(out, static_cast<uint32_t>(token.text.size()));
                    out += token.text;
                }
                break;
            case dx::XToken::String:
                Put16(out, 2);
                Put32(out, static_cast<uint32_t>(token.text.size()));
                out += token.text;
                break;
            case dx::XToken::Guid:
                Put16(out, 5);
                out.append(reinterpret_cast<const char*>(&token.guid.Data1), 4);
                out.append(reinterpret_cast<const char*>(&token.guid.Data2), 2);
                out.append(reinterpret_cast<const char*>(&token.guid.Data3), 2);
                out.append(reinterpret_cast<const char*>(token.guid.Data4), 8);
                break;
            default:
                Put16(out, static_cast<uint16_t>(10 + kPuncts.find(token.punct)));
                break;
        }
    }
    PutNumbers(out, run);
    return out;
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
        d3d::IDirect3D9* d3d = nullptr;
        d3d::IDirect3DDevice9* device = nullptr;
    };
    static Device instance;
    return instance.device;
}

}  // namespace XP::test
