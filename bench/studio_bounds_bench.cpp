// What a server or a damaged file hands the studio, on a headless display: 3,100 categories (100
// top-level ones with 30 sub-categories each) added to a category tree (goal: under 100 ms), and
// the music row of 40 hours of music against a one-second movie (goal: under 100 ms, no more
// columns than a track window holds). Milliseconds per run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/CategoryTree.h"
#include "library/client/studio/movie/TrackPanel.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/TrackUiData.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "tests/library/common/TestApplication.h"

namespace {

using namespace tavlin;

CategoryData Category(int32_t id, int32_t parentId) {
    CategoryData data;
    data.id = id;
    data.parentId = parentId;
    data.name = "category " + std::to_string(id);
    return data;
}

void CategoryTreeOf3100(benchmark::State& state) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
    test::TestApplication app;
    ui::Wnd parent;
    parent.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 300, 400}, nullptr, 0);
    for (auto _ : state) {
        CategoryTree tree;
        tree.Create({0, 0, 200, 380}, &parent, 21, 0);
        for (int32_t top = 1; top <= 100; ++top) {
            tree.AddTree(Category(top, 0));
            for (int32_t sub = 1; sub <= 30; ++sub) tree.AddTree(Category(top * 100 + sub, top));
        }
        benchmark::DoNotOptimize(tree.GetCount());
        tree.DestroyWindow();
    }
    parent.DestroyWindow();
}

void FortyHoursOfMusic(benchmark::State& state) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
    test::TestApplication app;
    ui::Wnd host;
    host.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 761, 60}, nullptr, 0);
    TrackPanel panel;
    panel.Create({0, 0, 761, 60}, &host);
    std::vector<int> animations{1000};
    TrackUiData<int> animationTrack{&animations, 1000, 0, 0, 0};
    Helper::SendEvent(EventType::Logic, LEC::UpdateAnimationTrack, &animationTrack);
    std::vector<unsigned char> preview(1 << 20, 0x40);
    const int32_t fortyHours = 40 * 3600 * 1000;
    for (auto _ : state) {
        TrackUiData<unsigned char> music{&preview, fortyHours, 0, fortyHours, 0};
        Helper::SendEvent(EventType::Logic, LEC::UpdateMusicTrack, &music);
        benchmark::DoNotOptimize(panel.GetMusicRow()->GetTrackWnd()->GetColumns().size());
    }
    state.counters["columns"] = static_cast<double>(panel.GetMusicRow()->GetTrackWnd()->GetColumns().size());
    panel.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace

BENCHMARK(CategoryTreeOf3100)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FortyHoursOfMusic)->Unit(benchmark::kMillisecond)->Iterations(5);
