// 1, 4, 8 and 9 animated desktop figures (a posed, skinned tube of 1,600 triangles in a 128x128 cell,
// drawn 2x supersampled) presented each tick either through the pierced render manager (one shared
// texture, one read-back, a rectangle pushed per window) or through one layered target per figure
// (a read-back and a push each), the two interleaved on one core; reports the median milliseconds of
// CPU time per tick and the manager/per-figure ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/client/render/PiercedRenderManager.h"
#include "library/client/render/PiercedWrapper.h"
#include "library/client/render/RenderItem.h"
#include "library/client/render/SkinningStrategies.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/library/client/resource/SkinnedFigure.h"

namespace {

using namespace tavlin;

constexpr int kCell = 128;
constexpr int kBones = 10, kRings = 50, kSegments = 16;  // 2 x 50 x 16 = 1,600 triangles
const std::vector<int> kCounts = {1, 4, 8, 9};

// An engine with a device, a skinned figure and one layered target per figure, spread over the screen.
class Desktop {
public:
    explicit Desktop(int figures) {
        mApp.engine->CreateDevice();
        SetPiercedWndCreator([this](SIZE size) { return std::make_unique<test::LayeredWindow>(size, mApp.mainWindow); });
        mStrategy = std::make_unique<SoftwareSkinning>(mApp.engine->GetDevice());
        mFigure = std::make_unique<test::SkinnedFigure>(
            *mStrategy, kBones,
            std::vector<XP::SkinMesh*>{test::MakeTubeRecord(mApp.engine->Device(), kRings, kSegments, kBones, 1.5f, 0,
                                                            {{nullptr, {0.9f, 0.7f, 0.5f, 1.0f}}})});
        for (int i = 0; i < figures; ++i) {
            mTargets.push_back(std::make_unique<PiercedWrapper>(kCell, kCell));
            mTargets.back()->mUpdateTopLeft = {(i % 3) * 130, (i / 3) * 90};
        }
    }
    ~Desktop() {
        mTargets.clear();
        SetPiercedWndCreator(nullptr);
    }

    // The figure of target i, posed for the tick.
    void Draw(int i, int tick) {
        mFigure->Pose(0.02f * static_cast<float>((tick + 7 * i) % 20));
        mFigure->DrawInScene(mApp.engine->Device(), *mStrategy, 1.0f);
    }

    // Each figure through its own target's frame.
    void PerFigureTick(int tick) {
        for (size_t i = 0; i < mTargets.size(); ++i) {
            RenderHelper helper;
            helper.wrapper = mTargets[i].get();
            DirectRenderItem item;
            item.mHelper = &helper;
            item.OneFrameBegin();
            item.MultiSampleRenderBegin();
            Draw(static_cast<int>(i), tick);
            item.MultiSampleRenderEnd();
            item.MultiSampleToNormalSample();
            item.PresentBegin();
            item.PresentEnd();
            item.OneFrameEnd();
        }
    }

    // Every figure through the manager.
    void ManagerTick(PiercedRenderManager& manager, int tick) {
        manager.Begin();
        for (size_t i = 0; i < mTargets.size(); ++i) {
            manager.AddWrapper(kCell, kCell);
            manager.WrapperMultiSampleBegin(mTargets[i].get());
            Draw(static_cast<int>(i), tick);
            manager.WrapperMultiSampleEnd(mTargets[i].get());
            manager.WrapperPresent(mTargets[i].get());
        }
        manager.End();
    }

private:
    test::RenderApplication mApp;
    std::unique_ptr<SoftwareSkinning> mStrategy;
    std::unique_ptr<test::SkinnedFigure> mFigure;
    std::vector<std::unique_ptr<PiercedWrapper>> mTargets;
};

void PerFigureTargets(benchmark::State& state, int figures) {
    Desktop desktop(figures);
    int tick = 0;
    for (auto _ : state) desktop.PerFigureTick(tick++);
}

void PiercedManager(benchmark::State& state, int figures) {
    Desktop desktop(figures);
    PiercedRenderManager manager;
    manager.SetWrapperCount(figures);
    int tick = 0;
    for (auto _ : state) desktop.ManagerTick(manager, tick++);
}

constexpr int kRuns = 5;
constexpr int64_t kTicksPerRun = 30;

std::string FiguresName(int count) { return std::to_string(count) + (count == 1 ? " figure/" : " figures/"); }

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    for (int count : kCounts) {
        bench::RegisterInterleaved(
            FiguresName(count),
            {{"PiercedManager", [count](benchmark::State& s) { PiercedManager(s, count); }},
             {"PerFigureTargets", [count](benchmark::State& s) { PerFigureTargets(s, count); }}},
            kRuns, kTicksPerRun);
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npinned to core %d; medians of interleaved runs of %lld ticks, CPU time of the process\n", core,
                static_cast<long long>(kTicksPerRun));
    for (int count : kCounts) {
        const std::string name = FiguresName(count);
        bench::PrintComparison(reporter, name + "tick", name + "PiercedManager", name + "PerFigureTargets",
                               count >= 4 ? "at most 1.0" : "");
    }
    benchmark::Shutdown();
    return 0;
}
