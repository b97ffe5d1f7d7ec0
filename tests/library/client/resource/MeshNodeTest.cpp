/*
 * Checks the mesh tree: leaves that hold textures by slot, containers that own children, and the
 * calls a leaf makes when it renders. A material finds its texture through the number in its file
 * name, which is also the slot that SetTexture fills. Changes to textures, matrices and flags feed
 * both the drawing and the shared look, which a leaf keeps until one of them changes. The device
 * hook supplies the device and records its calls, so rendering is compared as a list of text
 * lines.
 */
#include <gtest/gtest.h>

#include "library/client/resource/Meshex.h"
#include "library/client/resource/SkinMeshStrategy.h"
#include "library/client/resource/SkinningData.h"
#include "library/client/resource/TextureNode.h"
#include "tests/library/client/resource/DrawableTestSupport.h"

namespace tavlin::test {
namespace {

class MeshNodeTest : public ::testing::Test {
protected:
    // Makes a leaf on one quad. The materials decide how many texture lookups it has; by default
    // there is a single default one.
    std::unique_ptr<Meshex> Leaf(const std::vector<TestMaterial>& materials = {{}}) {
        return std::make_unique<Meshex>(MakeRecord(hook.device.Get(), QuadVertices(), QuadFaces(), {0, 0}, materials));
    }
    std::shared_ptr<TextureNode> Texture(const std::string& name) {
        d3d::ComPtr<d3d::IDirect3DTexture9> texture;
        hook.device->CreateTexture(4, 4, 1, 0, d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_MANAGED, &texture, nullptr);
        return std::make_shared<TextureNode>(name, texture);
    }

    DeviceHook hook;
};

TEST(TextureSlotTest, SlotIsTheNumberAtPositionsTwoAndThree) {
    struct Case {
        const char* name;
        int slot;
    };
    // Positions count from zero, so "ab20x" is read from its third character. A name that ends too
    // early or has no digits there gives 0, and a single digit is enough, as in "ab7".
    for (const Case& c : {Case{"ab20x", 20}, Case{"ab7", 7}, Case{"ab", 0}, Case{"abcd", 0}, Case{"a", 0}, Case{"", 0},
                          Case{"tx20.tga", 20}}) {
        EXPECT_EQ(c.slot, TextureSlotOfName(c.name)) << c.name;
    }
}

TEST_F(MeshNodeTest, EachMaterialTakesTheSlotOfItsOwnTextureFile) {
    // The first material names no file, so filling slot 20 must leave it without a texture and
    // without a matrix.
    auto leaf = Leaf({TestMaterial{nullptr}, TestMaterial{"tx20.tga"}});
    const auto face = Texture("tx20.tga");
    leaf->SetTexture(20, face);
    EXPECT_FALSE(leaf->GetMaterialTexture(0));
    EXPECT_EQ(nullptr, leaf->GetMaterialTextureMatrix(0));
    EXPECT_EQ(face->texture, leaf->GetMaterialTexture(1));
    ASSERT_NE(nullptr, leaf->GetMaterialTextureMatrix(1));
    EXPECT_TRUE(dx::D3DXMatrixIsIdentity(leaf->GetMaterialTextureMatrix(1)));
    EXPECT_NE(nullptr, leaf->GetMaterial(1));
    // An index past the last material gives null.
    EXPECT_EQ(nullptr, leaf->GetMaterial(2));
}

TEST_F(MeshNodeTest, SlotMatrixStartsAsTheTexturesAndSurvivesANewTexture) {
    auto leaf = Leaf({TestMaterial{"ab20.tga"}});
    dx::D3DXMATRIX scaled;
    dx::D3DXMatrixScaling(&scaled, 2, 2, 1);
    // The slot has no texture yet, so this matrix has no effect: the next check finds none, and
    // the first texture later brings its own.
    leaf->SetTextureMatrix(20, &scaled);
    EXPECT_EQ(nullptr, leaf->GetMaterialTextureMatrix(0));
    auto first = Texture("ab20.tga");
    dx::D3DXMatrixTranslation(&first->matrix, 0.5f, 0, 0);
    leaf->SetTexture(20, first);
    EXPECT_EQ(first->matrix, *leaf->GetMaterialTextureMatrix(0));
    leaf->SetTextureMatrix(20, &scaled);
    // The slot is already filled, so the new texture must not replace the matrix set by hand one
    // line earlier.
    leaf->SetTexture(20, Texture("ab20b.tga"));
    EXPECT_EQ(scaled, *leaf->GetMaterialTextureMatrix(0));
}

TEST_F(MeshNodeTest, FreshLeafFlagsAndClones) {
    auto leaf = Leaf({TestMaterial{"ab20.tga"}});
    EXPECT_EQ(0, leaf->GetRenderFlag(1));
    EXPECT_EQ(1, leaf->GetRenderFlag(2));
    EXPECT_EQ(0, leaf->GetRenderFlag(5));
    leaf->SetRenderFlag(1, 1);
    leaf->SetTexture(20, Texture("ab20.tga"));
    // Handed over as a raw pointer that the test does not delete. The leaf and its clone share it,
    // and it must outlive whichever of them goes first.
    auto* data = new SkinningData;
    leaf->SetSkinningData(data);
    std::unique_ptr<MeshNode> clone = leaf->Clone();
    EXPECT_EQ(1, clone->GetRenderFlag(1));
    // Flags and skinning data are copied to a clone but textures are not, so a clone has to be
    // given its own.
    EXPECT_FALSE(clone->GetMaterialTexture(0));
    EXPECT_EQ(data, clone->GetSkinningData());
    leaf.reset();
    EXPECT_EQ(data, clone->GetSkinningData());  // still held by the clone
}

// The shared look is kept between frames and made again after each change, so that no change is missed
// and an unchanged frame costs no making.
TEST_F(MeshNodeTest, SharedLookIsMadeAgainOnlyAfterAChange) {
    auto leaf = Leaf({TestMaterial{nullptr}, TestMaterial{"ab20.tga"}});
    std::string none;
    EXPECT_FALSE(leaf->AppendSharedLook(none));  // no skinning data yet
    leaf->SetSkinningData(new SkinningData);
    const auto look = [&leaf] {
        // Starts with a character of its own, because AppendSharedLook adds to a string that may
        // already have content. Looks are compared with this same prefix in place.
        std::string bytes = "x";
        EXPECT_TRUE(leaf->AppendSharedLook(bytes));
        return bytes;
    };
    // The count is shared by all leaves, so the test looks at the difference from here and not at
    // the total.
    const uint64_t builds = Meshex::LookBuilds();
    const std::string first = look();
    EXPECT_EQ(look(), first);
    EXPECT_EQ(look(), first);
    EXPECT_EQ(Meshex::LookBuilds(), builds + 1);

    std::vector<std::string> seen{first};
    // The new look must differ from every earlier one, not just the last, so no two states can be
    // mistaken for each other. The second call must return the same bytes without another build.
    const auto changed = [&](const char* what) {
        const std::string now = look();
        for (const std::string& before : seen) EXPECT_NE(now, before) << what;
        seen.push_back(now);
        EXPECT_EQ(look(), now) << what;
    };
    const auto texture = Texture("ab20.tga");
    leaf->SetTexture(20, texture);
    changed("a texture");
    dx::D3DXMATRIX scaled;
    dx::D3DXMatrixScaling(&scaled, 2, 2, 1);
    leaf->SetTextureMatrix(20, &scaled);
    changed("its matrix");
    leaf->SetRenderFlag(MeshRenderFlag::Transparent, 1);
    changed("a flag");
    // Has the same name as the texture before it but is another object, so a look that went by the
    // name alone would fail here.
    leaf->SetTexture(20, Texture("ab20.tga"));
    changed("another texture in the slot");
    // One build for the first look and one for each of the four changes, although every look was
    // asked for at least twice.
    EXPECT_EQ(Meshex::LookBuilds(), builds + 5);

    // What is kept is what a fresh leaf in the same state makes.
    auto twin = Leaf({TestMaterial{nullptr}, TestMaterial{"ab20.tga"}});
    // A separate skinning object, and the looks still have to match, so the look must not depend
    // on which object it is.
    twin->SetSkinningData(new SkinningData);
    // Takes the very same texture node as the leaf. It has to come before the matrix, since a
    // matrix set on an empty slot is lost.
    twin->SetTexture(20, leaf->GetTexture(20));
    twin->SetTextureMatrix(20, &scaled);
    twin->SetRenderFlag(MeshRenderFlag::Transparent, 1);
    std::string twinLook = "x";
    ASSERT_TRUE(twin->AppendSharedLook(twinLook));
    EXPECT_EQ(twinLook, seen.back());
    // A clone starts with its own look made afresh.
    std::unique_ptr<MeshNode> clone = leaf->Clone();
    std::string cloneLook = "x";
    ASSERT_TRUE(clone->AppendSharedLook(cloneLook));
    EXPECT_NE(cloneLook, seen.back());  // no textures in the clone
}

TEST_F(MeshNodeTest, IteratorSkipsContainersWithoutLeaves) {
    MeshContainer root("root");
    root.AddChild(std::make_unique<MeshContainer>("empty"));
    auto withLeaf = std::make_unique<MeshContainer>("a");
    auto leafA = Leaf();
    // Kept as a plain pointer because the tree takes ownership in the next line; it stays valid as
    // long as root lives.
    MeshNode* a = leafA.get();
    withLeaf->AddChild(std::move(leafA));
    root.AddChild(std::move(withLeaf));
    // A container whose only child is an empty container, so the iterator has to go down two
    // levels, find nothing and carry on to the leaf behind it.
    auto nested = std::make_unique<MeshContainer>("nested");
    nested->AddChild(std::make_unique<MeshContainer>("inner"));
    root.AddChild(std::move(nested));
    auto leafB = Leaf();
    MeshNode* b = leafB.get();
    root.AddChild(std::move(leafB));

    std::vector<MeshNode*> leaves;
    auto iterator = root.CreateIterator();
    // First and Next return null at the end. The leaves come in the order in which their branches
    // were added.
    for (MeshNode* leaf = iterator->First(); leaf; leaf = iterator->Next()) leaves.push_back(leaf);
    EXPECT_EQ((std::vector<MeshNode*>{a, b}), leaves);

    MeshContainer empty;
    EXPECT_EQ(nullptr, empty.CreateIterator()->First());
    EXPECT_EQ(nullptr, empty.GetTexture(20));
}

TEST_F(MeshNodeTest, DetachTakesTheFirstChildOfTheName) {
    MeshContainer root;
    auto first = std::make_unique<MeshContainer>("twin");
    MeshNode* firstTwin = first.get();
    root.AddChild(std::move(first));
    root.AddChild(std::make_unique<MeshContainer>("twin"));
    // Ownership passes to the caller and the second twin stays in the tree. An unknown name gives
    // null and changes nothing.
    std::unique_ptr<MeshNode> taken = root.DetachChild("twin");
    EXPECT_EQ(firstTwin, taken.get());
    EXPECT_EQ(1u, root.GetChildCount());
    EXPECT_EQ(nullptr, root.DetachChild("none"));
}

TEST_F(MeshNodeTest, RenderSetsTheStatesOfItsFlagsAroundTheDrawThenRestores) {
    NotingStrategy strategy(hook.device);
    // The complete log is compared, so order and repeats matter: state 27 is set twice and has to
    // appear twice.
    const std::vector<std::string> transparent = {
        "SetRenderState(27, 1)",   "SetRenderState(19, 5)",   "SetRenderState(20, 6)",
        "SetRenderState(14, 0)",   "SetRenderState(27, 1)",   "SetRenderState(206, 1)",
        "SetRenderState(193, 4294967295)", "SetRenderState(207, 5)", "SetRenderState(208, 14)"};
    // Expected after the draw for every combination of flags, even where a state was not changed
    // before it. States 19, 20, 193, 207 and 208 are not put back.
    const std::vector<std::string> restore = {"SetRenderState(206, 0)", "SetRenderState(27, 0)",
                                              "SetRenderState(14, 1)",  "SetRenderState(22, 3)",
                                              "SetSamplerState(0, 1, 1)", "SetSamplerState(0, 2, 1)"};
    for (int transparentFlag : {0, 1}) {
        for (int twoSided : {0, 1}) {
            SCOPED_TRACE(testing::Message() << transparentFlag << twoSided);
            // A new leaf for each combination, so no flag carries over from the one before.
            auto leaf = Leaf();
            leaf->SetRenderFlag(1, transparentFlag);
            leaf->SetRenderFlag(2, twoSided);
            std::vector<std::string> expected;
            if (transparentFlag) expected = transparent;
            // State 22 is set with or without the flag: 1 for a two-sided leaf, otherwise 3, the
            // value that the restore list also ends on.
            expected.push_back(twoSided ? "SetRenderState(22, 1)" : "SetRenderState(22, 3)");
            expected.insert(expected.end(), {"SetSamplerState(0, 1, 1)", "SetSamplerState(0, 2, 1)", "DrawMesh"});
            expected.insert(expected.end(), restore.begin(), restore.end());
            // Starts the log only now, so calls made while building the leaf are not part of the
            // comparison.
            DeviceHook::StartCallLog();
            leaf->Render(&strategy);
            EXPECT_EQ(expected, DeviceHook::CallLog());
        }
    }
}

}  // namespace
}  // namespace tavlin::test
