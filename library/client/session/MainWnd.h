#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "library/client/ui/NormalDialog.h"
#include "library/client/ui/TrayIcon.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class Event;

// The client's hidden main window "tavlin client" (template 137), published to the member's other
// processes: it answers the signed-in query (1123), the login request (1124), the cross-thread
// event post (1125) and a plain second start's call (1126: shows the master window, or the login
// window while nobody is signed in), carries out the actions of a second start (WM_COPYDATA), owns
// the tray icon and the main menu, and handles the exit, the login status and the first loaded figure.
// Created once by the Application; frees itself when its window is destroyed.
class MainWnd : public NormalDialog, public IEventHandler {
public:
    static constexpr uint32_t kTemplateId = 137;
    static constexpr win::UINT kIsSignedInMessage = 0x400 + 99;
    static constexpr win::UINT kShowLoginMessage = 0x400 + 100;
    static constexpr win::UINT kPostEventMessage = 0x400 + 101;
    static constexpr win::UINT kTrayMessage = 0x400 + 128;
    static constexpr win::UINT kShowMenuMessage = 0x400 + 129;
    static constexpr win::UINT kTrayIconId = 101;
    static constexpr win::UINT kHelpCommand = 57670;

    MainWnd();
    ~MainWnd() override;
    std::string_view GetRuntimeClassName() const override { return "MainWnd"; }

    // Creates the hidden window and publishes it under its title; false when either fails.
    bool CreateHidden();

    void ShowTavlinWnd(int32_t usingType, const std::string& argument, int32_t categoryType);
    void ShowMasterWnd();
    void ShowLoginWnd();
    void ShowMainMenu();
    void OpenHelpPage();
    // A popup notice of the desktop figures: the HTML text above the screen point. At most
    // kMaxOpenNotices popups are open at once, loading ones included; further notices wait, at
    // most kMaxWaitingNotices of them, and open as popups close; the rest are dropped with a log line.
    void ShowPopupMessage(const std::string& text, int32_t x, int32_t y);
    static constexpr size_t kMaxOpenNotices = 3;
    static constexpr size_t kMaxWaitingNotices = 10;
    static constexpr uintptr_t kNoticeTimer = 1045;
    static constexpr win::UINT kNoticeTimerMs = 250;
    // Once the own figure has loaded, the page engine starts ahead of the first page, a step at each
    // of these timers.
    static constexpr uintptr_t kWarmUpTimer = 1046;
    static constexpr win::UINT kWarmUpTimerMs = 100;
    size_t GetWaitingNotices() const { return mWaitingNotices.size(); }
    void OnClientAct(int32_t uid, const std::string& sessionId, int32_t action, int32_t reserved,
                     const std::string& params);
    // The process command line's action, when it has one.
    void DoCommandLineAction();

    void Handle(Event* event) override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

    // The media whose script the movie logic loads after LEC::WebScriptLoad.
    static int32_t GetPendingMediaId() { return sPendingMediaId; }
    static void SetPendingMediaId(int32_t id) { sPendingMediaId = id; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override {}
    void OnDestroy() override;
    void OnTimer(uintptr_t id) override;
    bool OnCopyData(win::HWND from, const win::COPYDATASTRUCT* data) override;
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;

private:
    void OnTrayNotify(win::LPARAM mouseMessage);
    void OnLoginStatusChange(Event* event);
    void UpdateTrayTip();
    void OnUpdateOnlineReward(Event* event);
    void OnFirstUserLoaded();
    void OnGetNeedSelectCategoryType(Event* event);
    void OnStopApp();
    void OnUINeedConfirmExit(Event* event);
    void OnUIConfirmExit();
    void OnUILoadScript(Event* event);
    void OnUIMenuItemCommand(Event* event);
    void OnUIPetMessageNotReply();
    void OnUIShowTavlinWnd(Event* event);
    bool AskRestoreUnsavedMovie();
    // Opens waiting notices while fewer than kMaxOpenNotices popups are open.
    void OpenWaitingNotices();
    void OpenPopupMessage(const std::string& text, int32_t x, int32_t y);

    struct Notice {
        std::string text;
        int32_t x;
        int32_t y;
    };
    std::deque<Notice> mWaitingNotices;
    TrayIcon mTrayIcon;
    int32_t mPendingCategoryType = 0;
    static int32_t sPendingMediaId;
};

}  // namespace tavlin
