#pragma once

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "platform/sys/ForeignLoop.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "tests/platform/win/Xvfb.h"

// The engine's libraries keep allocations of their own until the process ends. Weak: every test
// file of a program that uses the engine includes this header.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libjavascriptcoregtk\n"
           "leak:libwebkit2gtk\n"
           "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libfontconfig\n"
           "leak:libdbus-1\n";
}

namespace web {

// One X server for the whole test program (the engine keeps its display connection to the end);
// empty when Xvfb cannot start.
inline const std::string& SharedDisplay() {
    static Xvfb server;
    return server.Name();
}

// The engine's helper processes: children of this process whose names start with "WebKit".
inline int EngineProcessCount() {
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return 0;
    while (dirent* task = ::readdir(tasks)) {
        std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
        for (std::string pid; children >> pid;) {
            std::string name;
            std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
            if (name.rfind("WebKit", 0) == 0) ++count;
        }
    }
    ::closedir(tasks);
    return count;
}

// Runs the engine's work (waiting in its loop while a view is open) until `done` or the time passes.
inline bool PumpEngineUntil(const std::function<bool()>& done, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        PumpWebKitEngine();
        if (sys::ForeignLoop* loop = sys::GetForeignLoop()) loop->WaitFor(-1, 5);
    }
    return done();
}

}  // namespace web
