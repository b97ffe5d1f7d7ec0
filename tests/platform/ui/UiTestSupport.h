#pragma once

#include <gtest/gtest.h>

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
    // A key press and release through the pump, as a person types it.
    static void Press(win::UINT key, char32_t character = 0) {
        win::InjectKey(key, true, character);
        Pump();
        win::InjectKey(key, false);
        Pump();
    }
};
