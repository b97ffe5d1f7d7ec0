#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/support/MessagePump.h"

// A headless screen, the control classes, and no windows left behind.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));
        ui::RegisterControlClasses();
    }
    void TearDown() override {
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        Pump();
        ui::SetModalAnswerer({});
        ui::SetHeadlessModalLoops(false);
        ui::SetModalTick({}, 0);
    }
    static void Pump() { tavlin::test::PumpLikeTheLoop(); }
    // Pumps as the program's loop does until `done` holds; false after the limit, generous enough
    // for a private X server on a loaded machine.
    static bool PumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return tavlin::test::PumpUntil(done, limit, &ui::WalkPreTranslateTree);
    }
    // A key press and release through the pump, as a person types it.
    static void Press(win::UINT key, char32_t character = 0) {
        win::InjectKey(key, true, character);
        Pump();
        win::InjectKey(key, false);
        Pump();
    }
};
