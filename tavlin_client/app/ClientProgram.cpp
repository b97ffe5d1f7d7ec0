#include "tavlin_client/app/ClientProgram.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "library/client/session/LoginWnd.h"
#include "library/client/session/SessionHooks.h"
#include "library/common/ClientOptions.h"
#include "library/common/CommandLine.h"
#include "library/common/ConfigInstance.h"
#include "library/common/ExceptionLogger.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/SingleInstance.h"
#include "platform/sys/AtomicFile.h"
#include "platform/sys/Thread.h"
#include "platform/sys/Time.h"
#include "platform/win/Window.h"
#include "tavlin_client/app/Application.h"
#include "tavlin_client/app/DesktopScreenshot.h"

namespace tavlin {

namespace {

void NewHandler() {
    if (Logger* logger = Logger::GetInstance(); logger && logger->IsLevelEnabled(LogLevel::Error)) {
        logger->Log(LogLevel::Error, "memory no enough", "newhandler(): ", __FILE__, __LINE__);
    }
    throw std::bad_alloc();
}

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// The shutdown watch's thread while it waits, and a stop signal that came while none waited.
std::atomic<pid_t> gWatchThread{0};
std::atomic<int> gEarlyStop{0};

// A stop signal taken by a thread that leaves it unblocked (one a library started before main) goes
// on to the watch. Async-signal-safe: atomics and a system call.
void ForwardStop(int signal) {
    gEarlyStop = signal;
    if (const pid_t watch = gWatchThread.load(); watch > 0) syscall(SYS_tgkill, getpid(), watch, signal);
}

// Turns SIGINT, SIGTERM and the optional run time into WM_QUIT for the main thread. The signals are
// blocked in every thread started after main's first line (BlockStopSignals) and taken here, so no
// handler runs inside the loop; one that came earlier waits pending for the watch, and one that
// another thread took is forwarded here.
class ShutdownWatch {
public:
    explicit ShutdownWatch(win::DWORD mainThread) : mSignals(StopSignals()) {
        BlockStopSignals();
        sigaddset(&mSignals, SIGUSR1);  // ends the watch itself
        pthread_sigmask(SIG_BLOCK, &mSignals, nullptr);
        const char* seconds = std::getenv("TAVLIN_RUN_SECONDS");
        const long runSeconds = seconds ? std::strtol(seconds, nullptr, 10) : 0;
        mThread = sys::StartThread([this, mainThread, runSeconds] { Watch(mainThread, runSeconds); });
    }
    ~ShutdownWatch() {
        pthread_kill(mThread.native_handle(), SIGUSR1);
        mThread.join();
    }

private:
    void Watch(win::DWORD mainThread, long runSeconds) {
        gWatchThread = static_cast<pid_t>(syscall(SYS_gettid));
        // Set before the thread was known: the handler saw no watch to forward to.
        const bool early = gEarlyStop.exchange(0) != 0;
        timespec timeout{runSeconds, 0};
        int signal = early ? SIGTERM : 0;
        while (!early) {
            signal =
                runSeconds > 0 ? sigtimedwait(&mSignals, nullptr, &timeout) : sigwaitinfo(&mSignals, nullptr);
            if (signal >= 0 || errno != EINTR) break;
        }
        gWatchThread = 0;
        gEarlyStop = 0;  // this run's
        if (signal != SIGUSR1) win::PostThreadMessage(mainThread, win::WM_QUIT, 0, 0);
    }

    sigset_t mSignals{};
    std::thread mThread;
};

void RunApplication(int argc, char** argv) {
    const uint32_t start = sys::TimeGetTime();
    TV_LOG_DEBUG(TV_NV(start));
    PerformanceMonitor::Init();
    const IniConfig* store = gSysCfg;
    PerformanceMonitor::SetTag(store ? store->GetString("DebugOption", "PerformanceTag", "") : "");
    PerformanceMonitor::SetPrefix("tavlin::");
    {
        win::MSG probe;  // the main thread's queue exists before anyone posts to it
        win::PeekMessage(&probe, nullptr, 0, 0, win::PM_NOREMOVE);
        ShutdownWatch watch(win::GetCurrentThreadId());
        GetSessionHooks().showLogin = [] { LoginWnd::Open(); };
        Application application;
        const char* screenshot = std::getenv("TAVLIN_SCREENSHOT");
        const char* stay = std::getenv("TAVLIN_STAY");
        const char* end = std::getenv("TAVLIN_END_AFTER_SCREENSHOT");
        DesktopScreenshot desktopShot(screenshot ? screenshot : "", end && *end && !(stay && *stay));
        application.Start(argc, argv);
    }
    PerformanceMonitor::WriteReport();
    TV_LOG_DEBUG(FormatNameValue("timeGetTime() - start", sys::TimeGetTime() - start));
}

}  // namespace

void BlockStopSignals() {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Replaces an inherited "ignore" (a background start), which would discard the signals before the
    // wait, and keeps a library that sets its own handler only over the default (the sound library's)
    // from taking them in a thread of its own.
    struct sigaction action {};
    action.sa_handler = &ForwardStop;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int RunClient(int argc, char** argv) {
    // A write past the file size limit fails with EFBIG and takes the failure path of its writer.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int category : {LC_CTYPE, LC_COLLATE, LC_MONETARY, LC_TIME}) std::setlocale(category, "");
    CExceptionLogger::Install();
    static CommandLine commandLine;
    if (SingleInstance::Check(commandLine, argc, argv, gSysCfg, gClientConst.MAIN_WND_TITLE)) {
        const std::string home = ConfigInstance::GetInstance()->GetAppDirectory();
        if (chdir(home.c_str()) != 0)
            std::fprintf(stderr, "tavlin: cannot enter the program folder %s\n", home.c_str());
        Logger::Create(home + "client.log", true)->SetLevel(gClientConst.LOG_PRIORITY);
        // What writers killed mid-write left beside their files.
        if (const size_t stale = sys::RemoveStaleTemporaries(home); stale > 0) {
            TV_LOG_NOTICE("stale temporary files removed "
                          << FormatNameValue("count", static_cast<int64_t>(stale)));
        }
        std::set_new_handler(&NewHandler);
        RunApplication(argc, argv);
        ConfigInstance::DestroyInstance();
        Logger::Destroy();
        SingleInstance::CloseMutex();
    }
    CExceptionLogger::Restore();
    return 0;
}

}  // namespace tavlin
