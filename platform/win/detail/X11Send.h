#pragma once

#include <X11/Xlib.h>

namespace win::detail {

// Writes the requests buffered so far without reading what the server sent (XFlush also reads the
// socket for events, a system call or two a frame for a window that changes every frame). The
// events are read by the next look for input.
void SendRequests(::Display* display);

}  // namespace win::detail
