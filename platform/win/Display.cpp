/*
 * Holds the display backend the window code talks to and supplies the headless one, whose screen
 * is a fixed size with a settable work area and frame. GetDisplayBackend makes the backend on
 * first use from the environment's choice, unless UseDisplayBackend has put one in place before.
 */
#include "platform/win/Display.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win/DisplayChoice.h"
#include "platform/win/Window.h"

namespace win {
namespace {

class HeadlessBackend : public DisplayBackend {
public:
    HeadlessBackend(int32_t width, int32_t height) : mSize{width, height} {}
    std::string Name() const override { return "headless"; }
    SIZE ScreenSize() const override { return mSize; }
    RECT WorkArea() const override {
        std::lock_guard<std::mutex> lock(mMutex);
        return mWorkArea.value_or(RECT{0, 0, mSize.cx, mSize.cy});
    }
    bool SetWorkArea(const RECT& area) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mWorkArea = area;
        return true;
    }
    RECT FrameExtents(HWND hwnd) const override {
        const auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
        // In Win32 WS_CAPTION is two bits, so all of them must be set; a border alone gets no
        // frame. The style is read before mMutex is taken, so no window call runs under it.
        if ((style & WS_CAPTION) != WS_CAPTION) return RECT{};
        std::lock_guard<std::mutex> lock(mMutex);
        return mFrame;
    }
    bool SetFrameExtents(const RECT& widths) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mFrame = widths;
        return true;
    }

private:
    SIZE mSize;
    mutable std::mutex mMutex;
    std::optional<RECT> mWorkArea;
    RECT mFrame{};
};

std::mutex gBackendMutex;
std::unique_ptr<DisplayBackend> gBackend;

// X when it is asked for or a display is named; the headless one otherwise (the client refuses to
// start without a choice before it gets here).
std::unique_ptr<DisplayBackend> ChooseBackend() {
    if (ChooseDisplay().name == "x11") {
        // TAVLIN_DISPLAY=x11 can choose X with DISPLAY unset, so a null here becomes an empty
        // name.
        const char* display = std::getenv("DISPLAY");
        return OpenX11BackendOrEnd(display ? display : "");
    }
    return CreateHeadlessBackend();
}

}  // namespace

std::unique_ptr<DisplayBackend> CreateHeadlessBackend(int32_t width, int32_t height) {
    return std::make_unique<HeadlessBackend>(width, height);
}

bool UseDisplayBackend(std::unique_ptr<DisplayBackend> backend) {
    if (!backend || !GetTopLevelWindows().empty()) return false;
    std::lock_guard<std::mutex> lock(gBackendMutex);
    gBackend = std::move(backend);
    return true;
}

DisplayBackend& GetDisplayBackend() {
    std::lock_guard<std::mutex> lock(gBackendMutex);
    // Made under the lock so that two first callers share one backend. The mutex is not recursive:
    // a backend's construction must not call GetDisplayBackend.
    if (!gBackend) gBackend = ChooseBackend();
    return *gBackend;
}

int32_t GetSystemMetrics(int32_t index) {
    SIZE size = GetDisplayBackend().ScreenSize();
    if (index == SM_CXSCREEN) return size.cx;
    if (index == SM_CYSCREEN) return size.cy;
    return 0;
}

}  // namespace win
