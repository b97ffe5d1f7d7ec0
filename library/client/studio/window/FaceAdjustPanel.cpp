/*
 * Turns button clicks, wheel messages and slider movement into events that ask for the photo to be
 * moved, zoomed, reset or replaced; the panel itself does not place the photo. Zoom input runs
 * through OnVScroll, which moves the slider, converts its position with ScaleOf and sends
 * SetScaleFace. In the other direction a FaceTransfrom event makes RefreshScaleBar ask for the
 * bounds and the current scale and set the slider to match. The two conversions share their units
 * and must stay inverse to one another. Queries rely on SendEvent running its handlers before it
 * returns, because the answers are read from local variables right after the call.
 */
#include "library/client/studio/window/FaceAdjustPanel.h"

#include <cmath>
#include <string>
#include <utility>

#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/window/ImageAdjustWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/FileDialog.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kScaleBarSkinType = 210;
constexpr int32_t kScaleBarSkinId = 135;
constexpr int32_t kFilterStringId = 109;
constexpr int32_t kResetPositionTipId = 304;
constexpr int32_t kResetAllTipId = 305;
constexpr win::UINT kToolTipDelay = 100;
// Guards the truncation of a scale's slider units against float error (2.0 / 0.1 is 19.99...).
constexpr float kUnitSlack = 1e-4f;

}  // namespace

// The value is a divisor in RefreshScaleBar, so zero, negative, infinite and NaN settings give way
// to the default.
float FaceAdjustPanel::ScaleBarDelta(const LayoutKeys& keys) {
    return std::isfinite(keys.SCALE_BAR_DELTA) && keys.SCALE_BAR_DELTA > 0.0f ? keys.SCALE_BAR_DELTA
                                                                                : kDefaultScaleBarDelta;
}

// Also a divisor, in ScaleOf. With both defaults one slider unit is 0.1 / 9, about 0.011 of scale,
// and position 90 stands for scale 1.
int32_t FaceAdjustPanel::ZoomDelta(const LayoutKeys& keys) {
    return keys.ZOOM_DELTA > 0 ? keys.ZOOM_DELTA : kDefaultZoomDelta;
}

// The image window object exists from here on, but its window handle comes with CreateChildren.
// mLineStep starts at the full step, which the wheel uses; ZoomStep lowers it for one message.
FaceAdjustPanel::FaceAdjustPanel()
    : mImageAdjustWndOwner(std::make_unique<ImageAdjustWnd>()), mLineStep(ZoomDelta(LayoutKeys::Get())) {
    mImageAdjustWnd = mImageAdjustWndOwner.get();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::UserInterface, this);
    }
}

FaceAdjustPanel::~FaceAdjustPanel() {
    // Unregistered first, so that no event reaches a panel whose parts are already gone.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    // DestroyChildren still walks over this pointer; null makes it skip the image window, which
    // the owner has destroyed by then.
    mImageAdjustWnd = nullptr;
    mImageAdjustWndOwner.reset();
    DestroyChildren();
}

void FaceAdjustPanel::CreateChildren() {
    const LayoutKeys& keys = LayoutKeys::Get();
    mImageAdjustWnd->Create(keys.RECT_FACE_ADJUST_WND, this);
    struct Row {
        ui::Button* button;
        const win::RECT& rect;
        win::UINT id;
        int32_t skin;
    };
    // The rows refer to the rectangles inside the layout keys instead of copying them.
    const Row rows[] = {
        {&mUpButton, keys.RECT_UP_BTN, kUpId, 136},
        {&mLeftButton, keys.RECT_LEFT_BTN, kLeftId, 138},
        {&mRightButton, keys.RECT_RIGHT_BTN, kRightId, 139},
        {&mDownButton, keys.RECT_DOWN_BTN, kDownId, 137},
        {&mResetAllButton, keys.RECT_RESET_ALL_BTN, kResetAllId, 127},
        {&mResetPositionButton, keys.RECT_RESET_POS_BTN, kResetPositionId, 140},
        {&mSelectPhotoButton, keys.RECT_SELECT_USER_PHOTO_BTN, kSelectPhotoId, 128},
        {&mZoomInButton, keys.RECT_ZOOM_IN, kZoomInId, 133},
        {&mZoomOutButton, keys.RECT_ZOOM_OUT, kZoomOutId, 134},
    };
    // Created without WS_VISIBLE; ShowAdjustButtons at the end of this method brings the buttons
    // and the slider into view.
    for (const Row& row : rows) WndMethod::CreateButton(*row.button, row.rect, this, row.id, 0, row.skin, false, win::WS_CHILD);
    if (mScaleBar.Create(win::WS_CHILD | ui::TBS_VERT, keys.RECT_SCALE_BAR, this, kScaleBarId)) {
        // A placeholder range until the first RefreshScaleBar brings in the window's bounds.
        mScaleBar.SetRange(0, 1, false);
        mScaleBar.SetPos(0);
        WndMethod::SkinWindow(mScaleBar.GetSafeHwnd(), kScaleBarSkinType, kScaleBarSkinId);
    }
    // Comes after the buttons, since the tips are tied to their windows.
    if (mToolTip.Create(this, ui::TTS_ALWAYSTIP)) {
        mToolTip.AddTool(&mResetPositionButton, Helper::LoadResourceString(kResetPositionTipId));
        mToolTip.AddTool(&mResetAllButton, Helper::LoadResourceString(kResetAllTipId));
        mToolTip.Activate(true);
        mToolTip.SetDelayTime(kToolTipDelay);
    }
    ShowAdjustButtons(true);
}

void FaceAdjustPanel::DestroyChildren() {
    for (ui::Wnd* child : std::initializer_list<ui::Wnd*>{
             mImageAdjustWnd, &mZoomOutButton, &mZoomInButton, &mLeftButton, &mRightButton, &mUpButton, &mDownButton,
             &mResetAllButton, &mResetPositionButton, &mSelectPhotoButton, &mScaleBar, &mToolTip}) {
        // The handle check lets this run twice and covers children whose creation failed.
        if (child && child->GetSafeHwnd()) child->DestroyWindow();
    }
}

void FaceAdjustPanel::ShowAdjustButtons(bool show) {
    const int command = show ? win::SW_SHOW : win::SW_HIDE;
    for (ui::Wnd* child : std::initializer_list<ui::Wnd*>{
             mImageAdjustWnd, &mLeftButton, &mRightButton, &mUpButton, &mDownButton, &mResetAllButton,
             &mResetPositionButton, &mSelectPhotoButton, &mZoomInButton, &mZoomOutButton, &mScaleBar}) {
        if (child && child->GetSafeHwnd()) child->ShowWindow(command);
    }
}

bool FaceAdjustPanel::PreTranslateMessage(win::MSG* msg) {
    // The mouse messages are addressed to the buttons, so the tip has to be shown them here,
    // before they are dispatched.
    if (mToolTip.GetSafeHwnd()) mToolTip.RelayEvent(msg);
    return PanelWnd::PreTranslateMessage(msg);
}

void FaceAdjustPanel::Handle(Event* event) {
    // The panel is registered for user interface events too, the type it sends itself; they end
    // here.
    if (event->GetType() != EventType::Logic) return;
    switch (event->GetCode()) {
        case LEC::GetFaceAdjustPanel:
            TV_LOG_EVENT_BEGIN(LEC::GetFaceAdjustPanel);
            OnGetFaceAdjustPanel(event);
            TV_LOG_EVENT_END(LEC::GetFaceAdjustPanel);
            return;
        case LEC::FaceTransfrom:
            TV_LOG_EVENT_BEGIN(LEC::FaceTransfrom);
            RefreshScaleBar();
            TV_LOG_EVENT_END(LEC::FaceTransfrom);
            return;
        default: return;
    }
}

void FaceAdjustPanel::OnGetFaceAdjustPanel(Event* event) {
    // The sender passes the address of its own pointer variable and finds the panel there after
    // the call; ownership does not move.
    FaceAdjustPanel** wnd = PointerParam<FaceAdjustPanel*>(event->GetUserData());
    if (!wnd) {
        TV_LOG_ERROR("wnd is null ");
        return;
    }
    *wnd = this;
}

void FaceAdjustPanel::RefreshScaleBar() {
    if (!mScaleBar.GetSafeHwnd()) return;
    const LayoutKeys& keys = LayoutKeys::Get();
    const float delta = ScaleBarDelta(keys);
    const int32_t zoom = ZoomDelta(keys);
    // The values of 1 remain if nobody answers; with the default units the range then collapses to
    // 90..90.
    std::pair<float, float> bounds{1.0f, 1.0f};
    Helper::SendEvent(EventType::UserInterface, UEC::GetMinMaxScale, &bounds);
    // Both ends are cut to whole deltas before they are multiplied: with the default units, bounds
    // of 0.1 and 2.58 become 1 · 9 = 9 and 25 · 9 = 225.
    const int32_t low = static_cast<int32_t>(std::trunc(bounds.first / delta + kUnitSlack)) * zoom;
    const int32_t high = zoom * static_cast<int32_t>(std::trunc(bounds.second / delta + kUnitSlack));
    const auto rangeMin = static_cast<int32_t>(mScaleBar.SendMessage(ui::TBM_GETRANGEMIN));
    const auto rangeMax = static_cast<int32_t>(mScaleBar.SendMessage(ui::TBM_GETRANGEMAX));
    // The range goes first, because a track bar holds its position inside the range it has at that
    // moment.
    if (low != rangeMin || high != rangeMax) mScaleBar.SetRange(low, high, true);
    std::pair<float, float> scale{1.0f, 1.0f};
    Helper::SendEvent(EventType::UserInterface, UEC::GetCurrScale, &scale);
    // The inverse of ScaleOf, rounded to the nearest unit: scale 0.5 gives 0.5 / 0.1 · 9 = 45. The
    // horizontal scale stands for both.
    const auto position = static_cast<int32_t>(std::lround(scale.first / delta * static_cast<float>(zoom)));
    if (position != mScaleBar.GetPos()) mScaleBar.SetPos(position);
}

float FaceAdjustPanel::ScaleOf(int32_t position) const {
    const LayoutKeys& keys = LayoutKeys::Get();
    if (position > 0) return static_cast<float>(position) * ScaleBarDelta(keys) / static_cast<float>(ZoomDelta(keys));
    // Never a scale of 0 or below: the window's smallest one.
    std::pair<float, float> bounds{1.0f, 1.0f};
    // Position 0 occurs when the smallest scale is below one delta: with a minimum of 0.05 and a
    // delta of 0.1 the range starts at 0, and this returns 0.05.
    Helper::SendEvent(EventType::UserInterface, UEC::GetMinMaxScale, &bounds);
    return bounds.first > 0.0f ? bounds.first : kDefaultScaleBarDelta;
}

win::LRESULT FaceAdjustPanel::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // The slider, the image window's mouse wheel and ZoomStep all arrive here. The high word is
    // read as a signed 16-bit position and matters just for thumb tracking.
    if (message == ui::WM_VSCROLL) {
        OnVScroll(win::LOWORD(wParam), static_cast<int16_t>(win::HIWORD(wParam)));
        return 0;
    }
    return PanelWnd::WindowProc(message, wParam, lParam);
}

void FaceAdjustPanel::OnVScroll(win::UINT code, int32_t position) {
    if (!mScaleBar.GetSafeHwnd()) return;
    TV_LOG_INFO("mScaleBar.GetPos()=" << mScaleBar.GetPos() << " nSBCode=" << code << " nPos=" << position);
    const auto rangeMin = static_cast<int32_t>(mScaleBar.SendMessage(ui::TBM_GETRANGEMIN));
    const auto rangeMax = static_cast<int32_t>(mScaleBar.SendMessage(ui::TBM_GETRANGEMAX));
    const int32_t current = mScaleBar.GetPos();
    // Above a scale of 2 a line counts once per whole scale, so that a step on a large photo shows.
    const int64_t step = int64_t{mLineStep} * std::max(1, static_cast<int32_t>(std::min(ScaleOf(current), 1e6f)));
    switch (code) {
        case ui::SB_LINEUP:
            // The test uses the plain line step, the move the multiplied one, cut off at the
            // range's end. At position 315 (scale 3.5) with a line step of 9 the move is 27, to
            // 288; at position 12 in a range that starts at 9 nothing moves.
            if (current - mLineStep >= rangeMin) {
                mScaleBar.SetPos(static_cast<int32_t>(std::max<int64_t>(rangeMin, current - step)));
            }
            break;
        case ui::SB_LINEDOWN:
            if (current + mLineStep <= rangeMax) {
                mScaleBar.SetPos(static_cast<int32_t>(std::min<int64_t>(rangeMax, current + step)));
            }
            break;
        case ui::TB_THUMBTRACK: mScaleBar.SetPos(position); break;
        default: break;
    }
    // Read back from the slider, so the event carries the position the control really took. It
    // goes out for other codes and blocked steps as well.
    float scale = ScaleOf(mScaleBar.GetPos());
    Helper::SendEvent(EventType::UserInterface, UEC::SetScaleFace, &scale);
}

void FaceAdjustPanel::ZoomStep(win::WPARAM code) {
    // One unit instead of the wheel's whole delta. SendMessage returns after OnVScroll has run, so
    // the full step can be restored right after it; a posted message would meet the restored
    // value.
    mLineStep = 1;
    SendMessage(ui::WM_VSCROLL, code, 0);
    mLineStep = ZoomDelta(LayoutKeys::Get());
}

bool FaceAdjustPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    // OffsetFace carries a distance with y pointing down, the same form the image window sends
    // while the photo is dragged.
    const int32_t distance = LayoutKeys::Get().OFFSET_DISTANCE;
    win::POINT offset{0, 0};
    switch (win::LOWORD(wParam)) {
        case kUpId: offset = {0, -distance}; break;
        case kLeftId: offset = {-distance, 0}; break;
        case kRightId: offset = {distance, 0}; break;
        case kDownId: offset = {0, distance}; break;
        case kResetAllId: Helper::SendEvent(EventType::UserInterface, UEC::ResetAllFace); return true;
        case kResetPositionId: Helper::SendEvent(EventType::UserInterface, UEC::ResetOffsetFace); return true;
        case kSelectPhotoId: OnSelectUserPhotoBtnClick(); return true;
        case kZoomInId: ZoomStep(ui::SB_LINEUP); return true;
        case kZoomOutId: ZoomStep(ui::SB_LINEDOWN); return true;
        default: return PanelWnd::OnCommand(wParam, lParam);
    }
    Helper::SendEvent(EventType::UserInterface, UEC::OffsetFace, &offset);
    return true;
}

void FaceAdjustPanel::OnSelectUserPhotoBtnClick() {
    // The process's working directory stays: the transfer workers run meanwhile.
    ui::FileDialog dialog(true, "", "", ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                          Helper::LoadResourceString(kFilterStringId), GetSafeHwnd());
    if (const ConfigInstance* config = ConfigInstance::GetInstance()) dialog.SetInitialFolder(config->GetAppDirectory());
    // On cancel no event goes out.
    if (dialog.DoModal() != ui::IDOK) return;
    std::string path = dialog.GetPathName();
    // path lives until this method ends, so a handler that needs it later has to copy it.
    Helper::SendEvent(EventType::UserInterface, UEC::SelectUserPhoto, &path);
}

}  // namespace tavlin
