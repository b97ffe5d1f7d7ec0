// The tick loop's lateness and missed ticks at 30 ticks a second, beside a bare clock_nanosleep loop on
// the same core at the same time; and the cost of sending an event to ten handlers.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/common/ClientClock.h"
#include "library/common/ClientScheduler.h"
#include "library/common/EventDispatcher.h"
#include "library/common/LEC.h"
#include "platform/sys/Time.h"

namespace {

using namespace tavlin;

constexpr uint32_t kTicksPerSecond = 30;
constexpr uint32_t kPeriodMs = 1000 / kTicksPerSecond;
constexpr int64_t kPeriodNs = static_cast<int64_t>(kPeriodMs) * 1000000;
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

// A loop's ticks on the grid start + k periods. Each tick belongs to the latest grid point it did not
// come before, and to a later one than the tick before it; grid points that no tick belongs to are
// missed. Lateness in microseconds is a tick's time after its grid point.
struct TickReport {
    std::vector<double> lateUs;  // sorted
    int64_t missed = 0;
};

TickReport Analyse(const std::vector<int64_t>& stamps, int64_t start) {
    TickReport report;
    int64_t previous = -1;
    for (int64_t stamp : stamps) {
        const int64_t slot = std::max(previous + 1, (stamp - start) / kPeriodNs);
        report.missed += slot - previous - 1;
        report.lateUs.push_back(static_cast<double>(stamp - start - slot * kPeriodNs) / 1000.0);
        previous = slot;
    }
    std::sort(report.lateUs.begin(), report.lateUs.end());
    return report;
}

void SetCounters(benchmark::State& state, const TickReport& report, const char* prefix) {
    const std::string name = prefix;
    state.counters[name + "ticks"] = static_cast<double>(report.lateUs.size());
    state.counters[name + "missed"] = static_cast<double>(report.missed);
    if (report.lateUs.empty()) return;
    state.counters[name + "late_p50_us"] = Percentile(report.lateUs, 0.5);
    state.counters[name + "late_p99_us"] = Percentile(report.lateUs, 0.99);
    state.counters[name + "late_max_us"] = report.lateUs.back();
}

void PrintLine(const char* loop, const TickReport& report) {
    if (report.lateUs.empty()) return;
    std::printf("%-12s | %6zu | %6lld | %10.0f | %10.0f | %12.0f | %10.0f\n", loop, report.lateUs.size(),
                static_cast<long long>(report.missed), Percentile(report.lateUs, 0.5), Percentile(report.lateUs, 0.99),
                Percentile(report.lateUs, 0.999), report.lateUs.back());
}

TickReport gClient, gBare;

// The client's clock and scheduler for 10,000 ticks (five and a half minutes) and, on a thread of its
// own on the same core at the same time, a bare loop sleeping with clock_nanosleep to absolute grid
// points (the next grid point after a late wake, as the client's timer drops missed periods).
void BM_TickLateness(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<int64_t> bare;
        bare.reserve(kTicks);
        int64_t bareStart = 0;
        std::thread bareLoop([&] {
            bareStart = sys::QueryPerformanceCounter();
            int64_t next = bareStart;
            for (uint32_t i = 0; i < kTicks; ++i) {
                const timespec deadline{static_cast<time_t>(next / 1000000000), static_cast<long>(next % 1000000000)};
                while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
                }
                const int64_t now = sys::QueryPerformanceCounter();
                bare.push_back(now);
                next = bareStart + ((now - bareStart) / kPeriodNs + 1) * kPeriodNs;
            }
        });
        ClientClock clock;
        ClientScheduler scheduler(clock);
        clock.SetPeriod(kPeriodMs);
        StampTask task;
        scheduler.ScheduleTask(TaskInfo::Type::Frame, &task, 25, 0, 0, 1, 0, nullptr, false, false);
        task.stamps.reserve(kTicks);
        const int64_t start = sys::QueryPerformanceCounter();
        clock.Start();
        for (uint32_t i = 0; i < kTicks; ++i) {
            clock.WaitForNextTick();
            scheduler.ExecuteTick();
        }
        bareLoop.join();
        gClient = Analyse(task.stamps, start);
        gBare = Analyse(bare, bareStart);
        SetCounters(state, gClient, "");
        SetCounters(state, gBare, "bare_");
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

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!gClient.lateUs.empty() && !gBare.lateUs.empty()) {
        std::printf("\npinned to core %d, both loops at once; lateness in microseconds after each tick's grid point\n"
                    "loop         |  ticks | missed |        p50 |        p99 |        p99.9 |        max\n",
                    core);
        PrintLine("client clock", gClient);
        PrintLine("bare loop", gBare);
        std::printf("p99 client / bare %.2f (goal at most 1.2)\n",
                    Percentile(gClient.lateUs, 0.99) / std::max(1.0, Percentile(gBare.lateUs, 0.99)));
    }
    benchmark::Shutdown();
    return 0;
}
