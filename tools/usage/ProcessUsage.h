#pragma once

// What a running process costs, read from its /proc files (Linux): CPU time, resident memory and
// threads. The parsers take the files' texts, so they work on any copy of them.

#include <sys/types.h>

#include <string>

namespace tavlin::tools {

// User plus system CPU time in seconds of a /proc/<pid>/stat text; negative when the text is not one.
double StatCpuSeconds(const std::string& stat, long ticksPerSecond);
// The "VmRSS:" figure of a /proc/<pid>/status text in KiB, or 0.
long StatusRssKiB(const std::string& status);
// The "voluntary_ctxt_switches:" count of a /proc/<pid>/task/<tid>/status text (a thread's sleeps that
// ended), or -1.
long StatusWakeUps(const std::string& status);

// The same of a live process: negative CPU time and 0 KiB once it is gone.
double CpuSeconds(pid_t pid);
long RssKiB(pid_t pid);
int Threads(pid_t pid);
// The main thread's wake-ups so far, or -1 once it is gone.
long MainThreadWakeUps(pid_t pid);

}  // namespace tavlin::tools
