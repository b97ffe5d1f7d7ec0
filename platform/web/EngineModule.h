#pragma once

#include <string>
#include <vector>

#include "platform/web/Engine.h"

// The script-capable engine built as a module of its own, loaded when a page or the warm-up first
// needs it: the engine's libraries then load after the program's start, not before its main().
namespace web {

// The module's one entry: it gives the engine's maker and warm-up.
using EngineModuleEntry = void (*)(ScriptEngineMaker* maker, ScriptEngineWarmUp* warmUp);
inline constexpr const char* kEngineModuleEntry = "tavlin_web_engine_module";

// Makes CreateEngine and WarmUpEngine load the first of `paths` that exists, once, on first use. A
// module that is missing or cannot be loaded is logged once as an error; pages are then shown
// without script.
void UseEngineModule(std::vector<std::string> paths);

}  // namespace web
