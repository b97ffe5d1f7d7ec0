#pragma once

#include <cstdio>
#include <optional>

namespace tavlin {

// The whole program: locale, crash handler, single instance, program folder, log, profiler, the
// Application's run and the teardown. Returns the process's exit status.
//
// SIGINT and SIGTERM end the run cleanly (as WM_QUIT does); so does the environment variable
// TAVLIN_RUN_SECONDS after that many seconds. On the headless screen, TAVLIN_SCREENSHOT names the PNG
// file the desktop is written to after sign-in; with TAVLIN_END_AFTER_SCREENSHOT set (and TAVLIN_STAY
// not) the run ends once it is written.
// A start that cannot work says why in one line on the error output: an unknown option or a stray word
// returns 2; a display the environment does not choose, a user folder that cannot be made or written,
// or a start that cannot initialise returns 1. A second start says on it what became of its command
// and returns 0 when it was handed to the running client (without an action: the running client shows
// its window).
int RunClient(int argc, char** argv);

// "--help" or "--version" as the first argument: the usage or the version written to `out`, and the
// exit status 0; otherwise nothing.
std::optional<int> AnswerInformationOption(int argc, const char* const* argv, const char* version, FILE* out);

// The first thing main does: blocks SIGINT and SIGTERM (sys::BlockStopSignals), so that the shutdown
// watch alone ends the run however early they come, and starts the clock of TAVLIN_RUN_SECONDS.
void BeginRun();

}  // namespace tavlin
