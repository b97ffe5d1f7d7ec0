#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sys {

// The system's limit on the length of one argument or environment entry, its zero included.
constexpr size_t kMaxArgumentLength = 131072;

// Starts a program from an argument vector (argv[0] is searched on PATH when it has no '/').
// No shell is involved. `extraEnv` entries ("NAME=value") are added to this process's environment.
// The child has no signal blocked and every signal at its default action. Returns the child's pid,
// or -1 when it could not be started (an argument or entry at kMaxArgumentLength or longer too).
pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});

// Waits for a started child; returns its exit status, or -1 when it did not exit normally.
int WaitProcess(pid_t pid);

// Waits at most `timeoutMs` for a started child and kills it when the time runs out; returns its
// exit status, or -1 when it did not exit normally in time.
int WaitProcess(pid_t pid, int timeoutMs);

// ShellExecute("open") stand-in: hands a URL or file to xdg-open. False when the target is empty,
// starts with '-' (it would read as an option) or xdg-open cannot be started. A target that xdg-open
// could not start or that it ended on with an error (no browser, no program for the file) is kept
// for TakeFailedOpens.
bool ShellOpen(const std::string& target);

// The targets that ShellOpen could not open since the last call, oldest first; at most
// kMaxFailedOpens are kept. Any thread.
constexpr size_t kMaxFailedOpens = 8;
std::vector<std::string> TakeFailedOpens();

// The absolute path of the running executable.
std::string GetProgramPath();

}  // namespace sys
