/*
 * Turns two environment variables into a backend name or a problem line; an unknown TAVLIN_DISPLAY
 * is reported and does not fall back to DISPLAY.
 */
#include "platform/win/DisplayChoice.h"

#include <cstdlib>

namespace win {

DisplayChoice ChooseDisplay() {
    const char* chosen = std::getenv("TAVLIN_DISPLAY");
    const std::string name = chosen ? chosen : "";
    if (name == "headless" || name == "x11") return {name, {}};
    if (!name.empty())
        return {{}, "TAVLIN_DISPLAY=" + name + " names no display (it takes headless or x11)"};
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return {"x11", {}};
    return {{}, "no display: DISPLAY is not set (TAVLIN_DISPLAY=headless runs the client without one)"};
}

}  // namespace win
