/*
 * Starts child processes, waits for them and opens targets with xdg-open. ShellOpen launches
 * through StartProcess and leaves the wait to a detached thread, so its caller does not block
 * until the child ends. Failures from both threads go into one list under a mutex, which
 * TakeFailedOpens empties. A started pid must be waited for once, or it remains a zombie.
 */
#include "platform/sys/Process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/Thread.h"

extern char** environ;

namespace sys {
namespace {

// The pointers refer into texts, which must stay alive and unchanged while they are used. The
// closing null marks the end of the array for the spawn call.
std::vector<char*> ToPointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::mutex gFailedOpensMutex;
std::vector<std::string> gFailedOpens;
std::atomic<bool> gAnyFailedOpen{false};  // read each tick without the lock

void KeepFailedOpen(const std::string& target) {
    std::lock_guard<std::mutex> lock(gFailedOpensMutex);
    // A full list drops its oldest entry, so it stays bounded even if nobody takes the failures.
    if (gFailedOpens.size() >= kMaxFailedOpens) gFailedOpens.erase(gFailedOpens.begin());
    gFailedOpens.push_back(target);
    gAnyFailedOpen.store(true, std::memory_order_release);
}

}  // namespace

pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    if (argv.empty() || argv[0].empty()) return -1;
    std::vector<std::string> args = argv;
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        bool replaced = false;
        for (const std::string& extra : extraEnv) {
            size_t eq = extra.find('=');
            // The comparison includes the '=': for "PATH=/x" eq is 4 and five characters must
            // match, so "PATH=/bin" is replaced but "PATHS=1" stays.
            if (eq != std::string::npos && text.size() > eq && text.compare(0, eq + 1, extra, 0, eq + 1) == 0)
                replaced = true;
        }
        if (!replaced) env.emplace_back(text);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    for (const std::vector<std::string>* texts : {&args, &env}) {
        for (const std::string& text : *texts) {
            // Inherited variables are checked too, so one overlong entry there also stops the
            // start.
            if (text.size() >= kMaxArgumentLength) return -1;
        }
    }
    std::vector<char*> argPointers = ToPointers(args);
    std::vector<char*> envPointers = ToPointers(env);
    // The child starts with no signal blocked and every signal at its default action, whatever
    // this process blocks or ignores.
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) return -1;
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int rc =
        ::posix_spawnp(&pid, args[0].c_str(), nullptr, &attributes, argPointers.data(), envPointers.data());
    ::posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns its error number directly, so errno is not consulted.
    return rc == 0 ? pid : -1;
}

int WaitProcess(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child ended by a signal has no exit code and gives -1, as a failed wait does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int WaitProcess(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::microseconds(200);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR) return -1;
        // Reached while the child still runs (waitpid gave 0) or after an interrupted call. The
        // status is polled before the clock, so even a zero timeout collects a child that has
        // already ended.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // The killed child still has to be reaped; its status no longer matters.
            WaitProcess(pid);
            return -1;
        }
        std::this_thread::sleep_for(pause);
        // The pause doubles from 200 microseconds through 6400 and then stays at 10000, so short
        // runs are noticed quickly and long ones cost little.
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
}

bool ShellOpen(const std::string& target) {
    // A leading '-' would be read by xdg-open as an option, not a target.
    if (target.empty() || target[0] == '-') return false;
    const pid_t pid = StartProcess({"xdg-open", target});
    if (pid <= 0) {
        KeepFailedOpen(target);
        return false;
    }
    // Reaped: no zombie stays behind per call. xdg-open may run the browser itself and end with it.
    StartThread([pid, target] {
        if (WaitProcess(pid) != 0) KeepFailedOpen(target);
    }).detach();
    return true;
}

std::vector<std::string> TakeFailedOpens() {
    if (!gAnyFailedOpen.load(std::memory_order_acquire)) return {};
    std::lock_guard<std::mutex> lock(gFailedOpensMutex);
    // Cleared under the lock that KeepFailedOpen holds when setting it, so a failure added after
    // the swap raises the flag again.
    gAnyFailedOpen.store(false, std::memory_order_relaxed);
    std::vector<std::string> taken;
    taken.swap(gFailedOpens);
    return taken;
}

std::string GetProgramPath() {
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return {};
    // readlink writes no terminating zero, so the length sets the end.
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace sys
