#include <utility>

#include "platform/ui/Log.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "platform/win/Display.h"

namespace web {

std::unique_ptr<Engine> CreateEngine(const EngineSettings& settings) {
    std::string why = "the display is headless";
    if (win::GetDisplayBackend().Name() == "x11") {
        if (auto engine = CreateWebKitEngine(settings, &why)) return engine;
    }
    static bool told = false;
    if (!std::exchange(told, true)) ui::Log(ui::LogLevel::Info, "pages are shown without script: " + why);
    return std::make_unique<HeadlessEngine>(settings);
}

}  // namespace web
