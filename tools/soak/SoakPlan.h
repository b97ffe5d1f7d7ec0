#pragma once

// The soak run's plan and verdict: its options, when the movie exports start, and what the minutes'
// figures say about memory and CPU.

#include <string>
#include <vector>

namespace tavlin::soak {

struct Options {
    int minutes = 30;        // how long the measured run lasts
    int exportEvery = 5;     // minutes between movie exports, the first after one minute
    long rssSlackKiB = 1024; // growth of resident memory still taken as no growth
    bool chatLines = true;   // the scripted member says a line every second
    bool trim = false;       // the client hands its free heap back to the system after each export
    // The program as the client: the client's own command line follows "--".
    bool client = false;
    std::vector<std::string> clientLine;
};

// Empty when the arguments are fine, else what is wrong with them.
std::string ReadOptions(int argc, const char* const* argv, Options& options);
// The arguments that give the same plan to the program run as the client.
std::vector<std::string> ClientArguments(const Options& options);

// The seconds after the start at which the exports start.
std::vector<int> ExportStarts(const Options& options);

struct Minute {
    double cpuPercent = 0;  // of one core over the minute
    long rssKiB = 0;        // at its end
    bool exporting = false; // an export ran during the minute
};

struct Verdict {
    bool rssJudged = false;  // an export ended and something was measured after it
    long rssGrowthKiB = 0;   // from the end of the first export to the end of the last (or the last minute)
    bool rssGrew = false;
    bool cpuJudged = false;  // a minute without an export was measured
    double idleCpuMaxPercent = 0;
    bool idleCpuUnder = false;
};

constexpr double kIdleCpuLimitPercent = 5.0;

// `exportEndRss`: the resident memory at each export's end, in order.
Verdict Judge(const std::vector<Minute>& minutes, const std::vector<long>& exportEndRss, long rssSlackKiB);

}  // namespace tavlin::soak
