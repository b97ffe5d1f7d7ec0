// The tick loop's lateness at 30 ticks a second, and the cost of sending an event to ten handlers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "library/common/ClientClock.h"
#include "library/common/ClientScheduler.h"
#include "library/common/EventDispatcher.h"
#include "library/common/LEC.h"
#include "platform/sys/Time.h"

namespace {

using namespace tavlin;

constexpr uint32_t kTicksPerSecond = 30;
constexpr uint32_t kTicks = 10000;  // enough for a true 99.9th percentile

// Notes when each frame's tasks start running.
class StampTask : public ITask {
public:
    int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
        stamps.push_back(sys::QueryPerformanceCounter());
        return 0;
    }
    std::vector<int64_t> stamps;
};

// The value below which the share q of the sorted values lies.
double Percentile(const std::vector<double>& sorted, double q) {
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

// Runs the loop for 10,000 ticks (five and a half minutes); lateness is each tick's start minus its
// ideal time on the schedule the clock was started with (tick k at start + k periods), in
// microseconds, so that a late first tick counts as late too.
void BM_TickLateness(benchmark::State& state) {
    for (auto _ : state) {
        ClientClock clock;
        ClientScheduler scheduler(clock);
        clock.SetPeriod(1000 / kTicksPerSecond);
        StampTask task;
        scheduler.ScheduleTask(TaskInfo::Type::Frame, &task, 25, 0, 0, 1, 0, nullptr, false, false);
        task.stamps.reserve(kTicks);
        const int64_t start = sys::QueryPerformanceCounter();
        clock.Start();
        for (uint32_t i = 0; i < kTicks; ++i) {
            clock.WaitForNextTick();
            scheduler.ExecuteTick();
        }
        const int64_t periodNs = static_cast<int64_t>(clock.GetPeriod()) * 1000000;
        std::vector<double> lateUs;
        for (std::size_t k = 0; k < task.stamps.size(); ++k) {
            lateUs.push_back(static_cast<double>(task.stamps[k] - start - periodNs * static_cast<int64_t>(k)) / 1000.0);
        }
        std::sort(lateUs.begin(), lateUs.end());
        state.counters["ticks"] = static_cast<double>(lateUs.size());
        state.counters["late_p50_us"] = Percentile(lateUs, 0.5);
        state.counters["late_p99_us"] = Percentile(lateUs, 0.99);
        state.counters["late_p99.9_us"] = Percentile(lateUs, 0.999);
        state.counters["late_max_us"] = lateUs.back();
    }
}
BENCHMARK(BM_TickLateness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

class CountingHandler : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetType() != EventType::Logic) return;
        if (int32_t** seq = event->GetUserData().Get<int32_t*>()) sum += **seq;
    }
    int64_t sum = 0;
};

void BM_SendEventToTenHandlers(benchmark::State& state) {
    EventDispatcher dispatcher;
    std::vector<CountingHandler> handlers(10);
    for (CountingHandler& handler : handlers) dispatcher.Register(EventType::Logic, &handler);
    int32_t seqId = 1;
    for (auto _ : state) {
        Event* event = Event::Acquire();
        event->SetType(EventType::Logic);
        event->SetCode(LEC::ItemInfoList);
        event->SetUserData(&seqId);
        dispatcher.Send(event);
    }
    benchmark::DoNotOptimize(handlers.front().sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendEventToTenHandlers);

}  // namespace
