/*
 * Chooses the engine for a page view: the installed maker on an x11 display, otherwise the
 * headless one. A maker that returns null leads to the headless engine too, so callers get an
 * engine either way.
 */
#include <mutex>
#include <set>
#include <string>

#include "platform/ui/Log.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Display.h"

namespace web {

namespace {

// A static inside a function is set up on first use, so a maker can be installed even during
// another file's static initialisation.
ScriptEngineMaker& Maker() {
    static ScriptEngineMaker maker = nullptr;
    return maker;
}

ScriptEngineWarmUp& WarmUp() {
    static ScriptEngineWarmUp warmUp = nullptr;
    return warmUp;
}

}  // namespace

void SetScriptEngineMaker(ScriptEngineMaker maker) { Maker() = maker; }

void SetScriptEngineWarmUp(ScriptEngineWarmUp warmUp) { WarmUp() = warmUp; }

bool WarmUpEngine(const EngineSettings& settings) {
    if (!WarmUp() || !Maker() || win::GetDisplayBackend().Name() != "x11") return false;
    return WarmUp()(settings);
}

std::unique_ptr<Engine> CreateEngine(const EngineSettings& settings) {
    std::string why = "the display is headless";
    if (win::GetDisplayBackend().Name() == "x11") {
        why = "this program has no script-capable engine";
        if (Maker()) {
            // The maker may overwrite the reason; if it leaves it alone, the text set above is
            // logged.
            if (auto engine = Maker()(settings, &why)) return engine;
        }
    }
    // Each reason is told once: the first page view says it, later ones would only repeat it.
    static std::mutex mutex;
    static std::set<std::string> told;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The size test comes first, so after 16 different reasons nothing more is stored or
        // logged.
        if (told.size() < 16 && told.insert(why).second) ui::Log(ui::LogLevel::Info, "pages are shown without script: " + why);
    }
    return std::make_unique<HeadlessEngine>(settings);
}

}  // namespace web
