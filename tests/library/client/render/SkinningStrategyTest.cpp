/*
 * Checks the skinning strategies by the Direct3D calls they make, not by pixels. A test sets
 * device caps in the shared d3d script, converts a small mesh with DoGenSkinMesh or writes the
 * skinning data by hand, and compares the logged calls as text. Where a draw is checked, the log
 * starts after the conversion, so the calls of the two do not mix. The selector tests go through a
 * RenderEngine, the others build a strategy straight on a DeviceHook.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "library/client/render/SkinningStrategies.h"
#include "library/client/resource/Meshex.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/SkinningData.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/library/client/resource/DrawableTestSupport.h"

namespace tavlin::test {
namespace {

// Matches at the start of a call only, as rfind with position 0 looks nowhere else. A bare name
// counts calls with whatever arguments; a prefix up to the closing bracket pins them all.
size_t CountCalls(const std::string& prefix) {
    const auto& log = d3d::Script().callLog;
    return static_cast<size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}

// The calls of the log that start with one of the prefixes, in order.
std::vector<std::string> CallsOf(std::initializer_list<std::string> prefixes) {
    std::vector<std::string> calls;
    for (const std::string& call : d3d::Script().callLog) {
        for (const std::string& prefix : prefixes) {
            // There is no break after a match, so a call that fits two prefixes would be listed
            // twice; the prefixes handed in have to exclude each other.
            if (call.rfind(prefix, 0) == 0) calls.push_back(call);
        }
    }
    return calls;
}

// A largest index of 8 must give NonIndexSkinning and 9 IndexSkinning. 0xFFFFFFFF must give
// NonIndexSkinning again although it is the largest of all: in 32 bits, index + 1 wraps round to
// 0.
TEST(SkinMeshStrategySelectorTest, PaletteSizeOfTheCapsChoosesTheStrategy) {
    ScriptGuard script;
    SystemIni ini;
    RenderApplication app;
    struct Case {
        d3d::DWORD maxIndex;
        bool indexed;
    };
    for (const Case& c : {Case{8, false}, Case{9, true}, Case{0xFFFFFFFF, false}}) {
        SCOPED_TRACE(c.maxIndex);
        d3d::Script().caps.MaxVertexBlendMatrixIndex = c.maxIndex;
        ASSERT_TRUE(app.engine->CreateDevice());
        SkinMeshStrategy* strategy = app.engine->GetSkinMeshStrategy();
        EXPECT_EQ(c.indexed, dynamic_cast<IndexSkinning*>(strategy) != nullptr);
        EXPECT_EQ(!c.indexed, dynamic_cast<NonIndexSkinning*>(strategy) != nullptr);
        EXPECT_EQ(strategy, app.engine->GetSkinMeshStrategy());
        EXPECT_EQ(strategy, GetEngineSkinMeshStrategy());
        // Release has to drop the strategy too: the same engine serves the next case, which
        // expects a choice made from the new cap.
        app.engine->Release();
        EXPECT_EQ(nullptr, app.engine->GetSkinMeshStrategy());
    }
}

TEST(SkinMeshStrategySelectorTest, EngineHandsViewAndProjectionToTheStrategy) {
    ScriptGuard script;
    SystemIni ini;
    RenderApplication app;
    ASSERT_TRUE(app.engine->CreateDevice());
    dx::D3DXMATRIX view, projection;
    dx::D3DXMatrixTranslation(&view, 1, 2, 3);
    dx::D3DXMatrixScaling(&projection, 2, 2, 1);
    EXPECT_EQ(0, app.engine->SetTransform(&view, &projection));
    d3d::D3DMATRIX readView, readProjection;
    app.engine->Device()->GetTransform(d3d::D3DTS_VIEW, &readView);
    app.engine->Device()->GetTransform(d3d::D3DTS_PROJECTION, &readProjection);
    EXPECT_EQ(view, dx::D3DXMATRIX(readView));
    EXPECT_EQ(projection, dx::D3DXMATRIX(readProjection));
}

class SkinningStrategyTest : public ::testing::Test {
protected:
    // A triangle whose three vertices are moved by the given bones (one list per vertex), over a skin of
    // the given number of bones.
    std::unique_ptr<Meshex> Triangle(d3d::DWORD boneCount, const std::vector<std::vector<d3d::DWORD>>& bones) {
        std::vector<std::string> names;
        for (d3d::DWORD b = 0; b < boneCount; ++b) names.push_back("bone" + std::to_string(b));
        // Indexed by bone and then by vertex, the other way round from bones. Entries that no list
        // names stay 0.
        std::vector<std::vector<float>> weights(boneCount, std::vector<float>(3, 0.0f));
        for (size_t v = 0; v < bones.size(); ++v) {
            // The bones of a vertex share it equally: {0, 1} gives 0.5 each, a list of seven 1/7
            // each. Bone numbers must be below boneCount and there may be at most three lists, as
            // both are used directly as indexes.
            for (d3d::DWORD bone : bones[v]) weights[bone][v] = 1.0f / static_cast<float>(bones[v].size());
        }
        const std::vector<TestVertex> vertices = {{0, 0, 0, 0, 0, -1, 0, 0}, {1, 0, 0, 0, 0, -1, 1, 0},
                                                  {0, 1, 0, 0, 0, -1, 0, 1}};
        return std::make_unique<Meshex>(
            MakeRecord(hook.device.Get(), vertices, {{0, 2, 1}}, {0}, {{}}, names, weights));
    }
    static std::vector<d3d::DWORD> Range(d3d::DWORD from, d3d::DWORD to) {
        std::vector<d3d::DWORD> range;
        for (d3d::DWORD b = from; b < to; ++b) range.push_back(b);
        return range;
    }

    DeviceHook hook;
    LogCapture log;
};

// The face is moved by 2+1+1 = 4, 4+4+3 = 11 and 7+7+6 = 20 bones. Where the device has matrices
// enough, the palette is (maxIndex + 1) / 2: 19 gives 10 and 11 gives 6. Eleven bones do not fit
// the ten matrices of maxIndex 9, so that case expects other options and a palette of all 30
// bones. Twenty, held at twelve, just fit the twelve matrices of maxIndex 11.
TEST_F(SkinningStrategyTest, IndexedConversionSizesThePaletteFromTheCaps) {
    struct Case {
        const char* name;
        d3d::DWORD maxIndex;
        std::vector<std::vector<d3d::DWORD>> bones;
        const char* conversion;  // options and palette size
        uint32_t palette;
    };
    const Case cases[] = {
        {"four influences", 19, {{0, 1}, {2}, {3}}, "ConvertToIndexedBlendedMesh(67109408, 10)", 10},
        {"eleven influences", 9, {Range(0, 4), Range(4, 8), Range(8, 11)}, "ConvertToIndexedBlendedMesh(67109136, 30)", 30},
        {"twenty count as twelve", 11, {Range(0, 7), Range(7, 14), Range(14, 20)},
         "ConvertToIndexedBlendedMesh(67109408, 6)", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d3d::Script().caps.MaxVertexBlendMatrixIndex = c.maxIndex;
        IndexSkinning strategy(hook.device);
        auto leaf = Triangle(30, c.bones);
        DeviceHook::StartCallLog();
        strategy.DoGenSkinMesh(leaf.get());
        EXPECT_EQ(1u, CountCalls(c.conversion));
        ASSERT_NE(nullptr, leaf->GetSkinningData());
        EXPECT_EQ(c.palette, leaf->GetSkinningData()->numPalettenEntries);
    }
}

TEST_F(SkinningStrategyTest, OneInfluenceDrawsWithZeroWeightsAndResetsAfterTheBatch) {
    IndexSkinning strategy(hook.device);
    auto leaf = Triangle(2, {{0}, {0}, {1}});
    strategy.DoGenSkinMesh(leaf.get());
    ASSERT_EQ(1u, leaf->GetSkinningData()->numInfl);
    DeviceHook::StartCallLog();
    strategy.DrawMesh(leaf.get());
    strategy.AfterDraw();
    // The second pair undoes the first in reverse order. DrawMesh and AfterDraw write to one log,
    // so this fixes the order of the calls but not which method made each.
    EXPECT_EQ((std::vector<std::string>{"SetRenderState(151, 256)", "SetRenderState(167, 1)",
                                        "SetRenderState(167, 0)", "SetRenderState(151, 0)"}),
              CallsOf({"SetRenderState(151", "SetRenderState(167"}));
    EXPECT_EQ(1u, CountCalls("SetTextureStageState(0, 24, 0)"));
}

// A leaf whose skinning data the test writes itself; every bone is bound at the identity.
class ScriptedLeaf : public MeshNode {
public:
    // Takes over the caller's reference to data and releases it in the destructor, which is why
    // the tests create it with new and never free it.
    explicit ScriptedLeaf(SkinningData* data) : mData(data) { dx::D3DXMatrixIdentity(&mIdentity); }
    ~ScriptedLeaf() override { mData->Release(); }
    std::unique_ptr<MeshIterator> CreateIterator() override { return std::make_unique<MeshLeafIterator>(this); }
    std::unique_ptr<MeshNode> Clone() const override { return nullptr; }
    void Render(SkinMeshStrategy* strategy) override { strategy->DrawMesh(this); }
    SkinningData* GetSkinningData() const override { return mData; }
    // The bone number is ignored, so a test may use a slot number without having such a bone. All
    // bones share one matrix.
    dx::D3DXMATRIX* GetBoneOffsetMatrix(unsigned) const override { return &mIdentity; }
    const dx::D3DXMATRIX* GetBoneSlot(unsigned) const override { return &mIdentity; }
    d3d::ComPtr<dx::ID3DXSkinInfo> GetSkinInfo() const override { return skinInfo; }

    d3d::ComPtr<dx::ID3DXSkinInfo> skinInfo;

private:
    SkinningData* mData;
    mutable dx::D3DXMATRIX mIdentity;
};

// Group 0 blends slots 0 and 1 and fits the two matrices of the device. Group 1 also uses slot 3
// and does not fit, so firstSoftwareGroup is 1.
TEST_F(SkinningStrategyTest, GroupNeedingMoreMatricesThanTheDeviceBlendsIsDrawnInTheSoftwarePass) {
    d3d::Script().caps.MaxVertexBlendMatrices = 2;
    auto* data = new SkinningData;
    data->numInfl = 4;
    data->numAttributeGroups = 2;
    data->firstSoftwareGroup = 1;
    const size_t records = 2 * sizeof(dx::D3DXBONECOMBINATION);
    // One buffer holds both records followed by their bone ids, numInfl * numAttributeGroups = 4 *
    // 2 = 8 of them, and each record points at its own four ids inside that buffer.
    dx::D3DXCreateBuffer(static_cast<d3d::DWORD>(records + 8 * sizeof(d3d::DWORD)), &data->boneCombinationBuf);
    auto* groups = data->BoneCombinations();
    auto* ids = reinterpret_cast<d3d::DWORD*>(reinterpret_cast<uint8_t*>(groups) + records);
    const d3d::DWORD unused = dx::kUnusedBone;
    const d3d::DWORD slots[8] = {0, 1, unused, unused, 0, 1, unused, 3};
    std::copy(std::begin(slots), std::end(slots), ids);
    groups[0] = {0, 0, 1, 0, 3, ids};
    groups[1] = {1, 1, 1, 0, 3, ids + 4};
    XP::SkinMesh* record = MakeRecord(hook.device.Get(), QuadVertices(), QuadFaces(), {0, 1}, {{}, {}});
    data->skinMesh = record->mMesh;
    delete record;
    ScriptedLeaf leaf(data);
    NonIndexSkinning strategy(hook.device);
    DeviceHook::StartCallLog();
    strategy.DrawMesh(&leaf);
    // World matrix n is set as transform 256 + n. The unused slot 2 of the second group is
    // skipped, so 258 is missing, and the blend value follows the highest slot used: 1 for the
    // first group, 3 for the second. Software processing is on just for the second group.
    EXPECT_EQ((std::vector<std::string>{"SetTransform(256)", "SetTransform(257)", "SetRenderState(151, 1)",
                                        "DrawIndexedPrimitiveUP(4, 1)", "SetSoftwareVertexProcessing(1)",
                                        "SetTransform(256)", "SetTransform(257)", "SetTransform(259)",
                                        "SetRenderState(151, 3)", "DrawIndexedPrimitiveUP(4, 1)",
                                        "SetSoftwareVertexProcessing(0)"}),
              CallsOf({"SetTransform", "SetRenderState(151", "DrawIndexed", "SetSoftwareVertexProcessing"}));
}

// Vertex 0 has two bones, so a device that blends four matrices takes the whole mesh, while one
// that blends a single matrix forces a split.
TEST_F(SkinningStrategyTest, NonIndexedConversionSplitsAtTheFirstGroupTooLargeForTheDevice) {
    struct Case {
        d3d::DWORD maxMatrices;
        bool split;
    };
    for (const Case& c : {Case{4, false}, Case{1, true}}) {
        SCOPED_TRACE(c.maxMatrices);
        d3d::Script().caps.MaxVertexBlendMatrices = c.maxMatrices;
        NonIndexSkinning strategy(hook.device);
        auto leaf = Triangle(3, {{0, 1}, {1}, {2}});
        strategy.DoGenSkinMesh(leaf.get());
        SkinningData* data = leaf->GetSkinningData();
        ASSERT_NE(nullptr, data);
        ASSERT_TRUE(data->boneCombinationBuf);
        EXPECT_EQ(c.split, data->firstSoftwareGroup < data->numAttributeGroups);
        EXPECT_EQ(c.split, (data->skinMesh->GetOptions() & dx::D3DXMESH_SOFTWAREPROCESSING) != 0);
        DeviceHook::StartCallLog();
        strategy.DrawMesh(leaf.get());
        // One switch covers the whole software part, however many groups it has, and every group
        // is still drawn once.
        EXPECT_EQ(c.split ? 1u : 0u, CountCalls("SetSoftwareVertexProcessing(1)"));
        EXPECT_EQ(data->numAttributeGroups, CountCalls("DrawIndexedPrimitiveUP"));
    }
}

TEST_F(SkinningStrategyTest, SoftwareSkinningDrawsEachAttributeRangeWithItsOwnMaterial) {
    std::vector<TestVertex> vertices = QuadVertices();
    const std::vector<std::array<d3d::DWORD, 3>> faces = {{0, 2, 1}, {0, 3, 2}, {0, 2, 1}};
    auto leaf = std::make_unique<Meshex>(MakeRecord(hook.device.Get(), vertices, faces, {0, 1, 2},
                                                    {{nullptr, {1, 0, 0, 1}}, {"ab20.tga"}, {nullptr}}, {"root"},
                                                    {{1, 1, 1, 1}}));
    d3d::ComPtr<d3d::IDirect3DTexture9> texture;
    hook.device->CreateTexture(4, 4, 1, 0, d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_MANAGED, &texture, nullptr);
    leaf->SetTexture(20, std::make_shared<TextureNode>("ab20.tga", texture));
    SoftwareSkinning strategy(hook.device);
    strategy.DoGenSkinMesh(leaf.get());
    ASSERT_EQ(3u, leaf->GetSkinningData()->numAttributeGroups);
    DeviceHook::StartCallLog();
    strategy.DrawMesh(leaf.get());
    // Just the middle range has a texture. The third has to clear it again, or it would be drawn
    // with the texture of the second.
    EXPECT_EQ((std::vector<std::string>{"SetTexture(0, 0)", "SetMaterial", "DrawIndexedPrimitiveUP(4, 1)",
                                        "SetTexture(0, 1)", "SetTransform(16)", "SetMaterial",
                                        "DrawIndexedPrimitiveUP(4, 1)", "SetTexture(0, 0)", "SetMaterial",
                                        "DrawIndexedPrimitiveUP(4, 1)"}),
              CallsOf({"SetTexture(", "SetMaterial", "DrawIndexed", "SetTransform"}));
}

TEST_F(SkinningStrategyTest, SoftwareSkinningDrawsNothingForAFailedConversion) {
    auto* data = new SkinningData;  // what a conversion without a source mesh leaves
    ScriptedLeaf leaf(data);
    // The leaf does have skin info, so a missing one cannot be what stops the draw; what is
    // lacking is the converted mesh in data.
    dx::D3DXCreateSkinInfoFVF(3, kTestFvf, 1, &leaf.skinInfo);
    SoftwareSkinning strategy(hook.device);
    DeviceHook::StartCallLog();
    strategy.DrawMesh(&leaf);
    EXPECT_TRUE(DeviceHook::CallLog().empty());
}

}  // namespace
}  // namespace tavlin::test
