/*
 * Turns the command line into the options of one shot task, then runs the client on it until the
 * task stops it. The client works in a temporary folder of this process: a local web host serves
 * the sample set from one part, and another part is its home. The environment and the display
 * backend are set before the application is constructed, and the folder goes only after the
 * application is gone. The exit code is 2 for bad arguments, 1 when setting up or the shot fails,
 * and otherwise the task's result.
 */
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>
#include <thread>

#include "library/common/ClientClock.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "platform/win/Display.h"
#include "tavlin_client/app/Application.h"
#include "tools/figure-shot/FigureShot.h"
#include "tools/samplegen/SampleSet.h"
#include "tools/testservice/web/WebHost.h"

// The sample items in the sources, defined by the build (tavlin_build_paths).
namespace tavlin::build {
extern const char kSampleItems[];
}  // namespace tavlin::build

namespace {

// Shared by the clock's step and the task's frameMs: the task counts animation time in ticks, so
// the two must stay equal or the shots miss their times.
constexpr uint32_t kFrameMs = 33;

// Every tick is one frame period later, whatever the wall clock says; a short real pause keeps the
// loop from spinning while transfers run.
class StepClock : public tavlin::ClientClock {
public:
    // Time moves only here: after three waits the clock reads 1000 + 3 * 33 = 1099, however long
    // they really took.
    void Wait() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mNow += kFrameMs;
    }

protected:
    // Reading does not advance the time, so two reads between waits give the same value.
    uint32_t ReadSystemTimer() override { return mNow; }
    uint32_t ReadDebugBreakMinInterval() override { return 0; }

private:
    uint32_t mNow = 1000;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: figure-shot [--out figure.png] [--outfit 1,2,...] [--animation wave,walk,...]\n"
                 "                   [--time 0,500,...] [--show | --desktop] [--missing res/cfg/name]...\n"
                 "  one row of shots per outfit and animation, one column per time (ms into the animation)\n");
}

// The comma-separated pieces of a list; false when one is empty or does not read.
template <class T>
bool ReadList(const char* text, std::vector<T>& out) {
    // Drops the default of the option, so a given list replaces it instead of adding to it.
    out.clear();
    std::stringstream pieces(text);
    for (std::string piece; std::getline(pieces, piece, ',');) {
        // "1,,2" stops here at its second piece.
        if (piece.empty()) return false;
        if constexpr (std::is_same_v<T, std::string>) {
            out.push_back(piece);
        } else {
            char* end = nullptr;
            const long value = std::strtol(piece.c_str(), &end, 10);
            // strtol leaves end at the first character it cannot use, so "50x" fails on the 'x'. A
            // number too large for long comes back as the largest long and fails the range check.
            if (*end != '\0' || value < 0 || value > 600000) return false;
            out.push_back(static_cast<T>(value));
        }
    }
    // The task divides by the number of animations and reads the first time, so an empty list must
    // not get through. An empty argument gives no pieces and ends here.
    return !out.empty() && out.size() <= 64;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // The stream creates no folders, so the parents must exist before it opens the file. A failed
    // open shows in the stream state returned below.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// The program folder: the options pointing at the web host, and the files the client ships (local
// pictures and the user's face); every figure resource is fetched into the empty cache.
bool PrepareProgramFolder(const std::filesystem::path& home, const std::string& webHost) {
    bool ok = WriteFile(home / "common" / "system.ini", "[ServerOption]\nWebHost=" + webHost + "\n");
    for (const auto& [path, bytes] : samplegen::MakeSampleSet()) {
        const bool face = path.starts_with("res/texture/") && path.find("face") != std::string::npos;
        // Once a write fails, the && skips the remaining ones and the failure is what the caller
        // gets.
        if (path.starts_with("res/local/") || face) ok = ok && WriteFile(home / path, bytes);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    figureshot::ShotTask::Options options;
    options.itemsIni = tavlin::build::kSampleItems;
    options.outPath = "figure.png";
    options.frameMs = kFrameMs;
    std::vector<std::string> missing;  // sample files the web host answers with 404
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            options.outPath = argv[++i];
        } else if (std::strcmp(argv[i], "--outfit") == 0 && i + 1 < argc) {
            if (!ReadList(argv[++i], options.outfits)) {
                Usage();
                return 2;
            }
        } else if (std::strcmp(argv[i], "--animation") == 0 && i + 1 < argc) {
            if (!ReadList(argv[++i], options.animations)) {
                Usage();
                return 2;
            }
        } else if (std::strcmp(argv[i], "--time") == 0 && i + 1 < argc) {
            if (!ReadList(argv[++i], options.times)) {
                Usage();
                return 2;
            }
            // The task walks the times once, forwards, and a desktop shot uses the first, so they
            // must ascend: "500,0" gives the columns 0 and 500.
            std::sort(options.times.begin(), options.times.end());
        } else if (std::strcmp(argv[i], "--show") == 0) {
            options.show = true;
        } else if (std::strcmp(argv[i], "--desktop") == 0) {
            options.desktop = true;
        } else if (std::strcmp(argv[i], "--missing") == 0 && i + 1 < argc) {
            missing.push_back(argv[++i]);
        } else {
            Usage();
            return 2;
        }
    }
    options.outPath = std::filesystem::absolute(options.outPath).string();

    // The process id keeps the folders of shots running side by side apart.
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("tavlin_figure_shot_" + std::to_string(::getpid()));
    const std::filesystem::path www = work / "www";
    const std::filesystem::path home = work / "home";
    std::filesystem::create_directories(www);
    tavlin::testservice::WebHost web(www.string() + "/");
    bool served = samplegen::WriteSampleSet(www.string() + "/", true);
    // remove() returns false for a file that is not there, so a mistyped --missing name ends the
    // run instead of being ignored.
    for (const std::string& path : missing) served = served && std::filesystem::remove(www / samplegen::WebPath(path));
    // Evaluated left to right: the host option is asked for only after the host has started.
    if (!served || !web.Start(0) || !PrepareProgramFolder(home, web.GetHostOption())) {
        std::fprintf(stderr, "figure-shot: cannot serve the sample set\n");
        std::filesystem::remove_all(work);
        return 1;
    }
    ::setenv("TAVLIN_HOME", home.c_str(), 1);
    // A runtime folder of its own: a client already running (or another shot) owns the shared one.
    const std::filesystem::path runtime = work / "run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The two modes left out need a real display: one shows a window, the other reads the screen
    // back.
    if (!options.show && !options.desktop) win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));

    int result = 1;
    {
        // The task is scheduled by address, so it must outlive Start(). Being declared second, it
        // is destroyed first, while the application still exists, and both are gone before the web
        // host stops.
        tavlin::Application application(std::make_unique<StepClock>());
        figureshot::ShotTask shot(options);
        tavlin::Helper::ScheduleFrameTask(&shot, 0, 1);
        const char* const arguments[] = {argv[0]};
        application.Start(1, arguments);
        result = shot.Result();
    }
    web.Stop();
    std::filesystem::remove_all(work);
    return result;
}
