#pragma once

#include <functional>
#include <string>

// Where the window frame's log lines go. The program routes them into its logger at start;
// without a sink they go to the standard error output.
namespace ui {

enum class LogLevel { Info, Error };
using LogSink = std::function<void(LogLevel level, const std::string& text)>;

void SetLogSink(LogSink sink);  // empty restores the standard error output
void Log(LogLevel level, const std::string& text);

}  // namespace ui
