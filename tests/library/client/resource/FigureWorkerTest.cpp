/*
 * Checks that the load worker changes where a figure's file work is done but not the figure that
 * results. Assemble builds one or more figures from files already on disk, ticks until each owner
 * has an event, and returns the events, the figure printed as text and the work counted on the
 * calling thread. The tests run it inline and with the worker and compare the results. Because the
 * comparison is on text, the printing helpers must give the same output for equal figures,
 * whatever order their models arrived in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "library/client/resource/ConfigContent.h"
#include "library/client/resource/FigureResources.h"
#include "library/client/resource/LoadWorker.h"
#include "library/client/resource/MeshNode.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/RoleModelSet.h"
#include "library/client/resource/RoleSpriteModel.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/resource/TextureNode.h"
#include "library/common/FileKey.h"
#include "library/xparser/Bone.h"
#include "library/xparser/XParser.h"
#include "platform/dx/Texture.h"
#include "tests/library/client/resource/DrawableTestSupport.h"
#include "tests/library/client/resource/RecordingOwner.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/resource/SampleFigure.h"
#include "tools/samplegen/SampleSet.h"

namespace tavlin::test {
namespace {

// Values that would round to zero are printed as plain zero, since a tiny negative one would
// otherwise come out as "-0.000" and make equal poses differ as text. For example, -0.0004 gives
// "0.000", while -0.0006 gives "-0.001".
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::abs(value) < 5e-4f ? 0.0f : value);
    return text;
}

std::string Matrix(const dx::D3DXMATRIX& m) {
    std::string text;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) text += Number(m.m[r][c]) + " ";
    }
    return text;
}

// FNV-1a over every level of the texture.
uint64_t TextureDigest(const TextureNode* node) {
    uint64_t hash = 1469598103934665603ull;
    // A missing node or texture prints as 0 instead of failing.
    if (!node || !node->texture) return 0;
    for (d3d::UINT level = 0; level < node->texture->GetLevelCount(); ++level) {
        d3d::IDirect3DSurface9* surface = node->texture->Level(level);
        for (d3d::UINT y = 0; y < surface->Height(); ++y) {
            const uint32_t* row = surface->Row32(y);
            // Takes in a whole 32-bit pixel at a time. Each step builds on the hash so far, so the
            // order of the pixels counts as well as their values.
            for (d3d::UINT x = 0; x < surface->Width(); ++x) hash = (hash ^ row[x]) * 1099511628211ull;
        }
    }
    return hash;
}

// Writes a parent before its children, depth first. The combined transforms are those of the
// model's last Update, so the pose has to be set beforehand.
void PrintBones(const XP::Bone* bone, std::ostream& out) {
    out << "  bone " << bone->mName << " " << Matrix(bone->mCombinedTransform) << "\n";
    for (const XP::Bone* child : bone->mChildren) PrintBones(child, out);
}

void PrintLeaves(MeshNode* node, std::ostream& out) {
    if (node->GetChildCount() == 0) {
        out << "  leaf " << node->GetName();
        if (const auto mesh = node->GetOrgMesh()) out << " v" << mesh->GetNumVertices() << " f" << mesh->GetNumFaces();
        if (const auto skin = node->GetSkinInfo()) {
            for (d3d::DWORD b = 0; b < skin->GetNumBones(); ++b) {
                const dx::D3DXMATRIX* slot = node->GetBoneSlot(b);
                // A bone without a matrix is written as "none", so a missing binding shows up as a
                // difference in the text.
                out << " [" << (slot ? Matrix(*slot) : "none") << "]";
            }
        }
        for (int slot = 0; slot < 24; ++slot) {
            // Empty slots are left out; a filled one gives its number, name and digest, as in "
            // t20=res/texture/fface01.tga#" followed by the digest.
            if (const auto texture = node->GetTexture(slot))
                out << " t" << slot << "=" << texture->name << "#" << TextureDigest(texture.get());
        }
        out << "\n";
    }
    for (unsigned i = 0; i < node->GetChildCount(); ++i) PrintLeaves(node->GetChild(i), out);
}

// The figure as text: its models (in name order: they join the figure in the order their loads end,
// which the download or the worker decides), the pose of every bone and leaf slot at a moment of
// "A_wave" (the wave), the leaves' sizes and textures (with their pixels).
std::string Print(RoleSpriteModel& model) {
    // Printing moves the model to this moment of the wave, so any two printed figures are compared
    // in the same pose, whatever they were doing before.
    model.ApplyAnimation(1200, "A_wave", 1.0f);
    model.Update();
    std::ostringstream out;
    const RoleModelSet& set = model.GetModelSet();
    const std::pair<const char*, const std::vector<Model3d*>*> lists[] = {
        {"bones", &set.GetBones()}, {"meshes", &set.GetMeshes()}, {"animations", &set.GetAnimations()},
        {"cameras", &set.GetCameras()}};
    for (const auto& [title, list] : lists) {
        out << title << "\n";
        std::vector<std::string> models;
        for (Model3d* m : *list) {
            // Each model gets a text of its own, so that whole models can be sorted without mixing
            // their lines.
            std::ostringstream one;
            one << " " << m->GetName() << "\n";
            // Models without a skeleton or a mesh contribute only their name.
            if (m->GetRootBone()) PrintBones(m->GetRootBone(), one);
            if (m->GetMesh()) PrintLeaves(m->GetMesh(), one);
            models.push_back(one.str());
        }
        // Each text begins with the model's name, which makes this name order; models of the same
        // name fall back on their contents.
        std::sort(models.begin(), models.end());
        // Inside this loop the name model means the text; after it, the figure again.
        for (const std::string& model : models) out << model;
    }
    std::string face;
    model.GetTexturePath(face);
    out << "face " << face << "\n";
    return out.str();
}

// Counts the conversions of each leaf.
class CountingStrategy : public NotingStrategy {
public:
    using NotingStrategy::NotingStrategy;
    // Leaves are told apart by address. The strategy outlives the figures of one Assemble call,
    // and a later figure may get the same addresses, so a test that reads the counts of several
    // runs has to clear the map between them.
    void DoGenSkinMesh(MeshNode* leaf) override { ++conversions[leaf]; }
    std::map<MeshNode*, int> conversions;
};

void ForEachLeaf(MeshNode* node, const std::function<void(MeshNode*)>& visit) {
    if (node->GetChildCount() == 0) visit(node);
    for (unsigned i = 0; i < node->GetChildCount(); ++i) ForEachLeaf(node->GetChild(i), visit);
}

// What one thread did of the file work.
struct Work {
    // The initializers read the counters of the constructing thread, so a default-constructed Work
    // is a snapshot of this moment. Two snapshots must come from the same thread to be subtracted:
    // 3 files at the start and 15 now make 12. Work done by the load worker does not appear in the
    // main thread's numbers.
    size_t configs = ConfigContent::ReadsOnThisThread();
    size_t xFiles = XP::XParser::DocumentsParsedOnThisThread();
    size_t pictures = dx::PicturesDecodedOnThisThread();
    size_t digests = MD5FileKey::ComputedOnThisThread();
    Work Since(const Work& start) const {
        return {configs - start.configs, xFiles - start.xFiles, pictures - start.pictures, digests - start.digests};
    }
};

// The dressed sample figure from a warm cache (every file at hand in the program folder), once
// with every load on the main thread and once with the load worker.
class FigureWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The files are written straight into the program folder, so these tests need neither a
        // web host nor transfers.
        ASSERT_TRUE(samplegen::WriteSampleSet(program.Path(), false));
        SetSkinMeshStrategyGetter([this] { return &strategy; });
    }
    void TearDown() override { SetSkinMeshStrategyGetter(nullptr); }

    struct Assembly {
        // The events and the printed text are those of the first figure; Assemble compares the
        // others with it.
        std::vector<std::pair<int32_t, std::string>> events;
        std::string figure;
        Work mainThread;
        int ticks = 0;
        size_t mostDecodesInATick = 0;
        std::vector<int> leafConversions;  // of each leaf of the figure's meshes
    };

    // Ticks until the figures are told of their end; with the worker, each tick first waits for the
    // worker to run dry, so the result does not depend on its speed. A clock given to the worker
    // moves on by a whole attach budget at every reading: one completion a tick.
    Assembly Assemble(bool worker, int figures = 1, bool budgetSpentAtOnce = false) {
        // Each call has services and a resource manager of its own, so a run does not start with
        // the models an earlier manager had loaded.
        TestServices services(program.Path());
        auto manager = ResourceManager::Create(services, ResourceSettings{});
        InstallFigureLoaders(*manager);
        auto now = std::chrono::steady_clock::time_point();
        if (worker && budgetSpentAtOnce) {
            // The first reading is one budget past the start and the second is two, so between any
            // two readings at least a whole budget seems to have passed, however fast the machine
            // is.
            manager->StartLoadWorker([&now] { return now += LoadWorker::kAttachBudget; });
        } else if (worker) {
            manager->StartLoadWorker();
        }
        manager->Init();
        ManagerFigureResources resources(manager);
        // Declared before the models so that it is destroyed after them, as each model keeps a
        // pointer to its owner. The owners are held by pointer, so they stay in place while the
        // vector grows.
        std::vector<std::unique_ptr<RecordingOwner>> owners;
        std::vector<std::unique_ptr<RoleSpriteModel>> models;
        // Taken before dressing, so file work done while the outfit is being put on counts too.
        const Work start;
        for (int i = 0; i < figures; ++i) {
            owners.push_back(std::make_unique<RecordingOwner>(1));
            models.push_back(std::make_unique<RoleSpriteModel>(owners.back().get(), resources));
            DressSampleOutfit(*models.back(), program.Path(), program.Path(), 1);
        }
        Assembly result;
        const auto done = [&] {
            for (const auto& owner : owners) {
                if (owner->events.empty()) return false;
            }
            return true;
        };
        // After 5000 ticks the loop ends even if a figure has no event; the empty event list then
        // fails the comparisons.
        for (; result.ticks < 5000 && !done(); ++result.ticks) {
            if (manager->GetLoadWorker()) manager->GetLoadWorker()->WaitIdle();
            // Decoding a model is counted apart from parsing its document: it still happens on
            // this thread when the worker does the parsing. The difference across one Tick is that
            // tick's share.
            const size_t decodes = XP::XParser::DecodesOnThisThread();
            services.Tick();
            result.mostDecodesInATick = std::max(result.mostDecodesInATick, XP::XParser::DecodesOnThisThread() - decodes);
        }
        // Read before Print, so that nothing done for printing is counted as loading.
        result.mainThread = Work().Since(start);
        result.events = owners.front()->events;
        result.figure = Print(*models.front());
        for (Model3d* mesh : models.front()->GetModelSet().GetMeshes()) {
            // A leaf that was not converted is entered as 0, so it shows up in the list instead of
            // being missed.
            ForEachLeaf(mesh->GetMesh(), [&](MeshNode* leaf) { result.leafConversions.push_back(strategy.conversions[leaf]); });
        }
        for (size_t i = 1; i < models.size(); ++i) {
            EXPECT_EQ(result.events, owners[i]->events) << "figure " << i;
            EXPECT_EQ(result.figure, Print(*models[i])) << "figure " << i;
            // Each figure has models of its own.
            const auto& first = models.front()->GetModelSet().GetMeshes();
            const auto& mine = models[i]->GetModelSet().GetMeshes();
            // The shorter length bounds the loop, so lists of different length are not read past
            // their end; the difference itself already shows in the printed figures.
            for (size_t m = 0; m < std::min(first.size(), mine.size()); ++m) EXPECT_NE(first[m], mine[m]);
        }
        return result;
    }

    DeviceHook hook;
    CountingStrategy strategy{hook.device};
    TempFolder program;
};

TEST_F(FigureWorkerTest, TheWorkerAssemblesTheSameFigureWithNoFileWorkOnTheMainThread) {
    const Assembly inline_ = Assemble(false);
    const Assembly worked = Assemble(true);

    EXPECT_EQ((std::vector<std::pair<int32_t, std::string>>{{SpriteEvent::RoleLoaded, ""}}), inline_.events);
    EXPECT_EQ(inline_.events, worked.events);
    // These two searches make sure that the comparison below is not between two empty figures: the
    // skeleton and the face texture must be in the text.
    EXPECT_NE(std::string::npos, inline_.figure.find("fskel.x"));
    EXPECT_NE(std::string::npos, inline_.figure.find(" t20=res/texture/fface01.tga#"));
    EXPECT_EQ(inline_.figure, worked.figure);

    // The counts of the inline run prove that the counters work, which gives the zeros below their
    // meaning.
    EXPECT_GT(inline_.mainThread.configs, 10u);
    EXPECT_GT(inline_.mainThread.xFiles, 10u);
    EXPECT_GT(inline_.mainThread.pictures, 5u);
    EXPECT_GT(inline_.mainThread.digests, 20u);
    EXPECT_EQ(0u, worked.mainThread.digests);
    EXPECT_EQ(0u, worked.mainThread.configs);
    EXPECT_EQ(0u, worked.mainThread.xFiles);
    EXPECT_EQ(0u, worked.mainThread.pictures);
}

TEST_F(FigureWorkerTest, EachLeafIsSkinnedOnceOnItsWayIntoTheFigure) {
    for (bool worker : {false, true}) {
        strategy.conversions.clear();
        const Assembly assembly = Assemble(worker);
        ASSERT_GT(assembly.leafConversions.size(), 10u);
        // The expected list is as long as the actual one and holds only ones, so both a leaf that
        // was skipped and one converted twice fail.
        EXPECT_EQ(std::vector<int>(assembly.leafConversions.size(), 1), assembly.leafConversions) << worker;
    }
}

TEST_F(FigureWorkerTest, TenFiguresArrivingAtOnceAreEachTheSameFigure) {
    const Assembly one = Assemble(false);
    // Assemble itself compares the other nine figures with the first, so only the first is left to
    // compare with the single figure.
    const Assembly ten = Assemble(true, 10);
    EXPECT_EQ(one.events, ten.events);
    EXPECT_EQ(one.figure, ten.figure);
    EXPECT_EQ(0u, ten.mainThread.xFiles);
    EXPECT_GT(ten.mostDecodesInATick, 1u) << "a tick within its budget attaches several models";
}

TEST_F(FigureWorkerTest, ASpentBudgetLeavesOneModelDecodeATickEvenForTenFiguresOfOneFile) {
    const Assembly inline_ = Assemble(false, 10);
    const Assembly spread = Assemble(true, 10, true);
    // Ten figures with at least ten models each make 100 decodes or more.
    EXPECT_GE(inline_.mostDecodesInATick, 100u) << "inline, the ten figures' models come in one tick";
    // Exactly one also shows that the load moves on: a tick whose budget is already spent still
    // attaches a model, so the figures are completed within the tick limit.
    EXPECT_EQ(1u, spread.mostDecodesInATick);
    EXPECT_EQ(inline_.events, spread.events);
    EXPECT_EQ(inline_.figure, spread.figure);
}

}  // namespace
}  // namespace tavlin::test
