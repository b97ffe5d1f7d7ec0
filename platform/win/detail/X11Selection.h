#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace win::detail {

// The CLIPBOARD selection as UTF8_STRING: owned through a hidden window while our text is offered,
// read from another owner with a bounded wait. Calls come with the display's lock held.
class X11Selection {
public:
    explicit X11Selection(::Display* display);
    ~X11Selection();
    X11Selection(const X11Selection&) = delete;
    X11Selection& operator=(const X11Selection&) = delete;

    bool Set(const std::string& text);
    // Our own text, the other owner's UTF-8 text (at most kMaxBytes), or nullopt without an owner.
    std::optional<std::string> Get();
    // SelectionRequest and SelectionClear of the hidden window; true when the event was one of them.
    bool Handle(const XEvent& event);

    static constexpr size_t kMaxBytes = 1 << 20;

private:
    ::Display* mDisplay;
    ::Window mWindow = 0;
    Atom mClipboard = 0;
    Atom mUtf8 = 0;
    Atom mTargets = 0;
    Atom mProperty = 0;
    std::string mText;
    bool mOwned = false;
};

}  // namespace win::detail
