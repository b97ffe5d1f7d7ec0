#pragma once

#include <chrono>
#include <functional>

#include "platform/ui/Wnd.h"
#include "platform/win/Window.h"
#include "tests/support/Wait.h"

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

// Pumps, then asks `done`, until it holds; fails when it still did not hold after `limit`.
inline ::testing::AssertionResult PumpUntil(const std::function<bool()>& done,
                                            std::chrono::milliseconds limit = std::chrono::seconds(10),
                                            const PreTranslate& preTranslate = nullptr) {
    return WaitUntil(
        [&] {
            PumpMessages(preTranslate);
            return done();
        },
        limit);
}

}  // namespace tavlin::test
