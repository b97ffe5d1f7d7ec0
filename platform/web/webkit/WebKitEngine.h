#pragma once

#include <memory>
#include <string>

#include "platform/web/Engine.h"

// The script-capable engine: a web view of the system's engine library, held in an XEmbed plug.
namespace web {

struct EngineSettings;

// Null when the engine cannot start here (no display it can open); `why` then says why.
std::unique_ptr<Engine> CreateWebKitEngine(const EngineSettings& settings, std::string* why);

// Runs the engine's pending work without blocking; the client's loop calls it every tick.
void PumpWebKitEngine();

}  // namespace web
