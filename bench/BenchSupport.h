#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// A console reporter that keeps the time per iteration of every run (in the run's own unit), so that a
// program can set its own code beside another library's at the end of the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
            mCpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 when no run of that name was reported.
    double Time(const std::string& name) const { return Find(mTimes, name); }
    // The CPU time of the benchmark's thread: on a machine shared with other work, what the code costs.
    double CpuTime(const std::string& name) const { return Find(mCpuTimes, name); }

private:
    static double Find(const std::map<std::string, double>& times, const std::string& name) {
        auto it = times.find(name);
        return it == times.end() ? 0.0 : it->second;
    }

    std::map<std::string, double> mTimes, mCpuTimes;
};

}  // namespace bench
