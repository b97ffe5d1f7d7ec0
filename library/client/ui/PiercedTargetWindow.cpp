/*
 * Connects the render engine to PiercedWnd through a creator function. Each call makes a window of
 * the size asked for and wraps it in an adapter that owns it; a failed creation gives null.
 */
#include "library/client/ui/PiercedTargetWindow.h"

#include <memory>

#include "library/client/render/PiercedWrapper.h"
#include "library/client/ui/PiercedWnd.h"

namespace tavlin {

namespace {

class PiercedTargetWindow : public PiercedWindow {
public:
    explicit PiercedTargetWindow(std::unique_ptr<PiercedWnd> window) : mWindow(std::move(window)) {}
    // The window is destroyed while its PiercedWnd still exists; mWindow frees the object
    // afterwards.
    ~PiercedTargetWindow() override { mWindow->DestroyWindow(); }
    win::HWND GetHwnd() const override { return mWindow->GetSafeHwnd(); }

private:
    std::unique_ptr<PiercedWnd> mWindow;
};

}  // namespace

void InstallPiercedTargetWindows() {
    SetPiercedWndCreator([](SIZE size) -> std::unique_ptr<PiercedWindow> {
        auto window = std::make_unique<PiercedWnd>();
        if (!window->Create(size)) return nullptr;
        return std::make_unique<PiercedTargetWindow>(std::move(window));
    });
}

void RemovePiercedTargetWindows() { SetPiercedWndCreator(nullptr); }

}  // namespace tavlin
