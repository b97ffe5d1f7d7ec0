#pragma once


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "library/client/render/DxReset.h"
#include "library/client/render/PiercedWrapper.h"
#include "library/client/render/RenderEngine.h"
#include "library/common/ConfigInstance.h"
#include "platform/d3d/Script.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {

// A program folder of its own with the given system.ini, read afresh by the system store.
class SystemIni {
public:
    explicit SystemIni(const std::string& text = "") {
        mHome = mTemp.File("home");
        std::filesystem::create_directories(mHome / "common");
        std::ofstream(mHome / "common" / "system.ini") << text;
        ConfigInstance::DestroyInstance();
        ::setenv("TAVLIN_HOME", mHome.c_str(), 1);
    }
    ~SystemIni() {
        ConfigInstance::DestroyInstance();
        ::unsetenv("TAVLIN_HOME");
    }

private:
    TempFolder mTemp{"tavlin_render"};
    std::filesystem::path mHome;
};

// The Application frame with a render engine and a hidden main window on a headless screen, or on
// the display backend given.
class RenderApplication : public TestApplication {
public:
    explicit RenderApplication(SIZE screen = {400, 300}, std::unique_ptr<win::DisplayBackend> backend = nullptr) {
        win::UseDisplayBackend(backend ? std::move(backend) : win::CreateHeadlessBackend(screen.cx, screen.cy));
        static const bool registered = [] {
            win::WNDCLASS plain;
            plain.lpszClassName = "render_test_window";
            plain.lpfnWndProc = &win::DefWindowProc;
            return win::RegisterClass(plain);
        }();
        (void)registered;
        mainWindow = win::CreateWindowEx(0, "render_test_window", "main", win::WS_POPUP, 0, 0, 16, 16, nullptr, 0,
                                         nullptr);
        SetThreadMainWindow(mainWindow);
        DxResetManger::Create();
        engine = std::make_unique<RenderEngine>();
    }
    ~RenderApplication() override {
        engine.reset();
        DxResetManger::Destroy();
        SetThreadMainWindow(nullptr);
        win::DestroyWindow(mainWindow);
    }
    RenderEngine* GetRenderEngine() override { return engine.get(); }

    win::HWND mainWindow = nullptr;
    std::unique_ptr<RenderEngine> engine;
};

// The toolkit's layered popup on the headless screen: topmost, tool window, no activation, off the
// screen's corner, owned by the given window (the main window of RenderApplication).
class LayeredWindow : public PiercedWindow {
public:
    LayeredWindow(SIZE size, win::HWND owner)
        : mHwnd(win::CreateWindowEx(win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE |
                                        win::WS_EX_LAYERED,
                                    "render_test_window", "pierced", win::WS_POPUP, -128, -128, size.cx, size.cy,
                                    owner, 0, nullptr)) {}
    ~LayeredWindow() override { win::DestroyWindow(mHwnd); }
    win::HWND GetHwnd() const override { return mHwnd; }

private:
    win::HWND mHwnd;
};

// The headless screen at the size the test keeps at `size` (a monitor taken away and put back).
class ResizableScreen : public win::DisplayBackend {
public:
    explicit ResizableScreen(const SIZE* size) : mSize(size) {}
    std::string Name() const override { return "headless"; }
    SIZE ScreenSize() const override { return *mSize; }
    // The whole screen until a test sets one.
    RECT WorkArea() const override { return mWorkArea.value_or(RECT{0, 0, mSize->cx, mSize->cy}); }
    bool SetWorkArea(const RECT& area) override {
        mWorkArea = area;
        return true;
    }

private:
    const SIZE* mSize;
    std::optional<RECT> mWorkArea;
};

// Scripted device results, put back to the defaults afterwards.
struct ScriptGuard {
    ScriptGuard() { d3d::ResetScript(); }
    ~ScriptGuard() { d3d::ResetScript(); }
};

}  // namespace tavlin::test
