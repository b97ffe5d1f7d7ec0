#pragma once

#include <X11/Xlib.h>

#include <string>
#include <string_view>
#include <vector>

namespace win::detail {

// The characters a key press types from its text: malformed UTF-8 and control characters other than
// carriage return, backspace, tab and escape are left out.
std::u32string TypedCharacters(std::string_view text);

// The X input method (XMODIFIERS's, else the built-in one): one input context per top-level window,
// with the method's candidates at the caret where it can, else in its own window (XIMPreeditNothing);
// typed (and composed) text comes as UTF-8 from Xutf8LookupString. Without an input method every call
// does nothing and Lookup says so.
class X11InputMethod {
public:
    explicit X11InputMethod(::Display* display);
    ~X11InputMethod();
    X11InputMethod(const X11InputMethod&) = delete;
    X11InputMethod& operator=(const X11InputMethod&) = delete;

    bool Available() const { return mIm != nullptr; }
    // A context for a window (null without an input method); its event mask needs FilterEvents.
    XIC CreateContext(::Window window, long* filterEvents);
    void DestroyContext(XIC context);
    void Focus(XIC context, bool focused);
    // Where the caret is, in the window's coordinates, for the method's candidate window.
    void SetSpot(XIC context, int x, int y);
    // The text of a key press through the context; false when there is no context.
    bool Lookup(XIC context, XKeyEvent& event, std::string* text, KeySym* keysym);

private:
    XIM mIm = nullptr;
    std::vector<XIMStyle> mStyles;  // those the method supports, best first
};

}  // namespace win::detail
