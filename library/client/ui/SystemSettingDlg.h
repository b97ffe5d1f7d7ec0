#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/Dc.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

// The page of the settings dialog: four check boxes (auto start, auto login, sound, own figure) and
// OK, Cancel and Apply. Apply writes the settings of the signed-in member and the autostart entry and
// sends UEC::SystemSettingChange; what could not be written leaves the page changed, Apply enabled.
class SystemSettingPanel : public ui::Dialog {
public:
    static constexpr uint32_t kTemplateId = 365;
    static constexpr int kAutoStartId = 32839, kAutoLoginId = 1166, kShowSelfId = 1167, kUseSoundId = 1168;
    static constexpr int kApplyId = 1164;

    explicit SystemSettingPanel(ui::Wnd* parent);
    std::string_view GetRuntimeClassName() const override { return "SystemSettingPanel"; }

    // The stored state into the check boxes; Apply disabled.
    void LoadAndShow();
    // Writes the state when it changed.
    void Apply();
    bool IsChanged() const { return mChanged; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnPaint() override;
    void OnDestroy() override;

private:
    void DrawBackground(gdi::Dc& dc);
    void HideParent();

    struct Control;
    static const Control kControls[];

    ui::Button mButtons[7];
    bool mAutoStart = false, mAutoLogin = false, mShowSelf = false, mUseSound = false;
    bool mChanged = false;
    int32_t mBackground = 0;
};

// The system settings dialog of the master window: made once, hidden between uses.
class SystemSettingDlg : public ui::Dialog {
public:
    static constexpr uint32_t kTemplateId = 354;

    explicit SystemSettingDlg(ui::Wnd* parent);
    ~SystemSettingDlg() override;
    std::string_view GetRuntimeClassName() const override { return "SystemSettingDlg"; }

    // Creates the hidden window.
    bool Create();
    // Centred over the parent with the stored state.
    void Show();
    SystemSettingPanel* GetPanel() const { return mPanel.get(); }

    bool OnInitDialog() override;

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;

private:
    ui::Wnd* mParentWnd = nullptr;
    std::unique_ptr<SystemSettingPanel> mPanel;
};

}  // namespace tavlin
