/*
 * Offers a text as the clipboard's owner and fetches the text of another owner, both through one
 * off-screen window. Reading is synchronous: Get asks for UTF-8 and then Latin-1, and Request and
 * ReadIncrements wait in WaitFor under the deadline Get sets. Writing is driven by events: Handle
 * answers a request, Serve writes a short text at once or stores a long one in mTransfers, and
 * NextChunk sends the next piece when the reader deletes the property.
 */
#include "platform/win/detail/X11Selection.h"

#include "platform/win/X11Class.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "platform/sys/TextCodec.h"

namespace win::detail {

namespace {

// A paste waits at most this long for the whole text, however the owner sends it.
constexpr long kPasteTimeoutMs = 2000;

// A steady clock keeps the deadlines in place when the system time is set.
long NowMs() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

// UTF-8 as Latin-1; false where a character has no Latin-1 byte (or the text is malformed).
bool ToLatin1(const std::string& text, std::string* out) {
    out->clear();
    for (std::string_view rest = text; !rest.empty();) {
        const sys::Utf8Char c = sys::DecodeUtf8Char(rest);
        // On failure the output holds the part converted so far, so the caller must use it only
        // after a true result.
        if (!c.valid || c.code > 0xFF) return false;
        *out += static_cast<char>(c.code);
        rest.remove_prefix(c.length);
    }
    return true;
}

std::string FromLatin1(const std::string& text) {
    std::string out;
    for (char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            out += byte;
        } else {
            // Latin-1 bytes from 0x80 up take two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

X11Selection::X11Selection(::Display* display) : mDisplay(display) {
    mWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    SetX11Class(display, mWindow);
    XSelectInput(display, mWindow, PropertyChangeMask);
    mClipboard = XInternAtom(display, "CLIPBOARD", False);
    mUtf8 = XInternAtom(display, "UTF8_STRING", False);
    mTargets = XInternAtom(display, "TARGETS", False);
    mIncr = XInternAtom(display, "INCR", False);
    mProperty = XInternAtom(display, "TAVLIN_SELECTION", False);
    // A chunk within one request, at most 256 KB.
    const long requestBytes = XMaxRequestSize(display) * 4L - 1024;
    // The request limit counts units of 4 bytes: 65535 units give 262140 - 1024 = 261116 bytes,
    // just under the cap.
    mChunk = static_cast<size_t>(std::clamp<long>(requestBytes, 4096, 256 * 1024));
}

X11Selection::~X11Selection() { XDestroyWindow(mDisplay, mWindow); }

bool X11Selection::Set(const std::string& text) {
    mText = text;
    XSetSelectionOwner(mDisplay, mClipboard, mWindow, CurrentTime);
    // XSetSelectionOwner reports no outcome, so the owner is asked for again. Transfers already
    // running carry their own copy of the bytes and are not disturbed by the new text.
    mOwned = XGetSelectionOwner(mDisplay, mClipboard) == mWindow;
    XFlush(mDisplay);
    return mOwned;
}

std::optional<std::string> X11Selection::Get() {
    const ::Window owner = XGetSelectionOwner(mDisplay, mClipboard);
    if (owner == None) return std::nullopt;
    // Asking ourselves would wait out the whole time-out, because WaitFor does not answer
    // selection requests.
    if (owner == mWindow) return mText;
    mDeadline = NowMs() + kPasteTimeoutMs;
    Atom type = 0;
    std::string bytes;
    if (Request(mUtf8, &type, &bytes)) {
        bytes.resize(sys::CutUtf8(bytes, kMaxBytes).size());
        return bytes;
    }
    if (Request(XA_STRING, &type, &bytes)) {
        // The cut comes after the conversion, which can double the length.
        std::string text = FromLatin1(bytes);
        text.resize(sys::CutUtf8(text, kMaxBytes).size());
        return text;
    }
    return std::string();
}

bool X11Selection::WaitFor(int type, XEvent* event) {
    for (;;) {
        // Takes just events of this type for our window; others stay queued for the normal event
        // loop.
        if (XCheckTypedWindowEvent(mDisplay, mWindow, type, event)) return true;
        const long left = mDeadline - NowMs();
        if (left <= 0) return false;
        // The poll sees the socket but not events already in Xlib's queue, so it sleeps at most 10
        // ms before the queue is checked again.
        pollfd connection{ConnectionNumber(mDisplay), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(std::min<long>(left, 10)));
    }
}

bool X11Selection::Request(Atom target, Atom* type, std::string* bytes) {
    // A value left from an earlier paste must not be taken for this answer.
    XDeleteProperty(mDisplay, mWindow, mProperty);
    XConvertSelection(mDisplay, mClipboard, target, mProperty, mWindow, CurrentTime);
    XFlush(mDisplay);
    XEvent event;
    if (!WaitFor(SelectionNotify, &event) || event.xselection.property == None) return false;
    // Changes of the property up to the answer (the owner's own writing of it) are no chunks.
    while (XCheckTypedWindowEvent(mDisplay, mWindow, PropertyNotify, &event)) {
    }
    // Reading with delete starts an incremental transfer; its chunks come as new values of the property.
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bytes->clear();
    // Lengths are in units of 4 bytes, so kMaxBytes / 4 = 262144 units read up to 1 MB. The server
    // deletes the property only when nothing remains after the part read.
    const bool read = XGetWindowProperty(mDisplay, mWindow, mProperty, 0, kMaxBytes / 4, True, AnyPropertyType, type,
                                         &format, &count, &after, &data) == Success;
    // An INCR value is a size announcement and not text, so it is kept out of the bytes.
    if (read && data && *type != mIncr && format == 8) bytes->assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    XFlush(mDisplay);
    if (!read) return false;
    if (*type == mIncr) return ReadIncrements(bytes);
    return format == 8;
}

bool X11Selection::ReadIncrements(std::string* bytes) {
    for (;;) {
        XEvent event;
        // Our own deleting read raises a property event as well; only a new value of our property
        // is a chunk.
        do {
            if (!WaitFor(PropertyNotify, &event)) return false;
        } while (event.xproperty.atom != mProperty || event.xproperty.state != PropertyNewValue);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool read = XGetWindowProperty(mDisplay, mWindow, mProperty, 0, kMaxBytes / 4 + 1, True,
                                             AnyPropertyType, &type, &format, &count, &after, &data) == Success;
        if (read && data && format == 8) bytes->append(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        XFlush(mDisplay);  // the delete asks the owner for the next chunk
        if (!read) return false;
        // Past kMaxBytes the reading stops early, since Get would cut the rest anyway.
        if (count == 0 || bytes->size() > kMaxBytes) return true;  // the empty chunk ends the transfer
    }
}

bool X11Selection::Serve(::Window requestor, Atom property, Atom type, std::string bytes) {
    if (bytes.size() <= mChunk) {
        XChangeProperty(mDisplay, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        return true;
    }
    // Stalled readers go first; a new transfer to the same property replaces the old one.
    const long now = NowMs();
    std::erase_if(mTransfers, [&](const Transfer& transfer) {
        return now - transfer.lastMs > kTransferTimeoutMs ||
               (transfer.requestor == requestor && transfer.property == property);
    });
    if (mTransfers.size() >= kMaxTransfers) return false;
    // The size announced as INCR; the reader's delete of it asks for the first chunk.
    XSelectInput(mDisplay, requestor, PropertyChangeMask);
    // Xlib takes 32-bit property data as an array of long, so the size is a long even where that
    // has 64 bits. Deletes are already being listened for at this point, so the reader's first one
    // is not missed.
    const long size = static_cast<long>(std::min<size_t>(bytes.size(), 0x7FFFFFFF));
    XChangeProperty(mDisplay, requestor, property, mIncr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    mTransfers.push_back(Transfer{requestor, property, type, std::move(bytes), 0, now});
    return true;
}

bool X11Selection::NextChunk(const XPropertyEvent& event) {
    auto found = std::find_if(mTransfers.begin(), mTransfers.end(), [&](const Transfer& transfer) {
        return transfer.requestor == event.window && transfer.property == event.atom;
    });
    if (found == mTransfers.end()) return false;
    // Our own writes to the reader's window come back as new-value events; they belong to the
    // transfer but must not advance it.
    if (event.state != PropertyDelete) return true;
    Transfer& transfer = *found;
    // With chunks of 100000 bytes, a text of 250000 goes out as 100000, 100000, 50000 and then 0.
    // The last chunk of text is therefore not the end: the reader has to delete it before the
    // empty one follows.
    const size_t count = std::min(mChunk, transfer.bytes.size() - transfer.sent);
    XChangeProperty(mDisplay, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer.bytes.data() + transfer.sent),
                    static_cast<int>(count));
    transfer.sent += count;
    transfer.lastMs = NowMs();
    if (count == 0) {  // the empty chunk ends the transfer
        XSelectInput(mDisplay, transfer.requestor, NoEventMask);
        mTransfers.erase(found);
    }
    XFlush(mDisplay);
    return true;
}

bool X11Selection::Handle(const XEvent& event) {
    // Property events of our own window left over from a paste are swallowed here; a paste in
    // progress takes its events straight from the queue.
    if (event.type == PropertyNotify && event.xproperty.window == mWindow) return true;
    if (event.type == PropertyNotify && NextChunk(event.xproperty)) return true;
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
    // None tells the requestor it was refused; it is replaced only once data or an INCR
    // announcement has been written.
    reply.xselection.property = None;
    // Older requestors may name no property, and by convention the target's atom then serves as
    // one.
    const Atom property = request.property == None ? request.target : request.property;
    std::string latin1;
    const bool hasLatin1 = mOwned && ToLatin1(mText, &latin1);
    if (mOwned && request.target == mTargets) {
        const Atom targets[] = {mTargets, mUtf8, XA_STRING};
        // XA_STRING stands last so that a count of 2 leaves it out when the text does not fit
        // Latin-1.
        XChangeProperty(mDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), hasLatin1 ? 3 : 2);
        reply.xselection.property = property;
    } else if (mOwned && (request.target == mUtf8 || (request.target == XA_STRING && hasLatin1))) {
        if (Serve(request.requestor, property, request.target, request.target == mUtf8 ? mText : latin1))
            reply.xselection.property = property;
    }
    // The reply goes out after the property is written, and for refusals too, so the requestor is
    // not left waiting.
    XSendEvent(mDisplay, request.requestor, False, NoEventMask, &reply);
    XFlush(mDisplay);
    return true;
}

}  // namespace win::detail
