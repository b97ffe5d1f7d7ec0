#pragma once

#include <X11/Xlib.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace win::detail {

// What the keys meant when they were pressed. A typing tool binds a spare key to a symbol, presses it
// and unbinds it at once, so the mapping Xlib reads when the press is translated may already be gone
// (or bound to the next symbol). A thread of its own, on a connection of its own, takes each change of
// the mapping (XKB map events carry the server's time) the moment it comes, with the new symbols.
// Without XKB it notes nothing and every key is looked up as Xlib has it.
class X11KeyMapWatch {
public:
    explicit X11KeyMapWatch(const std::string& displayName);
    ~X11KeyMapWatch();
    X11KeyMapWatch(const X11KeyMapWatch&) = delete;
    X11KeyMapWatch& operator=(const X11KeyMapWatch&) = delete;

    // The symbols of a key at a server time (a key event's), when its mapping changed since the watch
    // began; empty otherwise (Xlib's mapping holds).
    std::vector<KeySym> SymbolsAt(KeyCode key, Time time);

private:
    struct Change {
        Time time;
        std::vector<KeySym> symbols;
    };
    static constexpr size_t kChangesKept = 64;  // per key: a text typed before the layer reads it binds one key for each character

    void Run();
    void Read();  // under mMutex

    ::Display* mDisplay = nullptr;
    int mXkbEvent = 0;
    int mWake[2] = {-1, -1};
    std::mutex mMutex;  // the connection and the changes
    std::map<KeyCode, std::deque<Change>> mChanges;
    std::thread mThread;
};

}  // namespace win::detail
