/*
 * Parses model files from fixtures and from text built in place, then checks the bones, skinned
 * meshes and animation sets that arrive in an XContent. A parse adds to the content it is given,
 * so tests that parse repeatedly either count on the sum or call Release in between. Further tests
 * compare binary files with their text form, check which texture names are opened, and feed in
 * malformed or oversized input. Failures are judged by the return value together with the captured
 * log.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "library/xparser/AnimationSet.h"
#include "library/xparser/Bone.h"
#include "library/xparser/SkinMesh.h"
#include "library/xparser/XParser.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/xparser/XfileTestSupport.h"

namespace XP {
namespace {

using test::FixturePath;
using test::TestDevice;

// Holds one content for the whole test and releases it at the end, also when an assertion leaves
// the test early. Each call creates a new parser, so only the content carries over from one parse
// to the next.
class XParserTest : public ::testing::Test {
protected:
    ~XParserTest() override { mContent.Release(); }

    bool Parse(const std::string& fixture, d3d::IDirect3DDevice9* device = TestDevice()) {
        return XParser().Parse(FixturePath(fixture), &mContent, device);
    }
    // Passes the length explicitly instead of relying on a terminating zero.
    bool ParseText(const std::string& text, d3d::IDirect3DDevice9* device = TestDevice()) {
        return XParser().ParseMemory(text.data(), text.size(), &mContent, device);
    }

    tavlin::test::LogCapture mLog;
    XContent mContent;
};

TEST_F(XParserTest, NestedFramesBuildTheBoneTreeInFileOrder) {
    ASSERT_TRUE(Parse("skeleton.x"));
    ASSERT_EQ(mContent.mRootBones.size(), 2u);  // the Frame inside a Material is not decoded
    Bone* bip = mContent.mRootBones[0];
    EXPECT_EQ(bip->mName, "Bip01");
    EXPECT_EQ(mContent.mRootBones[1]->mName, "Camera");
    ASSERT_EQ(bip->mChildren.size(), 3u);
    EXPECT_EQ(bip->mChildren[0]->mName, "Bip01_Spine");
    // A frame without a name is kept as a bone with an empty name. It holds its place among the
    // children, but FindBone("") does not return it.
    EXPECT_EQ(bip->mChildren[1]->mName, "");
    EXPECT_EQ(bip->mChildren[2]->mName, "Bip01_L_Arm");
    EXPECT_EQ(bip->mChildren[0]->mChildren.at(0)->mName, "Bip01_Head");
    EXPECT_FLOAT_EQ(bip->mBindTransform._42, 10.0f);
    EXPECT_EQ(bip->mLocalTransform, bip->mBindTransform);
    EXPECT_TRUE(dx::D3DXMatrixIsIdentity(&bip->mChildren[2]->mBindTransform));  // no FrameTransformMatrix
    EXPECT_EQ(bip->FindBone("Bip01_Head"), bip->mChildren[0]->mChildren[0]);
    EXPECT_EQ(bip->FindBone(""), nullptr);
    EXPECT_EQ(bip->FindBone("NotABone"), nullptr);

    D3DXMATRIX identity;
    dx::D3DXMatrixIdentity(&identity);
    // The argument is the matrix above the root. With the identity, the combined transforms are
    // built from the frames' own matrices alone.
    bip->UpdateHierarchy(identity);
    const D3DXMATRIX& head = bip->mChildren[0]->mChildren[0]->mCombinedTransform;
    EXPECT_FLOAT_EQ(head._42, 15.0f);  // 3 + 2 + 10
    EXPECT_FLOAT_EQ(head._11, 2.0f);
}

TEST_F(XParserTest, SkinnedMeshesCarryTheirFields) {
    ASSERT_TRUE(Parse("skinned.x"));
    ASSERT_EQ(mContent.mSkinMeshes.size(), 3u);
    ASSERT_EQ(mContent.mRootBones.size(), 1u);
    const SkinMesh& body = *mContent.mSkinMeshes[0];
    EXPECT_EQ(body.mName, "BodyMesh");
    EXPECT_EQ(body.mMeshDataType, 1);
    EXPECT_EQ(body.mMesh->GetNumFaces(), 3u);     // the quad becomes two triangles
    EXPECT_EQ(body.mMesh->GetNumVertices(), 7u);  // two corners split for their other normal
    EXPECT_EQ(body.mMesh->GetFVF(), d3d::D3DFVF_XYZ | d3d::D3DFVF_NORMAL | d3d::D3DFVF_TEX1);
    ASSERT_EQ(body.mMaterials.size(), 2u);
    EXPECT_STREQ(body.mMaterials[0].pTextureFilename, "skin.bmp");
    EXPECT_EQ(body.mMaterials[1].pTextureFilename, nullptr);
    EXPECT_FLOAT_EQ(body.mMaterials[1].MatD3D.Diffuse.b, 0.9f);
    EXPECT_FLOAT_EQ(body.mMaterials[0].MatD3D.Power, 5.0f);
    EXPECT_EQ(body.mTextures.size(), 2u);
    // Each row is material, first face, face count, first vertex, vertex count. Material 0 has one
    // face and vertices 4 to 6, material 1 has two faces and vertices 0 to 3, which adds up to the
    // 3 faces and 7 vertices above.
    const std::vector<dx::D3DXATTRIBUTERANGE> table = {{0, 0, 1, 4, 3}, {1, 1, 2, 0, 4}};
    EXPECT_EQ(body.mAttributeTable, table);
    // Three entries per face, one for each edge, with 0xFFFFFFFF where there is no neighbour. Face
    // 0 touches face 1, and face 1 touches faces 0 and 2. Faces 0 and 1 count as neighbours
    // although they belong to different materials.
    EXPECT_EQ(body.mAdjacency, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 1, 0xFFFFFFFF, 0, 2, 1, 0xFFFFFFFF,
                                                      0xFFFFFFFF}));
    ASSERT_TRUE(body.mSkinInfo);
    EXPECT_EQ(body.mSkinInfo->GetNumBones(), 2u);
    EXPECT_STREQ(body.mSkinInfo->GetBoneName(1), "Bip01_Spine");
    ASSERT_EQ(body.mBoneOffsets.size(), 2u);
    EXPECT_FLOAT_EQ(body.mBoneOffsets[0]._42, -10.0f);
    // There is one slot per bone, null until the mesh is bound to a skeleton. The parser does not
    // bind it, even when the same file holds the bones.
    EXPECT_EQ(body.mBoneSlots, (std::vector<D3DXMATRIX*>{nullptr, nullptr}));
    EXPECT_EQ(body.mBoneWorkMatrices.size(), 2u);
    ASSERT_TRUE(body.mSkinningWorkMesh);
    // The work mesh must be an object of its own, or writing skinned vertices to it would
    // overwrite the mesh they are computed from.
    EXPECT_NE(body.mSkinningWorkMesh.Get(), body.mMesh.Get());

    // Skin information without any bones is logged as an error, but the mesh is still kept.
    const SkinMesh& unbound = *mContent.mSkinMeshes[1];
    ASSERT_TRUE(unbound.mSkinInfo);
    EXPECT_EQ(unbound.mSkinInfo->GetNumBones(), 0u);
    EXPECT_TRUE(unbound.mBoneWorkMatrices.empty());
    EXPECT_TRUE(mLog.Has(tavlin::LogLevel::Error, "无绑骨啊"));

    const SkinMesh& plain = *mContent.mSkinMeshes[2];
    EXPECT_FALSE(plain.mSkinInfo);
    EXPECT_FALSE(plain.mSkinningWorkMesh);
    // A mesh without materials gets one default, white in diffuse and ambient and black in
    // emissive, along with a null texture, so materials and textures still match in number.
    ASSERT_EQ(plain.mMaterials.size(), 1u);
    EXPECT_EQ(plain.mMaterials[0].MatD3D.Diffuse, (d3d::D3DCOLORVALUE{1, 1, 1, 1}));
    EXPECT_EQ(plain.mMaterials[0].MatD3D.Ambient, (d3d::D3DCOLORVALUE{1, 1, 1, 1}));
    EXPECT_EQ(plain.mMaterials[0].MatD3D.Emissive, (d3d::D3DCOLORVALUE{0, 0, 0, 0}));
    EXPECT_EQ(plain.mTextures, (std::vector<d3d::ComPtr<d3d::IDirect3DTexture9>>{nullptr}));
    EXPECT_TRUE(mLog.Has(tavlin::LogLevel::Error, "没有材质"));
}

// Texture names are opened below the current folder, as the program's folder is current at run time.
TEST_F(XParserTest, TexturesLoadRelativeToTheCurrentFolderOnly) {
    // The current folder belongs to the whole process. It is put back before the first ASSERT,
    // since a failing ASSERT returns at once and would leave later tests in the wrong folder; the
    // results wait in two bools until then.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(FixturePath("skinned.x")).parent_path());
    const bool parsed = Parse("skinned.x");
    const std::string refused = "xof 0303txt 0032\nMesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
                                "MeshMaterialList { 4; 1; 0;; ";
    std::string text = refused;
    // A step to the parent folder, an absolute path, a drive letter, and a parent step hidden
    // behind backslashes. The doubled backslashes are C++ escapes, so the file text has single
    // ones.
    for (const char* name : {"../xfile/skin.bmp", "/etc/skin.bmp", "C:\\skin.bmp", "sub\\..\\skin.bmp"}) {
        text += std::string("Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { \"") +
                name + "\"; } } ";
    }
    text += "} }";
    const bool parsedRefused = ParseText(text);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(parsed && parsedRefused);
    // Three meshes come from skinned.x and one from the text, which makes the mesh with the
    // refused names number 3.
    ASSERT_EQ(mContent.mSkinMeshes.size(), 4u);
    const SkinMesh& body = *mContent.mSkinMeshes[0];
    ASSERT_TRUE(body.mTextures[0]);
    d3d::D3DSURFACE_DESC desc;
    body.mTextures[0]->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 2u);
    // The second material names no texture, so its slot is null, but the slot exists and keeps the
    // indices aligned.
    EXPECT_FALSE(body.mTextures[1]);
    const SkinMesh& bad = *mContent.mSkinMeshes[3];
    ASSERT_EQ(bad.mTextures.size(), 4u);
    // A refused name costs only the texture: the mesh loads, the slot stays null and the material
    // still carries the name as written.
    for (const auto& texture : bad.mTextures) EXPECT_FALSE(texture);
    EXPECT_STREQ(bad.mMaterials[2].pTextureFilename, "C:\\skin.bmp");
    EXPECT_TRUE(mLog.Has(tavlin::LogLevel::Error, "texture name refused: ../xfile/skin.bmp"));
    EXPECT_TRUE(mLog.Has(tavlin::LogLevel::Error, "texture name refused: sub\\..\\skin.bmp"));
}

TEST_F(XParserTest, ACloneSharesTheMeshAndHasUnboundSlots) {
    ASSERT_TRUE(Parse("skinned.x"));
    SkinMesh& body = *mContent.mSkinMeshes[0];
    D3DXMATRIX bound;
    // Binds one slot of the original, so the test can tell a clone with fresh slots from one that
    // copied them.
    body.mBoneSlots[0] = &bound;
    std::unique_ptr<SkinMesh> clone(body.Clone());
    EXPECT_EQ(clone->mMesh.Get(), body.mMesh.Get());
    EXPECT_EQ(clone->mSkinInfo.Get(), body.mSkinInfo.Get());
    EXPECT_EQ(clone->mBoneSlots, (std::vector<D3DXMATRIX*>{nullptr, nullptr}));
    EXPECT_EQ(clone->mBoneWorkMatrices.size(), 2u);
    EXPECT_STREQ(clone->mMaterials[0].pTextureFilename, "skin.bmp");
    // The text is equal but the pointer differs: each mesh has its own copy of the name, so it
    // does not depend on the other one staying alive.
    EXPECT_NE(clone->mMaterials[0].pTextureFilename, body.mMaterials[0].pTextureFilename);
}

TEST_F(XParserTest, WithoutADeviceMeshesAreNotDecoded) {
    // A null device is not an error. The parse succeeds and delivers the bones, leaving out only
    // the meshes.
    ASSERT_TRUE(Parse("skinned.x", nullptr));
    EXPECT_TRUE(mContent.mSkinMeshes.empty());
    EXPECT_EQ(mContent.mRootBones.size(), 1u);
}

TEST_F(XParserTest, AnimationSetsNameTheirBonesAndKeepEveryKeyType) {
    ASSERT_TRUE(Parse("animation.x"));
    ASSERT_EQ(mContent.mAnimationSets.size(), 2u);
    const AnimationSet& walk = *mContent.mAnimationSets[0];
    EXPECT_EQ(walk.mName, "Walk");
    EXPECT_EQ(walk.mLength, 1500u);  // the type-3 key at 9000 adds nothing
    ASSERT_EQ(walk.mBoneAnimations.size(), 3u);
    const BoneAnimation& bip = *walk.mBoneAnimations[0];
    EXPECT_EQ(bip.mBoneName, "Bip01");
    ASSERT_TRUE(bip.mMatrixTrack);
    EXPECT_EQ(bip.mMatrixTrack->mKeys.size(), 3u);
    EXPECT_FLOAT_EQ(bip.mMatrixTrack->mKeys[2].value._41, 8.0f);
    EXPECT_EQ(bip.mMatrixTrack->mKeyType, kMatrixKey);

    const BoneAnimation& spine = *walk.mBoneAnimations[1];
    EXPECT_EQ(spine.mBoneName, "Bip01_Spine");
    // Separate keys fill one track per kind and leave the matrix track null, the reverse of the
    // animation above.
    ASSERT_TRUE(spine.mRotationTrack && spine.mScaleTrack && spine.mTranslationTrack);
    EXPECT_EQ(spine.mMatrixTrack, nullptr);
    // Written w, x, y, z; kept x, y, z, w.
    EXPECT_EQ(spine.mRotationTrack->mKeys[0].value, D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(spine.mRotationTrack->mKeys[1].value, D3DXQUATERNION(1, 0, 0, 0));
    EXPECT_EQ(spine.mScaleTrack->mKeys[0].value, D3DXVECTOR3(2, 2, 2));
    EXPECT_EQ(spine.mTranslationTrack->mKeys[1].time, 50u);
    EXPECT_EQ(spine.mTranslationTrack->mKeys[1].value, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(walk.mBoneAnimations[2]->mBoneName, "Bip01_Head");  // the last name child wins

    const AnimationSet& idle = *mContent.mAnimationSets[1];
    EXPECT_EQ(idle.mLength, 40u);
    EXPECT_EQ(idle.mBoneAnimations[0]->mBoneName, "Bip01");
    ASSERT_TRUE(idle.mBoneAnimations[0]->mTranslationTrack);
    EXPECT_EQ(idle.mBoneAnimations[0]->mTranslationTrack->mKeys.at(0).time, 30u);  // the second track of a type
    // An animation that names no bone is kept with an empty name rather than dropped.
    EXPECT_EQ(idle.mBoneAnimations[1]->mBoneName, "");
}

TEST_F(XParserTest, BinaryTwinsParseIdentically) {
    for (const char* fixture : {"skeleton.x", "skinned.x", "animation.x"}) {
        const std::string text = test::ReadFixture(fixture);
        XContent binary;
        const std::string twin = test::BinaryTwin(text);
        ASSERT_TRUE(XParser().ParseMemory(twin.data(), twin.size(), &binary, TestDevice())) << fixture;
        ASSERT_TRUE(ParseText(text)) << fixture;
        // Compares a description of the contents, since the objects and their pointers differ
        // between the two parses.
        EXPECT_EQ(test::Describe(binary), test::Describe(mContent)) << fixture;
        // Two empty descriptions would be equal as well, so this makes sure that something was
        // compared.
        EXPECT_FALSE(test::Describe(binary).empty());
        binary.Release();
        // Without this, the next fixture would be added to the objects of the last one and the
        // descriptions would no longer match.
        mContent.Release();
    }
}

TEST_F(XParserTest, TwoParsesGiveIndependentContents) {
    XContent second;
    ASSERT_TRUE(Parse("skeleton.x"));
    ASSERT_TRUE(XParser().Parse(FixturePath("skeleton.x"), &second, TestDevice()));
    ASSERT_EQ(second.mRootBones.size(), mContent.mRootBones.size());
    // Equal descriptions alone would also fit two contents that share their bones, so the pointers
    // must differ too.
    EXPECT_NE(second.mRootBones[0], mContent.mRootBones[0]);
    EXPECT_EQ(test::Describe(second), test::Describe(mContent));
    // The fixture releases only its own content, so this one is released by hand.
    second.Release();
}

TEST_F(XParserTest, AMissingFileFailsWithOneErrorLine) {
    EXPECT_FALSE(Parse("no-such-file.x"));
    // Exactly one error line: a failure must not be reported again by each caller on the way out.
    ASSERT_EQ(std::count_if(mLog.Lines().begin(), mLog.Lines().end(),
                            [](const auto& line) { return line.level == tavlin::LogLevel::Error; }),
              1);
    EXPECT_TRUE(mLog.Has(tavlin::LogLevel::Error, "openfile fail " + FixturePath("no-such-file.x")));
    EXPECT_EQ(mLog.Lines().front().function, "XP::XParser::Open(): ");
}

TEST_F(XParserTest, AFileWithOnlyAHeaderAndTemplatesIsEmpty) {
    // Templates and the Header object describe the format and produce no objects, so the parse
    // succeeds and the content stays empty.
    EXPECT_TRUE(ParseText("xof 0303txt 0032\ntemplate Extra { <11111111-2222-3333-4444-555555555555> DWORD a; }\n"
                          "Header { 1; 0; 1; }\n"));
    EXPECT_TRUE(mContent.mRootBones.empty() && mContent.mSkinMeshes.empty() && mContent.mAnimationSets.empty());
}

// Malformed downloads: the file fails to open, or the broken object is left out with a log line.
TEST_F(XParserTest, MalformedFilesFailOrSkipWithALogLine) {
    // Ends after the face count of 1, so each case supplies the face and whatever follows it.
    // Frame A is intact and comes before the broken mesh.
    const std::string mesh = "xof 0303txt 0032\nFrame A { }\nMesh Bad { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; ";
    struct Case {
        std::string text;
        bool opens;
        const char* log;
    };
    // In the cases that open, one detail contradicts the mesh of three vertices: a face uses
    // vertex 7, a face has two corners, the face points to material 3 of 1, there are two texture
    // coordinates for three vertices, or a weight belongs to vertex 9. The largest float is about
    // 3.4e38, which is why 1e39 serves as the value that is not finite; it is tried in positions,
    // normals, texture coordinates, weights, bone offsets and frame matrices.
    const Case cases[] = {
        {"xof 0303txt 0032\nFrame A { FrameTransformMatrix { 1.0; } }", false, "openfile fail"},
        {"xof 0303txt 0032\nMesh M { 4000000000; }", false, "openfile fail"},
        {"xof 0303txt 0032\nUnknown A { }", false, "openfile fail"},
        {"xof 0303zip 0032", false, "openfile fail"},
        {"xof 0303bin 0032\x06\x00\xff\xff\xff\x7f", false, "openfile fail"},
        {mesh + "3;0,1,7;; }", true, "not loaded"},
        {mesh + "2;0,1;; }", true, "not loaded"},
        {mesh + "3;0,1,2;; MeshMaterialList { 1; 1; 3;; } }", true, "not loaded"},
        {mesh + "3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }", true, "not loaded"},
        {mesh + "3;0,1,2;; SkinWeights { \"A\"; 1; 9; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }", true,
         "not loaded"},
        // Geometry that is not finite (1e39 reads as infinity) never reaches the rasteriser.
        {"xof 0303txt 0032\nMesh Bad { 3; 0;0;0;, 1e39;0;0;, 0;1;0;; 1; 3;0,1,2;; }", true, "not loaded"},
        {mesh + "3;0,1,2;; MeshNormals { 1; 0;0;-1e39;; 1; 3;0,0,0;; } }", true, "not loaded"},
        {mesh + "3;0,1,2;; MeshTextureCoords { 3; 0;0;, 1;1e39;, 0;1;; } }", true, "not loaded"},
        {mesh + "3;0,1,2;; SkinWeights { \"A\"; 1; 0; 1e39; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }", true,
         "not loaded"},
        {mesh + "3;0,1,2;; SkinWeights { \"A\"; 1; 0; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1e39;; } }", true,
         "not loaded"},
        {"xof 0303txt 0032\nFrame A { FrameTransformMatrix { 1e39,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }", true,
         "not finite"},
    };
    for (const Case& c : cases) {
        // Many cases expect the same message, so a line left from the case before would hide a
        // missing one.
        mLog.Clear();
        EXPECT_EQ(ParseText(c.text), c.opens) << c.text;
        EXPECT_TRUE(mLog.Has(tavlin::LogLevel::Error, c.log)) << c.text;
        EXPECT_TRUE(mContent.mSkinMeshes.empty()) << c.text;
        mContent.Release();
    }
}

// Files past the limits fail quickly with a log line instead of costing memory and time.
TEST_F(XParserTest, FilesPastTheLimitsFail) {
    const std::string header = "xof 0303txt 0032\n";
    std::string millionFrames = header;
    // Each frame takes only seven characters, so about 7 MB of text asks for a million objects.
    // This case runs with the default limits.
    for (int i = 0; i < 1000000; ++i) millionFrames += "Frame{}";
    // The bone has no weights at all, yet it counts towards the limit on skin bones.
    const std::string skin = "SkinWeights { \"A\"; 0;;; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } ";
    const std::string twoBones = header + "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; " + skin + skin + "}";
    struct Case {
        std::string text;
        XParser::Limits limits;
        const char* log;
    };
    // The second limit is for frames and the third for skin bones. The second case puts three
    // frames and a reference to A against a first limit of 3; the third has three frames where 2
    // are allowed, and the last has two bones where 1 is allowed.
    const Case cases[] = {
        {millionFrames, {}, "openfile fail"},
        {header + "Frame A { Frame B { } } Frame C { { A } }", {3, 10, 10}, "openfile fail"},
        {header + "Frame A { Frame B { } } Frame C { }", {10, 2, 10}, "too many frames"},
        {twoBones, {10, 10, 1}, "too many skin bones"},
    };
    for (const Case& c : cases) {
        mLog.Clear();
        EXPECT_FALSE(XParser(c.limits).ParseMemory(c.text.data(), c.text.size(), &mContent, TestDevice()));
        EXPECT_TRUE(mLog.Has(tavlin::LogLevel::Error, c.log)) << c.log;
        // A failed parse may leave some bones behind, but not more than the limit on frames.
        EXPECT_LE(mContent.mRootBones.size(), c.limits.maxFrames);
        EXPECT_TRUE(mContent.mSkinMeshes.empty());
        mContent.Release();
    }
    // Within the limits the same files parse.
    const std::string frames = header + "Frame A { Frame B { } } Frame C { }";
    // Three frames with a limit of 3, then two bones with a limit of 2: the limits are inclusive.
    EXPECT_TRUE(XParser({10, 3, 10}).ParseMemory(frames.data(), frames.size(), &mContent, TestDevice()));
    EXPECT_TRUE(XParser({10, 10, 2}).ParseMemory(twoBones.data(), twoBones.size(), &mContent, TestDevice()));
    // Both parses went into the same content, and only the second file has a mesh.
    EXPECT_EQ(mContent.mSkinMeshes.size(), 1u);
}

}  // namespace
}  // namespace XP
