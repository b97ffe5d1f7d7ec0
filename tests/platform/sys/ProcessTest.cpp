/*
 * Runs real child processes through sys::StartProcess, sys::WaitProcess and sys::ShellOpen and
 * checks exit codes, signal handling and reaping. The ShellOpen tests put a scripted xdg-open
 * first on PATH, or none at all, then poll /proc until the children are gone. Failed opens collect
 * in a list shared by the whole process, which sys::TakeFailedOpens empties, so the tests that
 * inspect it drain it first.
 */
#include "platform/sys/Process.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include "tests/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

// For sh -c, the word after the script becomes $0 and the next one $1, so the script compares the
// literal "$HOME; x". Exit status 0 means that both the argument and the extra variable arrived.
TEST(Process, ArgumentsReachTheChildUnchangedWithoutAShell) {
    // A shell would expand $HOME and split at ';'; the child must see the words exactly.
    pid_t pid = sys::StartProcess({"sh", "-c", "test \"$1\" = '$HOME; x' && test \"$T_VAR\" = v", "sh", "$HOME; x"},
                                  {"T_VAR=v"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(sys::WaitProcess(pid), 0);
}

TEST(Process, MissingProgramFails) {
    // A program that cannot be run is reported by StartProcess itself, not later as the exit
    // status of a child.
    EXPECT_EQ(sys::StartProcess({"/nonexistent/program"}), -1);
    EXPECT_EQ(sys::StartProcess({}), -1);
}

TEST(Process, AnArgumentAtTheSystemLimitIsRefused) {
    EXPECT_EQ(sys::StartProcess({"true", std::string(sys::kMaxArgumentLength, 'x')}), -1);
    // One character less than the limit still starts: with its terminating null the argument is
    // then exactly kMaxArgumentLength bytes.
    const pid_t pid = sys::StartProcess({"true", std::string(sys::kMaxArgumentLength - 1, 'x')});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(sys::WaitProcess(pid), 0);
}

TEST(Process, ChildrenEndOnAPlainKillWhateverThisProcessBlocksOrIgnores) {
    // As the client does: SIGTERM and SIGUSR1 blocked, SIGINT ignored.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    struct sigaction ignore {
    }, previousInt{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGINT, &ignore, &previousInt), 0);
    // A blocked signal mask and ignored signals are inherited through fork and exec, so
    // StartProcess has to reset both for the child. WaitProcess gives -1 for a child ended by a
    // signal; a result of 3 would mean that the signal was lost.
    for (const char* signal : {"TERM", "INT", "USR1"}) {
        // The shell sends the signal to itself; it only reaches exit 3 when the signal is lost.
        const pid_t pid = sys::StartProcess({"sh", "-c", std::string("kill -") + signal + " $$; exit 3"});
        ASSERT_GT(pid, 0);
        EXPECT_EQ(sys::WaitProcess(pid), -1) << signal;
    }
    // The signal state belongs to the process and this thread, so it is put back for the tests
    // that follow.
    sigaction(SIGINT, &previousInt, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TEST(Process, ABoundedWaitEndsAChildThatOutlivesIt) {
    const pid_t quick = sys::StartProcess({"sh", "-c", "exit 4"});
    ASSERT_GT(quick, 0);
    // A child that ends within the bound gives its exit code as in the unbounded wait.
    EXPECT_EQ(sys::WaitProcess(quick, 10000), 4);
    const pid_t slow = sys::StartProcess({"sleep", "30"});
    ASSERT_GT(slow, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sys::WaitProcess(slow, 50), -1);
    // Far below the 30 seconds of the sleep, so the wait must have ended the child instead of
    // sitting it out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Signal 0 just probes for the process. A zombie would still answer with success, so a failure
    // shows that the child was reaped as well as killed.
    EXPECT_NE(::kill(slow, 0), 0) << "killed and reaped";
}

// An empty target, or one starting with '-' that xdg-open would read as an option, is turned down
// before anything starts.
TEST(Process, ShellOpenRefusesOptionLikeTargets) {
    EXPECT_FALSE(sys::ShellOpen(""));
    EXPECT_FALSE(sys::ShellOpen("--help"));
}

// Children of this process named name, zombies included.
int ChildrenNamed(const std::string& name) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        long parent = 0;
        // The stat line begins with pid, name in parentheses, state and parent pid. Reading with
        // >> splits at blanks, so name must not contain any. Entries of /proc that are not
        // processes have no such line and fail the read. A script started through its #! line
        // carries its own file name here, hence "xdg-open".
        if (stat >> pid >> comm >> state >> parent && parent == ::getpid() && comm == "(" + name + ")") ++count;
    }
    return count;
}

// Puts an xdg-open of the given script first on PATH for the life of the object.
class FakeOpener {
public:
    explicit FakeOpener(const std::string& script)
        : mOpener(mFolder.Write("xdg-open", "#!/bin/sh\n" + script + "\n")),
          mPath("PATH", mFolder.Path() + ":" + std::getenv("PATH")) {
        std::filesystem::permissions(mOpener, std::filesystem::perms::owner_all);
    }

private:
    // The order of the members matters: the script is written into the folder and PATH is built
    // from it, and on destruction PATH is put back before the folder goes.
    tavlin::test::TempFolder mFolder{"tavlin-open-test"};
    std::string mOpener;
    ScopedEnv mPath;
};

// Waits until no xdg-open child is left (20 s at most).
void WaitForOpeners() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ChildrenNamed("xdg-open") > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// What ShellOpen kept; when an entry is due, waits (20 s at most) for the reaper to keep it.
std::vector<std::string> KeptOpens(bool due) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> kept = sys::TakeFailedOpens();
    // The child may be gone from /proc a moment before its failure is recorded, hence the polling.
    // With due false the list is taken once, without a wait.
    while (due && kept.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kept = sys::TakeFailedOpens();
    }
    return kept;
}

TEST(Process, ShellOpenLeavesNoZombie) {
    FakeOpener opener("exit 0");
    EXPECT_TRUE(sys::ShellOpen("http://example.invalid/"));
    WaitForOpeners();
    // Zombies are counted too, so a child that ended but was not reaped would still show up here
    // after the wait.
    EXPECT_EQ(ChildrenNamed("xdg-open"), 0);
}

TEST(Process, WhatTheDesktopCouldNotOpenIsKeptToBeTold) {
    // Drops what earlier tests left in the shared list.
    sys::TakeFailedOpens();
    const struct {
        const char* script;  // null: no xdg-open on PATH
        bool started;
        bool kept;
    } cases[] = {
        {"exit 0", true, false},
        {"exit 3", true, true},  // xdg-open found no browser
        {"kill -9 $$", true, true},
        {nullptr, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "no opener");
        // The script is part of the target, so an entry left over from another case would not
        // compare equal.
        const std::string target = std::string("file:///tmp/") + (c.script ? c.script : "none");
        // The opener stays until its child has ended.
        std::optional<FakeOpener> opener;
        bool started = false;
        if (c.script) {
            opener.emplace(c.script);
            started = sys::ShellOpen(target);
        } else {
            // PATH holds nothing but an empty folder, so no xdg-open is found: ShellOpen returns
            // false and the target is kept as failed.
            tavlin::test::TempFolder empty;
            ScopedEnv path("PATH", empty.Path());
            started = sys::ShellOpen(target);
        }
        EXPECT_EQ(started, c.started);
        WaitForOpeners();
        EXPECT_EQ(KeptOpens(c.kept), c.kept ? std::vector<std::string>{target} : std::vector<std::string>{});
    }
}

TEST(Process, OnlyTheNewestFailedOpensAreKept) {
    sys::TakeFailedOpens();
    tavlin::test::TempFolder empty;
    ScopedEnv path("PATH", empty.Path());
    // Opens that cannot start are kept at once, so no wait is needed. Three more than the limit
    // push out numbers 0, 1 and 2, which leaves 3 up to kMaxFailedOpens + 2, oldest first.
    for (size_t i = 0; i < sys::kMaxFailedOpens + 3; ++i) sys::ShellOpen("file:///" + std::to_string(i));
    const std::vector<std::string> failed = sys::TakeFailedOpens();
    ASSERT_EQ(failed.size(), sys::kMaxFailedOpens);
    EXPECT_EQ(failed.front(), "file:///3");
    EXPECT_EQ(failed.back(), "file:///" + std::to_string(sys::kMaxFailedOpens + 2));
    EXPECT_TRUE(sys::TakeFailedOpens().empty());
}

TEST(Process, ProgramPathIsThisExecutable) {
    std::string path = sys::GetProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    // Depends on the name of the test executable; renaming that target means changing this text
    // too.
    EXPECT_NE(path.find("tests_platform_sys"), std::string::npos);
}

}  // namespace
