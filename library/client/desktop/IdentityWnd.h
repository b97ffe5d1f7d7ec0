#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "library/common/UIThread.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

// The chat's button on the taskbar (template 400): a captioned window that never shows itself (at the
// screen's corner, shaped empty and without a frame), titled "桌面聊天". Minimising it
// hides the chat on the desktop, restoring it shows the chat, its system menu's "退出聊天" leaves
// the chat; each reaches the main thread as message 1125 (channel 5, the event code) to the hidden
// main window. It cannot be closed. Lives on the identity thread.
class IdentityWnd : public ui::Dialog {
public:
    static constexpr uint32_t kTemplateId = 400;
    static constexpr ui::UINT kLeaveCommand = 18;
    static constexpr int32_t kHideStringId = 400, kRestoreStringId = 401, kTitleStringId = 403,
                             kLeaveStringId = 404;
    static constexpr uint32_t kIconId = 128;

    // Its texts, read on the main thread.
    struct Texts {
        std::string hide, restore, leave, title;
        static Texts Load();
    };

    // `mainWindow`: the hidden main window that turns message 1125 into events.
    IdentityWnd(win::HWND mainWindow, Texts texts)
        : ui::Dialog(kTemplateId, nullptr), mMainWindow(mainWindow), mTexts(std::move(texts)) {}
    std::string_view GetRuntimeClassName() const override { return "IdentityWnd"; }

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    void OnSysCommand(win::UINT command, win::LPARAM lParam) override;

private:
    void Post(int32_t code);

    win::HWND mMainWindow;
    Texts mTexts;
};

// The user-interface thread of the identity window, started by the chat room logic when the member
// enters a room and ended (Quit, which joins it) when the member leaves. The main thread flashes and
// minimises the window through the window's handle only; the handle is cleared before the window goes.
class IdentityWndThread : public UIThread {
public:
    explicit IdentityWndThread(win::HWND mainWindow) : mMainWindow(mainWindow), mTexts(IdentityWnd::Texts::Load()) {}
    ~IdentityWndThread() override;

    // Main thread; nothing before the window exists or after it went.
    void FlashWindow();
    void MinimizeWindow();
    win::HWND GetWindowHandle() const { return mHwnd.load(); }

protected:
    bool InitInstance() override;
    void ExitInstance() override;

private:
    win::HWND mMainWindow;
    IdentityWnd::Texts mTexts;
    std::unique_ptr<IdentityWnd> mWnd;  // the identity thread's
    std::atomic<win::HWND> mHwnd{nullptr};
};

}  // namespace tavlin
