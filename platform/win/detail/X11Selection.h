#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace win::detail {

// The CLIPBOARD selection: owned through a hidden window while our text is offered (UTF8_STRING,
// and STRING as Latin-1 where the text has no other characters), read from another owner as
// UTF8_STRING (STRING when it has none), whole or incrementally (INCR), within one time-out. Our
// text goes to another program whole, or incrementally when longer than one chunk (a few transfers
// at once, each dropped when its reader stalls). Calls come with the display's lock held.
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
    // Puts our text (`bytes` of the target `type`) into the requestor's property, or starts an
    // incremental transfer of it; false when it cannot be served.
    bool Serve(::Window requestor, Atom property, Atom type, std::string bytes);
    // A reader took a chunk of an incremental transfer: the next one (empty at the end).
    bool NextChunk(const XPropertyEvent& event);

    struct Transfer {
        ::Window requestor;
        Atom property;
        Atom type;
        std::string bytes;
        size_t sent = 0;
        long lastMs = 0;  // the reader's last step
    };
    static constexpr size_t kMaxTransfers = 4;
    static constexpr long kTransferTimeoutMs = 10000;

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
    size_t mChunk = 0;   // bytes of one chunk of our text
    std::vector<Transfer> mTransfers;
};

}  // namespace win::detail
