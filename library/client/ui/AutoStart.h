#pragma once

namespace tavlin {

// Starting the client with the desktop session: the value "tavlin" of the current user's Run key
// (an autostart entry here), whose data is the quoted path of the program.
namespace AutoStart {

// On when the value exists with data.
bool IsOn();
// Writes or deletes the value; false (logged) when that failed.
bool Set(bool on);

}  // namespace AutoStart
}  // namespace tavlin
