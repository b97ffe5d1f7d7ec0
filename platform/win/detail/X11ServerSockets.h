#pragma once

namespace win::detail {

// The X server in use, told by the address its connections reach (the same for every connection of
// the process to it: the backend's, the tray's, the toolkit's, a GL library's), so that a crash can
// be told apart from the server's going whichever connection saw it first.

// Keeps the server address of the connection's socket.
void RememberServerOf(int connection);

// True when the server has hung up one of the process's connections to it. Safe in a signal handler.
bool ServerHungUpAConnection();

}  // namespace win::detail
