/*
 * Opens one input method for the display, keeps the styles it supports in order of preference, and
 * makes input contexts with the first style that yields one. The caller holds the contexts and
 * passes them back for focus, caret position and key lookup, where a null context is accepted. The
 * destructor closes the method and leaves the contexts to DestroyContext.
 */
#include "platform/win/detail/X11InputMethod.h"

#include <X11/Xutil.h>

#include <vector>

#include "platform/sys/TextCodec.h"

namespace win::detail {

namespace {

// The styles asked for, best first: the method's candidates at the caret, then in its own window.
constexpr XIMStyle kStyles[] = {XIMPreeditPosition | XIMStatusNothing, XIMPreeditNothing | XIMStatusNothing,
                                XIMPreeditNothing | XIMStatusNone, XIMPreeditNone | XIMStatusNone};

bool Supports(XIM im, XIMStyle style) {
    XIMStyles* styles = nullptr;
    // XGetIMValues returns null on success and otherwise the name of the argument it could not
    // read, so a non-null result means failure.
    if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) || !styles) return false;
    bool found = false;
    for (unsigned short i = 0; i < styles->count_styles && !found; ++i) found = styles->supported_styles[i] == style;
    XFree(styles);
    return found;
}

}  // namespace

std::u32string TypedCharacters(std::string_view text) {
    std::u32string characters;
    while (!text.empty()) {
        const sys::Utf8Char c = sys::DecodeUtf8Char(text);
        // A malformed sequence is stepped over too, so the loop needs a decoded length above zero
        // to end. The text a, 0x01, carriage return comes out as a and carriage return.
        text.remove_prefix(c.length);
        const bool control =
            (c.code < 0x20 && c.code != '\r' && c.code != '\b' && c.code != '\t' && c.code != 0x1B) ||
            c.code == 0x7F;
        if (c.valid && !control) characters.push_back(c.code);
    }
    return characters;
}

X11InputMethod::X11InputMethod(::Display* display) {
    XSetLocaleModifiers("");  // XMODIFIERS picks the method
    mIm = XOpenIM(display, nullptr, nullptr, nullptr);
    if (!mIm) {  // the one it names does not run: the built-in one
        XSetLocaleModifiers("@im=none");
        mIm = XOpenIM(display, nullptr, nullptr, nullptr);
    }
    if (!mIm) return;
    for (XIMStyle style : kStyles)
        if (Supports(mIm, style)) mStyles.push_back(style);
}

X11InputMethod::~X11InputMethod() {
    if (mIm) XCloseIM(mIm);
}

XIC X11InputMethod::CreateContext(::Window window, long* filterEvents) {
    XIC context = nullptr;
    // A method that takes a style and then refuses the context (one at the caret wants a font set) is
    // asked for the next one.
    for (size_t i = 0; i < mStyles.size() && !context; ++i) {
        // This style needs a caret position when the context is made, so it starts at 0,0 until
        // SetSpot gives the real one.
        if (mStyles[i] & XIMPreeditPosition) {
            XPoint spot{0, 0};
            XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
            context = XCreateIC(mIm, XNInputStyle, mStyles[i], XNClientWindow, window, XNFocusWindow, window,
                                XNPreeditAttributes, preedit, nullptr);
            XFree(preedit);
        } else {
            context = XCreateIC(mIm, XNInputStyle, mStyles[i], XNClientWindow, window, XNFocusWindow, window,
                                nullptr);
        }
    }
    // Without a context the caller's mask is left as it was, so it must hold a usable value
    // beforehand.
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
    // On overflow the call returns the bytes needed, and the same event is looked up again: a text
    // of 200 bytes fails in 64 and fits in 200. One of 4096 bytes or more is not fetched and comes
    // out empty, with no symbol.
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
