// 1, 4 and 8 animated sample figures (the dressed female figure waving), each in its own scene: through
// a layered desktop target with the desktop viewer (read-back and push into its window), against the
// same scenes drawn into bitmap targets of about the window's size with the static viewer (read-back,
// no push). Then 10 figures placed, dressed and idling (waving as their basic idle animation) through
// the desktop figures and their idle logic, against the same 10 figures in layered scenes of their own
// at the same places. Every tick moves the clocks on by 33 ms (30 ticks a second). The two sides of each
// comparison run interleaved on one core. Reports the median and 99th-percentile milliseconds of CPU
// time of a whole tick (loads, events, idle step, update, drawing), each the median of the runs, and
// the ratios. Last, 1, 5, 20 and 50 figures through the desktop logic, interleaved: the share of a core
// at 30 ticks a second and the cost of one figure, all in one look waving in step (the best case, where
// one frame serves all), then each in a look and phase of its own (goal: 20 figures at most half a
// core, 50 at most 1.25 cores).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/desktop/FigurePlacement.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/render/BitmapWrapper.h"
#include "library/client/render/FrameCache.h"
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
#include "library/common/Event.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/Random.h"
#include "library/common/UserInfo.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/resource/SampleFigure.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/samplegen/SampleSet.h"

namespace {

using namespace tavlin;

const std::vector<int> kCounts = {1, 4, 8};
constexpr int kDesktopFigures = 10;
const std::vector<int> kLogicCounts = {1, 5, 20, 50};
constexpr int32_t kOwnId = 1000;
constexpr uint32_t kFrameMs = 33;
// The size the layered window settles on for the waving figure (46 x 154), rounded up.
constexpr int kBitmapWidth = 48, kBitmapHeight = 160;
constexpr SIZE kSmallScreen{400, 300}, kDesktopScreen{1024, 768};

// The engine, the sprite manager, the frame cache and a resource manager over a program folder holding the
// sample set.
class DesktopApp : public test::RenderApplication {
public:
    DesktopApp(const std::string& folder, SIZE screen) : RenderApplication(screen), services(folder) {
        test::InstallFigureLoaders(*resources);
        resources->SetLoader(LoaderKind::NativeModel2d,
                             std::make_unique<NativeModel2dLoader>(resources->GetPromisee(), *resources));
        resources->Init();
        manager = std::make_unique<SpriteManager>(nullptr);
        engine->SetViewerFactory(&CreateSceneViewer);
        engine->CreateDevice();
        SetPiercedWndCreator([this](SIZE size) { return std::make_unique<test::LayeredWindow>(size, mainWindow); });
        FrameCache::Create();  // as the client's start makes it
        clock.SetPeriod(kFrameMs);  // as the client's start sets it, which the figures' frame steps follow
        clock.Start();
    }
    ~DesktopApp() override {
        manager->DeleteAllSprites();
        FrameCache::Destroy();
        manager.reset();
        resources->Exit();
        SetPiercedWndCreator(nullptr);
    }
    SpriteManager* GetSpriteManager() override { return manager.get(); }
    ResourceManager* GetResourceManager() override { return resources.get(); }
    Random* GetRandom() override { return &random; }

    // One tick of the loop: loads, clock and tasks, events, update and drawing.
    void Tick() {
        services.Tick();
        test::TestApplication::Tick(kFrameMs);
        dispatcher.DispatchAll();
        manager->Update(kFrameMs);
        manager->Render();
    }

    test::TestServices services;
    std::shared_ptr<ResourceManager> resources = ResourceManager::Create(services, ResourceSettings{});
    std::unique_ptr<SpriteManager> manager;
    Random random{7};
};

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The CPU time of the whole process (the loader's threads included) that work took.
template <class Work>
double Milliseconds(Work work) {
    const double start = ProcessCpuMs();
    work();
    return ProcessCpuMs() - start;
}

// The sample set in a program folder of its own, the system options and the device script.
class SampleProgram {
public:
    SampleProgram() { samplegen::WriteSampleSet(mProgram.Path(), false); }
    const std::string& Path() const { return mProgram.Path(); }
    IniConfig Items() const { return IniConfig(mProgram.Path() + "sample/items.ini"); }

private:
    test::ScriptGuard mScript;
    test::SystemIni mIni;
    test::TempFolder mProgram;
};

// Places in rows of four.
std::vector<win::POINT> GridPlaces(int count) {
    std::vector<win::POINT> places;
    for (int i = 0; i < count; ++i) places.push_back({(i % 4) * 150, (i / 4) * 200});
    return places;
}

// The places the desktop figures give: the own figure at its start, then each other one in the first
// free cell.
std::vector<win::POINT> DesktopPlaces(int count) {
    const int32_t w = gClientConst.PIERCED_WND_WIDTH, h = gClientConst.PIERCED_WND_HEIGHT;
    std::vector<win::POINT> places{OwnFigureStart(kDesktopScreen, {200, 300}, {w, h})};
    std::vector<win::RECT> taken;
    while (static_cast<int>(places.size()) < count) {
        const win::POINT last = places.back();
        taken.push_back({last.x, last.y, last.x + w, last.y + h});
        places.push_back(FindFigurePlace(taken, w, h, {0, 0, kDesktopScreen.cx, kDesktopScreen.cy}));
    }
    return places;
}

// Scenes of the waving figure, one per place, each with its own target; a figure whose wave ended
// waves again at the next tick.
class Desktop {
public:
    Desktop(const std::vector<win::POINT>& places, bool layered, SIZE screen) {
        mApp = std::make_unique<DesktopApp>(mProgram.Path(), screen);
        const IniConfig ini = mProgram.Items();
        const auto items = samplegen::ReadSampleItems(ini);
        const std::vector<ItemInfo> outfit = samplegen::ReadSampleOutfit(ini, "outfit1");
        for (size_t i = 0; i < places.size(); ++i) {
            auto* role = new Role(static_cast<int32_t>(i) + 1);
            role->mName = "f" + std::to_string(i);
            role->mBodyType = 1;
            for (const ItemInfo& item : outfit) role->Wear(item);
            mScenes.push_back(std::make_unique<Scene>(static_cast<int32_t>(i)));
            mScenes.back()->AddRole(role);
            auto* scene = new SceneSprite(mScenes.back().get());
            RenderEngine& engine = *mApp->engine;
            scene->SetRenderWrapper(layered ? engine.CreateWrapper(RenderTargetKind::Pierced, 0, 0)
                                            : engine.CreateWrapper(RenderTargetKind::Bitmap, kBitmapWidth, kBitmapHeight));
            scene->SetViewer(engine.CreateViewer(layered ? ViewerType::Pierced : ViewerType::Static));
            scene->SetName("s" + std::to_string(i));
            scene->Attach();
            scene->SetPosition(static_cast<float>(places[i].x), static_cast<float>(places[i].y));
            scene->GetFirstRoleSprite()->AddAnimation(samplegen::FindSampleItem(items, "wave"));
            mSprites.push_back(scene);
        }
        for (int tick = 0; tick < 200 && Loading(); ++tick) mApp->Tick();
    }

    double Tick() {
        return Milliseconds([this] {
            for (SceneSprite* scene : mSprites) {
                if (!scene->GetFirstRoleSprite()->IsAnimationPlaying()) Wave(*scene->GetFirstRoleSprite());
            }
            mApp->Tick();
        });
    }

private:
    static void Wave(RoleSprite& role) {
        AnimationPlayRequest request;
        request.items.push_back(std::make_unique<AnimationPlayItem>());
        request.items.back()->name = "wave";
        request.items.back()->speed = gClientConst.ANIMATION_SPEED;
        role.PlayAnimation(std::move(request));
    }
    bool Loading() const {
        return std::any_of(mSprites.begin(), mSprites.end(),
                           [](SceneSprite* scene) { return scene->GetFirstRoleSprite()->IsLoading(); });
    }

    SampleProgram mProgram;
    std::unique_ptr<DesktopApp> mApp;
    std::vector<std::unique_ptr<Scene>> mScenes;
    std::vector<SceneSprite*> mSprites;
};

// The presence server's side of the desktop figures: every member is shown through pets, and every
// idle request is answered with the wave as the basic idle animation and no extras.
class IdleServer : public IEventHandler {
public:
    explicit IdleServer(const ItemInfo& wave) : mWave(wave) { mOwn.animation = wave; }
    void Handle(Event* event) override {
        const int32_t code = event->GetCode();
        if (code == LEC::IsPetPlayerShow) {
            if (bool* answer = PointerParam<bool>(event->GetPayload3())) *answer = true;
        } else if (code == LEC::ReqIdleAnimation) {
            mOwnAsked = true;
        } else if (code == LEC::ReqPlayIdleAnimation) {
            if (auto* req = PointerParam<PlayerIdleAnimationReq>(event->GetUserData())) mAsked.push_back(*req);
        }
    }
    // Answers the requests made so far, each member's once its delay in ticks has passed.
    void Answer(EventDispatcher& dispatcher) {
        ++mTick;
        if (mOwnAsked) dispatcher.Send(MakeNetworkEvent(NEC::IdleAnimation, &mOwn));
        mOwnAsked = false;
        std::vector<PlayerIdleAnimationReq> waiting;
        for (const PlayerIdleAnimationReq& req : mAsked) {
            if (mTick < mDelay(req.userId)) {
                waiting.push_back(req);
                continue;
            }
            PlayerIdleAnimationRsp rsp{req.seqId, 0, req.userId, req.bodyCardId, mWave, {}};
            dispatcher.Send(MakeNetworkEvent(NEC::PlayIdleAnimation, &rsp, &rsp.seqId, &rsp.result));
        }
        mAsked.swap(waiting);
    }
    // Ticks before a member's first answer, so that the figures wave out of step.
    void SetDelays(std::function<int(int32_t)> delay) { mDelay = std::move(delay); }

private:
    ItemInfo mWave;
    IdleAnimationRsp mOwn;
    bool mOwnAsked = false;
    std::vector<PlayerIdleAnimationReq> mAsked;
    int mTick = 0;
    std::function<int(int32_t)> mDelay = [](int32_t) { return 0; };
};

// The figures' looks: every figure in outfit 1 waving in step (the best case, one frame shared by
// all), or each in a look of its own waving in its own phase (the room as members see it).
enum class Looks { Same, Distinct };

// Outfits no two alike: each sample outfit, then each with some of its clothes and accessories
// left off, the outfits taken in turn.
std::vector<std::vector<ItemInfo>> DistinctOutfits(const IniConfig& ini, size_t count) {
    // The items every figure of a body keeps: the body, skin, head, hair, base clothes and face.
    const auto kept = [](const ItemInfo& item) {
        const std::string part = item.name.substr(std::min<size_t>(1, item.name.size()));
        for (const char* base : {"body", "skin", "head", "hair", "basetop", "basebottom"}) {
            if (part == base) return true;
        }
        return part.rfind("face", 0) == 0;
    };
    std::vector<std::vector<ItemInfo>> bases;
    for (int number = 1;; ++number) {
        std::vector<ItemInfo> outfit = samplegen::ReadSampleOutfit(ini, "outfit" + std::to_string(number));
        if (outfit.empty()) break;
        bases.push_back(std::move(outfit));
    }
    std::vector<std::vector<ItemInfo>> outfits;
    for (unsigned leftOff = 0; outfits.size() < count && leftOff < 64; ++leftOff) {
        for (const std::vector<ItemInfo>& base : bases) {
            std::vector<ItemInfo> outfit;
            unsigned bit = 0, optional = 0;
            for (const ItemInfo& item : base) {
                if (kept(item)) {
                    outfit.push_back(item);
                } else if (++optional, !(leftOff >> bit++ & 1)) {
                    outfit.push_back(item);
                }
            }
            if (leftOff >> optional == 0 && outfits.size() < count) outfits.push_back(std::move(outfit));
        }
    }
    return outfits;
}

// The member's own figure and the others, placed, dressed and idling through the desktop figures.
class DesktopFigures {
public:
    DesktopFigures(int figures, Looks looks) {
        mApp = std::make_unique<DesktopApp>(mProgram.Path(), kDesktopScreen);
        UserInfo::GetInstance().mAccountId = kOwnId;
        Helper::Hooks().itemInfoMap = [this] { return &mItemMap; };
        const IniConfig ini = mProgram.Items();
        mServer = std::make_unique<IdleServer>(samplegen::FindSampleItem(samplegen::ReadSampleItems(ini), "wave"));
        mApp->dispatcher.Register(EventType::Logic, mServer.get());
        DesktopLogic::Instance()->Init();

        std::vector<std::vector<ItemInfo>> outfits(1, samplegen::ReadSampleOutfit(ini, "outfit1"));
        if (looks == Looks::Distinct) {
            outfits = DistinctOutfits(ini, static_cast<size_t>(figures));
            if (outfits.size() < static_cast<size_t>(figures))
                std::fprintf(stderr, "fewer looks than figures\n");
            // Three ticks apart over a wave of about two seconds.
            mServer->SetDelays([](int32_t userId) { return (userId - kOwnId) * 3 % 60; });
        }
        const auto outfitOf = [&](int i) { return outfits[static_cast<size_t>(i) % outfits.size()]; };
        RoleInfo own = Member(kOwnId, outfitOf(0));
        std::vector<ItemInfo> ownOutfit = outfitOf(0);
        mApp->dispatcher.Send(MakeNetworkEvent(NEC::RoleInf, &own));
        mApp->dispatcher.Send(MakeNetworkEvent(NEC::UsingItemInf, &ownOutfit));
        for (int i = 1; i < figures; ++i)
            DesktopLogic::Instance()->AddPlayer(Member(kOwnId + i, outfitOf(i)), outfitOf(i));
        for (int tick = 0; tick < 900 && !AllIdling(figures); ++tick) {
            mApp->Tick();
            mServer->Answer(mApp->dispatcher);
        }
        if (!AllIdling(figures)) std::fprintf(stderr, "the desktop figures did not all start idling\n");
    }
    ~DesktopFigures() {
        DesktopLogic::Fini();
        mApp->dispatcher.UnregisterAll(mServer.get());
        Helper::Hooks().itemInfoMap = nullptr;
        UserInfo::GetInstance().mAccountId = 0;
    }

    double Tick() {
        return Milliseconds([this] { mApp->Tick(); });
    }
    // The frames the figures drew and those they showed from the frame cache, so far.
    std::pair<uint32_t, uint32_t> Frames() const {
        uint32_t drawn = 0, cached = 0;
        std::vector<int32_t> ids;
        DesktopLogic::Instance()->GetPlayerIds(ids);
        for (int32_t id : ids) {
            SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(id);
            if (const SceneSprite* sprite = logic ? logic->GetSprite() : nullptr) {
                drawn += sprite->GetDrawnFrames();
                cached += sprite->GetCachedFrames();
            }
        }
        return {drawn, cached};
    }

private:
    static RoleInfo Member(int32_t userId, const std::vector<ItemInfo>& outfit) {
        RoleInfo info;
        info.userId = userId;
        info.bodyType = 1;
        for (const ItemInfo& item : outfit) {
            if (item.name == "mbody") info.bodyType = 2;
        }
        info.name = "f" + std::to_string(userId);
        return info;
    }
    bool AllIdling(int figures) const {
        for (int i = 0; i < figures; ++i) {
            const PlayerAnimationLogic* player = DesktopLogic::Instance()->GetPlayerAnimation(kOwnId + i);
            if (!player || player->GetAnmationId() == 0) return false;
        }
        return true;
    }

    SampleProgram mProgram;
    std::unique_ptr<DesktopApp> mApp;
    ItemInfoMap mItemMap;
    std::unique_ptr<IdleServer> mServer;
};

struct Percentiles {
    double median = 0;
    double p99 = 0;
    double mean = 0;  // the share of a core: ticks need not all cost alike
};
// Every run's, by name.
std::map<std::string, std::vector<Percentiles>> gResults;

template <class Figures>
void RunTicks(benchmark::State& state, Figures& figures, const std::string& name) {
    std::vector<double> ticks;
    std::pair<uint32_t, uint32_t> before{};
    if constexpr (requires { figures.Frames(); }) before = figures.Frames();
    for (auto _ : state) ticks.push_back(figures.Tick());
    if constexpr (requires { figures.Frames(); }) {
        const auto [drawn, cached] = figures.Frames();
        const double count = static_cast<double>(std::max<size_t>(ticks.size(), 1));
        state.counters["drawn_per_tick"] = (drawn - before.first) / count;
        state.counters["cached_per_tick"] = (cached - before.second) / count;
    }
    std::sort(ticks.begin(), ticks.end());
    Percentiles result;
    if (!ticks.empty()) {
        result.median = ticks[ticks.size() / 2];
        result.p99 = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
        for (double tick : ticks) result.mean += tick / static_cast<double>(ticks.size());
    }
    state.counters["median_ms"] = result.median;
    state.counters["p99_ms"] = result.p99;
    gResults[name].push_back(result);
}

// The median of the runs' medians and of their 99th percentiles; zeros when none ran.
Percentiles MedianOfRuns(const std::string& name) {
    std::vector<double> medians, p99s, means;
    for (const Percentiles& run : gResults[name]) {
        medians.push_back(run.median);
        p99s.push_back(run.p99);
        means.push_back(run.mean);
    }
    if (medians.empty()) return {};
    for (auto* values : {&medians, &p99s, &means}) std::sort(values->begin(), values->end());
    return {medians[medians.size() / 2], p99s[p99s.size() / 2], means[means.size() / 2]};
}

// The scales of the desktop logic: the best case, and the one the goal reads.
const std::vector<std::pair<std::string, Looks>> kScales = {{"scale/", Looks::Same},
                                                            {"distinct/", Looks::Distinct}};

constexpr int kRuns = 5;
constexpr int64_t kTicksPerRun = 150;

std::string FiguresName(int count) { return std::to_string(count) + (count == 1 ? " figure/" : " figures/"); }

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    for (int count : kCounts) {
        const std::string name = FiguresName(count);
        bench::RegisterInterleaved(name,
                                   {{"layered",
                                     [count, name](benchmark::State& state) {
                                         Desktop desktop(GridPlaces(count), true, kSmallScreen);
                                         RunTicks(state, desktop, name + "layered");
                                     }},
                                    {"bitmap",
                                     [count, name](benchmark::State& state) {
                                         Desktop desktop(GridPlaces(count), false, kSmallScreen);
                                         RunTicks(state, desktop, name + "bitmap");
                                     }}},
                                   kRuns, kTicksPerRun);
    }
    const std::string desktopName = FiguresName(kDesktopFigures);
    bench::RegisterInterleaved(desktopName,
                               {{"desktop logic",
                                 [desktopName](benchmark::State& state) {
                                     DesktopFigures figures(kDesktopFigures, Looks::Same);
                                     RunTicks(state, figures, desktopName + "desktop logic");
                                 }},
                                {"per figure",
                                 [desktopName](benchmark::State& state) {
                                     Desktop desktop(DesktopPlaces(kDesktopFigures), true, kDesktopScreen);
                                     RunTicks(state, desktop, desktopName + "per figure");
                                 }}},
                               kRuns, kTicksPerRun);
    for (const auto& [prefix, looks] : kScales) {
        std::vector<std::pair<std::string, bench::SideFunction>> logicSides;
        for (int count : kLogicCounts) {
            const std::string side = FiguresName(count) + "desktop logic";
            logicSides.push_back(
                {side, [count, looks = looks, name = prefix + side](benchmark::State& state) {
                     DesktopFigures figures(count, looks);
                     RunTicks(state, figures, name);
                 }});
        }
        bench::RegisterInterleaved(prefix, logicSides, kRuns, kTicksPerRun);
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npinned to core %d; CPU time of the process per tick, medians of interleaved runs of %lld ticks\n",
                core, static_cast<long long>(kTicksPerRun));
    std::printf("figures | layered median / p99 ms | bitmap median / p99 ms | layered/bitmap (goal <= 1.3) | "
                "median / 33 ms (goal <= 1.0 at 8) | runs | threads\n");
    for (int count : kCounts) {
        const std::string name = FiguresName(count);
        const Percentiles layered = MedianOfRuns(name + "layered");
        const Percentiles bitmap = MedianOfRuns(name + "bitmap");
        if (layered.median <= 0.0 || bitmap.median <= 0.0) continue;
        std::printf("%7d | %10.2f / %8.2f | %9.2f / %8.2f | %28.2f | %33.2f | %zu + %zu | %d + %d\n", count,
                    layered.median, layered.p99, bitmap.median, bitmap.p99, layered.median / bitmap.median,
                    layered.median / kFrameMs, reporter.Runs(name + "layered"), reporter.Runs(name + "bitmap"),
                    reporter.Threads(name + "layered"), reporter.Threads(name + "bitmap"));
    }
    const Percentiles logic = MedianOfRuns(desktopName + "desktop logic");
    const Percentiles single = MedianOfRuns(desktopName + "per figure");
    if (logic.median > 0.0 && single.median > 0.0) {
        std::printf("\nfigures | desktop logic median / p99 ms | per figure median / p99 ms | "
                    "median ratio (goal <= 1.1) | p99 ratio | runs | threads\n");
        std::printf("%7d | %16.2f / %8.2f | %13.2f / %8.2f | %26.2f | %9.2f | %zu + %zu | %d + %d\n", kDesktopFigures,
                    logic.median, logic.p99, single.median, single.p99, logic.median / single.median,
                    logic.p99 / single.p99, reporter.Runs(desktopName + "desktop logic"),
                    reporter.Runs(desktopName + "per figure"), reporter.Threads(desktopName + "desktop logic"),
                    reporter.Threads(desktopName + "per figure"));
    }
    for (const auto& [prefix, looks] : kScales) {
        if (looks == Looks::Same) {
            std::printf(
                "\nfigures through the desktop logic, one look in step (best case) | mean / median / p99 "
                "ms a tick | %% of a core at 30 ticks a second | mean ms a figure | runs\n");
        } else {
            std::printf(
                "\nfigures through the desktop logic, each its own look and phase | mean / median / p99 ms "
                "a tick | %% of a core at 30 ticks a second (goal <= 50 at 20, <= 125 at 50) | mean ms a "
                "figure | runs\n");
        }
        for (int count : kLogicCounts) {
            const std::string name = prefix + FiguresName(count) + "desktop logic";
            const Percentiles ticks = MedianOfRuns(name);
            if (ticks.median <= 0.0) continue;
            std::printf("%7d | %6.2f / %6.2f / %6.2f | %6.1f | %6.2f | %zu\n", count, ticks.mean,
                        ticks.median, ticks.p99, 100.0 * ticks.mean / kFrameMs, ticks.mean / count,
                        reporter.Runs(name));
        }
    }
    benchmark::Shutdown();
    return 0;
}
