#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/web/Engine.h"
#include "platform/web/EngineSettings.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/platform/win/Xvfb.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <gtk/gtk.h>

namespace web {
namespace {

enum class KillAt {
    ToolkitDisplayOpened,  // inside the toolkit's start, its connection just opened
    AfterToolkitStart,     // between the warm-up's first step and the next
};

// The program's start on its own server, then the page engine's warm-up as the client runs it, the
// server killed at `at`. Whichever connection finds the server gone first, the program ends with its
// own line and status 1; a program that went on would end with 3.
[[noreturn]] void WarmUpWhileTheServerGoes(KillAt at) {
    auto server = std::make_unique<Xvfb>();
    if (server->Name().empty()) std::_Exit(4);
    ::setenv("DISPLAY", server->Name().c_str(), 1);
    win::SetDisplayLostNotice([](const std::string& why) { std::fprintf(stderr, "%s\n", why.c_str()); });
    if (!win::UseDisplayBackend(win::OpenX11BackendOrEnd(server->Name()))) std::_Exit(4);
    UseWebKitEngine();
    SetSandboxCheck([] { return std::string(); });
    const auto kill = [](gpointer data) { static_cast<Xvfb*>(data)->Kill(); };
    if (at == KillAt::ToolkitDisplayOpened) {
        // Made before the toolkit starts; its signal comes while the toolkit's start still runs.
        g_signal_connect_swapped(gdk_display_manager_get(), "display-opened", G_CALLBACK(+kill), server.get());
    }
    const EngineSettings settings;
    for (int step = 0; step < 16 && WarmUpEngine(settings); ++step) {
        if (step == 0 && at == KillAt::AfterToolkitStart) kill(server.get());
        PumpWebKitEngine();
    }
    // Requests of the program's own that need the server.
    win::WNDCLASS plain;
    plain.lpszClassName = "plain";
    plain.lpfnWndProc = &win::DefWindowProc;
    win::RegisterClass(plain);
    for (int round = 0; round < 16; ++round) {
        win::HWND window = win::CreateWindowEx(0, "plain", "plain", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 10, 10,
                                               nullptr, 0, nullptr);
        win::DestroyWindow(window);
        PumpWebKitEngine();
    }
    std::_Exit(3);
}

// The toolkit sets a handler of broken connections of its own, which ends the program without its
// line; the server may go at any moment of the toolkit's start.
TEST(XServerGoneTest, DuringThePageEnginesWarmUpEndsTheProgramWithItsLine) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not available";
    // A new process each: the toolkit starts once a process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const gone = "the X server of display :[0-9]+ is gone: the program ends";
    EXPECT_EXIT(WarmUpWhileTheServerGoes(KillAt::ToolkitDisplayOpened), ::testing::ExitedWithCode(1), gone);
    EXPECT_EXIT(WarmUpWhileTheServerGoes(KillAt::AfterToolkitStart), ::testing::ExitedWithCode(1), gone);
}

}  // namespace
}  // namespace web
