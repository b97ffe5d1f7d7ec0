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

// Blocks SIGINT and SIGTERM in the calling thread and in every thread it starts later, with their
// actions reset to the default. The first thing main does, before any library starts a thread, so
// that the shutdown watch alone takes them however early they come.
void BlockStopSignals();

}  // namespace tavlin
