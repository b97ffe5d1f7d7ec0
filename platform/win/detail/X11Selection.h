#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace win::detail {

// The CLIPBOARD selection: owned through a hidden window while our text is offered (UTF8_STRING,
// and STRING as Latin-1 where the text has no other characters), read from another owner as
// UTF8_STRING (STRING when it has none), whole or incrementally (INCR), within one time-out.
// Calls come with the display's lock held.
// Missing: serving our own text incrementally (a text longer than one request fails to paste elsewhere).
class X11Selection {
public:
    explicit X11Selection(::Display* display);
    ~X11Selection();
    X11Selection(const X11Selection&) = delete;
    X11Selection& operator=(const X11Selection&) = delete;

    bool Set(const std::string& text);
    // Our own text, the other owner's text as UTF-8 (at most kMaxBytes, cut at a character), an
    // empty text when the owner does not answer in time, or nullopt without an owner.
    std::optional<std::string> Get();
    // SelectionRequest and SelectionClear of the hidden window, and its property changes; true
    // when the event was one of them.
    bool Handle(const XEvent& event);

    static constexpr size_t kMaxBytes = 1 << 20;

private:
    // The owner's answer for a target: its type and bytes; false when it refused or did not answer.
    bool Request(Atom target, Atom* type, std::string* bytes);
    // The chunks of an incremental transfer; false when it stopped in the middle.
    bool ReadIncrements(std::string* bytes);
    // Waits for an event of the hidden window until the paste's deadline.
    bool WaitFor(int type, XEvent* event);

    ::Display* mDisplay;
    ::Window mWindow = 0;
    Atom mClipboard = 0;
    Atom mUtf8 = 0;
    Atom mTargets = 0;
    Atom mIncr = 0;
    Atom mProperty = 0;
    std::string mText;
    bool mOwned = false;
    long mDeadline = 0;  // ms on the steady clock
};

}  // namespace win::detail
