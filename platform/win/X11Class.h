#pragma once

// The class hint (WM_CLASS) of the program's top-level X windows, by which docks and task bars match
// them to the desktop file (its StartupWMClass names the class).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace win {

inline constexpr char kX11ResourceName[] = "tavlin";
inline constexpr char kX11ResourceClass[] = "Tavlin";

inline void SetX11Class(::Display* display, ::Window window) {
    XClassHint hint;
    hint.res_name = const_cast<char*>(kX11ResourceName);
    hint.res_class = const_cast<char*>(kX11ResourceClass);
    XSetClassHint(display, window, &hint);
}

}  // namespace win
