#include "platform/web/EngineModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <utility>

#include "platform/ui/Log.h"

namespace web {

namespace {

struct Module {
    std::vector<std::string> paths;
    bool tried = false;
    std::string problem;  // why it is not loaded, once tried
    ScriptEngineMaker maker = nullptr;
    ScriptEngineWarmUp warmUp = nullptr;
};

Module& TheModule() {
    static Module module;
    return module;
}

// Why the module cannot be used; empty once it is loaded. Loads it on the first call.
const std::string& Load() {
    Module& module = TheModule();
    if (std::exchange(module.tried, true)) return module.problem;
    std::string path;
    for (const std::string& candidate : module.paths) {
        if (::access(candidate.c_str(), R_OK) == 0) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) {
        module.problem = "the page engine's module is missing";
        for (size_t i = 0; i < module.paths.size(); ++i) module.problem += (i ? ", " : " (looked for ") + module.paths[i];
        if (!module.paths.empty()) module.problem += ")";
    } else if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); !handle) {
        const char* error = ::dlerror();
        module.problem = "the page engine's module cannot be loaded: " + std::string(error ? error : path);
    } else if (auto entry = reinterpret_cast<EngineModuleEntry>(::dlsym(handle, kEngineModuleEntry)); !entry) {
        module.problem = "the page engine's module " + path + " has no entry";
    } else {
        entry(&module.maker, &module.warmUp);
        if (!module.maker || !module.warmUp) module.problem = "the page engine's module " + path + " gave no engine";
    }
    // The handle stays open for the process: the engine's objects and threads live on.
    if (!module.problem.empty()) ui::Log(ui::LogLevel::Error, module.problem);
    return module.problem;
}

std::unique_ptr<Engine> MakeFromModule(const EngineSettings& settings, std::string* why) {
    if (const std::string& problem = Load(); !problem.empty()) {
        *why = problem;
        return nullptr;
    }
    return TheModule().maker(settings, why);
}

bool WarmUpFromModule(const EngineSettings& settings) {
    // Loading the module (the engine's libraries) is a step of its own.
    if (!TheModule().tried) return Load().empty();
    return TheModule().problem.empty() && TheModule().warmUp(settings);
}

}  // namespace

void UseEngineModule(std::vector<std::string> paths) {
    TheModule() = Module{};
    TheModule().paths = std::move(paths);
    SetScriptEngineMaker(&MakeFromModule);
    SetScriptEngineWarmUp(&WarmUpFromModule);
}

}  // namespace web
