#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "library/client/studio/logic/TavlinWndLogic.h"
#include "library/client/ui/NormalDialog.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class PromptBox;
class TabPanel;

// The studio (template 218): one per process, made on demand by the main window, found through
// Helper::GetTavlinWnd. It shows the main panel or page of the current tab under a caption naming
// it, holds the hidden tab panel and the studio window logic, and is disabled while any modal step
// runs over it (confirm box, progress box, export window and box, output, upload, script loading,
// lost presence link): each kind is counted and the studio is enabled again when every count is 0.
// Frees itself when its window is destroyed. Main thread only.
class TavlinWnd : public NormalDialog, public IEventHandler, public ITavlinWndPanels {
public:
    static constexpr uint32_t kTemplateId = 218;
    static constexpr win::UINT kFrameButtonMessage = 1892;

    // The kinds of modal step that keep the studio disabled.
    enum class ModalStep { ExportWindow, ConfirmBox, ProgressBox, ExportBox, Output, Upload, ScriptLoading, LinkLost, Count };

    // The studio window, made under the parent (the desktop when null) when there is none; null
    // when its window cannot be made.
    static TavlinWnd* CreateInstance(ui::Wnd* parent);

    ~TavlinWnd() override;
    std::string_view GetRuntimeClassName() const override { return "TavlinWnd"; }

    // Shows the main panel or page of a tab kind and sets the caption; clears mTabParam.
    void ShowMainPanel(int32_t usingType) override;
    void DestroyActivePanel() override;
    void Enable();
    void Disable();
    // Shows the window normally and raises it above its siblings.
    static void ShowOnTop(win::HWND hwnd);

    void Handle(Event* event) override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    // The skin's frame-button notification: the help button opens the help page (1), others 0.
    win::LRESULT OnFrameBtn(win::WPARAM wParam, win::LPARAM lParam);

    TabPanel& GetTabPanel() { return *mTabPanel; }
    TavlinWndLogic& GetWndLogic() { return *mWndLogic; }
    ui::Wnd* GetActivePanel() const { return mActivePanel; }
    // The waiting prompt while it is on screen.
    PromptBox* GetPromptBox() const;
    int32_t GetStepCount(ModalStep step) const { return mSteps[static_cast<size_t>(step)]; }
    // The flag of the next news page address: 1 for the first of the process, 0 after.
    static void ResetNewsFlagForTests() { sNewsFlag = 1; }

    // The argument of the next main panel; only "NotReply" (the pets page) has an effect.
    std::string mTabParam;

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
    void OnDestroy() override;
    bool OnEraseBkgnd(win::WPARAM dc) override;

private:
    TavlinWnd();
    bool ShowMainPanelWnd(const char* className);
    bool ShowMainPanelHtml(const char* className, const std::string& address);
    void OpenStep(ModalStep step);
    void CloseStep(ModalStep step);
    bool NoStepOpen() const;
    void OnSelectCategoryType(Event* event);
    void OnStartLoadingScript();
    void OnEndLoadingScript(Event* event);
    void OnLoginStatusChange(Event* event);
    // A prompt that stays until it is closed or faded out, and ignores clicks.
    void ShowWaitingPrompt(const std::string& text);
    void FadeOutPrompt();
    // The prompt, taken out of mPromptBox; null when none lives.
    PromptBox* TakePrompt();
    void OnSysClose();

    std::unique_ptr<TabPanel> mTabPanel;
    std::unique_ptr<TavlinWndLogic> mWndLogic;
    PromptBox* mPromptBox = nullptr;  // frees itself once closed or faded out, or with this window
    win::HWND mPromptHwnd = nullptr;  // its window, to tell whether the object still lives
    ui::Wnd* mActivePanel = nullptr;  // panels are deleted here, pages free themselves
    int32_t mBkSkin = 0;
    std::array<int32_t, static_cast<size_t>(ModalStep::Count)> mSteps{};
    static int32_t sNewsFlag;
};

}  // namespace tavlin
