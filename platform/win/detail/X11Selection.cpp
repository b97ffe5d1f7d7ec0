#include "platform/win/detail/X11Selection.h"

#include <X11/Xatom.h>

#include <chrono>
#include <thread>

namespace win::detail {

namespace {
constexpr auto kReplyWait = std::chrono::milliseconds(500);
}

X11Selection::X11Selection(::Display* display) : mDisplay(display) {
    mWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    mClipboard = XInternAtom(display, "CLIPBOARD", False);
    mUtf8 = XInternAtom(display, "UTF8_STRING", False);
    mTargets = XInternAtom(display, "TARGETS", False);
    mProperty = XInternAtom(display, "TAVLIN_SELECTION", False);
}

X11Selection::~X11Selection() { XDestroyWindow(mDisplay, mWindow); }

bool X11Selection::Set(const std::string& text) {
    mText = text;
    XSetSelectionOwner(mDisplay, mClipboard, mWindow, CurrentTime);
    mOwned = XGetSelectionOwner(mDisplay, mClipboard) == mWindow;
    XFlush(mDisplay);
    return mOwned;
}

std::optional<std::string> X11Selection::Get() {
    const ::Window owner = XGetSelectionOwner(mDisplay, mClipboard);
    if (owner == None) return std::nullopt;
    if (owner == mWindow) return mText;
    XDeleteProperty(mDisplay, mWindow, mProperty);
    XConvertSelection(mDisplay, mClipboard, mUtf8, mProperty, mWindow, CurrentTime);
    XFlush(mDisplay);
    const auto deadline = std::chrono::steady_clock::now() + kReplyWait;
    XEvent event;
    while (!XCheckTypedWindowEvent(mDisplay, mWindow, SelectionNotify, &event)) {
        if (std::chrono::steady_clock::now() > deadline) return std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (event.xselection.property == None) return std::string();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(mDisplay, mWindow, mProperty, 0, kMaxBytes / 4, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

bool X11Selection::Handle(const XEvent& event) {
    if (event.type == SelectionClear && event.xselectionclear.window == mWindow) {
        mOwned = false;
        return true;
    }
    if (event.type != SelectionRequest || event.xselectionrequest.owner != mWindow) return false;
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    const Atom property = request.property == None ? request.target : request.property;
    if (mOwned && request.target == mTargets) {
        const Atom targets[] = {mTargets, mUtf8, XA_STRING};
        XChangeProperty(mDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), 3);
        reply.xselection.property = property;
    } else if (mOwned && (request.target == mUtf8 || request.target == XA_STRING)) {
        XChangeProperty(mDisplay, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(mText.data()), static_cast<int>(mText.size()));
        reply.xselection.property = property;
    }
    XSendEvent(mDisplay, request.requestor, False, NoEventMask, &reply);
    XFlush(mDisplay);
    return true;
}

}  // namespace win::detail
