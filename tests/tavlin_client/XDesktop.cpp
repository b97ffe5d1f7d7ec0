/*
 * Runs a private X server for client tests and plays the desktop around the program: a panel that
 * owns the tray, an optional window manager, extra windows and input through xdotool. The
 * constructor opens one Xlib connection, which the window methods share, so they need a
 * construction that set no problem and must not follow KillServer. Windows made here go into mOwn,
 * which Shown uses to leave them out. Dock and RunWindowManager poll until the other process has
 * acted or the time is up.
 */
#include "tests/tavlin_client/XDesktop.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform/sys/Process.h"
#include "tests/platform/ui/TestTray.h"
#include "tests/support/BuildPaths.h"

namespace tavlin::test {
namespace {

// Xlib's default handler ends the process on an error. With this one, a request on a vanished
// window just makes the Xlib call report failure, which the callers check.
int IgnoreXErrors(::Display*, XErrorEvent*) { return 0; }

}  // namespace

XDesktop::XDesktop(const std::string& screen) : mServer(screen) {
    if (mServer.Name().empty()) {
        mProblem = "Xvfb is not available";
        return;
    }
    mDisplay = XOpenDisplay(mServer.Name().c_str());
    if (!mDisplay) {
        mProblem = "the display " + mServer.Name() + " does not open";
        return;
    }
    // Windows of the program come and go while the test looks at them.
    mPreviousHandler = XSetErrorHandler(&IgnoreXErrors);
    mPanel = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), kPanel.left, kPanel.top,
                                 static_cast<unsigned>(kPanel.Width()), static_cast<unsigned>(kPanel.Height()), 0, 0,
                                 0x303030);
    mOwn.insert(mPanel);
    XMapWindow(mDisplay, mPanel);
    // Owning this selection makes the panel the tray of screen 0, so programs send their dock
    // requests to it.
    XSetSelectionOwner(mDisplay, XInternAtom(mDisplay, "_NET_SYSTEM_TRAY_S0", 0), mPanel, CurrentTime);
    // Waits until the server has handled the requests above, so a program started after
    // construction finds the tray in place.
    XSync(mDisplay, 0);
}

XDesktop::~XDesktop() {
    // The manager is stopped while its server still runs, because mServer is destroyed only after
    // this body. The old error handler comes back last, so errors arriving during the close are
    // still ignored.
    if (mManager > 0) {
        ::kill(mManager, SIGTERM);
        sys::WaitProcess(mManager, 20000);
    }
    if (mDisplay) XCloseDisplay(mDisplay);
    if (mPreviousHandler) XSetErrorHandler(mPreviousHandler);
}

::Window XDesktop::Dock(int seconds) {
    ::Window icon = 0;
    // The result can be dropped: on a time-out icon is still 0, which is what Dock returns for no
    // request.
    WaitUntil(seconds, [&] { return (icon = TakeDockRequest()) != 0; });
    return icon;
}

::Window XDesktop::TakeDockRequest() {
    const Atom opcode = XInternAtom(mDisplay, "_NET_SYSTEM_TRAY_OPCODE", 0);
    ::Window icon = 0;
    // XPending does not block, so an empty queue ends the loop. Events ahead of the request are
    // discarded, while those after it stay queued for the next call.
    while (!icon && XPending(mDisplay)) {
        XEvent event;
        XNextEvent(mDisplay, &event);
        if (event.type == ClientMessage && event.xclient.message_type == opcode)
            icon = static_cast<::Window>(event.xclient.data.l[2]);
    }
    if (!icon) return 0;
    DockIntoPanel(mDisplay, icon, mPanel);
    return icon;
}

std::set<::Window> XDesktop::Shown() {
    std::set<::Window> shown;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XSync(mDisplay, 0);
    if (!XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count)) return shown;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window may vanish after the tree was read; its attributes then fail to load and it is
        // skipped. With a window manager running, the root's children can be its frames, and
        // ClientIn leads from a frame to the program's window.
        if (!mOwn.count(children[i]) && XGetWindowAttributes(mDisplay, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            shown.insert(children[i]);
    }
    if (children) XFree(children);
    return shown;
}

win::RECT XDesktop::Place(::Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(mDisplay, window, &attributes)) return {};
    int x = 0, y = 0;
    ::Window child = 0;
    // The x and y in the attributes are relative to the parent, so the window's origin is
    // translated to the root instead. A 300 by 200 window at (5, 20) inside a borderless frame at
    // (100, 50) gives {105, 70, 405, 270}.
    XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
    return {x, y, x + attributes.width, y + attributes.height};
}

std::string XDesktop::Title(::Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes of title. Without a usable
    // UTF-8 name, the older WM_NAME is read through XFetchName.
    if (XGetWindowProperty(mDisplay, window, XInternAtom(mDisplay, "_NET_WM_NAME", 0), 0, 1024, 0,
                           XInternAtom(mDisplay, "UTF8_STRING", 0), &type, &format, &count, &after, &data) == Success &&
        data && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    } else {
        char* name = nullptr;
        if (XFetchName(mDisplay, window, &name) && name) title = name;
        if (name) XFree(name);
    }
    if (data) XFree(data);
    return title;
}

::Window XDesktop::MakeWindow(const win::RECT& rect, unsigned long colour) {
    const ::Window window =
        XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), rect.left, rect.top,
                            static_cast<unsigned>(rect.Width()), static_cast<unsigned>(rect.Height()), 0, 0, colour);
    mOwn.insert(window);
    XMapRaised(mDisplay, window);
    XSync(mDisplay, 0);
    return window;
}

// Returns an empty string on success, otherwise the reason. The pid stays in mManager even when a
// later wait fails, so the destructor still ends the process.
std::string XDesktop::RunWindowManager() {
    if (::access("/usr/bin/openbox", X_OK) != 0) return "openbox is not installed";
    mManager = sys::StartProcess({"/usr/bin/openbox"}, {"DISPLAY=" + Name()});
    if (mManager <= 0) return "openbox does not start";
    const Atom manager = XInternAtom(mDisplay, "WM_S0", 0);
    if (!WaitUntil(60, [&] { return XGetSelectionOwner(mDisplay, manager) != 0; })) return "openbox does not come up";
    // The manager takes its selection before it lists what it supports; xdotool reads the list.
    const Atom supported = XInternAtom(mDisplay, "_NET_SUPPORTED", 0);
    const Atom activate = XInternAtom(mDisplay, "_NET_ACTIVE_WINDOW", 0);
    const bool listed = WaitUntil(60, [&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(mDisplay, DefaultRootWindow(mDisplay), supported, 0, 4096, 0, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success && data && format == 32) {
            // Xlib hands out format 32 data as C longs, even where a long has 64 bits. That
            // matches Atom, so count is the number of atoms.
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            found = std::find(atoms, atoms + count, activate) != atoms + count;
        }
        if (data) XFree(data);
        return found;
    });
    if (!listed) return "openbox lists no _NET_ACTIVE_WINDOW";
    return {};
}

::Window XDesktop::ClientIn(::Window window) {
    // A window manager sets WM_STATE on the client windows it manages. The search goes level by
    // level, so the match nearest to the given window wins.
    const Atom state = XInternAtom(mDisplay, "WM_STATE", 0);
    std::vector<::Window> level{window};
    // Four rounds check the window itself and three levels below it.
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<::Window> next;
        for (const ::Window w : level) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // A missing property still returns Success but leaves the type None, so both are
            // tested.
            const bool client = XGetWindowProperty(mDisplay, w, state, 0, 1, 0, AnyPropertyType, &type, &format, &count,
                                                   &after, &data) == Success && type != None;
            if (data) XFree(data);
            if (client) return w;
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree(mDisplay, w, &root, &parent, &children, &n) && children) next.insert(next.end(), children, children + n);
            if (children) XFree(children);
        }
        level = std::move(next);
    }
    // Nothing is marked when no manager runs; the given window then stands for itself.
    return window;
}

::Window XDesktop::TopOf(::Window window) {
    // Climbs until the parent is the root. For a client inside a frame, the first round moves to
    // the frame and the second returns it. A window that vanishes, or nesting deeper than 16
    // levels, gives 0.
    for (int depth = 0; depth < 16; ++depth) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(mDisplay, window, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || !parent) return window;
        window = parent;
    }
    return 0;
}

std::vector<::Window> XDesktop::Stack() {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XSync(mDisplay, 0);
    std::vector<::Window> stack;
    // XQueryTree lists children from bottom to top, so the last element is the topmost window.
    // Unmapped windows and the test's own are included.
    if (XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count) && children)
        stack.assign(children, children + count);
    if (children) XFree(children);
    return stack;
}

void XDesktop::KillServer() {
    // Closed before the server dies, since Xlib ends the process when it finds a connection
    // broken. The null pointer keeps the destructor from closing it again.
    if (mDisplay) XCloseDisplay(mDisplay);
    mDisplay = nullptr;
    mServer.Kill();
}

// Asks the program to close the window, as a window manager would, and does not wait for the
// answer. The window must be the program's own rather than a manager's frame, as the message goes
// to whoever created it.
void XDesktop::CloseWindow(::Window window) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", 0);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", 0));
    XSendEvent(mDisplay, window, 0, NoEventMask, &close);
    XFlush(mDisplay);
}

pid_t XDesktop::StartDemo(const std::string& home, const std::string& output, const std::vector<std::string>& moreEnv) {
    const std::filesystem::path client(tavlin::build::kClientProgram);
    // Two steps up from the program: /b/app/client gives /b.
    const std::string build = client.parent_path().parent_path().string();
    const std::string script = std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/scripts/demo";
    std::vector<std::string> env{"DISPLAY=" + Name(), "TAVLIN_DISPLAY=x11", "TAVLIN_HOME=" + home};
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    // The arguments after the command text become $0, $1 and $2: script, build folder and output
    // file. Passing them this way keeps paths with spaces whole, and exec lets the script take
    // over the shell's process.
    return sys::StartProcess({"setsid", "bash", "-c", "exec bash \"$0\" \"$1\" >\"$2\" 2>&1", script, build, output}, env);
}

bool XDesktop::Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = sys::StartProcess(argv, {"DISPLAY=" + Name()});
    // A failed start, or any wait result other than 0, counts as failure.
    return pid > 0 && sys::WaitProcess(pid, 30000) == 0;
}

}  // namespace tavlin::test
