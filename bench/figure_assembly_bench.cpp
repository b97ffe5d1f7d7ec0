// The dressed female sample figure (twelve items and "wave") assembled from a warm cache: every file
// is already in the program folder with its checksum, so each load goes through the real load queue
// and loaders on the tick loop without a download. Reports the longest single tick as a ratio of the
// 33 ms frame period (goal: at most 1.0) and what arrived in that tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "library/client/resource/FigureResources.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/RoleModelSet.h"
#include "library/client/resource/RoleSpriteModel.h"
#include "tests/library/client/resource/DrawableTestSupport.h"
#include "tests/library/client/resource/RecordingOwner.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/resource/SampleFigure.h"
#include "tools/samplegen/SampleSet.h"

namespace {

using namespace tavlin;
using namespace tavlin::test;

constexpr double kFramePeriodMs = 33.0;

std::set<std::string> Arrived(const RoleModelSet& set) {
    std::set<std::string> names;
    for (const auto* list : {&set.GetBones(), &set.GetMeshes(), &set.GetAnimations(), &set.GetCameras()}) {
        for (const Model3d* model : *list) names.insert(model->GetName());
    }
    return names;
}

void BM_FigureAssemblyWarm(benchmark::State& state) {
    DeviceHook hook;
    NotingStrategy strategy(hook.device);
    SetSkinMeshStrategyGetter([&] { return &strategy; });
    TempFolder program;
    samplegen::WriteSampleSet(program.Path(), false);
    TestServices services(program.Path());
    auto manager = ResourceManager::Create(services, ResourceSettings{});
    InstallFigureLoaders(*manager);
    manager->Init();
    ManagerFigureResources resources(manager);

    double longest = 0;
    int ticks = 0;
    std::string longestStep;
    for (auto _ : state) {
        RecordingOwner owner(1);
        RoleSpriteModel model(&owner, resources);
        DressSampleOutfit(model, program.Path(), program.Path(), 1);
        for (int tick = 0; tick < 1000 && owner.events.empty(); ++tick) {
            const std::set<std::string> before = Arrived(model.GetModelSet());
            const auto start = std::chrono::steady_clock::now();
            services.Tick();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ++ticks;
            if (ms <= longest) continue;
            longest = ms;
            longestStep.clear();
            for (const std::string& name : Arrived(model.GetModelSet())) {
                if (!before.count(name)) longestStep += name + " ";
            }
        }
        if (owner.events.empty() || owner.events.front().first != 34) state.SkipWithError("the figure did not finish");
    }
    SetSkinMeshStrategyGetter(nullptr);
    state.counters["longest_tick_ms"] = longest;
    state.counters["longest_tick_ratio"] = longest / kFramePeriodMs;
    state.counters["ticks_per_figure"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    std::printf("longest tick %.2f ms (%.2f of a frame); arrived in it: %s\n", longest, longest / kFramePeriodMs,
                longestStep.empty() ? "(configurations and textures only)" : longestStep.c_str());
}
BENCHMARK(BM_FigureAssemblyWarm)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
