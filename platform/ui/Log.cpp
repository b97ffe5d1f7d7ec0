/*
 * Passes each log line to the sink, or to the standard error output while none is set.
 */
#include "platform/ui/Log.h"

#include <cstdio>
#include <mutex>

namespace ui {
namespace {

std::mutex gMutex;
LogSink gSink;

}  // namespace

void SetLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = std::move(sink);
}

void Log(LogLevel level, const std::string& text) {
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // The copy is called unlocked, so a sink may itself call Log or SetLogSink.
        sink = gSink;
    }
    if (sink) {
        sink(level, text);
        return;
    }
    std::fprintf(stderr, "[ui %s] %s\n", level == LogLevel::Error ? "error" : "info", text.c_str());
}

}  // namespace ui
