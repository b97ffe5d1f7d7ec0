/*
 * Turns the command line into one set of options, works out the export times from it and judges
 * the figures measured by the end of the run. The parent parses its arguments, builds the client's
 * from the result, and the client process parses those with the same function, so both hold the
 * same minutes and export interval. Nothing is kept between calls.
 */
#include "tools/soak/SoakPlan.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tavlin::soak {

namespace {

// A whole number within [low, high], or false.
bool ReadNumber(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    errno = 0;
    const long read = std::strtol(text, &end, 10);
    // Refuses empty text, trailing characters as in "5x", overflow reported through errno, and
    // numbers outside the range; value is then left untouched.
    if (end == text || *end != '\0' || errno != 0 || read < low || read > high) return false;
    value = read;
    return true;
}

constexpr long kMaxMinutes = 24 * 60;

}  // namespace

std::string ReadOptions(int argc, const char* const* argv, Options& options) {
    int i = 1;
    if (i < argc && std::string(argv[i]) == "--client") {
        options.client = true;
        ++i;
    }
    for (; i < argc; ++i) {
        const std::string key = argv[i];
        // Everything after "--" is taken as it stands, so the client's own options never reach the
        // checks below.
        if (options.client && key == "--") {
            options.clientLine.assign(argv + i + 1, argv + argc);
            if (options.clientLine.empty()) return "the client's command line is missing";
            break;
        }
        if (key == "--no-chat") {
            options.chatLines = false;
            continue;
        }
        if (key == "--trim") {
            options.trim = true;
            continue;
        }
        if (i + 1 >= argc) return key + " needs a value";
        long value = 0;
        if (key == "--minutes") {
            if (!ReadNumber(argv[++i], 1, kMaxMinutes, value)) return "bad --minutes";
            options.minutes = static_cast<int>(value);
        } else if (key == "--export-every") {
            if (!ReadNumber(argv[++i], 1, kMaxMinutes, value)) return "bad --export-every";
            options.exportEvery = static_cast<int>(value);
        } else if (key == "--rss-slack") {
            if (!ReadNumber(argv[++i], 0, 1L << 30, value)) return "bad --rss-slack";
            options.rssSlackKiB = value;
        } else {
            return "unknown argument " + key;
        }
    }
    if (options.client && options.clientLine.empty()) return "the client's command line is missing";
    return {};
}

std::vector<std::string> ClientArguments(const Options& options) {
    // The slack and the chat choice are left out because only the parent uses them.
    std::vector<std::string> line = {"--client", "--minutes", std::to_string(options.minutes), "--export-every",
                                     std::to_string(options.exportEvery)};
    if (options.trim) line.push_back("--trim");
    return line;
}

std::vector<int> ExportStarts(const Options& options) {
    std::vector<int> starts;
    // With 30 minutes and an export every 5 this gives 60, 360, 660, 960, 1260 and 1560; a
    // one-minute run has no exports.
    for (int minute = 1; minute < options.minutes; minute += options.exportEvery) starts.push_back(minute * 60);
    return starts;
}

Verdict Judge(const std::vector<Minute>& minutes, const std::vector<long>& exportEndRss, long rssSlackKiB) {
    Verdict verdict;
    if (!exportEndRss.empty()) {
        long last = 0;
        // A single export has no later export to compare with, so the last minute stands in,
        // provided no export ran during it.
        if (exportEndRss.size() >= 2) {
            last = exportEndRss.back();
        } else if (!minutes.empty() && !minutes.back().exporting) {
            last = minutes.back().rssKiB;
        }
        if (last > 0) {
            verdict.rssJudged = true;
            verdict.rssGrowthKiB = last - exportEndRss.front();
            verdict.rssGrew = verdict.rssGrowthKiB > rssSlackKiB;
        }
    }
    for (const Minute& minute : minutes) {
        if (minute.exporting) continue;
        verdict.idleCpuMaxPercent =
            verdict.cpuJudged ? std::max(verdict.idleCpuMaxPercent, minute.cpuPercent) : minute.cpuPercent;
        verdict.cpuJudged = true;
    }
    // Exactly the limit is not under it, and without an idle minute this stays false.
    verdict.idleCpuUnder = verdict.cpuJudged && verdict.idleCpuMaxPercent < kIdleCpuLimitPercent;
    return verdict;
}

}  // namespace tavlin::soak
