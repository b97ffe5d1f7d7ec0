#pragma once

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sys/ForeignLoop.h"
#include "platform/web/webkit/SandboxCheck.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/Wait.h"
#include "tools/testservice/web/WebHost.h"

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

// Why the engine cannot show pages in this test program (empty when it can).
inline std::string WhyNoEngine() {
    if (SharedDisplay().empty()) return "Xvfb is not available";
    const std::string why = webkit::SandboxBlocker(SharedDisplay());
    return why.empty() ? why : "the engine's sandbox cannot start: " + why;
}

// The processes started by this process or its children: pid and name.
inline std::vector<std::pair<std::string, std::string>> Descendants(const std::string& pid = "self") {
    std::vector<std::pair<std::string, std::string>> found;
    const std::string tasksPath = "/proc/" + pid + "/task";
    DIR* tasks = ::opendir(tasksPath.c_str());
    if (!tasks) return found;
    while (dirent* task = ::readdir(tasks)) {
        std::ifstream children(tasksPath + "/" + task->d_name + "/children");
        for (std::string child; children >> child;) {
            std::string name;
            std::getline(std::ifstream("/proc/" + child + "/comm"), name);
            found.emplace_back(child, name);
            for (auto& further : Descendants(child)) found.push_back(std::move(further));
        }
    }
    ::closedir(tasks);
    return found;
}

// The engine's processes and those of its sandbox.
inline int EngineProcessCount() {
    int count = 0;
    for (const auto& [pid, name] : Descendants()) {
        if (name.rfind("WebKit", 0) == 0 || name == "bwrap" || name == "xdg-dbus-proxy") ++count;
    }
    return count;
}

// The engine's processes of pages, one a view that showed a page.
inline int PageProcessCount() {
    int count = 0;
    for (const auto& [pid, name] : Descendants()) count += name.rfind("WebKitWebProc", 0) == 0 ? 1 : 0;
    return count;
}

// Runs the engine's work (waiting in its loop while a view is open) until `done` or the time passes;
// the limit is generous, for a machine loaded by other test programs.
inline ::testing::AssertionResult PumpEngineUntil(const std::function<bool()>& done, int seconds = 180) {
    return tavlin::test::WaitUntil(
        done,
        [] {
            PumpWebKitEngine();
            if (sys::ForeignLoop* loop = sys::GetForeignLoop()) loop->WaitFor(-1, 5);
        },
        std::chrono::seconds(seconds), std::chrono::milliseconds(0));
}

// The Cookie header of the host's last request of a path: "" before one came, "none" for one
// without a cookie.
inline std::string CookieSentTo(const tavlin::testservice::WebHost& host, const std::string& path) {
    std::string cookie;
    for (const tavlin::testservice::RecordedRequest& request : host.GetRequests()) {
        if (request.path != path) continue;
        auto found = request.headers.find("Cookie");
        cookie = found == request.headers.end() ? "none" : found->second;
    }
    return cookie;
}

}  // namespace web
