#include "platform/web/EngineModule.h"
#include "platform/web/webkit/WebKitEngine.h"

#include <type_traits>

// The entry of the engine's module (tavlin-webkit.so), which the program loads on first use.
extern "C" __attribute__((visibility("default"))) void tavlin_web_engine_module(web::ScriptEngineMaker* maker,
                                                                              web::ScriptEngineWarmUp* warmUp) {
    *maker = &web::CreateWebKitEngine;
    *warmUp = &web::WarmUpWebKitEngine;
}

static_assert(std::is_same_v<decltype(&tavlin_web_engine_module), web::EngineModuleEntry>);
