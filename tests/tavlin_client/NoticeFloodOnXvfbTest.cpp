#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Process.h"
#include "platform/web/webkit/SandboxCheck.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/Wait.h"
#include "tests/tavlin_client/TestHome.h"
#include "tools/testservice/PresenceServer.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <X11/Xlib.h>

namespace tavlin::test {
namespace {

// Polls every 20 ms until the condition holds; false after the (generous) time-out.
::testing::AssertionResult WaitFor(const std::function<bool()>& condition, int timeoutMilliseconds = 120000) {
    return tavlin::test::WaitUntil(condition, std::chrono::milliseconds(timeoutMilliseconds),
                                   std::chrono::milliseconds(20));
}

// The parent and command name of a process, from /proc; false when it is gone. `ended` tells a
// process that has ended and only waits for its parent to collect it.
bool ProcessOf(pid_t pid, pid_t& parent, std::string& name, bool* ended = nullptr) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) return false;
    name = line.substr(open + 1, close - open - 1);
    parent = static_cast<pid_t>(std::atoi(line.c_str() + close + 4));
    if (ended) *ended = line[close + 2] == 'Z';
    return true;
}

// The live processes below the process `root` whose command name starts with `prefix` (ended ones
// not yet collected by a busy parent do not count).
std::vector<pid_t> ProcessesBelow(pid_t root, const std::string& prefix) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        pid_t parent = 0;
        std::string name;
        bool ended = false;
        if (pid <= 0 || !ProcessOf(pid, parent, name, &ended) || ended || name.rfind(prefix, 0) != 0) continue;
        for (int depth = 0; depth < 8 && parent > 1; ++depth) {
            if (parent == root) {
                found.push_back(pid);
                break;
            }
            std::string ignored;
            if (!ProcessOf(parent, parent, ignored)) break;
        }
    }
    return found;
}

// The page engine processes below the process `root`.
int PageProcesses(pid_t root) { return static_cast<int>(ProcessesBelow(root, "WebKitWebProces").size()); }

// The windows on the server's root: every client's, mapped or not.
int TopLevelWindows(::Display* display) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return -1;
    if (children) XFree(children);
    return static_cast<int>(count);
}

// The client program signed in to a hostile presence server on its own X desktop, with the sample
// options and the log at the level that notes the sign-in.
class NoticeFloodOnXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (mServer.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
        if (const std::string why = web::webkit::SandboxBlocker(mServer.Name()); !why.empty())
            GTEST_SKIP() << "the engine's sandbox cannot start: " << why;
        const std::string assets = std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/";
        std::string options = ReadFile(assets + "common/system.ini");
        const size_t level = options.find("LOG_PRIORITY=");
        ASSERT_NE(level, std::string::npos);
        options.replace(level, options.find('\n', level) - level, "LOG_PRIORITY=10");
        mHome = MakeProgramFolder("notice-flood", options);
        for (const char* folder : {"res", "sample"})
            std::filesystem::copy(assets + folder, mHome + folder, std::filesystem::copy_options::recursive);
        std::filesystem::copy(assets + "common/domain.ini", mHome + "common/domain.ini");
        std::filesystem::create_directories(mHome + "run");
        mPresence = std::make_unique<testservice::PresenceServer>(SampleMember(mHome));
        ASSERT_TRUE(mPresence->Start());
    }
    void TearDown() override {
        if (mClient > 0 && ::kill(mClient, 0) == 0) ::kill(mClient, SIGKILL);
        if (mClient > 0) sys::WaitProcess(mClient, 10000);
    }

    // Starts the client with its run time and waits until the member is signed in.
    void StartSignedIn(int runSeconds) {
        mStarted = std::chrono::steady_clock::now();
        mClient = sys::StartProcess(
            {tavlin::build::kClientProgram, "--host", "127.0.0.1", "--port",
             std::to_string(mPresence->Port()), "--account_id", "1000", "--session_id", "demo-session",
             "--params", "domain_id=1"},
            {"TAVLIN_HOME=" + mHome, "XDG_RUNTIME_DIR=" + mHome + "run", "DISPLAY=" + mServer.Name(),
             "TAVLIN_DISPLAY=x11", "TAVLIN_RUN_SECONDS=" + std::to_string(runSeconds),
             "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
        ASSERT_GT(mClient, 0);
        ASSERT_TRUE(WaitFor([&] { return Log().find("LEC::FirstUserLoadedEnd") != std::string::npos; })) << Log();
    }
    // Seconds since the client was started.
    double Ran() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStarted).count(); }
    std::string Log() const { return ReadFile(mHome + "client.log"); }

    Xvfb mServer{"1024x768x24"};
    std::string mHome;
    std::unique_ptr<testservice::PresenceServer> mPresence;
    pid_t mClient = -1;
    std::chrono::steady_clock::time_point mStarted;
};

// A hostile presence server floods the signed-in member with large notices on an X desktop: the
// client keeps three notice pages at most, its windows stay few, and it still ends at its run time.
TEST_F(NoticeFloodOnXvfbTest, ThreeHundredLargeNoticesLeaveThreePagesAndTheClientEndsOnTime) {
    const std::unique_ptr<::Display, int (*)(::Display*)> opened(XOpenDisplay(mServer.Name().c_str()), &XCloseDisplay);
    ::Display* display = opened.get();
    ASSERT_NE(display, nullptr);
    // The checked build signs in in up to half a minute on a loaded machine; the flood comes after.
    constexpr int kRunSeconds = 45;
    StartSignedIn(kRunSeconds);
    const pid_t client = mClient;
    const auto started = mStarted;
    const std::string log = mHome + "client.log";
    testservice::PresenceServer& presence = *mPresence;

    // 300 notices of 32,000 bytes, one every 20 ms.
    const std::string text(32000, 'x');
    const int before = TopLevelWindows(display);
    int most = 0, mostWindows = 0;
    for (int i = 0; i < 300; ++i) {
        if (!presence.PushNotifyUser(text)) {
            // Only a client whose run time is over may have gone.
            ASSERT_GE(Ran(), kRunSeconds - 1) << "the client left during the flood, after " << i << " notices";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (i % 10 == 0) {
            most = std::max(most, PageProcesses(client));
            mostWindows = std::max(mostWindows, TopLevelWindows(display));
        }
    }
    // Until its run time ends, count what the popups leave.
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(kRunSeconds - 5) &&
           ::kill(client, 0) == 0) {
        most = std::max(most, PageProcesses(client));
        mostWindows = std::max(mostWindows, TopLevelWindows(display));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Three pages, and at most two more whose processes are still ending after their popups closed (a
    // loaded machine ends them late); a client that kept its pages would show dozens.
    EXPECT_LE(most, 5);
    // The one still ending goes: wait for it rather than catch it at one instant.
    EXPECT_TRUE(WaitFor([&] { return PageProcesses(client) <= 3; }, 30000)) << PageProcesses(client);
    EXPECT_LE(mostWindows - before, 10) << before << " windows before the flood";
    EXPECT_NE(ReadFile(log).find("notice dropped"), std::string::npos);

    // It ends by itself once its run time is over (generously: the checked build on a loaded machine).
    const int status = sys::WaitProcess(client, 120000);
    mClient = -1;
    const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(status, 0) << "ran " << ran << " s";
    EXPECT_LT(ran, kRunSeconds + 120);
    std::printf("notice flood: at most %d page processes, %d X windows (%d before); ended after %.1f s of a %d s run\n",
                most, mostWindows, before, ran, kRunSeconds);
}


// The flood goes on past the run time, and the engine's processes stop answering (stopped) a few
// seconds before it ends: the quit waits for no page, the client ends by itself, and no notice is
// acted on after the quit.
TEST_F(NoticeFloodOnXvfbTest, AFloodPastTheRunTimeWithTheEngineStoppedStillEndsTheClient) {
    constexpr int kRunSeconds = 20;
    StartSignedIn(kRunSeconds);
    std::vector<pid_t> stopped;
    // The stopped processes go on once the client has ended, and go.
    const std::shared_ptr<void> resume(nullptr, [&stopped](void*) {
        for (const pid_t pid : stopped) {
            pid_t parent = 0;
            std::string name;
            if (!ProcessOf(pid, parent, name) || name.rfind("WebKit", 0) != 0) continue;
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGKILL);
        }
    });
    const std::string text(32000, 'x');
    int status = -1;
    bool ended = false;
    while (!ended && Ran() < kRunSeconds + 120) {
        mPresence->PushNotifyUser(text);  // refused once the client has gone
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (stopped.empty() && Ran() > kRunSeconds - 4) {
            stopped = ProcessesBelow(mClient, "WebKit");
            for (const pid_t pid : stopped) ::kill(pid, SIGSTOP);
        }
        int raw = 0;
        if (::waitpid(mClient, &raw, WNOHANG) == mClient) {
            ended = true;
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
    }
    const double ran = Ran();
    if (ended) mClient = -1;
    ASSERT_TRUE(ended) << "still running after " << ran << " s\n" << Log();
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(stopped.empty());
    const std::string log = Log();
    const size_t quit = log.find("Application::Stop()");
    ASSERT_NE(quit, std::string::npos);
    EXPECT_EQ(log.find("NEC::NotifyUser", quit), std::string::npos) << log.substr(quit, 4000);
    std::printf("notice flood past the run time: ended after %.1f s of a %d s run\n", ran, kRunSeconds);
}

}  // namespace
}  // namespace tavlin::test
