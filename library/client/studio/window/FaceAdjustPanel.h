#pragma once

#include <cstdint>
#include <memory>

#include "library/client/ui/CursorButton.h"
#include "library/client/ui/PanelWnd.h"
#include "library/common/IEventHandler.h"
#include "platform/ui/CommonControls.h"

namespace tavlin {

class ImageAdjustWnd;
struct LayoutKeys;

// The face swap page of the dress-up tab: the image adjust window with buttons that move the photo
// by steps, put it back, choose another photo, and zoom it, as do the mouse wheel and a vertical
// slider (the top is the smallest scale, so up shows the photo larger). Inputs become events for
// the face adjust logic, which places the photo in the window and then asks the panel
// (LEC::FaceTransfrom) to bring the slider in line with the window's scale. Slider position p
// stands for the scale p · SCALE_BAR_DELTA / ZOOM_DELTA. Main thread only.
class FaceAdjustPanel : public PanelWnd, public IEventHandler {
public:
    static constexpr win::UINT kUpId = 1121;
    static constexpr win::UINT kLeftId = 1122;
    static constexpr win::UINT kRightId = 1123;
    static constexpr win::UINT kDownId = 1124;
    static constexpr win::UINT kResetAllId = 1147;
    static constexpr win::UINT kResetPositionId = 1148;
    static constexpr win::UINT kSelectPhotoId = 1149;
    static constexpr win::UINT kScaleBarId = 1150;
    static constexpr win::UINT kZoomInId = 1151;
    static constexpr win::UINT kZoomOutId = 1152;
    static constexpr float kDefaultScaleBarDelta = 0.1f;
    static constexpr int32_t kDefaultZoomDelta = 9;

    FaceAdjustPanel();
    ~FaceAdjustPanel() override;
    std::string_view GetRuntimeClassName() const override { return "FaceAdjustPanel"; }

    void Handle(Event* event) override;
    bool PreTranslateMessage(win::MSG* msg) override;

    void RefreshScaleBar();
    void ShowAdjustButtons(bool show);

    // The slider's units, falling back to their defaults when not positive.
    static float ScaleBarDelta(const LayoutKeys& keys);
    static int32_t ZoomDelta(const LayoutKeys& keys);

    ImageAdjustWnd* mImageAdjustWnd = nullptr;
    const ui::SliderCtrl& GetScaleBar() const { return mScaleBar; }
    const ui::ToolTipCtrl& GetToolTip() const { return mToolTip; }

protected:
    void CreateChildren() override;
    void DestroyChildren() override;
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

private:
    void OnVScroll(win::UINT code, int32_t position);
    void OnSelectUserPhotoBtnClick();
    void OnGetFaceAdjustPanel(Event* event);
    void ZoomStep(win::WPARAM code);
    // The scale of a slider position; a position of 0 or below is the window's minimum.
    float ScaleOf(int32_t position) const;

    std::unique_ptr<ImageAdjustWnd> mImageAdjustWndOwner;
    ContinuouslyButton mZoomOutButton;
    ContinuouslyButton mZoomInButton;
    ContinuouslyButton mLeftButton;
    ContinuouslyButton mRightButton;
    ContinuouslyButton mUpButton;
    ContinuouslyButton mDownButton;
    CursorButton mResetAllButton;
    CursorButton mResetPositionButton;
    CursorButton mSelectPhotoButton;
    ui::SliderCtrl mScaleBar;
    ui::ToolTipCtrl mToolTip;
    int32_t mLineStep;
};

}  // namespace tavlin
