#pragma once

#include <cstdint>
#include <string>

namespace tavlin {

// The process's own memory accounting, for the profiler's report.
class MemoryMonitor {
public:
    MemoryMonitor();

    // Peak resident size in bytes (capped at the largest 32-bit value); 0 when it cannot be read.
    uint32_t GetPeakMemory() const;
    // The current local time as the logger writes it: "YYMMDD HH:MM:SS.mmm " (with the blank).
    static std::string FormatTime();

    uint32_t GetProcessId() const { return mProcessId; }

private:
    uint32_t mProcessId;
};

}  // namespace tavlin
