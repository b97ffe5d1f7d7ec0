#pragma once

#include <cstdint>
#include <memory>

#include "library/client/ui/NormalDialog.h"
#include "library/common/IEventHandler.h"
#include "platform/ui/CommonControls.h"

namespace tavlin {

class ComponentPanel;
class PromptBox;
class SystemSettingDlg;
class UserInfoPanel;

// The member's home window on the desktop (template 385): the member's card over the feature bar
// and the system bar. It can be dragged anywhere, follows the login status (disabled with a
// reconnect prompt while the link is lost) and opens the system settings. One at a time.
class MasterWnd : public NormalDialog, public IEventHandler {
public:
    static constexpr uint32_t kTemplateId = 385;
    static constexpr win::UINT kFrameButtonMessage = 1892;

    explicit MasterWnd(ui::Wnd* parent = nullptr);
    ~MasterWnd() override;
    std::string_view GetRuntimeClassName() const override { return "MasterWnd"; }

    void Handle(Event* event) override;
    bool PreTranslateMessage(win::MSG* msg) override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    // The skin's frame-button notification: the help button opens the help page (1), others 0.
    win::LRESULT OnFrameBtn(win::WPARAM wParam, win::LPARAM lParam);

    ComponentPanel& GetActivePanel() { return *mActivePanel; }
    ComponentPanel& GetSystemPanel() { return *mSystemPanel; }
    UserInfoPanel& GetUserPanel() { return *mUserPanel; }
    PromptBox* GetPrompt() const { return mPrompt; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void CreatePanels();
    void OnLoginStatusChange(Event* event);
    void OpenSystemSetting();
    void FadeOutPrompt();

    std::unique_ptr<ComponentPanel> mActivePanel;
    std::unique_ptr<ComponentPanel> mSystemPanel;
    std::unique_ptr<UserInfoPanel> mUserPanel;
    PromptBox* mPrompt = nullptr;  // frees itself once faded out
    ui::ToolTipCtrl mToolTip;
    std::unique_ptr<SystemSettingDlg> mSettings;
    int32_t mBackground = 0;  // the window skin's picture, under the panels
};

}  // namespace tavlin
