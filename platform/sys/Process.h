#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace sys {

// Starts a program from an argument vector (argv[0] is searched on PATH when it has no '/').
// No shell is involved. `extraEnv` entries ("NAME=value") are added to this process's environment.
// Returns the child's pid, or -1 when it could not be started.
pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});

// Waits for a started child; returns its exit status, or -1 when it did not exit normally.
int WaitProcess(pid_t pid);

// ShellExecute("open") stand-in: hands a URL or file to xdg-open. False when the target is empty,
// starts with '-' (it would read as an option) or xdg-open cannot be started.
bool ShellOpen(const std::string& target);

// The absolute path of the running executable.
std::string GetProgramPath();

}  // namespace sys
