#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Docks the icon as trays do: kept in the save-set, reparented into the panel at the size its hints
// ask for, mapped.
inline void DockIntoPanel(::Display* display, ::Window icon, ::Window panel) {
    XSizeHints hints{};
    long supplied = 0;
    int width = 1, height = 1;  // a tray that finds no hints
    if (XGetWMNormalHints(display, icon, &hints, &supplied) && (hints.flags & PBaseSize)) {
        width = hints.base_width;
        height = hints.base_height;
    }
    XAddToSaveSet(display, icon);
    XReparentWindow(display, icon, panel, 8, 8);
    XResizeWindow(display, icon, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XMapWindow(display, icon);
    XSync(display, False);
}

// A small XEmbed tray on a connection of its own: it takes the tray selection, tells the root window
// (MANAGER) and docks an icon the way trays do, keeping it in its save-set and reparenting it into its
// panel at the size the icon's hints ask for. Closing its connection ends it as a tray that dies.
struct TestTray {
    ::Display* display = nullptr;
    ::Window panel = 0;

    bool Start(const std::string& server) {
        display = XOpenDisplay(server.c_str());
        if (!display) return false;
        panel = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 120, 40, 0, 0, 0x303030);
        XMapWindow(display, panel);
        const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
        XSetSelectionOwner(display, selection, panel, CurrentTime);
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = DefaultRootWindow(display);
        manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = static_cast<long>(selection);
        manager.xclient.data.l[2] = static_cast<long>(panel);
        XSendEvent(display, DefaultRootWindow(display), False, StructureNotifyMask, &manager);
        XSync(display, False);
        return true;
    }
    void Stop() {
        if (display) XCloseDisplay(display);
        display = nullptr;
    }
    // Waits (at most about thirty seconds) for a dock request and docks the icon; its window, or 0.
    ::Window Dock() {
        const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
        for (int i = 0; i < 3000; ++i) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != ClientMessage || event.xclient.message_type != opcode) continue;
                const auto icon = static_cast<::Window>(event.xclient.data.l[2]);
                XWindowAttributes attributes{};
                if (!XGetWindowAttributes(display, icon, &attributes)) continue;  // gone before it docked
                DockIntoPanel(display, icon, panel);
                return icon;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
};
