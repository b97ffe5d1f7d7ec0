#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "library/client/ui/HtmlView.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Window.h"

namespace tavlin::test {

// Handles every queued message.
inline void PumpMessages() {
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

// Pumps until the view's headless engine has nothing pending (at most 10 s).
inline void SettlePage(HtmlView& view) {
    const auto& engine = dynamic_cast<const web::HeadlessEngine&>(*view.GetEngine());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        PumpMessages();
        if (!engine.IsBusy()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "the page did not settle";
}

}  // namespace tavlin::test
