// 1, 4 and 8 animated sample figures (the dressed female figure waving), each in its own scene: through
// a layered desktop target with the desktop viewer (read-back and push into its window), against the
// same scenes drawn into bitmap targets of about the window's size with the static viewer (read-back,
// no push). Reports the median
// and 99th-percentile milliseconds of a whole tick (loads, update, drawing) and the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/client/render/BitmapWrapper.h"
#include "library/client/render/PiercedWrapper.h"
#include "library/client/resource/AnimationPlayItem.h"
#include "library/client/resource/Model2dLoader.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteManager.h"
#include "library/client/scene/Viewers.h"
#include "library/client/scene/ViewerBase.h"
#include "library/common/ClientOptions.h"
#include "library/common/IniConfig.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/resource/SampleFigure.h"
#include "tools/samplegen/SampleSet.h"

namespace {

using namespace tavlin;

const std::vector<int> kCounts = {1, 4, 8};
constexpr uint32_t kFrameMs = 33;
// The size the layered window settles on for the waving figure (46 x 154), rounded up.
constexpr int kBitmapWidth = 48, kBitmapHeight = 160;

// The engine, the sprite manager and a resource manager over a program folder holding the sample set.
class DesktopApp : public test::RenderApplication {
public:
    explicit DesktopApp(const std::string& folder) : services(folder) {
        test::InstallFigureLoaders(*resources);
        resources->SetLoader(LoaderKind::NativeModel2d,
                             std::make_unique<NativeModel2dLoader>(resources->GetPromisee(), *resources));
        resources->Init();
        manager = std::make_unique<SpriteManager>(nullptr);
        engine->SetViewerFactory(&CreateSceneViewer);
        engine->CreateDevice();
        SetPiercedWndCreator([this](SIZE size) { return std::make_unique<test::LayeredWindow>(size, mainWindow); });
    }
    ~DesktopApp() override {
        manager->DeleteAllSprites();
        manager.reset();
        resources->Exit();
        SetPiercedWndCreator(nullptr);
    }
    SpriteManager* GetSpriteManager() override { return manager.get(); }
    ResourceManager* GetResourceManager() override { return resources.get(); }

    test::TestServices services;
    std::shared_ptr<ResourceManager> resources = ResourceManager::Create(services, ResourceSettings{});
    std::unique_ptr<SpriteManager> manager;
};

// N scenes of the waving figure, each with its own target; ticks measured one by one.
class Desktop {
public:
    Desktop(int figures, bool layered) {
        samplegen::WriteSampleSet(mProgram.Path(), false);
        mApp = std::make_unique<DesktopApp>(mProgram.Path());
        IniConfig ini(mProgram.Path() + "sample/items.ini");
        const auto items = samplegen::ReadSampleItems(ini);
        for (int i = 0; i < figures; ++i) {
            auto* role = new Role(i + 1);
            role->mName = "f" + std::to_string(i);
            role->mBodyType = 1;
            std::stringstream ids(ini.GetString("outfit1", "items", ""));
            for (std::string id; std::getline(ids, id, ',');) role->Wear(items.at(std::stoi(id)));
            mScenes.push_back(std::make_unique<Scene>(i));
            mScenes.back()->AddRole(role);
            auto* scene = new SceneSprite(mScenes.back().get());
            RenderEngine& engine = *mApp->engine;
            scene->SetRenderWrapper(layered ? engine.CreateWrapper(RenderTargetKind::Pierced, 0, 0)
                                            : engine.CreateWrapper(RenderTargetKind::Bitmap, kBitmapWidth, kBitmapHeight));
            scene->SetViewer(engine.CreateViewer(layered ? ViewerType::Pierced : ViewerType::Static));
            scene->SetName("s" + std::to_string(i));
            scene->Attach();
            scene->SetPosition(static_cast<float>((i % 4) * 150), static_cast<float>((i / 4) * 200));
            scene->GetFirstRoleSprite()->AddAnimation(FindWave(items));
            mSprites.push_back(scene);
        }
        for (int tick = 0; tick < 200 && Loading(); ++tick) Tick();
        for (SceneSprite* scene : mSprites) {
            AnimationPlayRequest request;
            request.items.push_back(std::make_unique<AnimationPlayItem>());
            request.items.back()->name = "wave";
            request.items.back()->speed = gClientConst.ANIMATION_SPEED;
            scene->GetFirstRoleSprite()->PlayAnimation(std::move(request));
        }
    }

    // Milliseconds of one tick.
    double Tick() {
        const auto start = std::chrono::steady_clock::now();
        mApp->services.Tick();
        mApp->manager->Update(kFrameMs);
        mApp->manager->Render();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

private:
    static ItemInfo FindWave(const std::map<int32_t, ItemInfo>& items) {
        for (const auto& [id, item] : items) {
            if (item.resName == "wave") return item;
        }
        return {};
    }
    bool Loading() const {
        return std::any_of(mSprites.begin(), mSprites.end(),
                           [](SceneSprite* scene) { return scene->GetFirstRoleSprite()->IsLoading(); });
    }

    test::ScriptGuard mScript;
    test::SystemIni mIni;
    test::TempFolder mProgram;
    std::unique_ptr<DesktopApp> mApp;
    std::vector<std::unique_ptr<Scene>> mScenes;
    std::vector<SceneSprite*> mSprites;
};

struct Percentiles {
    double median = 0;
    double p99 = 0;
};
std::map<std::string, Percentiles> gResults;

void RunTicks(benchmark::State& state, bool layered, const char* name) {
    Desktop desktop(static_cast<int>(state.range(0)), layered);
    std::vector<double> ticks;
    for (auto _ : state) {
        const double ms = desktop.Tick();
        ticks.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(ticks.begin(), ticks.end());
    Percentiles result;
    if (!ticks.empty()) {
        result.median = ticks[ticks.size() / 2];
        result.p99 = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
    }
    state.counters["median_ms"] = result.median;
    state.counters["p99_ms"] = result.p99;
    gResults[std::string(name) + "/" + std::to_string(state.range(0))] = result;
}

void LayeredFigures(benchmark::State& state) { RunTicks(state, true, "layered"); }
void BitmapFigures(benchmark::State& state) { RunTicks(state, false, "bitmap"); }

BENCHMARK(LayeredFigures)->Arg(1)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BitmapFigures)->Arg(1)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("figures | layered median / p99 ms | bitmap median / p99 ms | layered/bitmap (goal <= 1.3) | "
                "median / 33 ms (goal <= 1.0 at 8)\n");
    for (int count : kCounts) {
        const std::string arg = "/" + std::to_string(count);
        const Percentiles layered = gResults["layered" + arg];
        const Percentiles bitmap = gResults["bitmap" + arg];
        if (layered.median <= 0.0 || bitmap.median <= 0.0) continue;
        std::printf("%7d | %10.2f / %8.2f | %9.2f / %8.2f | %28.2f | %.2f\n", count, layered.median, layered.p99,
                    bitmap.median, bitmap.p99, layered.median / bitmap.median, layered.median / kFrameMs);
    }
    return 0;
}
