/*
 * Keeps for each changed key a short history of its symbols with the server time of each change,
 * and answers what the key meant at a given time. The thread sleeps in poll and reads map events
 * as they come, while SymbolsAt reads the same connection from the caller's thread, so both hold
 * the mutex while they read. If the set-up fails, mDisplay stays null, no thread runs and lookups
 * come back empty.
 */
#include "platform/win/detail/X11KeyMapWatch.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include <X11/XKBlib.h>

namespace win::detail {

X11KeyMapWatch::X11KeyMapWatch(const std::string& displayName) {
    mDisplay = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!mDisplay) return;
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    // The pipe is made last, so a failure here leaves no pipe ends to close.
    if (!XkbQueryExtension(mDisplay, &opcode, &mXkbEvent, &error, &major, &minor) ||
        !XkbSelectEvents(mDisplay, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask) || ::pipe(mWake) != 0) {
        XCloseDisplay(mDisplay);
        mDisplay = nullptr;
        return;
    }
    XSync(mDisplay, False);
    mThread = std::thread([this] { Run(); });
}

X11KeyMapWatch::~X11KeyMapWatch() {
    if (mThread.joinable()) {
        // The byte ends the thread's poll; the join must come before the pipe and the connection
        // it uses are closed.
        const char stop = 0;
        (void)!::write(mWake[1], &stop, 1);
        mThread.join();
    }
    for (int end : mWake)
        if (end >= 0) ::close(end);
    if (mDisplay) XCloseDisplay(mDisplay);
}

std::vector<KeySym> X11KeyMapWatch::SymbolsAt(KeyCode key, Time time) {
    if (!mDisplay) return {};
    std::lock_guard<std::mutex> lock(mMutex);
    // Every change made before the press has reached this connection once the server answers.
    XSync(mDisplay, False);
    Read();
    auto found = mChanges.find(key);
    if (found == mChanges.end()) return {};
    // The last change before the press; of changes in the press's own millisecond, the first that binds
    // the key (the tool binds, presses and unbinds within one).
    const Change* at = nullptr;
    // With changes at 100 to a, at 105 to nothing and at 105 to b, a press at 105 yields b and a
    // press at 103 yields a.
    for (const Change& change : found->second) {
        if (change.time < time) at = &change;
        else if (change.time == time && !change.symbols.empty()) {
            at = &change;
            break;
        }
    }
    return at ? at->symbols : std::vector<KeySym>{};
}

void X11KeyMapWatch::Run() {
    for (;;) {
        pollfd fds[2] = {{ConnectionNumber(mDisplay), POLLIN, 0}, {mWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        std::lock_guard<std::mutex> lock(mMutex);
        Read();
    }
}

void X11KeyMapWatch::Read() {
    while (XPending(mDisplay)) {
        XEvent event;
        XNextEvent(mDisplay, &event);
        if (event.type != mXkbEvent) continue;
        const auto& map = reinterpret_cast<const XkbMapNotifyEvent&>(event);
        if (map.xkb_type != XkbMapNotify || !(map.changed & XkbKeySymsMask) || map.num_key_syms <= 0) continue;
        // Key codes end at 255: a range of 10 keys from 250 is cut to 6, so the index below stays
        // within a KeyCode.
        const int count = std::min(map.num_key_syms, 256 - map.first_key_sym);
        int perKey = 0;
        KeySym* symbols = count > 0 ? XGetKeyboardMapping(mDisplay, static_cast<KeyCode>(map.first_key_sym), count,
                                                          &perKey)
                                    : nullptr;
        if (!symbols) continue;
        for (int i = 0; i < count; ++i) {
            const KeySym* row = symbols + static_cast<ptrdiff_t>(i) * perKey;
            std::vector<KeySym> kept(row, row + perKey);
            while (!kept.empty() && kept.back() == NoSymbol) kept.pop_back();
            std::deque<Change>& changes = mChanges[static_cast<KeyCode>(map.first_key_sym + i)];
            changes.push_back(Change{map.time, std::move(kept)});
            if (changes.size() > kChangesKept) changes.pop_front();
        }
        XFree(symbols);
    }
}

}  // namespace win::detail
