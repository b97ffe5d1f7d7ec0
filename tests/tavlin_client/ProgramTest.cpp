#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/sys/Process.h"
#include "tests/tavlin_client/TestHome.h"

namespace tavlin {
namespace {

// The clients of one program folder share their runtime folder, and no other process's.
std::vector<std::string> Env(const std::string& home) {
    std::filesystem::create_directories(home + "run");
    return {"TAVLIN_HOME=" + home, "XDG_RUNTIME_DIR=" + home + "run", "TAVLIN_DISPLAY=headless",
            "TAVLIN_RUN_SECONDS=120", "SDL_AUDIODRIVER=dummy",
            "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_"
            "handler=1"};
}

TEST(Program, ASecondStartForwardsItsActionToTheFirstAndEnds) {
    const std::string home = test::MakeProgramFolder("second-start", "[ConstOption]\nLOG_PRIORITY=10\n");
    const std::string log = home + "client.log";
    const pid_t first = sys::StartProcess({TAVLIN_CLIENT_PROGRAM}, Env(home));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(test::WaitForText(log, "Application::OnLoop"));

    const pid_t silent = sys::StartProcess({TAVLIN_CLIENT_PROGRAM}, Env(home));
    EXPECT_EQ(sys::WaitProcess(silent), 0);
    const pid_t second = sys::StartProcess(
        {TAVLIN_CLIENT_PROGRAM, "--action", "3", "--params", "x=1", "--session_id", "S3CR3T"}, Env(home));
    EXPECT_EQ(sys::WaitProcess(second), 0);
    EXPECT_TRUE(test::WaitForText(log, "action=3 reserved=0 uid=0 params=x=1 session_id=*** "));

    kill(first, SIGTERM);
    EXPECT_EQ(sys::WaitProcess(first), 0);
    const std::string text = test::ReadFile(log);
    EXPECT_NE(text.find("Application::OnExit"), std::string::npos);
    EXPECT_EQ(text.find("S3CR3T"), std::string::npos);
    EXPECT_EQ(text.find("action=0"), std::string::npos);  // the silent start forwarded nothing
}

TEST(Program, TheCrashReportGoesIntoTheLog) {
    const std::string home = test::MakeProgramFolder("crash-report", "[DebugOption]\nExceptionHandler=1\n");
    const pid_t probe = sys::StartProcess({CRASH_PROBE_PROGRAM, "--session_id", "S3CR3T"}, Env(home));
    ASSERT_GT(probe, 0);
    EXPECT_EQ(sys::WaitProcess(probe), -1);  // ended by the signal
    const std::string text = test::ReadFile(home + "client.log");
    for (const char* heading :
         {"-----------------------------------------------------\n",
          "Time of Exception: ", "Exception Code: 0xc0000005",
          "Access Violation Exception: Due to the thread attempting to write to an inaccessible address",
          "Access Violation Address: 0x0000000000000000", "Exception is noncontinuable",
          "Exception Address Details: ", "Process Path: ", "Current Directory: ", "Command Line: ",
          "Process ID: ", "Thread ID where exception has occurred: ", "\nThreads:\n", "Modules:\n",
          "\nRegisters:\n", " RIP ", "\nCall Stack:\n", "CrashNow", "CrashProbe.cpp line "}) {
        EXPECT_NE(text.find(heading), std::string::npos) << heading;
    }
    EXPECT_EQ(text.find("S3CR3T"), std::string::npos);
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(Program, EveryCrashLeavesOneWholeReport) {
    struct Case {
        const char* mode;
        const char* says;
        const char* never;
    } cases[] = {
        {"overflow", "Exception Code: 0xc0000005", "Signal sent by process"},
        {"engine", "Exception Code: 0xc0000005", "Signal sent by process"},
        {"together", "Exception Code: 0xc0000005", "Signal sent by process"},
        {"kill", "Signal sent by process ", "Access Violation"},
    };
    for (const Case& c : cases) {
        const std::string home = test::MakeProgramFolder(c.mode, "[DebugOption]\nExceptionHandler=1\n");
        const pid_t probe = sys::StartProcess({CRASH_PROBE_PROGRAM, c.mode}, Env(home));
        ASSERT_GT(probe, 0);
        EXPECT_EQ(sys::WaitProcess(probe), -1) << c.mode;
        const std::string text = test::ReadFile(home + "client.log");
        EXPECT_EQ(Count(text, "Time of Exception: "), 1u) << c.mode;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.mode;
        EXPECT_EQ(text.find(c.never), std::string::npos) << c.mode;
        EXPECT_NE(text.find("\nCall Stack:\n"), std::string::npos) << c.mode;
    }
}

TEST(Program, WithoutTheOptionOnlyTheErrorLineIsLogged) {
    const std::string home = test::MakeProgramFolder("crash-plain", "");
    const pid_t probe = sys::StartProcess({CRASH_PROBE_PROGRAM}, Env(home));
    EXPECT_EQ(sys::WaitProcess(probe), -1);
    const std::string text = test::ReadFile(home + "client.log");
    EXPECT_NE(text.find("ret=1 "), std::string::npos);
    EXPECT_EQ(text.find("Call Stack:"), std::string::npos);
}

}  // namespace
}  // namespace tavlin
