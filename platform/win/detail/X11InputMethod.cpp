#include "platform/win/detail/X11InputMethod.h"

#include <X11/Xutil.h>

#include <vector>

namespace win::detail {

X11InputMethod::X11InputMethod(::Display* display) {
    XSetLocaleModifiers("");  // XMODIFIERS picks the method; the built-in one otherwise
    mIm = XOpenIM(display, nullptr, nullptr, nullptr);
}

X11InputMethod::~X11InputMethod() {
    if (mIm) XCloseIM(mIm);
}

XIC X11InputMethod::CreateContext(::Window window, long* filterEvents) {
    if (!mIm) return nullptr;
    XIC context = XCreateIC(mIm, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
                            XNFocusWindow, window, nullptr);
    if (context && filterEvents) XGetICValues(context, XNFilterEvents, filterEvents, nullptr);
    return context;
}

void X11InputMethod::DestroyContext(XIC context) {
    if (context) XDestroyIC(context);
}

void X11InputMethod::Focus(XIC context, bool focused) {
    if (!context) return;
    if (focused) XSetICFocus(context);
    else XUnsetICFocus(context);
}

void X11InputMethod::SetSpot(XIC context, int x, int y) {
    if (!context) return;
    XPoint spot{static_cast<short>(x), static_cast<short>(y)};
    XVaNestedList attributes = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    XSetICValues(context, XNPreeditAttributes, attributes, nullptr);
    XFree(attributes);
}

bool X11InputMethod::Lookup(XIC context, XKeyEvent& event, std::string* text, KeySym* keysym) {
    if (!context) return false;
    std::vector<char> buffer(64);
    Status status = 0;
    int length = Xutf8LookupString(context, &event, buffer.data(), static_cast<int>(buffer.size()), keysym, &status);
    if (status == XBufferOverflow && length > 0 && length < 4096) {
        buffer.resize(static_cast<size_t>(length));
        length = Xutf8LookupString(context, &event, buffer.data(), length, keysym, &status);
    }
    text->clear();
    if ((status == XLookupChars || status == XLookupBoth) && length > 0) text->assign(buffer.data(), static_cast<size_t>(length));
    if (status != XLookupKeySym && status != XLookupBoth) *keysym = NoSymbol;
    return true;
}

}  // namespace win::detail
