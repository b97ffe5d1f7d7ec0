#pragma once

#include <cstdint>
#include <memory>

#include "library/client/studio/window/ControllerBarPanel.h"
#include "library/client/studio/window/FaceAdjustPanel.h"
#include "library/client/studio/window/IntroPanel.h"
#include "library/client/studio/window/MaterialPanel.h"
#include "library/client/studio/window/PreviewPanel.h"
#include "library/client/ui/CursorButton.h"
#include "library/client/ui/PanelWnd.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

// The material panel of the shop and the backpack: 4 rows of 3, or, in the shop's face mode, the
// face adjust panel above 2 rows of 3.
class CastMaterialPanel : public MaterialPanel {
public:
    static constexpr win::UINT kFaceAdjustPanelId = 10;
    static constexpr int32_t kFaceAdjustSkinId = 125;

    ~CastMaterialPanel() override;
    std::string_view GetRuntimeClassName() const override { return "CastMaterialPanel"; }

    void ShowFaceAdjustPanel(bool show);
    FaceAdjustPanel* GetFaceAdjustPanel() const { return mFaceAdjustPanel.get(); }

protected:
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    std::unique_ptr<FaceAdjustPanel> mFaceAdjustPanel;
};

// The right column of the shop and the backpack: the figure's preview with the save and revert
// buttons skinned for the kind on show, and the introduction of the chosen item.
class CastPreviewPanel : public PreviewPanel {
public:
    static constexpr win::UINT kSaveId = 2048, kRevertId = 2049, kIntroId = 2050;
    static constexpr int32_t kIntroSkinId = 107;

    CastPreviewPanel();
    ~CastPreviewPanel() override;
    std::string_view GetRuntimeClassName() const override { return "CastPreviewPanel"; }

    void Handle(Event* event) override;
    // The buttons' skins for the current kind (the backpack: its half), then save enabled.
    void RefreshCastButtons();
    void SetButtonKind(int32_t kind);

    CursorButton& GetSaveButton() { return mSaveBtn; }
    CursorButton& GetRevertButton() { return mRevertBtn; }
    int32_t GetButtonKind() const { return mButtonKind; }
    IntroPanel* GetIntroPanel() const { return mIntroPanel.get(); }

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    CursorButton mSaveBtn;
    CursorButton mRevertBtn;
    int32_t mButtonKind = -1;
    std::unique_ptr<IntroPanel> mIntroPanel;
};

// The main panel of the shop's dress-up tab: the bar of Face, Aspect and BodyCard, the material
// panel and the preview. Face mode shows the face adjust panel above the faces.
class CastPanel : public PanelWnd, public IEventHandler {
public:
    static constexpr win::UINT kBarId = 1, kMaterialId = 2, kPreviewId = 3;
    static constexpr int32_t kPreviewSkinId = 76;

    CastPanel();
    ~CastPanel() override;
    std::string_view GetRuntimeClassName() const override { return "CastPanel"; }
    static void RegisterRuntimeClass();

    void Handle(Event* event) override;

    ControllerBarPanel& GetBarPanel() { return *mBarPanel; }
    CastMaterialPanel& GetMaterialPanel() { return *mMaterialPanel; }
    CastPreviewPanel& GetPreviewPanel() { return *mPreviewPanel; }

protected:
    void CreateChildren() override;
    void DestroyChildren() override;
    // The bar, its sections, the material panel (with the box or not) and the preview.
    void CreatePanels(bool backpack);

    std::unique_ptr<ControllerBarPanel> mBarPanel;
    std::unique_ptr<CastMaterialPanel> mMaterialPanel;
    std::unique_ptr<CastPreviewPanel> mPreviewPanel;
};

// The backpack's main panel: the one Pack section and the "show all" box.
class PackPanel : public CastPanel {
public:
    std::string_view GetRuntimeClassName() const override { return "PackPanel"; }
    static void RegisterRuntimeClass();

protected:
    void CreateChildren() override;
};

}  // namespace tavlin
