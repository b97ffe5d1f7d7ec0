#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/ui/Wnd.h"
#include "platform/win/Window.h"

namespace tavlin::test {

// What a loop asks before it translates a message; true when the message was handled there.
using PreTranslate = std::function<bool(win::MSG*)>;

// Handles every queued message: `preTranslate` first when given, then translation and dispatch.
inline void PumpMessages(const PreTranslate& preTranslate = nullptr) {
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (preTranslate && preTranslate(&msg)) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

// Handles every queued message as the program's loop does: a window's pre-translation (a dialog's
// keys) first, then translation and dispatch.
inline void PumpLikeTheLoop() { PumpMessages(&ui::WalkPreTranslateTree); }

// Pumps until `done` holds, waiting a millisecond between rounds; false when it still did not hold
// after `limit` (a generous one: it only keeps a broken test from hanging the run).
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                      const PreTranslate& preTranslate = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        PumpMessages(preTranslate);
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tavlin::test
