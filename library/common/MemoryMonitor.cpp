/*
 * Reads the process id, peak resident size and local time from the system, with no state beyond
 * the id kept at construction.
 */
#include "library/common/MemoryMonitor.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>

namespace tavlin {

MemoryMonitor::MemoryMonitor() : mProcessId(static_cast<uint32_t>(::getpid())) {}

uint32_t MemoryMonitor::GetPeakMemory() const {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0) return 0;
    // Widened to 64 bits, so 4194304 kilobytes become 4294967296 bytes, one above the cap, and
    // come back as 4294967295 and not as a wrapped 0.
    const uint64_t bytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024u;  // Linux counts kilobytes
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(bytes < kMax ? bytes : kMax);
}

std::string MemoryMonitor::FormatTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Taken from the same time point as the seconds, so both parts belong to one moment.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d %02d:%02d:%02d.%03d ", local.tm_year % 100,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(milliseconds));
    return text;
}

}  // namespace tavlin
