/*
 * Runs the built client and a crash probe as real processes and judges them from outside, by exit
 * status, printed output, client.log and the files they leave. A test makes a program folder,
 * starts the process with the environment from Env, waits for a sign of progress in the log or at
 * a test server, then sends a signal or lets the run time pass. The status tells the endings
 * apart: 0 is the client's own clean exit, while -1 is what the wait gives for a process ended by
 * a signal. Folder names are joined by plain concatenation, so home has to end in a slash.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library/common/Constants.h"
#include "library/common/IniConfig.h"
#include "platform/sys/Process.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/Wait.h"
#include "tests/tavlin_client/TestHome.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/testservice/PresenceServer.h"

namespace tavlin {
namespace {

// The clients of one program folder share their runtime folder, and no other process's.
std::vector<std::string> Env(const std::string& home) {
    std::filesystem::create_directories(home + "run");
    // TAVLIN_HOME has to stay first, because the failed-start test replaces entry 0. The run time
    // bounds a client that no test ends. The sanitizer options leave SIGSEGV, SIGBUS and SIGFPE to
    // the program's own handlers.
    return {"TAVLIN_HOME=" + home, "XDG_RUNTIME_DIR=" + home + "run", "TAVLIN_DISPLAY=headless",
            "TAVLIN_RUN_SECONDS=120", "SDL_AUDIODRIVER=dummy",
            "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_"
            "handler=1"};
}

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the client to its end with its output and error output kept in files of the folder.
Finished RunToEnd(const std::vector<std::string>& arguments, const std::vector<std::string>& env,
                  const std::string& folder) {
    // The shell takes the client's path as $0 and the arguments as "$@", so none of them needs
    // quoting. With exec the client replaces the shell, and the status waited for is the client's
    // own.
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$TEST_OUT\" 2>\"$TEST_ERR\"",
                                  tavlin::build::kClientProgram};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> fullEnv = env;
    // The file paths travel in the environment, so a folder with a space in its name works too.
    // Each run truncates both files, so a second run in the same folder replaces the first one's
    // output.
    fullEnv.push_back("TEST_OUT=" + folder + "out.txt");
    fullEnv.push_back("TEST_ERR=" + folder + "err.txt");
    Finished finished;
    finished.status = sys::WaitProcess(sys::StartProcess(argv, fullEnv));
    finished.out = test::ReadFile(folder + "out.txt");
    finished.err = test::ReadFile(folder + "err.txt");
    return finished;
}

TEST(Program, HelpAndVersionPrintAndEndWithoutStartingTheClient) {
    const std::string home = test::MakeProgramFolder("information", "");
    const Finished help = RunToEnd({"--help"}, Env(home), home);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tavlin ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_NE(help.out.find("TAVLIN_HOME"), std::string::npos);
    EXPECT_EQ(help.out.find("program's folder"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const Finished version = RunToEnd({"--version"}, Env(home), home);
    EXPECT_EQ(version.status, 0);
    // The version the client reports to the server.
    EXPECT_EQ(version.out, std::string("tavlin ") + kClientVersion + "\n");
    // Both runs used this folder, so a missing log shows that neither got as far as opening it.
    EXPECT_FALSE(std::filesystem::exists(home + "client.log"));
}

TEST(Program, AStartThatFailsEndsWithAnErrorStatusAndALine) {
    const std::string home = test::MakeProgramFolder("failed-start", "");
    std::vector<std::string> env = Env(home);
    // Only the program folder is missing; the runtime folder and the output files stay in the
    // existing home, so the start fails for this one reason.
    env[0] = "TAVLIN_HOME=" + home + "missing/";
    const Finished failed = RunToEnd({}, env, home);
    EXPECT_NE(failed.status, 0);
    EXPECT_EQ(failed.err, "tavlin: cannot enter the program folder " + home + "missing/\n");
}

TEST(Program, ASecondStartForwardsItsActionToTheFirstAndEnds) {
    const std::string home = test::MakeProgramFolder("second-start", "[ConstOption]\nLOG_PRIORITY=10\n");
    const std::string log = home + "client.log";
    const pid_t first = sys::StartProcess({tavlin::build::kClientProgram}, Env(home));
    ASSERT_GT(first, 0);
    // The first client has to be in its loop before the second starts, or it would not yet be
    // settled which of them is the running one.
    ASSERT_TRUE(test::WaitForText(log, "Application::OnLoop"));

    // A plain second start brings the running client's window up.
    const Finished plain = RunToEnd({}, Env(home), home);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "tavlin: the client is already running; it shows its window\n");
    EXPECT_TRUE(test::WaitForText(log, "a second start asks for the client's window"));
    // Uses the same environment as the first start, so both share the runtime folder. The session
    // id is a recognisable word, so that the log can be searched for it afterwards.
    const Finished second =
        RunToEnd({"--action", "3", "--params", "x=1", "--session_id", "S3CR3T"}, Env(home), home);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "tavlin: handed the command to the running client\n");
    EXPECT_TRUE(test::WaitForText(log, "action=3 reserved=0 uid=0 params=x=1 session_id=*** "));

    kill(first, SIGTERM);
    EXPECT_EQ(sys::WaitProcess(first), 0);
    const std::string text = test::ReadFile(log);
    EXPECT_NE(text.find("Application::OnExit"), std::string::npos);
    // Searches the whole log, not just the masked line above, so the id may not leak through any
    // other message.
    EXPECT_EQ(text.find("S3CR3T"), std::string::npos);
    EXPECT_EQ(text.find("action=0"), std::string::npos);  // the plain start forwarded no action
}

// Under a small file size limit the client's writes past it fail (EFBIG) instead of ending the
// client: its log stops growing and it runs its time and ends cleanly. A temporary file that a
// killed writer left is gone after the start.
TEST(Program, AFileSizeLimitDoesNotEndTheClient) {
    const std::string home = test::MakeProgramFolder("file-size-limit", "[ConstOption]\nLOG_PRIORITY=10\n");
    const pid_t gone = fork();
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // program.
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    // Until it is reaped, an ended child still holds its process id; only after this wait does the
    // number belong to no process.
    waitpid(gone, nullptr, 0);
    // The writer's process id is part of the temporary's name: for 4711 it ends in ".tmp4711-0".
    const std::string stale = home + "common/system.ini.tmp" + std::to_string(gone) + "-0";
    std::ofstream(stale) << "x";
    std::vector<std::string> env = Env(home);
    for (std::string& entry : env) {
        // Replaced in place rather than appended, since two entries of one name would leave it
        // open which one counts.
        if (entry.rfind("TAVLIN_RUN_SECONDS=", 0) == 0) entry = "TAVLIN_RUN_SECONDS=30";
    }
    // prlimit sets the limit and then becomes the client, so the limit binds only the client and
    // the process id returned is the client's.
    const pid_t client =
        sys::StartProcess({"/usr/bin/prlimit", "--fsize=4096", "--", tavlin::build::kClientProgram}, env);
    ASSERT_GT(client, 0);
    EXPECT_EQ(sys::WaitProcess(client, 180000), 0);
    std::error_code error;
    // A write that crosses the limit is cut at it and later ones fail, so the log ends at exactly
    // 4096 bytes. With the error code a missing log gives a mismatch instead of an exception.
    EXPECT_EQ(std::filesystem::file_size(home + "client.log", error), 4096u);
    EXPECT_FALSE(std::filesystem::exists(stale));
}

// A writer killed mid-export left its temporary beside the movie in the member's export folder,
// which the last export recorded: the start removes it, and a living writer's stays.
TEST(Program, TheStartRemovesAKilledWritersTemporaryBesideTheLastExport) {
    const std::string home = test::MakeProgramFolder("export-leftover", "");
    const std::string exports =
        test::MakeProgramFolder("my movies", "") + "exports";  // outside the program folder
    std::filesystem::create_directories(exports);
    // This record is the client's only pointer to the export folder, which lies outside its own.
    std::ofstream(home + "last_export_folder") << exports;
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string stale = exports + "/movie.mpg.tmp" + std::to_string(gone) + "-0";
    // Named after the test's own process, which is alive for the whole run, so this file has to
    // survive.
    const std::string living = exports + "/movie.gif.tmp" + std::to_string(::getpid()) + "-0";
    std::ofstream(stale) << "x";
    std::ofstream(living) << "x";
    std::vector<std::string> env = Env(home);
    for (std::string& entry : env) {
        // One second is enough, because the removal belongs to the start.
        if (entry.rfind("TAVLIN_RUN_SECONDS=", 0) == 0) entry = "TAVLIN_RUN_SECONDS=1";
    }
    RunToEnd({}, env, home);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(living));
}

TEST(Program, TheCrashReportGoesIntoTheLog) {
    // The option turns the full report on; the last test of the file shows a crash without it.
    const std::string home = test::MakeProgramFolder("crash-report", "[DebugOption]\nExceptionHandler=1\n");
    const pid_t probe =
        sys::StartProcess({tavlin::build::kCrashProbeProgram, "--session_id", "S3CR3T"}, Env(home));
    ASSERT_GT(probe, 0);
    EXPECT_EQ(sys::WaitProcess(probe), -1);  // ended by the signal
    const std::string text = test::ReadFile(home + "client.log");
    // The last two entries, a function name and a source line, show that the call stack is
    // resolved to symbols and is not just addresses.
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
    // The report prints the command line, which carried the session id, so this checks that the id
    // is masked there too.
    EXPECT_EQ(text.find("S3CR3T"), std::string::npos);
}

// Polls until the condition holds; false after the (generous) time-out.
::testing::AssertionResult WaitFor(const std::function<bool()>& condition, int timeoutMilliseconds = 60000) {
    // The short interval lets the signal follow closely on the awaited sign, before the client
    // moves on to a later phase.
    return tavlin::test::WaitUntil(condition, std::chrono::milliseconds(timeoutMilliseconds),
                                   std::chrono::milliseconds(5));
}

// One SIGTERM ends the client cleanly wherever its start is: as soon as its log exists (before the
// shutdown watch runs), once the sound library has set its own handlers (a thread that a library
// started before main may take the signal), while the sign-in waits for its answer and once the
// member's figure is dressed.
TEST(Program, OneSigtermEndsTheClientInEveryPhaseOfItsStart) {
    using P = PresenceProtocol;
    enum class Phase { LogOpened, SoundOpened, SigningIn, SignedIn };
    for (const Phase phase : {Phase::LogOpened, Phase::SoundOpened, Phase::SigningIn, Phase::SignedIn}) {
        SCOPED_TRACE(static_cast<int>(phase));
        // The sample assets, with the log at the level that notes the end of the run.
        const std::string assets = std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/";
        std::string options = test::ReadFile(assets + "common/system.ini");
        const size_t level = options.find("LOG_PRIORITY=");
        // Also guards the replace below, which would throw for a position of npos.
        ASSERT_NE(level, std::string::npos);
        // Replaces the text from the key to the end of its line. If it is the last line without a
        // newline, the count becomes huge and replace stops at the end of the text.
        options.replace(level, options.find('\n', level) - level, "LOG_PRIORITY=10");
        const std::string home = test::MakeProgramFolder("sigterm", options);
        for (const char* folder : {"res", "sample"}) {
            std::filesystem::copy(assets + folder, home + folder, std::filesystem::copy_options::recursive);
        }
        std::filesystem::copy(assets + "common/domain.ini", home + "common/domain.ini");
        testservice::PresenceServer server(test::SampleMember(home));
        // Set before the server starts, so even the first login request is held and the client
        // stays in its sign-in until the signal.
        if (phase == Phase::SigningIn) server.HoldReplies(P::C_REQ_LOGIN_PRESENCE);
        ASSERT_TRUE(server.Start());
        const std::string log = home + "client.log";
        // The port is read after the server has started.
        const pid_t client = sys::StartProcess(
            {tavlin::build::kClientProgram, "--host", "127.0.0.1", "--port", std::to_string(server.Port()),
             "--account_id", "1000", "--session_id", "demo-session", "--params", "domain_id=1"},
            Env(home));
        ASSERT_GT(client, 0);
        switch (phase) {
            case Phase::LogOpened:
                EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(log); }));
                break;
            case Phase::SoundOpened:
                EXPECT_TRUE(WaitFor([&] { return test::ReadFile(log).find("SoundEngine::Init") != std::string::npos; }));
                break;
            case Phase::SigningIn:
                // A held reply means that the request has arrived and the client is now waiting
                // for the answer.
                EXPECT_TRUE(WaitFor([&] { return server.HeldCount() > 0; }));
                break;
            case Phase::SignedIn:
                EXPECT_TRUE(WaitFor([&] { return test::ReadFile(log).find("LEC::FirstUserLoadedBegin") != std::string::npos; }));
                break;
        }
        // The waits above are EXPECTs, so a phase that was never reached still gets its client
        // ended and reaped here.
        kill(client, SIGTERM);
        EXPECT_EQ(sys::WaitProcess(client, 60000), 0);
        EXPECT_NE(test::ReadFile(log).find("Application::OnExit"), std::string::npos);
    }
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Goes on one character after each hit, so overlapping hits count: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(Program, EveryCrashLeavesOneWholeReport) {
    // The mode goes to the probe as its argument; the log must contain says and must not contain
    // never. The first three have to be reported as access violations, the last as a signal that a
    // process sent.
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
        // A folder for each mode gives each a log of its own, so the count below covers one crash.
        const std::string home = test::MakeProgramFolder(c.mode, "[DebugOption]\nExceptionHandler=1\n");
        const pid_t probe = sys::StartProcess({tavlin::build::kCrashProbeProgram, c.mode}, Env(home));
        ASSERT_GT(probe, 0);
        EXPECT_EQ(sys::WaitProcess(probe), -1) << c.mode;
        const std::string text = test::ReadFile(home + "client.log");
        // Exactly one heading: neither a lost report nor a second one from another thread or a
        // crash during the report.
        EXPECT_EQ(Count(text, "Time of Exception: "), 1u) << c.mode;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.mode;
        EXPECT_EQ(text.find(c.never), std::string::npos) << c.mode;
        EXPECT_NE(text.find("\nCall Stack:\n"), std::string::npos) << c.mode;
    }
}

TEST(Program, WithoutTheOptionOnlyTheErrorLineIsLogged) {
    const std::string home = test::MakeProgramFolder("crash-plain", "");
    const pid_t probe = sys::StartProcess({tavlin::build::kCrashProbeProgram}, Env(home));
    // The crash still ends the process by its signal; the option decides only what is logged.
    EXPECT_EQ(sys::WaitProcess(probe), -1);
    const std::string text = test::ReadFile(home + "client.log");
    EXPECT_NE(text.find("ret=1 "), std::string::npos);
    EXPECT_EQ(text.find("Call Stack:"), std::string::npos);
}

}  // namespace
}  // namespace tavlin
