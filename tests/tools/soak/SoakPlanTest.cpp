/*
 * Checks the parts of a soak run that can be worked out without running one. An Options object
 * carries the plan: ReadOptions fills it from arguments, ClientArguments turns it back into
 * arguments for the client, and ExportStarts derives the start times of the exports. Judge then
 * weighs samples of memory and CPU, given here by hand. The last test covers the readers of
 * process figures, first with fixed texts and then with the test's own process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tools/soak/SoakPlan.h"
#include "tools/usage/ProcessUsage.h"

namespace tavlin::soak {
namespace {

// Puts a program name in front, so a case lists only the real arguments. The result is the problem
// text, empty when all were accepted. The vector is taken by value, so the insertion leaves the
// caller's list as it was.
std::string Read(std::vector<const char*> args, Options& options) {
    args.insert(args.begin(), "soak");
    return ReadOptions(static_cast<int>(args.size()), args.data(), options);
}

TEST(SoakOptionsTest, DefaultsAndValues) {
    Options options;
    EXPECT_EQ(Read({}, options), "");
    EXPECT_EQ(options.minutes, 30);
    EXPECT_EQ(options.exportEvery, 5);
    EXPECT_EQ(options.rssSlackKiB, 1024);
    EXPECT_FALSE(options.client);
    EXPECT_TRUE(options.chatLines);
    EXPECT_FALSE(options.trim);
    // A slack of 0 is accepted, although 0 minutes are not.
    EXPECT_EQ(Read({"--minutes", "3", "--no-chat", "--export-every", "1", "--trim", "--rss-slack", "0"}, options),
              "");
    EXPECT_EQ(options.minutes, 3);
    EXPECT_EQ(options.exportEvery, 1);
    EXPECT_EQ(options.rssSlackKiB, 0);
    EXPECT_FALSE(options.chatLines);
    EXPECT_TRUE(options.trim);
}

TEST(SoakOptionsTest, RefusesWhatItCannotUse) {
    // 1441 is one minute more than a day, 24 * 60 = 1440. "5x" must be refused whole and not read
    // as 5, and the value of twenty nines does not fit into 64 bits. A bare "--" is unknown
    // without --client, and with --client something has to follow it.
    const struct {
        std::vector<const char*> args;
        std::string problem;
    } cases[] = {
        {{"--minutes", "0"}, "bad --minutes"},
        {{"--minutes", "1441"}, "bad --minutes"},
        {{"--minutes", "5x"}, "bad --minutes"},
        {{"--minutes", ""}, "bad --minutes"},
        {{"--export-every", "-1"}, "bad --export-every"},
        {{"--rss-slack", "99999999999999999999"}, "bad --rss-slack"},
        {{"--minutes"}, "--minutes needs a value"},
        {{"--seconds", "4"}, "unknown argument --seconds"},
        {{"--", "tavlin"}, "unknown argument --"},
        {{"--client", "--minutes", "2"}, "the client's command line is missing"},
        {{"--client", "--"}, "the client's command line is missing"},
    };
    for (const auto& c : cases) {
        // A new object for each case, so no value is left over from the one before.
        Options options;
        EXPECT_EQ(Read(c.args, options), c.problem) << c.args[0];
    }
}

TEST(SoakOptionsTest, TheClientGetsThePlanAndItsCommandLine) {
    Options parent;
    ASSERT_EQ(Read({"--minutes", "7", "--export-every", "2"}, parent), "");
    std::vector<std::string> line = ClientArguments(parent);
    EXPECT_EQ(line, (std::vector<std::string>{"--client", "--minutes", "7", "--export-every", "2"}));
    // What follows "--" is the client's own line and is kept word for word, so --host is not taken
    // for an option of the soak run.
    line.insert(line.end(), {"--", "tavlin", "--host", "127.0.0.1"});
    std::vector<const char*> args;
    for (const std::string& arg : line) args.push_back(arg.c_str());
    Options client;
    ASSERT_EQ(Read(args, client), "");
    EXPECT_TRUE(client.client);
    EXPECT_EQ(client.minutes, 7);
    EXPECT_EQ(client.exportEvery, 2);
    EXPECT_EQ(client.clientLine, (std::vector<std::string>{"tavlin", "--host", "127.0.0.1"}));
    EXPECT_FALSE(client.trim);

    parent.trim = true;
    EXPECT_EQ(ClientArguments(parent),
              (std::vector<std::string>{"--client", "--minutes", "7", "--export-every", "2", "--trim"}));
}

TEST(SoakPlanTest, TheFirstExportAfterAMinuteThenEveryFewMinutes) {
    // The times are in seconds. For 30 and 5 they go from 60 in steps of 300 up to 1560; the next,
    // 1860, is past the end at 1800. A start exactly at the end is left out too: 180 for 3 and 1,
    // 60 for 1 and 1, 360 for 6 and 5.
    const struct {
        int minutes, every;
        std::vector<int> starts;
    } cases[] = {
        {30, 5, {60, 360, 660, 960, 1260, 1560}},
        {3, 1, {60, 120}},
        {1, 1, {}},
        {6, 5, {60}},
    };
    for (const auto& c : cases) {
        Options options;
        options.minutes = c.minutes;
        options.exportEvery = c.every;
        EXPECT_EQ(ExportStarts(options), c.starts) << c.minutes << " " << c.every;
    }
}

TEST(SoakVerdictTest, MemoryFromTheFirstExportsEndAndCpuOfTheMinutesWithoutOne) {
    // A Minute holds the CPU percentage, the memory in KiB and whether an export ran in it.
    const std::vector<Minute> minutes = {{3.0, 100000, false}, {20.0, 130000, true}, {4.9, 130500, false}};
    // Growth is 131900 - 131000 = 900, within the 1024 allowed. The minute at 20 percent had an
    // export, so the highest idle value is 4.9.
    Verdict verdict = Judge(minutes, {131000, 131900}, 1024);
    EXPECT_TRUE(verdict.rssJudged);
    EXPECT_EQ(verdict.rssGrowthKiB, 900);
    EXPECT_FALSE(verdict.rssGrew);
    EXPECT_TRUE(verdict.cpuJudged);
    EXPECT_DOUBLE_EQ(verdict.idleCpuMaxPercent, 4.9);
    EXPECT_TRUE(verdict.idleCpuUnder);

    // Now the growth is 1100, over the allowance.
    verdict = Judge(minutes, {131000, 132100}, 1024);
    EXPECT_TRUE(verdict.rssGrew);
    // One export: the last minute stands for the end.
    verdict = Judge(minutes, {129000}, 1024);
    EXPECT_EQ(verdict.rssGrowthKiB, 1500);
    EXPECT_TRUE(verdict.rssGrew);
    // No export ended: memory is not judged.
    EXPECT_FALSE(Judge(minutes, {}, 1024).rssJudged);
    // An idle minute at the limit is over it; only export minutes: CPU is not judged.
    EXPECT_FALSE(Judge({{5.0, 1, false}}, {}, 0).idleCpuUnder);
    EXPECT_FALSE(Judge({{1.0, 1, true}}, {}, 0).cpuJudged);
}

TEST(ProcessUsageTest, ReadsCpuTimeAndMemoryFromTheProcFiles) {
    // A command name with spaces and a parenthesis; utime 250 and stime 50 ticks.
    const std::string stat =
        "4242 (tav lin) x) S 1 4242 4242 0 -1 4194560 1234 0 0 0 250 50 0 0 20 0 9 0 100 123456 789\n";
    // (250 + 50) / 100 ticks gives 3 seconds. The name ends at the last parenthesis; stopping at
    // the first would shift every field after it.
    EXPECT_DOUBLE_EQ(tools::StatCpuSeconds(stat, 100), 3.0);
    // A negative result means that no time could be read: too few fields, no name, or a tick rate
    // of 0.
    EXPECT_LT(tools::StatCpuSeconds("4242 (tavlin) S 1 2", 100), 0);
    EXPECT_LT(tools::StatCpuSeconds("no parenthesis", 100), 0);
    EXPECT_LT(tools::StatCpuSeconds(stat, 0), 0);
    EXPECT_EQ(tools::StatusRssKiB("Name:\ttavlin\nVmHWM:\t  9000 kB\nVmRSS:\t  8123 kB\n"), 8123);
    EXPECT_EQ(tools::StatusRssKiB("Name:\tkthreadd\n"), 0);
    EXPECT_EQ(tools::StatusWakeUps("Name:\ttavlin\nvoluntary_ctxt_switches:\t1234\nnonvoluntary_ctxt_switches:\t56\n"),
              1234);
    // The longer key contains the shorter one, so only a match at the start of a line counts. The
    // -1 tells a missing line from a count of 0.
    EXPECT_EQ(tools::StatusWakeUps("Name:\ttavlin\nnonvoluntary_ctxt_switches:\t56\n"), -1);
    // This process itself: some CPU time, some memory, at least one thread; a gone process: none.
    EXPECT_GE(tools::CpuSeconds(getpid()), 0);
    EXPECT_GT(tools::RssKiB(getpid()), 0);
    EXPECT_GE(tools::Threads(getpid()), 1);
    EXPECT_LT(tools::CpuSeconds(-5), 0);
    EXPECT_EQ(tools::RssKiB(-5), 0);
}

}  // namespace
}  // namespace tavlin::soak
