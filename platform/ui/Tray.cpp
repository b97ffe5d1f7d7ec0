/*
 * Keeps the list of notification icons and passes each change to one backend, chosen on first use.
 * Shell_NotifyIcon checks a request against the list, then calls the backend, all under one mutex,
 * so the list and the backend see changes in the same order. The desktop backend in turn feeds two
 * trays and hides one of them while the other has a watcher.
 */
#include "platform/ui/Tray.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/sys/TextCodec.h"
#include "platform/ui/Log.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"

namespace ui {
namespace {

std::mutex gMutex;
std::unique_ptr<TrayBackend> gBackend;
// The icons as Shell_NotifyIcon knows them, whatever the backend.
std::vector<TrayIconState> gIcons;

// The caller must hold gMutex, since the backend is created here without a lock of its own.
TrayBackend& Backend() {
    if (!gBackend) {
        if (win::GetDisplayBackend().Name() == "x11") {
            const char* display = std::getenv("DISPLAY");
            gBackend = CreateDesktopTray(display ? display : "");
        }
        if (!gBackend) gBackend = CreateHeadlessTray();
    }
    return *gBackend;
}

auto FindIcon(HWND owner, UINT id) {
    return std::find_if(gIcons.begin(), gIcons.end(),
                        [&](const TrayIconState& icon) { return icon.owner == owner && icon.id == id; });
}

// Fields without their flag keep their value: a modify with only NIF_TIP leaves the icon and the
// callback message alone.
void Apply(TrayIconState& icon, const NOTIFYICONDATA& data) {
    if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
    if (data.uFlags & NIF_TIP) icon.tip = std::string(sys::CutUtf8(data.szTip, kTipBytes - 1));
}

class HeadlessTray : public TrayBackend {
public:
    std::string Name() const override { return "headless"; }
    bool Add(const TrayIconState&) override { return true; }
    bool Modify(const TrayIconState&) override { return true; }
    bool Delete(HWND, UINT) override { return true; }
};

// Every icon goes to both trays; the x11 one is withdrawn while the sni one has a watcher.
class DesktopTray : public TrayBackend {
public:
    explicit DesktopTray(const std::string& displayName) : mX11(CreateX11Tray(displayName)) {
        TrayBackend* x11 = mX11.get();
        // The callback can run on the bus thread before mSni is assigned, so it uses only mWatcher
        // and the x11 tray, which exist by then.
        mSni = CreateSniTray([this, x11](bool watcher) {
            mWatcher = watcher;
            if (x11) x11->Withdraw(watcher);
        });
    }
    bool Usable() const { return mX11 || mSni; }

    std::string Name() const override { return !mX11 || (mSni && mWatcher) ? "sni" : "x11"; }
    bool Add(const TrayIconState& icon) override { return Each([&](TrayBackend& tray) { return tray.Add(icon); }); }
    bool Modify(const TrayIconState& icon) override {
        return Each([&](TrayBackend& tray) { return tray.Modify(icon); });
    }
    bool Delete(HWND owner, UINT id) override {
        return Each([&](TrayBackend& tray) { return tray.Delete(owner, id); });
    }

private:
    // True when one of the trays did it.
    template <class Work>
    bool Each(Work work) {
        bool done = false;
        // The call stands left of the ||, so the second tray is still asked after the first has
        // succeeded.
        for (TrayBackend* tray : {static_cast<TrayBackend*>(mX11.get()), static_cast<TrayBackend*>(mSni.get())})
            if (tray) done = work(*tray) || done;
        return done;
    }

    std::atomic<bool> mWatcher{false};
    std::unique_ptr<TrayBackend> mX11;
    std::unique_ptr<TrayBackend> mSni;  // ends first: its bus thread calls into the x11 tray
};

}  // namespace

std::unique_ptr<TrayBackend> CreateDesktopTray(const std::string& displayName) {
    auto tray = std::make_unique<DesktopTray>(displayName);
    if (!tray->Usable()) return nullptr;
    return tray;
}

void UseTrayBackend(std::unique_ptr<TrayBackend> backend) {
    std::lock_guard<std::mutex> lock(gMutex);
    gBackend = std::move(backend);
    gIcons.clear();
}

std::unique_ptr<TrayBackend> CreateHeadlessTray() { return std::make_unique<HeadlessTray>(); }

bool Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data) {
    if (!data) return false;
    std::lock_guard<std::mutex> lock(gMutex);
    TrayBackend& backend = Backend();
    auto found = FindIcon(data->hWnd, data->uID);
    switch (message) {
        case NIM_ADD: {
            // The owner and id pair is unique in the list, so adding it a second time fails, as
            // does an owner that is not a window.
            if (found != gIcons.end() || !win::IsWindow(data->hWnd)) return false;
            TrayIconState icon{data->hWnd, data->uID, 0, 0, {}};
            Apply(icon, *data);
            if (!backend.Add(icon)) {
                Log(LogLevel::Error, "tray icon " + std::to_string(data->uID) + " could not be added (" +
                                         backend.Name() + " tray)");
                return false;
            }
            // Recorded only once the backend has accepted the icon, so a failed add can be tried
            // again.
            gIcons.push_back(icon);
            return true;
        }
        case NIM_MODIFY:
            if (found == gIcons.end()) return false;
            // The list entry changes before the backend is asked and keeps the new values even if
            // Modify returns false.
            Apply(*found, *data);
            return backend.Modify(*found);
        case NIM_DELETE:
            if (found == gIcons.end()) return false;
            // The erase invalidates found, so the backend gets its keys from data.
            gIcons.erase(found);
            return backend.Delete(data->hWnd, data->uID);
        default: return false;
    }
}

std::vector<TrayIconState> HeadlessTrayIcons() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gIcons;
}

bool ClickHeadlessTrayIcon(HWND owner, UINT id, UINT mouseMessage) {
    TrayIconState icon;
    win::POINT place;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto found = FindIcon(owner, id);
        if (found == gIcons.end()) return false;
        // Copied so that the mouse move and the message go out after gMutex is released.
        icon = *found;
        // The icons sit in a row from the bottom-right corner of the screen, 24 pixels apart.
        const auto index = static_cast<int32_t>(found - gIcons.begin());
        // On a 1920 by 1080 screen the third icon (index 2) is at x = 1920 - 12 - 48 = 1860, y =
        // 1068. Deleting an icon shifts those after it one place to the right.
        place = {win::GetSystemMetrics(win::SM_CXSCREEN) - 12 - 24 * index, win::GetSystemMetrics(win::SM_CYSCREEN) - 12};
    }
    win::InjectMouseMove(place);
    return win::PostMessage(icon.owner, icon.callbackMessage, icon.id, static_cast<LPARAM>(mouseMessage));
}

}  // namespace ui
