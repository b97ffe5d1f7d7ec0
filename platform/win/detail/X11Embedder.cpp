/*
 * Hosts foreign X11 windows, the plugs, inside child windows by the XEmbed protocol. Add makes a
 * socket window for a child; when Handle sees a window appear in a socket, Joined records it as
 * the plug, sizes and greets it, and FollowInfo maps or unmaps it. Place keeps socket and plug on
 * the child's rectangle, while Focus and ForwardKey pass on activation and keys. All of them share
 * mSockets, keyed by child, where a plug of 0 means an empty socket.
 */
#include "platform/win/detail/X11Embedder.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace win::detail {
namespace {

// XEmbed messages and flags.
constexpr long kEmbeddedNotify = 0;
constexpr long kWindowActivate = 1;
constexpr long kWindowDeactivate = 2;
constexpr long kFocusIn = 4;
constexpr long kFocusOut = 5;
constexpr long kFocusCurrent = 0;
constexpr long kProtocolVersion = 0;
// Bit 0 of the flags, the second value of _XEMBED_INFO.
constexpr unsigned long kMapped = 1;

// X refuses windows of zero width or height, so an empty rectangle still gets one pixel.
unsigned Extent(int32_t length) { return static_cast<unsigned>(std::max(length, 1)); }

}  // namespace

X11Embedder::X11Embedder(::Display* display, Visual* visual, int depth, Colormap colormap)
    : mDisplay(display), mVisual(visual), mDepth(depth), mColormap(colormap) {
    mXEmbed = XInternAtom(display, "_XEMBED", False);
    mXEmbedInfo = XInternAtom(display, "_XEMBED_INFO", False);
}

::Window X11Embedder::Add(HWND child, ::Window parent, const RECT& rect, bool shown) {
    // A child has at most one socket: adding it again destroys the earlier one.
    Remove(child);
    XSetWindowAttributes attributes{};
    attributes.colormap = mColormap;
    // Needed along with the colormap: with a depth unlike the parent's, the default border copied
    // from the parent makes the creation fail with BadMatch.
    attributes.border_pixel = 0;
    attributes.background_pixel = 0xFFFFFFFF;
    // Brings the create, reparent and destroy events of windows inside the socket, from which
    // Handle learns of the plug.
    attributes.event_mask = SubstructureNotifyMask;
    ::Window socket = XCreateWindow(mDisplay, parent, rect.left, rect.top, Extent(rect.Width()), Extent(rect.Height()),
                                    0, mDepth, InputOutput, mVisual,
                                    CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &attributes);
    if (shown) XMapWindow(mDisplay, socket);
    mSockets[child] = Socket{socket, parent, 0, rect, shown};
    // The plug's side looks the socket up on its own connection: the server must have made it.
    XSync(mDisplay, False);
    return socket;
}

void X11Embedder::Remove(HWND child) {
    auto found = mSockets.find(child);
    if (found == mSockets.end()) return;
    // The server destroys a plug still inside together with the socket.
    XDestroyWindow(mDisplay, found->second.socket);
    mSockets.erase(found);
    XFlush(mDisplay);
}

void X11Embedder::ForgetParent(::Window parent) {
    // Only the records are dropped, since the server destroys sockets along with their parent
    // window.
    std::erase_if(mSockets, [&](const auto& entry) { return entry.second.parent == parent; });
}

void X11Embedder::Place(HWND child, const RECT& rect, bool shown) {
    auto found = mSockets.find(child);
    if (found == mSockets.end()) return;
    Socket& socket = found->second;
    if (!(socket.rect == rect)) {
        XMoveResizeWindow(mDisplay, socket.socket, rect.left, rect.top, Extent(rect.Width()), Extent(rect.Height()));
        // The plug sits at 0,0 of its socket, so a move needs nothing here, only a new size.
        if (socket.plug) XResizeWindow(mDisplay, socket.plug, Extent(rect.Width()), Extent(rect.Height()));
        socket.rect = rect;
    }
    if (socket.shown != shown) {
        if (shown) {
            XMapWindow(mDisplay, socket.socket);
        } else {
            XUnmapWindow(mDisplay, socket.socket);
        }
        socket.shown = shown;
    }
    XFlush(mDisplay);
}

bool X11Embedder::Handle(const XEvent& event) {
    switch (event.type) {
        case CreateNotify:
            // A plug can arrive in two ways: created directly inside the socket, as here, or made
            // elsewhere and reparented into it.
            if (Socket* socket = BySocket(event.xcreatewindow.parent)) {
                Joined(*socket, event.xcreatewindow.window);
                return true;
            }
            break;
        case ReparentNotify:
            if (Socket* socket = BySocket(event.xreparent.parent)) {
                // A repeated report about the plug already held must not start the greeting again.
                if (socket->plug != event.xreparent.window) Joined(*socket, event.xreparent.window);
                return true;
            }
            // Reached only when the new parent is no socket, so a known plug has moved out.
            if (Socket* socket = ByPlug(event.xreparent.window)) {  // the plug left
                socket->plug = 0;
                return true;
            }
            break;
        case DestroyNotify:
            if (Socket* socket = ByPlug(event.xdestroywindow.window)) {
                socket->plug = 0;
                return true;
            }
            break;
        case PropertyNotify:
            if (event.xproperty.atom == mXEmbedInfo) {
                if (Socket* socket = ByPlug(event.xproperty.window)) {
                    FollowInfo(*socket);
                    return true;
                }
            }
            break;
        case KeyPress:
        case KeyRelease: return ForwardKey(event.xkey);
        case FocusIn:
        case FocusOut:
            // Focus moving inside the window or following the pointer is not the window's own.
            if (event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior &&
                event.xfocus.detail != NotifyPointer) {
                Focus(event.xfocus.window, event.type == FocusIn);
            }
            // Falls through to false, so the caller can still act on the focus change itself.
            break;
        default: break;
    }
    return false;
}

void X11Embedder::Focus(::Window parent, bool focused) {
    for (auto& [child, socket] : mSockets) {
        // Plugs already in the wanted state are skipped, so a repeated focus event sends them
        // nothing.
        if (socket.parent != parent || !socket.plug || !socket.mapped || socket.focused == focused) continue;
        Send(socket.plug, focused ? kWindowActivate : kWindowDeactivate, 0, 0, 0);
        Send(socket.plug, focused ? kFocusIn : kFocusOut, kFocusCurrent, 0, 0);
        socket.focused = focused;
    }
    XFlush(mDisplay);
}

// Keys reaching the top-level window (or the socket) while the pointer is outside the plug go to
// the focused plug, as X would give them to a window holding the focus.
bool X11Embedder::ForwardKey(const XKeyEvent& key) {
    for (auto& [child, socket] : mSockets) {
        if (key.window != socket.parent && key.window != socket.socket) continue;
        if (!socket.plug || !socket.mapped || !socket.shown || !socket.focused) continue;
        XEvent forwarded{};
        forwarded.xkey = key;
        // The copy must name the plug as its window, or the receiver would see a key for a window
        // it does not know.
        forwarded.xkey.window = socket.plug;
        forwarded.xkey.subwindow = None;
        XSendEvent(mDisplay, socket.plug, False, NoEventMask, &forwarded);
        XFlush(mDisplay);
        return true;
    }
    return false;
}

std::vector<HWND> X11Embedder::Children() const {
    std::vector<HWND> children;
    for (const auto& [child, entry] : mSockets) children.push_back(child);
    return children;
}

X11Embedder::Socket* X11Embedder::BySocket(::Window socket) {
    for (auto& [child, entry] : mSockets)
        if (entry.socket == socket) return &entry;
    return nullptr;
}

X11Embedder::Socket* X11Embedder::ByPlug(::Window plug) {
    // Empty sockets store 0 and would otherwise match.
    if (!plug) return nullptr;
    for (auto& [child, entry] : mSockets)
        if (entry.plug == plug) return &entry;
    return nullptr;
}

void X11Embedder::Joined(Socket& socket, ::Window plug) {
    socket.plug = plug;
    // Selected before FollowInfo reads the property, so a change made after that read still
    // arrives as PropertyNotify.
    XSelectInput(mDisplay, plug, PropertyChangeMask | StructureNotifyMask);
    XMoveResizeWindow(mDisplay, plug, 0, 0, Extent(socket.rect.Width()), Extent(socket.rect.Height()));
    // The plug learns its socket's window id and the protocol version from this message.
    Send(plug, kEmbeddedNotify, 0, static_cast<long>(socket.socket), kProtocolVersion);
    FollowInfo(socket);
}

// Maps or unmaps the plug as its _XEMBED_INFO (version, flags) asks; once mapped it is the active,
// focused part of its window.
void X11Embedder::FollowInfo(Socket& socket) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads two 32-bit items from offset 0: the version, then the flags.
    if (XGetWindowProperty(mDisplay, socket.plug, mXEmbedInfo, 0, 2, False, mXEmbedInfo, &type, &format, &count,
                           &after, &data) != Success) {
        return;
    }
    const bool valid = data && format == 32 && count >= 2;
    // Xlib returns format 32 data as an array of longs, even where a long has 64 bits. Values 0, 1
    // ask for mapping; 0, 0 for unmapping.
    const bool mapped = valid && (reinterpret_cast<unsigned long*>(data)[1] & kMapped);
    if (data) XFree(data);
    // Without a usable property the plug keeps its present state; setting the property later leads
    // back here through PropertyNotify.
    if (!valid) return;
    socket.mapped = mapped;
    if (mapped) {
        XMapWindow(mDisplay, socket.plug);
        Send(socket.plug, kWindowActivate, 0, 0, 0);
        Send(socket.plug, kFocusIn, kFocusCurrent, 0, 0);
    } else {
        XUnmapWindow(mDisplay, socket.plug);
    }
    // Records what was just sent, so that a following Focus(parent, true) does not send it twice.
    socket.focused = mapped;
    XFlush(mDisplay);
}

void X11Embedder::Send(::Window plug, long message, long detail, long data1, long data2) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = plug;
    event.xclient.message_type = mXEmbed;
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    event.xclient.data.l[2] = detail;
    event.xclient.data.l[3] = data1;
    event.xclient.data.l[4] = data2;
    // With an empty event mask the server delivers the event to the client that created the plug,
    // whatever that client selected.
    XSendEvent(mDisplay, plug, False, NoEventMask, &event);
}

}  // namespace win::detail
