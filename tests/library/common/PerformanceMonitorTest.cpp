/*
 * Drives the profiler with a hand-set clock and checks the report it writes. Scopes open and close
 * while a test moves gTicks, which fixes each duration exactly; WriteReport then puts the recorded
 * tree into a folder, and ReadReport takes the text back. Profiles are global to the process, so
 * the fixture sets counter, prefix and tag before each test and flushes leftovers after it. Other
 * tests cover threads, a report that cannot be written, and the search for child nodes.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "library/common/PerformanceMonitor.h"
#include "platform/sys/Time.h"
#include "tests/platform/sys/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

// A global, because SetCounter takes a plain function pointer, which cannot carry state of its
// own.
int64_t gTicks = 0;
int64_t FakeCounter() {
    return gTicks;
}

const char kFileA[] = "a.cpp";
const char kFileB[] = "b.cpp";

const char kColumns[] = "名称,总百分比,上层百分比,调用次数,总占用,平均占用,最小占用,最大占用\n";

// Fifteen decimals, as the report prints its numbers: N(50) is "50.000000000000000".
std::string N(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15f", value);
    return text;
}

class PerformanceMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(mFolder);
        gTicks = 0;
        PerformanceMonitor::SetCounter(&FakeCounter, 1000000);  // one tick a microsecond
        PerformanceMonitor::SetPrefix("tavlin::");
        PerformanceMonitor::SetTag("");
    }
    void TearDown() override {
        // This must come before the folder is removed, since writing a report can create it again,
        // and before the real counter returns, since open profiles were timed with the fake one.
        PerformanceMonitor::WriteReport(mFolder.string());  // frees whatever a test left behind
        std::filesystem::remove_all(mFolder);
        PerformanceMonitor::SetCounter(&sys::QueryPerformanceCounter, 0);
    }

    // Joins the contents of all files in the folder, in whatever order the directory lists them.
    // The iterator throws if the folder does not exist, so a test that expects no report has to
    // check for the folder instead.
    std::string ReadReport() {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            text += content.str();
        }
        return text;
    }

    test::TempFolder mTemp{"tavlin_profiler"};
    std::filesystem::path mFolder = mTemp.File("report");
};

// The root lasts from 0 to 1000. A takes 500, of which B takes 150 + 100 and 250 remain; C takes
// 250, of which B takes 125 and 125 remain. The root itself keeps 1000 - 500 - 250 = 250.
TEST_F(PerformanceMonitorTest, ReportOfAKnownTree) {
    PerformanceMonitor::Init();
    {
        PerformanceScope a(kFileA, 10, "A");
        gTicks = 100;
        {
            PerformanceScope b(kFileB, 20, "B");
            gTicks = 250;
        }
        {
            PerformanceScope b(kFileB, 20, "renamed");  // same place, same node and name
            gTicks = 350;
        }
        gTicks = 500;
    }
    {
        // The comma in this name would split a report column, so the report shows it as "C_x".
        PerformanceScope c(kFileA, 30, "C,x");
        gTicks = 550;
        {
            PerformanceScope b(kFileB, 20, "B");  // the same function under another caller
            gTicks = 675;
        }
        gTicks = 750;
    }
    gTicks = 1000;
    PerformanceMonitor::WriteReport(mFolder.string());

    const std::string text = ReadReport();
    const size_t headerEnd = text.find('\n');
    ASSERT_NE(headerEnd, std::string::npos);
    // "ProcessId:<pid>PeakMemory:<bytes> time:YYMMDD HH:MM:SS.mmm "
    const std::string header = text.substr(0, headerEnd);
    const std::string start = "ProcessId:" + std::to_string(::getpid()) + "PeakMemory:";
    EXPECT_EQ(header.substr(0, start.size()), start) << header;
    const size_t time = header.find(" time:");
    ASSERT_NE(time, std::string::npos) << header;
    EXPECT_GT(std::stoull(header.substr(start.size(), time - start.size())), 0u);
    // Skips the six characters of " time:". The stamp is then 20 long: six for the date, a space,
    // twelve for the time with milliseconds, and a closing space.
    const std::string stamp = header.substr(time + 6);
    ASSERT_EQ(stamp.size(), 20u) << header;
    EXPECT_EQ(stamp[6], ' ');
    EXPECT_EQ(stamp[9], ':');
    EXPECT_EQ(stamp[15], '.');
    EXPECT_EQ(stamp[19], ' ');

    const std::string root = "root thread:" + std::to_string(::gettid());
    // The first table is the tree, indented by depth, with shares of the whole and of the caller:
    // B under A has 25 and 50 percent. The second table adds up equal names across callers: B has
    // 250 + 125 = 375 in three calls, and the remainders make 250 + 250 + 125 = 625, also over
    // three.
    const std::string expected =
        std::string(kColumns) + " 0 " + root + ", 100, 100, 1, " + N(1000) + ", N/A, " + N(1000) + ", " +
        N(1000) + ", \n" + "  1 A, " + N(50) + ", " + N(50) + ", 1, " + N(500) + ", " + N(500) + ", " +
        N(500) + ", " + N(500) + ", \n" + "   2 B, " + N(25) + ", " + N(50) + ", 2, " + N(250) + ", " +
        N(125) + ", " + N(100) + ", " + N(150) + ", \n" + "   2 -------remain, " + N(25) + ", " + N(50) +
        ", 1, " + N(250) + ", " + N(250) + ", " + N(0) + ", " + N(0) + ", \n" + "  1 C_x, " + N(25) + ", " +
        N(25) + ", 1, " + N(250) + ", " + N(250) + ", " + N(250) + ", " + N(250) + ", \n" + "   2 B, " +
        N(12.5) + ", " + N(50) + ", 1, " + N(125) + ", " + N(125) + ", " + N(125) + ", " + N(125) + ", \n" +
        "   2 -------remain, " + N(12.5) + ", " + N(50) + ", 1, " + N(125) + ", " + N(125) + ", " + N(0) +
        ", " + N(0) + ", \n" + "  1 -------remain, " + N(25) + ", " + N(25) + ", 1, " + N(250) + ", " +
        N(250) + ", " + N(0) + ", " + N(0) + ", \n" + "\n\n" + kColumns + "-------remain," + N(62.5) +
        ",0,3," + N(625) + "," + N(625.0 / 3) + "," + N(0) + "," + N(0) + ",\n" + "A," + N(50) + ",0,1," +
        N(500) + "," + N(500) + "," + N(500) + "," + N(500) + ",\n" + "B," + N(37.5) + ",0,3," + N(375) +
        "," + N(125) + "," + N(100) + "," + N(150) + ",\n" + "C_x," + N(25) + ",0,1," + N(250) + "," +
        N(250) + "," + N(250) + "," + N(250) + ",\n" + root + "," + N(100) + ",0,1," + N(1000) + "," +
        N(1000) + "," + N(1000) + "," + N(1000) + ",\n" + "tavlin::\n\n";
    EXPECT_EQ(text.substr(headerEnd + 1), expected);
    EXPECT_FALSE(PerformanceMonitor::IsEnabled());
}

// A full disk at exit (a file size limit in a child process): the report is written whole or not at
// all, never as an empty or cut file.
TEST_F(PerformanceMonitorTest, AFullDiskLeavesNoEmptyOrCutReport) {
    std::filesystem::create_directories(mFolder);
    // The size limit belongs to the process, so it is set in a child and the test runner stays
    // free of it. The child leaves through _exit, which skips the fixture's clean-up and keeps the
    // shared folder for the parent to look at.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PerformanceMonitor::Init();
        {
            PerformanceScope a(kFileA, 10, "A");
            gTicks = 100;
        }
        FileSizeLimit full(64);
        PerformanceMonitor::WriteReport(mFolder.string());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal, as SIGXFSZ does by default at a file size limit, would also
    // leave an empty folder; asking for a normal exit tells the two apart.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(std::filesystem::is_empty(mFolder));
}

TEST_F(PerformanceMonitorTest, EveryThreadGetsItsOwnSections) {
    PerformanceMonitor::Init();
    { PerformanceScope a(kFileA, 10, "A"); }
    std::thread([] { PerformanceScope w(kFileA, 11, "Worker"); }).join();
    PerformanceMonitor::WriteReport(mFolder.string());

    const std::string text = ReadReport();
    size_t columnLines = 0;
    for (size_t at = text.find(kColumns); at != std::string::npos; at = text.find(kColumns, at + 1))
        ++columnLines;
    // Two threads with two tables each give four column lines.
    EXPECT_EQ(columnLines, 4u);
    EXPECT_NE(text.find("  1 A, "), std::string::npos);
    EXPECT_NE(text.find("  1 Worker, "), std::string::npos);
}

// Scopes are dropped both before Init and after WriteReport has switched the monitor off. With
// nothing recorded, not even the folder is made.
TEST_F(PerformanceMonitorTest, ScopesRecordNothingWhileOff) {
    { PerformanceScope a(kFileA, 10, "A"); }
    PerformanceMonitor::WriteReport(mFolder.string());
    EXPECT_FALSE(std::filesystem::exists(mFolder));

    PerformanceMonitor::Init();
    PerformanceMonitor::WriteReport(mFolder.string());
    { PerformanceScope late(kFileA, 10, "late"); }
    EXPECT_EQ(ReadReport().find("late"), std::string::npos);
}

// A failed write still switches the monitor off but does not throw the profiles away, so the next
// successful report holds them.
TEST_F(PerformanceMonitorTest, AFolderThatIsAFileGivesNoReportAndKeepsTheProfiles) {
    const std::filesystem::path blocked = mFolder.string() + "_file";
    std::ofstream(blocked) << "x";
    PerformanceMonitor::Init();
    { PerformanceScope a(kFileA, 10, "kept"); }
    PerformanceMonitor::WriteReport(blocked.string());
    EXPECT_FALSE(PerformanceMonitor::IsEnabled());
    // The blocking file lies beside mFolder, not in it, so TearDown does not remove it.
    std::filesystem::remove(blocked);

    PerformanceMonitor::Init();
    PerformanceMonitor::WriteReport(mFolder.string());
    EXPECT_NE(ReadReport().find("  1 kept, "), std::string::npos);
}

TEST(ProfileNodeTest, EachPlaceIsFoundInAnyOrderOfSearch) {
    ProfileNode parent;
    ProfileNode* x = parent.AppendChild(kFileA, 1, "X");
    ProfileNode* y = parent.AppendChild(kFileA, 2, "Y");
    ProfileNode* z = parent.AppendChild(kFileB, 1, "Z");
    const struct {
        const char* file;
        int32_t line;
        ProfileNode* node;
    } searches[] = {{kFileA, 1, x}, {kFileA, 2, y}, {kFileB, 1, z}, {kFileA, 1, x}, {kFileB, 1, z},
                    {kFileA, 2, y}, {kFileA, 2, y}, {kFileA, 1, x}, {kFileB, 2, nullptr}, {kFileB, 1, z}};
    for (const auto& search : searches)
        EXPECT_EQ(parent.FindChild(search.file, search.line), search.node) << search.file << ":" << search.line;
    EXPECT_EQ(ProfileNode{}.FindChild(kFileA, 1), nullptr);
}

// The return type goes as well as the parentheses; the qualified name stays.
TEST(ProfileFunctionNameTest, StripsTheParameterList) {
    EXPECT_EQ(ProfileFunctionName("uint32_t tavlin::Clock::WaitForNextTick()"),
              "tavlin::Clock::WaitForNextTick");
}

}  // namespace
}  // namespace tavlin
