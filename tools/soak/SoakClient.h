#pragma once

#include "tools/soak/SoakPlan.h"

namespace tavlin::soak {

// The whole client on the headless screen, started with the launcher's command line, with a member
// who only uses the mouse: accepts the chat invitation, then at each export start opens the movie
// tab from the master window, adds a motion, saves the movie as an MPG, confirms the result and
// closes the studio. Ends by itself when the run's minutes are over. Tells its parent what happens
// on stdout, one "soak-event:" line each. Returns the exit status.
int RunClient(const Options& options);

}  // namespace tavlin::soak
