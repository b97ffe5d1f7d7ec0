#pragma once

namespace tavlin {

// The whole program: locale, crash handler, single instance, program folder, log, profiler, the
// Application's run and the teardown. Returns the process's exit status.
//
// SIGINT and SIGTERM end the run cleanly (as WM_QUIT does); so does the environment variable
// TAVLIN_RUN_SECONDS after that many seconds. On the headless screen, TAVLIN_SCREENSHOT names the PNG
// file the desktop is written to after sign-in; with TAVLIN_END_AFTER_SCREENSHOT set (and TAVLIN_STAY
// not) the run ends once it is written.
int RunClient(int argc, char** argv);

// Blocks SIGINT and SIGTERM in the calling thread and in every thread it starts later, and gives them a
// handler that hands them to the shutdown watch when a thread that leaves them unblocked (one a
// library started before main) takes them. The first thing main does, so that the shutdown watch
// alone ends the run however early they come.
void BlockStopSignals();

}  // namespace tavlin
