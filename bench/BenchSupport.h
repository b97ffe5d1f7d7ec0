#pragma once

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The threads this process has now.
inline int ThreadCount() {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

// Pins the calling thread, and every thread it starts later, to the core it runs on now, so that
// both sides of a comparison share one core; the core, or -1 when it cannot be pinned. Called first
// in main, before any library starts a thread of its own.
inline int PinToOneCore() {
    const int core = sched_getcpu();
    if (core < 0) return -1;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? core : -1;
}

// One side of a comparison: a benchmark function with its own `for (auto _ : state)` loop.
using SideFunction = std::function<void(benchmark::State&)>;

// Registers the sides of one comparison interleaved (A, B, A, B ...): run r of every side comes before
// run r + 1 of any, so that a change in the machine's load falls on both. Every run does `iterations`
// iterations and is timed by the process's CPU time; it reports the threads the process had after it.
// `name` prefixes each side's name, e.g. "320x240/".
inline void RegisterInterleaved(const std::string& name, const std::vector<std::pair<std::string, SideFunction>>& sides,
                                int runs, int64_t iterations) {
    for (int r = 0; r < runs; ++r) {
        for (const auto& [side, function] : sides) {
            benchmark::RegisterBenchmark((name + side).c_str(),
                                         [function = function](benchmark::State& state) {
                                             function(state);
                                             // A side may have counted more threads while it ran.
                                             benchmark::Counter& threads = state.counters["threads"];
                                             threads = std::max<double>(threads.value, ThreadCount());
                                         })
                ->Iterations(iterations)
                ->MeasureProcessCPUTime()
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// A console reporter that keeps the times per iteration of every run (in the run's own unit), by the
// benchmark's name: the last run's, and the median of all runs of that name, so that a program can set
// its own code beside another library's at the end of the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            Times& times = mRuns[run.run_name.function_name];
            times.wall.push_back(run.GetAdjustedRealTime());
            times.cpu.push_back(run.GetAdjustedCPUTime());
            if (auto threads = run.counters.find("threads"); threads != run.counters.end())
                times.threads = std::max(times.threads, static_cast<int>(threads->second.value));
            mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
            mCpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 when no run of that name was reported.
    double Time(const std::string& name) const { return Find(mTimes, name); }
    // The CPU time of the benchmark's thread: on a machine shared with other work, what the code costs.
    double CpuTime(const std::string& name) const { return Find(mCpuTimes, name); }

    // Of the runs registered under this name (RegisterInterleaved's name and side): the median CPU and
    // wall time, how many runs and the most threads the process had; 0 when none ran.
    double MedianCpuTime(const std::string& name) const { return Median(&Times::cpu, name); }
    double MedianTime(const std::string& name) const { return Median(&Times::wall, name); }
    size_t Runs(const std::string& name) const {
        auto it = mRuns.find(name);
        return it == mRuns.end() ? 0 : it->second.cpu.size();
    }
    int Threads(const std::string& name) const {
        auto it = mRuns.find(name);
        return it == mRuns.end() ? 0 : it->second.threads;
    }

private:
    struct Times {
        std::vector<double> wall, cpu;
        int threads = 0;
    };

    static double Find(const std::map<std::string, double>& times, const std::string& name) {
        auto it = times.find(name);
        return it == times.end() ? 0.0 : it->second;
    }
    double Median(std::vector<double> Times::*which, const std::string& name) const {
        auto it = mRuns.find(name);
        if (it == mRuns.end() || (it->second.*which).empty()) return 0.0;
        std::vector<double> values = it->second.*which;
        std::sort(values.begin(), values.end());
        const size_t half = values.size() / 2;
        return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
    }

    std::map<std::string, double> mTimes, mCpuTimes;
    std::map<std::string, Times> mRuns;
};

// The closing line of a comparison of two sides registered by RegisterInterleaved (names with their
// prefix): the median CPU time of each, the ratio first / second against its goal, the runs and the
// threads the process had; `what` names the comparison, `goal` is a text such as "at most 1.2", empty
// when the comparison has none.
inline void PrintComparison(const RatioReporter& reporter, const std::string& what, const std::string& first,
                            const std::string& second, const std::string& goal) {
    const double a = reporter.MedianCpuTime(first), b = reporter.MedianCpuTime(second);
    if (a <= 0.0 || b <= 0.0) {
        std::printf("%s: %s or %s did not run\n", what.c_str(), first.c_str(), second.c_str());
        return;
    }
    std::printf("%s: median CPU time %s %.4g ms, %s %.4g ms; %s / %s %.2f (goal: %s); %zu + %zu interleaved runs; "
                "%d + %d threads\n",
                what.c_str(), first.c_str(), a, second.c_str(), b, first.c_str(), second.c_str(), a / b,
                goal.empty() ? "none set" : goal.c_str(),
                reporter.Runs(first), reporter.Runs(second), reporter.Threads(first), reporter.Threads(second));
}

}  // namespace bench
