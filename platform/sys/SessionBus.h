#pragma once

namespace sys {

// True when the user's session bus is named by $DBUS_SESSION_BUS_ADDRESS or sits at its usual place in
// the runtime folder; a bus is never started just for the program.
bool HasSessionBus();

}  // namespace sys
