#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/web/Engine.h"

// The script-capable engine: a web view of the system's engine library, held in an XEmbed plug.
namespace web {

struct EngineSettings;

// Null when the engine cannot start here (no display it can open, no sandbox); `why` then says why.
std::unique_ptr<Engine> CreateWebKitEngine(const EngineSettings& settings, std::string* why);
// Makes CreateEngine use this engine on an X display, and WarmUpEngine start it ahead.
void UseWebKitEngine();

// One step of starting the engine ahead of its first view: the toolkit, the sandbox check, the
// web host's cookie rules, then the shared context. True while steps are left.
bool WarmUpWebKitEngine(const EngineSettings& settings);

// Replaces the check that the engine's sandbox can start (it answers why not, empty when it can);
// empty restores the system's check. The answer holds until the next replacement.
void SetSandboxCheck(std::function<std::string()> check);

// Runs the engine's pending work without blocking; the client's loop calls it every tick.
void PumpWebKitEngine();

}  // namespace web
