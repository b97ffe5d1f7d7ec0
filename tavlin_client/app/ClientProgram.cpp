#include "tavlin_client/app/ClientProgram.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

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
#include "platform/sys/Process.h"
#include "platform/sys/StopSignalWatch.h"
#include "platform/sys/Time.h"
#include "platform/sys/UserProgramFolder.h"
#include "platform/win/DisplayChoice.h"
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
    "Starts the client, or hands the action to the client that already runs (without an action, the\n"
    "running client shows its window).\n"
    "The settings, downloads and the member's files are kept in the user's folders ($XDG_CONFIG_HOME,\n"
    "$XDG_DATA_HOME, $XDG_CACHE_HOME and $XDG_STATE_HOME, each under tavlin/), or all in $TAVLIN_HOME\n"
    "when that is set. TAVLIN_DISPLAY=headless runs the client without a display.\n";

// The keys of the command line, each written "--key value".
constexpr std::string_view kOptionKeys[] = {"host",   "port",     "account_id", "session_id",
                                            "action", "reserved", "params",     "uid"};

// Why the command line cannot be read, as a line for the member; empty when it can. Keys are read
// as the command line's parser reads them ("--key" or "-key"); a word is the value of the key
// before it.
std::string CommandLineProblem(int argc, const char* const* argv) {
    bool keyWaits = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.starts_with("-")) {
            const std::string_view key = word.substr(word.starts_with("--") ? 2 : 1);
            if (std::find(std::begin(kOptionKeys), std::end(kOptionKeys), key) == std::end(kOptionKeys))
                return "unknown option " + std::string(word) + " (tavlin --help lists the options)";
            keyWaits = true;
        } else if (keyWaits) {
            keyWaits = false;
        } else {
            return "unexpected word \"" + std::string(word) + "\": options are written --key value (tavlin --help)";
        }
    }
    return {};
}

// The first of the user's folders of the program that cannot be made or written, as a line for the
// member; empty when all can, or when $TAVLIN_HOME holds everything.
std::string UserFolderProblem() {
    if (sys::UsesSingleFolder()) return {};
    static constexpr std::pair<sys::UserFolder, const char*> kFolders[] = {{sys::UserFolder::Config, "config"},
                                                                          {sys::UserFolder::Data, "data"},
                                                                          {sys::UserFolder::Cache, "cache"},
                                                                          {sys::UserFolder::State, "state"}};
    for (const auto& [kind, name] : kFolders) {
        const std::string folder = std::filesystem::path(sys::UserDir(kind)).lexically_normal().string();
        if (folder.empty()) return std::string("no ") + name + " folder: the user has no home folder";
        const std::string made = sys::MakeUserDir(kind);
        if (made.empty() || ::access(made.c_str(), W_OK | X_OK) != 0)
            return std::string("the ") + name + " folder " + folder + " cannot be made or written";
    }
    return {};
}

// Time-stamped performance reports kept in the report folder.
constexpr size_t kKeptReports = 5;

// The folder of the log and the reports: the program folder when $TAVLIN_HOME names it, otherwise the
// user's state folder (checked at start).
std::string LogFolder(const std::string& home) {
    if (sys::UsesSingleFolder()) return home;
    return sys::MakeUserDir(sys::UserFolder::State);
}

// The program's own folder, ending in a separator.
std::string ExecutableFolder() {
    const std::string path = sys::GetProgramPath();
    return path.substr(0, path.rfind('/') + 1);
}

// A start that cannot work: a line on `err` and the exit status (2 for the command line, 1 for the
// display or the folders); none when the client can start.
std::optional<int> RefuseStart(int argc, const char* const* argv, FILE* err) {
    if (const std::string problem = CommandLineProblem(argc, argv); !problem.empty()) {
        std::fprintf(err, "tavlin: %s\n", problem.c_str());
        return 2;
    }
    if (const win::DisplayChoice display = win::ChooseDisplay(); display.name.empty()) {
        std::fprintf(err, "tavlin: %s\n", display.problem.c_str());
        return 1;
    }
    if (const std::string problem = UserFolderProblem(); !problem.empty()) {
        std::fprintf(err, "tavlin: %s\n", problem.c_str());
        return 1;
    }
    // An installed tree or a build keeps the member's files in the member's folders, never beside the
    // program.
    const std::string home = ConfigInstance::GetInstance()->GetAppDirectory();
    if (!sys::UsesSingleFolder() && home == ExecutableFolder() && !sys::ReadOnlyDataFolder(home).empty()) {
        const std::string data = std::filesystem::path(sys::UserDataDir()).lexically_normal().string();
        std::fprintf(err, "tavlin: the member's folder %s cannot be laid out\n", data.c_str());
        return 1;
    }
    return std::nullopt;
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
    if (const std::optional<int> refused = RefuseStart(argc, argv, stderr)) {
        ConfigInstance::DestroyInstance();
        return *refused;
    }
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
        if (SingleInstance::AskToShow(gClientConst.MAIN_WND_TITLE)) {
            std::fputs("tavlin: the client is already running; it shows its window\n", stderr);
        } else {
            std::fputs("tavlin: the client is already running; its window could not be reached\n", stderr);
            status = 1;
        }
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
