/*
 * A second start of the client hands its action to the one already running, and these tests follow
 * that path. The options are packed into a fixed-size byte record, sent to the window with the
 * client's title as WM_COPYDATA, and checked on arrival for user, message and size. The last two
 * tests do it with real processes: the test program starts itself twice, passes role, pipe and
 * lock folder in environment variables, and reads the received record back from the pipe.
 */
#include "library/common/SingleInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "library/common/CommandLine.h"
#include "library/common/ForwardedAction.h"
#include "library/common/IniConfig.h"
#include "platform/sys/NamedMutex.h"
#include "platform/sys/Process.h"
#include "platform/win/Remote.h"
#include "platform/win/Window.h"
#include "tests/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr const char* kTitle = "tavlin client";

// The record of action 3 and params "x=1", byte by byte.
tavlin::ForwardedAction::Bytes GoldenRecord() {
    // Starts as all zeros because whole records are compared, so Build must also leave zeros in
    // every byte that no option fills.
    tavlin::ForwardedAction::Bytes golden{};
    golden[0] = 3;
    golden[8] = 'x';
    golden[9] = '=';
    golden[10] = '1';
    return golden;
}

tavlin::CommandLine Args(std::vector<const char*> args) {
    // The program name takes index 0 as in a real argv, so callers list only the options.
    args.insert(args.begin(), "tavlin");
    return tavlin::CommandLine(static_cast<int>(args.size()), args.data(), false);
}

TEST(ForwardedAction, BuildsTheExactRecord) {
    tavlin::ForwardedAction::Bytes record;
    ASSERT_TRUE(tavlin::ForwardedAction::Build(Args({"--action", "3", "--params", "x=1"}), record));
    EXPECT_EQ(record, GoldenRecord());

    ASSERT_TRUE(tavlin::ForwardedAction::Build(
        Args({"--action", "65536", "--reserved", "258", "--uid", "7", "--session_id", "s1"}), record));
    // Both numbers are stored with the lowest byte first: 65536 is 0x00010000 and gives 00 00 01
    // 00, and 258 is 0x0102 and gives 02 01 00 00.
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 8),
              (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00, 0x02, 0x01, 0x00, 0x00}));
    // The params field takes 1024 bytes from offset 8, which puts the uid at 8 + 1024 = 1032 and
    // the session id four bytes later, at 1036.
    EXPECT_EQ(record[1032], 7);
    EXPECT_EQ(record[1036], 's');
    EXPECT_EQ(record[1037], '1');
    EXPECT_EQ(record[1038], 0);
}

TEST(ForwardedAction, TextsThatDoNotFitAreNotForwarded) {
    tavlin::ForwardedAction::Bytes record;
    // 1023 and 63 characters are the longest texts that fit, as each field keeps one byte for the
    // closing zero. With one character more Build returns false instead of cutting the text, so a
    // running client never gets half an action.
    std::string params(1023, 'p');
    std::string session(63, 's');
    EXPECT_TRUE(tavlin::ForwardedAction::Build(Args({"--params", params.c_str(), "--session_id", session.c_str()}),
                                               record));
    EXPECT_EQ(record[8 + 1023], 0);
    params += 'p';
    EXPECT_FALSE(tavlin::ForwardedAction::Build(Args({"--params", params.c_str()}), record));
    session += 's';
    // Only the session id is passed here, so its 64 characters alone must make Build fail.
    EXPECT_FALSE(tavlin::ForwardedAction::Build(Args({"--session_id", session.c_str()}), record));
}

TEST(ForwardedAction, ReceiverRefusesOtherUsersAndWrongSizes) {
    win::RemoteRequest request{win::WM_COPYDATA, 0, 0, 0, {}};
    auto golden = GoldenRecord();
    request.data.assign(golden.begin(), golden.end());
    auto policy = tavlin::ForwardedAction::ReceiverPolicy();
    EXPECT_EQ(win::CheckRemoteRequest(request, 1000, 1000, policy), win::RemoteVerdict::Accepted);
    // The two numbers are user ids and have to be equal.
    EXPECT_EQ(win::CheckRemoteRequest(request, 1001, 1000, policy), win::RemoteVerdict::WrongUser);
    // One byte less than the full record is enough for a refusal, so the receiver can read at
    // fixed offsets.
    request.data.pop_back();
    EXPECT_EQ(win::CheckRemoteRequest(request, 1000, 1000, policy), win::RemoteVerdict::WrongSize);
    // Messages without data go through the same policy: 1123 and 1126 are let in, 1127 is not.
    EXPECT_EQ(win::CheckRemoteRequest({1123, 0, 0, 0, {}}, 1000, 1000, policy), win::RemoteVerdict::Accepted);
    EXPECT_EQ(win::CheckRemoteRequest({1126, 0, 0, 0, {}}, 1000, 1000, policy), win::RemoteVerdict::Accepted);
    EXPECT_EQ(win::CheckRemoteRequest({1127, 0, 0, 0, {}}, 1000, 1000, policy), win::RemoteVerdict::MessageRefused);
}

TEST(SingleInstance, SingleClientOffLetsEveryStartGoOn) {
    const tavlin::test::TempFolder temp("tavlin-single");
    const std::string dir = temp.Dir();
    { std::ofstream(dir + "/system.ini") << "[DebugOption]\nSingleClient=0\n"; }
    // The temporary stream above closes at the end of its statement, so the settings are on disk
    // before the store reads them.
    tavlin::IniConfig store(dir + "/system.ini");
    tavlin::CommandLine commandLine;
    const char* args[] = {"tavlin", "--action", "3"};
    // Even with the single client check off, Check fills commandLine and keeps a pointer to that
    // same object, so the object has to live as long as GetCommandLine is used.
    EXPECT_TRUE(tavlin::SingleInstance::Check(commandLine, 3, args, &store, kTitle));
    EXPECT_EQ(tavlin::SingleInstance::GetCommandLine(), &commandLine);
    EXPECT_EQ(commandLine.GetOption("action"), "3");
}

// With no folder fit for the lock, the client refuses to run rather than run unguarded.
TEST(SingleInstance, NoLockAtAllRefusesToStart) {
    const tavlin::test::TempFolder temp("tavlin-single");
    const std::string dir = temp.Dir();
    { std::ofstream(dir + "/run") << "a file"; }
    // Both places for the lock are spoiled: the runtime folder is a plain file, and the lock
    // folder in the cache exists but is open to other users with mode 0755.
    std::filesystem::create_directories(dir + "/cache/tavlin/lock");
    std::filesystem::permissions(dir + "/cache/tavlin/lock", std::filesystem::perms(0755));
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir + "/run");
    ScopedEnv cacheHome("XDG_CACHE_HOME", dir + "/cache");
    // SingleInstance keeps state between calls, so it is reset before the test and again after it,
    // to keep the tests in this process apart.
    tavlin::SingleInstance::ResetForTests();
    tavlin::CommandLine commandLine;
    const char* args[] = {"tavlin"};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(tavlin::SingleInstance::Check(commandLine, 1, args, nullptr, kTitle));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("does not start"), std::string::npos);
    tavlin::SingleInstance::ResetForTests();
}

TEST(SingleInstance, ForwardWithoutRunningClientSendsNothing) {
    EXPECT_FALSE(tavlin::SingleInstance::Forward(Args({"--action", "3"}), "no client with this title"));
}

TEST(SingleInstance, AnActionTooLongToForwardIsReportedOnTheErrorOutput) {
    const std::string params(1024, 'x');
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(tavlin::SingleInstance::Forward(Args({"--action", "3", "--params", params.c_str()}), kTitle));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the start action is not forwarded: params (1024 bytes, at most 1023)"), std::string::npos)
        << said;
}

// ---- two processes: a running client and a second start ----

int EnvInt(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : -1;
}

// A window procedure is a plain function and cannot capture anything, so the pipe end reaches
// ClientMainProc through this global. It is set before the window is made.
int gReportFd = -1;

// The quit code tells the helper how its loop ended: 0 after a WM_COPYDATA message, 2 when the
// timer ran out first.
win::LRESULT ClientMainProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_COPYDATA) {
        const win::COPYDATASTRUCT* copy = win::CopyDataOf(lParam);
        // Only data marked 0 is passed on as a record. With another mark nothing is written, and
        // the parent's read then fails at the end of the pipe.
        if (copy->dwData == 0) (void)!::write(gReportFd, copy->lpData, copy->cbData);
        win::PostQuitMessage(0);
        return 1;
    }
    if (message == win::WM_TIMER) win::PostQuitMessage(2);  // nobody came
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs only inside the helper processes that the test below starts.
TEST(SecondStart, HelperRole) {
    const char* role = std::getenv("TAVLIN_SECOND_START_ROLE");
    if (!role) GTEST_SKIP() << "runs only as a helper process";
    gReportFd = EnvInt("TAVLIN_REPORT_FD");
    tavlin::CommandLine commandLine;
    if (std::string(role) == "first") {
        const char* args[] = {"tavlin"};
        ASSERT_TRUE(tavlin::SingleInstance::Check(commandLine, 1, args, nullptr, kTitle));
        win::WNDCLASS mainClass;
        mainClass.lpszClassName = "client-main";
        mainClass.lpfnWndProc = &ClientMainProc;
        ASSERT_TRUE(win::RegisterClass(mainClass));
        win::HWND main = win::CreateWindowEx(0, "client-main", kTitle, win::WS_POPUP, 0, 0, 1, 1, nullptr, 0, nullptr);
        // The window is published before the "R" is written, because the parent starts the second
        // process as soon as it reads that byte.
        ASSERT_TRUE(win::PublishWindow(main, tavlin::ForwardedAction::ReceiverPolicy()));
        // Limits the wait to 30 seconds, so that a lost message ends this process with a failure
        // instead of leaving it and its parent hanging.
        win::SetTimer(main, 1, 30000, nullptr);
        (void)!::write(gReportFd, "R", 1);
        win::MSG msg;
        while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
        // GetMessage returns 0 for WM_QUIT, whose wParam carries the code given to
        // PostQuitMessage.
        EXPECT_EQ(msg.wParam, 0u);
        win::DestroyWindow(main);
    } else {
        const char* args[] = {"tavlin", "--action", "3", "--params", "x=1"};
        // False means this start must not go on, since the running client has the action now.
        EXPECT_FALSE(tavlin::SingleInstance::Check(commandLine, 5, args, nullptr, kTitle));
    }
}

// A pipe may deliver fewer bytes than asked for, so this reads on until size is reached. It
// returns false at the end of the pipe or on an error, and data may then be partly filled.
bool ReadExactly(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

TEST(SecondStart, ForwardsTheActionToTheRunningClientAndEnds) {
    if (std::getenv("TAVLIN_SECOND_START_ROLE")) GTEST_SKIP();
    const tavlin::test::TempFolder temp("tavlin-second");
    const std::string runtime = temp.Dir();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
    // Both processes get the same fresh runtime folder, so they compete for one lock and do not
    // meet a client the user has open. The write end of the pipe stays inheritable because they
    // use it by number.
    auto start = [&](const char* role) {
        return sys::StartProcess({sys::GetProgramPath(), "--gtest_filter=SecondStart.HelperRole"},
                                 {std::string("TAVLIN_SECOND_START_ROLE=") + role,
                                  "TAVLIN_REPORT_FD=" + std::to_string(report[1]), "XDG_RUNTIME_DIR=" + runtime,
                                  "TAVLIN_DISPLAY=headless"});
    };
    pid_t first = start("first");
    ASSERT_GT(first, 0);
    char ready = 0;
    ASSERT_TRUE(ReadExactly(report[0], &ready, 1));
    ASSERT_EQ(ready, 'R');

    // The parent closes its own write end only after this start, since the second process inherits
    // it too. Once it is closed, a read ends when both helpers are gone instead of blocking.
    pid_t second = start("second");
    ::close(report[1]);
    ASSERT_GT(second, 0);
    // A helper process ends with 0 only if its own checks passed, so a failure in there also shows
    // up here.
    EXPECT_EQ(sys::WaitProcess(second), 0);
    tavlin::ForwardedAction::Bytes received{};
    EXPECT_TRUE(ReadExactly(report[0], received.data(), received.size()));
    EXPECT_EQ(sys::WaitProcess(first), 0);
    EXPECT_EQ(received, GoldenRecord());
    ::close(report[0]);
}

}  // namespace
