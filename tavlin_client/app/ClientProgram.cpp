#include "tavlin_client/app/ClientProgram.h"

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

#include <unistd.h>

#include "library/client/session/LoginWnd.h"
#include "library/client/session/SessionHooks.h"
#include "library/common/ClientOptions.h"
#include "library/common/CommandLine.h"
#include "library/common/ConfigInstance.h"
#include "library/common/ExceptionLogger.h"
#include "library/common/ExportFolder.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/SingleInstance.h"
#include "platform/sys/AtomicFile.h"
#include "platform/sys/DataDir.h"
#include "platform/sys/StopSignalWatch.h"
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

// Main's first line: the run time counts from there, start-up included.
std::optional<std::chrono::steady_clock::time_point> gProgramStart;

// The end of the run time TAVLIN_RUN_SECONDS gives, counted from main's start (from now when that is
// not known); none without it.
std::optional<std::chrono::steady_clock::time_point> RunDeadline() {
    const char* seconds = std::getenv("TAVLIN_RUN_SECONDS");
    const long runSeconds = seconds ? std::strtol(seconds, nullptr, 10) : 0;
    if (runSeconds <= 0) return std::nullopt;
    return gProgramStart.value_or(std::chrono::steady_clock::now()) + std::chrono::seconds(runSeconds);
}

constexpr const char* kUsage =
    "Usage: tavlin [--host HOST --port PORT --account_id ID --session_id SESSION]\n"
    "              [--action ACTION --reserved VALUE --params TEXT] [--uid ID]\n"
    "       tavlin --help | --version\n"
    "\n"
    "Starts the client, or hands the action to the client that already runs.\n"
    "The program folder is $TAVLIN_HOME when set, otherwise the program's folder.\n";

// Time-stamped performance reports kept in the report folder.
constexpr size_t kKeptReports = 5;

// The folder of the log and the reports: the program folder when $TAVLIN_HOME names it, otherwise the
// user's state folder (the program folder when that cannot be made).
std::string LogFolder(const std::string& home) {
    if (sys::UsesSingleFolder()) return home;
    const std::string state = sys::MakeUserDir(sys::UserFolder::State);
    return state.empty() ? home : state;
}

// False when the application could not initialise.
bool RunApplication(int argc, char** argv, const std::string& reportFolder) {
    const uint32_t start = sys::TimeGetTime();
    TV_LOG_DEBUG(TV_NV(start));
    PerformanceMonitor::Init();
    const IniConfig* store = gSysCfg;
    PerformanceMonitor::SetTag(store ? store->GetString("DebugOption", "PerformanceTag", "") : "");
    PerformanceMonitor::SetPrefix("tavlin::");
    bool started = false;
    {
        win::MSG probe;  // the main thread's queue exists before anyone posts to it
        win::PeekMessage(&probe, nullptr, 0, 0, win::PM_NOREMOVE);
        // SIGINT, SIGTERM and the end of the run time end the loop.
        const sys::StopSignalWatch watch(
            [mainThread = win::GetCurrentThreadId()] { win::PostThreadMessage(mainThread, win::WM_QUIT, 0, 0); },
            RunDeadline());
        GetSessionHooks().showLogin = [] { LoginWnd::Open(); };
        Application application;
        const char* screenshot = std::getenv("TAVLIN_SCREENSHOT");
        const char* stay = std::getenv("TAVLIN_STAY");
        const char* end = std::getenv("TAVLIN_END_AFTER_SCREENSHOT");
        DesktopScreenshot desktopShot(screenshot ? screenshot : "", end && *end && !(stay && *stay));
        application.Start(argc, argv);
        started = !application.StartFailed();
    }
    PerformanceMonitor::WriteReport(reportFolder);
    sys::KeepNewestFiles(reportFolder, "_report.csv", kKeptReports);
    TV_LOG_DEBUG(FormatNameValue("timeGetTime() - start", sys::TimeGetTime() - start));
    return started;
}

}  // namespace

void BeginRun() {
    if (!gProgramStart) gProgramStart = std::chrono::steady_clock::now();
    sys::BlockStopSignals();
}

std::optional<int> AnswerInformationOption(int argc, const char* const* argv, const char* version,
                                           FILE* out) {
    if (argc < 2) return std::nullopt;
    const std::string_view option = argv[1];
    if (option == "--help" || option == "-h") {
        std::fputs(kUsage, out);
        return 0;
    }
    if (option == "--version") {
        std::fprintf(out, "tavlin %s\n", version);
        return 0;
    }
    return std::nullopt;
}

int RunClient(int argc, char** argv) {
    // A write past the file size limit fails with EFBIG and takes the failure path of its writer.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int category : {LC_CTYPE, LC_COLLATE, LC_MONETARY, LC_TIME}) std::setlocale(category, "");
    CExceptionLogger::Install();
    static CommandLine commandLine;
    int status = 0;
    if (SingleInstance::Check(commandLine, argc, argv, gSysCfg, gClientConst.MAIN_WND_TITLE)) {
        const std::string home = ConfigInstance::GetInstance()->GetAppDirectory();
        const std::string logFolder = LogFolder(home);
        const std::string log = logFolder + "client.log";
        if (chdir(home.c_str()) != 0) {
            std::fprintf(stderr, "tavlin: cannot enter the program folder %s\n", home.c_str());
            status = 1;
        } else {
            Logger::Create(log, true)->SetLevel(gClientConst.LOG_PRIORITY);
            // What writers killed mid-write left beside their files.
            if (const size_t stale =
                    sys::RemoveStaleTemporaries(home) + ExportFolder::RemoveStaleTemporaries(home);
                stale > 0) {
                TV_LOG_NOTICE("stale temporary files removed "
                              << FormatNameValue("count", static_cast<int64_t>(stale)));
            }
            std::set_new_handler(&NewHandler);
            if (!RunApplication(argc, argv, logFolder + "report")) {
                std::fprintf(stderr, "tavlin: the client could not start; see %s\n", log.c_str());
                status = 1;
            }
        }
        ConfigInstance::DestroyInstance();
        Logger::Destroy();
        SingleInstance::CloseMutex();
    } else if (SingleInstance::NoLock()) {
        status = 1;
    } else if (!commandLine.HasOption("action")) {
        std::fputs("tavlin: the client is already running\n", stderr);
    } else if (SingleInstance::Forwarded()) {
        std::fputs("tavlin: handed the command to the running client\n", stderr);
    } else {
        std::fputs("tavlin: the client is already running; the command could not be handed to it\n", stderr);
        status = 1;
    }
    CExceptionLogger::Restore();
    return status;
}

}  // namespace tavlin
