/*
 * Measures a process through /proc in two layers: the functions taking a pid read a whole file as
 * text, and the parsers pick one figure out of it without touching any file. A process that is
 * gone yields an empty text, which each parser turns into its own value for a missing figure.
 * Threads alone counts directory entries instead.
 */
#include "tools/usage/ProcessUsage.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavlin::tools {

namespace {

// The /proc files are small; a bound keeps a strange one from filling memory.
constexpr std::streamsize kMaxProcText = 64 * 1024;

std::string ReadProcText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string text(static_cast<size_t>(kMaxProcText), '\0');
    file.read(text.data(), kMaxProcText);
    // Files in /proc do not tell their size beforehand, so the buffer is cut to what was read; a
    // failed open leaves it empty.
    text.resize(static_cast<size_t>(file.gcount()));
    return text;
}

std::string ProcPath(pid_t pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

}  // namespace

double StatCpuSeconds(const std::string& stat, long ticksPerSecond) {
    // The command name in parentheses may hold spaces and parentheses: the fields follow the last ')'.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos || ticksPerSecond <= 0) return -1;
    std::istringstream fields(stat.substr(end + 1));
    std::string field;
    // Fields 3 to 13, then utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) {
        if (!(fields >> field)) return -1;
    }
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system)) return -1;
    // With 250 user and 50 system ticks at 100 per second this gives 3.0.
    return static_cast<double>(user + system) / static_cast<double>(ticksPerSecond);
}

long StatusRssKiB(const std::string& status) {
    const size_t at = status.find("\nVmRSS:");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 7);
}

long StatusWakeUps(const std::string& status) {
    // The leading newline ties the key to a line start; otherwise it would also match inside
    // "nonvoluntary_ctxt_switches:".
    const char key[] = "\nvoluntary_ctxt_switches:";
    const size_t at = status.find(key);
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + sizeof key - 1);
}

double CpuSeconds(pid_t pid) {
    return StatCpuSeconds(ReadProcText(ProcPath(pid, "stat")), sysconf(_SC_CLK_TCK));
}

long RssKiB(pid_t pid) {
    return StatusRssKiB(ReadProcText(ProcPath(pid, "status")));
}

long MainThreadWakeUps(pid_t pid) {
    // On Linux the main thread's id equals the process id.
    const std::string thread = "task/" + std::to_string(pid) + "/status";
    return StatusWakeUps(ReadProcText(ProcPath(pid, thread.c_str())));
}

int Threads(pid_t pid) {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it(ProcPath(pid, "task"), error), end; !error && it != end;
         it.increment(error))
        ++count;
    return count;
}

}  // namespace tavlin::tools
