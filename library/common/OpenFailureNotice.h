#pragma once

namespace tavlin {

// Tells the member, in a prompt that fades, of the newest address or file that the desktop could not
// open since the last call (no browser, no program for the file). Main thread only; call it each tick.
void TellFailedOpens();

}  // namespace tavlin
