// The signed-in client's idle cost: starts the stand-in service and the client against it in a fresh
// program folder, waits until the member's figure is dressed and, under X, shows on the screen (printing
// how long each took from the client's start) and has settled, then reads the client's CPU time, resident
// memory and its main thread's wake-ups from /proc over a window (a minute by default) and prints the share
// of one core and the wake-ups a second. Two cases, one after the other unless --case names one: "alone", the
// member's figure only (no visitors, no pets), and "demo", the demo with its visitors and pets. On the
// headless screen unless TAVLIN_DISPLAY names another; --xpid adds the X server's share over the same window.
//
// usage: idlecost [--seconds N] [--settle N] [--xpid PID] [--case alone|demo|both]

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Process.h"
#include "tools/usage/ProcessUsage.h"

extern char** environ;

// Paths of this build, defined by the build (tavlin_build_paths).
namespace tavlin::build {
extern const char kSource[];
extern const char kClientProgram[];
extern const char kTestserviceProgram[];
}  // namespace tavlin::build

namespace {

using namespace tavlin::tools;

struct Options {
    int seconds = 60;
    int settle = 10;
    pid_t xServer = 0;
    bool alone = true, demo = true;
};

bool ReadOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--case") {
            const std::string which = argv[i + 1];
            if (which != "alone" && which != "demo" && which != "both") return false;
            options.alone = which != "demo";
            options.demo = which != "alone";
            continue;
        }
        const int value = std::atoi(argv[i + 1]);
        if (key == "--seconds" && value > 0) {
            options.seconds = value;
        } else if (key == "--settle" && value >= 0) {
            options.settle = value;
        } else if (key == "--xpid" && value > 0) {
            options.xServer = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The stand-in service with its output on a pipe.
struct Service {
    pid_t pid = -1;
    FILE* out = nullptr;
};

Service StartService(const std::string& root, bool alone) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::string program = tavlin::build::kTestserviceProgram, rootOption = "--root", aloneOption = "--alone";
    std::string rootValue = root;
    char* argv[] = {program.data(), rootOption.data(), rootValue.data(), alone ? aloneOption.data() : nullptr,
                    nullptr};
    Service service;
    if (posix_spawn(&service.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) service.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    service.out = fdopen(pipeEnds[0], "r");
    return service;
}

// The word after `key` on a line.
std::string WordAfter(const std::string& line, const std::string& key) {
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        if (word == key && words >> word) return word;
    }
    return {};
}

// Sets one key of one section of an ini file, adding the section or key where missing.
void SetOption(const std::string& path, const std::string& section, const std::string& key,
               const std::string& value) {
    std::istringstream lines(ReadFile(path));
    std::string out, line;
    bool inside = false, done = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') {
            if (inside && !done) out += key + "=" + value + "\n", done = true;
            inside = line.rfind("[" + section + "]", 0) == 0;
        } else if (inside && !done && line.rfind(key + "=", 0) == 0) {
            out += key + "=" + value + "\n";
            done = true;
            continue;
        }
        out += line + "\n";
    }
    if (!done) out += (inside ? "" : "[" + section + "]\n") + key + "=" + value + "\n";
    std::ofstream(path, std::ios::trunc) << out;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    sys::WaitProcess(pid, 10000);
}

// The screen of the X server the client uses, to see when the figure reaches it: the figure's own window
// ("PiercedWnd") on screen, showing pixels other than those there before the client started.
class ScreenWatch {
public:
    // Nothing to watch when the client runs headless.
    ScreenWatch() {
        const char* chosen = std::getenv("TAVLIN_DISPLAY");
        if ((chosen && std::string(chosen) != "x11") || !std::getenv("DISPLAY")) return;
        mDisplay = XOpenDisplay(nullptr);
        if (!mDisplay) return;
        mRoot = DefaultRootWindow(mDisplay);
        XWindowAttributes root;
        if (!XGetWindowAttributes(mDisplay, mRoot, &root)) return;
        mWidth = root.width;
        mHeight = root.height;
        mBefore = XGetImage(mDisplay, mRoot, 0, 0, static_cast<unsigned>(mWidth),
                            static_cast<unsigned>(mHeight), AllPlanes, ZPixmap);
    }
    ~ScreenWatch() {
        if (mBefore) XDestroyImage(mBefore);
        if (mDisplay) XCloseDisplay(mDisplay);
    }
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    bool Watching() const { return mBefore != nullptr; }

    // Whether a figure window on screen shows pixels of its own now.
    bool FigureShown() {
        if (!mBefore) return false;
        Window rootOut, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(mDisplay, mRoot, &rootOut, &parent, &children, &count)) return false;
        bool shown = false;
        for (unsigned i = 0; i < count && !shown; ++i) shown = ShowsFigure(children[i]);
        if (children) XFree(children);
        return shown;
    }

private:
    bool ShowsFigure(Window window) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(mDisplay, window, &a) || a.map_state != IsViewable) return false;
        char* name = nullptr;
        const bool figure = XFetchName(mDisplay, window, &name) && name && std::string(name) == "PiercedWnd";
        if (name) XFree(name);
        // Placed off screen or a pixel wide, the window is not the figure's yet.
        const int left = std::max(a.x, 0), top = std::max(a.y, 0);
        const int right = std::min(a.x + a.width, mWidth), bottom = std::min(a.y + a.height, mHeight);
        if (!figure || right - left < 16 || bottom - top < 16) return false;
        XImage* now = XGetImage(mDisplay, mRoot, left, top, static_cast<unsigned>(right - left),
                                static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
        if (!now) return false;
        bool differs = false;
        for (int y = 0; y < bottom - top && !differs; ++y)
            for (int x = 0; x < right - left && !differs; ++x)
                differs = XGetPixel(now, x, y) != XGetPixel(mBefore, left + x, top + y);
        XDestroyImage(now);
        return differs;
    }

    Display* mDisplay = nullptr;
    Window mRoot = 0;
    int mWidth = 0, mHeight = 0;
    XImage* mBefore = nullptr;
};

// One case: 0 when measured.
int Measure(const Options& options, bool alone) {
    const char* name = alone ? "alone" : "demo";
    std::string home = (std::filesystem::temp_directory_path() / "tavlin-idlecost-XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    home += "/";
    std::filesystem::copy(std::string(tavlin::build::kSource) + "/assets", home,
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(home + "run");

    Service service = StartService(home, alone);
    if (service.pid <= 0 || !service.out) {
        std::fprintf(stderr, "idlecost: the stand-in service did not start\n");
        Stop(service.pid);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        return 1;
    }
    std::string web, presence, account, session, domain;
    char buffer[512];
    while ((web.empty() || presence.empty()) && std::fgets(buffer, sizeof buffer, service.out)) {
        const std::string line = buffer;
        if (line.rfind("testservice: web ", 0) == 0) web = WordAfter(line, "web");
        if (line.rfind("testservice: presence ", 0) == 0) {
            presence = WordAfter(line, "presence");
            account = WordAfter(line, "account");
            session = WordAfter(line, "session");
            domain = WordAfter(line, "domain");
        }
    }
    const size_t colon = presence.rfind(':');
    if (web.empty() || colon == std::string::npos) {
        std::fprintf(stderr, "idlecost: the stand-in service gave no addresses\n");
        Stop(service.pid);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        return 1;
    }
    // Debug level: the log says when the figure is dressed.
    SetOption(home + "common/system.ini", "ConstOption", "LOG_PRIORITY", "4");
    SetOption(home + "common/system.ini", "ServerOption", "WebHost", web);

    std::vector<std::string> env = {"TAVLIN_HOME=" + home, "XDG_RUNTIME_DIR=" + home + "run"};
    if (!std::getenv("TAVLIN_DISPLAY") && !std::getenv("DISPLAY")) env.push_back("TAVLIN_DISPLAY=headless");
    ScreenWatch screen;
    const auto launched = std::chrono::steady_clock::now();
    const pid_t client =
        sys::StartProcess({tavlin::build::kClientProgram, "--host", presence.substr(0, colon), "--port",
                           presence.substr(colon + 1), "--account_id", account, "--session_id", session,
                           "--params", "domain_id=" + domain},
                          env);
    // The figure is dressed when the log says so. Under X it is on screen once its window, dressed, shows pixels:
    // the window may show the loading picture until the figure's first frame, a tick at most.
    const auto dressed = [&] {
        return ReadFile(home + "client.log").find("LEC::FirstUserLoadedBegin") != std::string::npos;
    };
    double toFigure = -1, toPixels = -1;
    for (const auto deadline = launched + std::chrono::seconds(120);
         client > 0 && (toFigure < 0 || (screen.Watching() && toPixels < 0)) &&
         std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
        if (toFigure < 0 && dressed()) toFigure = now;
        if (toFigure >= 0 && toPixels < 0 && screen.FigureShown()) toPixels = now;
    }
    if (toFigure < 0 || (screen.Watching() && toPixels < 0)) {
        std::fprintf(stderr, "idlecost: the client did not %s the member's figure (log: %sclient.log)\n",
                     toFigure < 0 ? "dress" : "show", home.c_str());
        Stop(client);
        Stop(service.pid);
        return 1;
    }
    // Within a poll of a hundredth of a second.
    std::printf("idlecost: %s: start to figure %.2f s (goal under 1 s)\n", name, toFigure);
    if (screen.Watching())
        std::printf("idlecost: %s: start to the figure on screen %.2f s (goal under 1.5 s)\n", name,
                    toPixels);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(options.settle));

    std::fprintf(stderr, "idlecost: %s: measuring client %d\n", name, client);
    const auto start = std::chrono::steady_clock::now();
    const double clientStart = CpuSeconds(client);
    const double xStart = options.xServer ? CpuSeconds(options.xServer) : 0;
    const long rssStart = RssKiB(client);
    const long wakeUpsStart = MainThreadWakeUps(client);
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
    const double clientEnd = CpuSeconds(client);
    const long wakeUpsEnd = MainThreadWakeUps(client);
    const double xEnd = options.xServer ? CpuSeconds(options.xServer) : 0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long rssEnd = RssKiB(client);
    const int threads = Threads(client);

    int status = 0;
    if (clientStart < 0 || clientEnd < 0) {
        std::fprintf(stderr, "idlecost: the client ended during the window\n");
        status = 1;
    } else {
        std::printf(
            "idlecost: %s: client %.2f %% of a core over %.1f s (CPU %.2f s), RSS %ld -> %ld KiB, %d "
            "threads\n",
            name, 100.0 * (clientEnd - clientStart) / wall, wall, clientEnd - clientStart, rssStart, rssEnd,
            threads);
        if (wakeUpsStart >= 0 && wakeUpsEnd >= 0)
            std::printf("idlecost: %s: main thread %.1f wake-ups a second\n", name,
                        static_cast<double>(wakeUpsEnd - wakeUpsStart) / wall);
        if (options.xServer && xStart >= 0 && xEnd >= 0)
            std::printf("idlecost: %s: X server %.2f %% of a core\n", name, 100.0 * (xEnd - xStart) / wall);
        std::fflush(stdout);
    }
    Stop(client);
    Stop(service.pid);
    std::fclose(service.out);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: idlecost [--seconds N] [--settle N] [--xpid PID] [--case alone|demo|both]\n");
        return 2;
    }
    int status = 0;
    if (options.alone) status |= Measure(options, true);
    if (options.demo) status |= Measure(options, false);
    return status;
}
