// The dressed female sample figure (twelve items and "wave") assembled from a warm cache: every file
// is already in the program folder with its checksum, so each load goes through the real load queue
// and loaders on the tick loop without a download, and the engine's skinning strategy converts the
// meshes. Members (1 or 10) arrive in one tick; ticks are paced at the 33 ms frame period. Loads run
// on the main thread ("inline") or with the load worker ("worker"). Reports the longest tick, its ratio
// to the frame period (goal: at most a third), the median tick and what arrived in the longest, in
// wall time and in the main thread's CPU time (which other processes on a busy machine do not inflate).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library/client/render/SkinningStrategies.h"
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

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

std::set<std::string> Arrived(const RoleModelSet& set) {
    std::set<std::string> names;
    for (const auto* list : {&set.GetBones(), &set.GetMeshes(), &set.GetAnimations(), &set.GetCameras()}) {
        for (const Model3d* model : *list) names.insert(model->GetName());
    }
    return names;
}

void BM_FigureAssemblyWarm(benchmark::State& state, bool worker) {
    const int members = static_cast<int>(state.range(0));
    DeviceHook hook;
    SkinMeshStrategySelector selector(hook.device);
    SetSkinMeshStrategyGetter([&] { return selector.Get(); });
    TempFolder program;
    samplegen::WriteSampleSet(program.Path(), false);
    TestServices services(program.Path());
    auto manager = ResourceManager::Create(services, ResourceSettings{});
    InstallFigureLoaders(*manager);
    if (worker) manager->StartLoadWorker();
    manager->Init();
    ManagerFigureResources resources(manager);

    std::vector<double> ticks;
    std::vector<double> cpuTicks;
    double longest = 0;
    std::string longestStep;
    for (auto _ : state) {
        std::vector<std::unique_ptr<RecordingOwner>> owners;
        std::vector<std::unique_ptr<RoleSpriteModel>> models;
        for (int i = 0; i < members; ++i) {
            owners.push_back(std::make_unique<RecordingOwner>(1));
            models.push_back(std::make_unique<RoleSpriteModel>(owners.back().get(), resources));
            DressSampleOutfit(*models.back(), program.Path(), program.Path(), 1);
        }
        const auto finished = [&] {
            return std::all_of(owners.begin(), owners.end(), [](const auto& owner) { return !owner->events.empty(); });
        };
        auto frame = std::chrono::steady_clock::now();
        for (int tick = 0; tick < 1000 && !finished(); ++tick) {
            frame += std::chrono::milliseconds(33);
            std::this_thread::sleep_until(frame);
            const std::set<std::string> before = Arrived(models.front()->GetModelSet());
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            services.Tick();
            cpuTicks.push_back(ThreadCpuMs() - cpuStart);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ticks.push_back(ms);
            if (ms <= longest) continue;
            longest = ms;
            longestStep.clear();
            for (const std::string& name : Arrived(models.front()->GetModelSet())) {
                if (!before.count(name)) longestStep += name + " ";
            }
        }
        for (const auto& owner : owners) {
            if (owner->events.empty() || owner->events.front().first != 34) state.SkipWithError("a figure did not finish");
        }
    }
    SetSkinMeshStrategyGetter(nullptr);
    const double median = Median(ticks);
    const double longestCpu = cpuTicks.empty() ? 0 : *std::max_element(cpuTicks.begin(), cpuTicks.end());
    state.counters["longest_tick_ms"] = longest;
    state.counters["longest_tick_cpu_ms"] = longestCpu;
    state.counters["p50_tick_cpu_ms"] = Median(cpuTicks);
    state.counters["longest_tick_ratio"] = longest / kFramePeriodMs;
    state.counters["p50_tick_ms"] = median;
    state.counters["ticks_per_assembly"] = static_cast<double>(ticks.size()) / static_cast<double>(state.iterations());
    std::printf("%s, %d member(s): longest tick %.2f ms (%.2f of a frame), p50 %.2f ms; main-thread CPU: longest "
                "%.2f ms, p50 %.2f ms; %.0f ticks; arrived in the longest: %s\n",
                worker ? "worker" : "inline", members, longest, longest / kFramePeriodMs, median, longestCpu,
                Median(cpuTicks),
                static_cast<double>(ticks.size()) / static_cast<double>(state.iterations()),
                longestStep.empty() ? "(configurations and textures only)" : longestStep.c_str());
}
BENCHMARK_CAPTURE(BM_FigureAssemblyWarm, inline, false)->Arg(1)->Arg(10)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FigureAssemblyWarm, worker, true)->Arg(1)->Arg(10)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
