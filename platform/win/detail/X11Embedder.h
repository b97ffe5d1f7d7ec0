#pragma once

#include <X11/Xlib.h>

#include <map>
#include <vector>

#include "platform/win/Types.h"

namespace win::detail {

// The embedder's side of XEmbed: a socket window inside a top-level X window per child window of
// the layer, which another program's plug window joins (sized to the socket, told it is embedded,
// mapped as its _XEMBED_INFO asks, then activated and focused). Calls come with the display's lock held.
class X11Embedder {
public:
    X11Embedder(::Display* display, Visual* visual, int depth, Colormap colormap);
    ~X11Embedder() = default;
    X11Embedder(const X11Embedder&) = delete;
    X11Embedder& operator=(const X11Embedder&) = delete;

    // A socket for `child` in the top-level X window `parent`; `rect` is in the parent's coordinates.
    ::Window Add(HWND child, ::Window parent, const RECT& rect, bool shown);
    void Remove(HWND child);
    // The parent window was destroyed with its sockets.
    void ForgetParent(::Window parent);
    // The socket (and its plug) take the child's place, size and visibility.
    void Place(HWND child, const RECT& rect, bool shown);
    std::vector<HWND> Children() const;
    // Plug windows arriving, leaving and asking to be mapped, and keys of a window whose plug has the
    // focus (sent on to the plug); true when the event was one of them. The plugs of a top-level window
    // are activated and focused as it gains the keyboard focus, and let go as it loses it.
    bool Handle(const XEvent& event);

private:
    struct Socket {
        ::Window socket = 0;
        ::Window parent = 0;
        ::Window plug = 0;
        RECT rect;
        bool shown = false;
        bool mapped = false;   // as the plug's _XEMBED_INFO asks
        bool focused = false;  // the plug was sent the focus
    };

    Socket* BySocket(::Window socket);
    Socket* ByPlug(::Window plug);
    void Joined(Socket& socket, ::Window plug);
    void FollowInfo(Socket& socket);
    void Focus(::Window parent, bool focused);
    bool ForwardKey(const XKeyEvent& key);
    void Send(::Window plug, long message, long detail, long data1, long data2);

    ::Display* mDisplay;
    Visual* mVisual;
    int mDepth;
    Colormap mColormap;
    Atom mXEmbed = 0;
    Atom mXEmbedInfo = 0;
    std::map<HWND, Socket> mSockets;
};

}  // namespace win::detail
