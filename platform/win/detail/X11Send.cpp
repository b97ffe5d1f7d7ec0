/*
 * Flushes Xlib's output buffer through its internal _XSend, under the display's lock.
 */
#include "platform/win/detail/X11Send.h"

#include <X11/Xlibint.h>

namespace win::detail {

void SendRequests(::Display* display) {
    LockDisplay(display);
    _XSend(display, nullptr, 0);
    UnlockDisplay(display);
}

}  // namespace win::detail
