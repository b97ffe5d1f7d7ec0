/*
 * Animates a small window from a strip of cached images and keeps it beside a scene figure.
 * CreateWnd loads the strip, StartAnimation schedules a repeating task, and each tick of Execute
 * draws the image at mFrame and then advances it. The figure's callbacks move, show and hide the
 * window without touching the task, and the destructor ends the task.
 */
#include "library/client/desktop/PetNotifyMsgWnd.h"

#include <algorithm>

#include "library/client/ui/ImagePiercedWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/win/Constants.h"

namespace tavlin {

PetNotifyMsgWnd::PetNotifyMsgWnd() = default;

PetNotifyMsgWnd::~PetNotifyMsgWnd() { Helper::TerminateTask(mTaskId); }

bool PetNotifyMsgWnd::CreateWnd() {
    if (!Create(win::SIZE{gClientConst.PIERCED_WND_WIDTH, gClientConst.PIERCED_WND_HEIGHT})) return false;
    WndMethod::ResizeTo(GetSafeHwnd(), kSize.cx, kSize.cy);
    // The skin is cut from a strip of 46 by 324 pixels, six frames of height 54. A failed load
    // still returns true: the emptied cache makes UpdateFrame and Execute return early.
    if (!TransparentFrameWnd::SetCacheSkin(kColorSkinId, kMaskSkinId, gdi::Size{kSize.cx, kSize.cy * kFrameCount},
                                           kFrameCount)) {
        mCacheImages.clear();
        TV_LOG_ERROR("no frames");
    }
    return true;
}

void PetNotifyMsgWnd::StartAnimation() {
    ShowWindow(win::SW_SHOWNOACTIVATE);
    SetAlpha(100);
    // Ends a running task first, so that a second start does not leave two tasks advancing mFrame.
    Helper::TerminateTask(mTaskId);
    // An interval of 0 or less becomes 1, because a negative value would turn into a huge one in
    // the unsigned cast.
    const int32_t interval = gSysCfg->GetInt("DebugOption", "PetNotifyMsgWndAnimationInterval", kDefaultInterval);
    mTaskId = Helper::ScheduleTimeTask(this, 0, static_cast<uint32_t>(std::max(interval, 1)));
    WndMethod::SetTopmost(GetSafeHwnd(), true, false);
}

void PetNotifyMsgWnd::Hide() {
    Helper::TerminateTask(mTaskId);
    if (GetSafeHwnd()) ShowWindow(win::SW_HIDE);
}

bool PetNotifyMsgWnd::IsShown() const { return GetSafeHwnd() && IsWindowVisible(); }

void PetNotifyMsgWnd::UpdateFrame(uint8_t alpha) {
    if (mCacheImages.empty()) return;
    UpdateCacheFrame(alpha, mFrame % mCacheImages.size());
}

int32_t PetNotifyMsgWnd::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    // Drops ticks whose id is not the current task's. The empty check also protects the modulo
    // below from dividing by zero.
    if (id == 0 || id != mTaskId || mCacheImages.empty()) return 0;
    UpdateCacheFrame(255, mFrame % mCacheImages.size());
    mFrame = (mFrame + 1) % mCacheImages.size();
    return 0;
}

void PetNotifyMsgWnd::OnSceneSpriteMove(const dx::D3DXVECTOR2&, const dx::D3DXVECTOR2&) {
    if (!mObserved) return;
    dx::D3DXVECTOR2 pop;
    mObserved->GetHeadPopPoint(pop);  // beside the head wherever the figure walks
    // In the work area where the figure walks at its edge.
    const win::RECT area = Helper::GetTopLevelRect();
    const win::RECT rect = WndMethod::GetWindowRect(GetSafeHwnd());
    // The sum is made in 64 bits so that the offset cannot overflow. A pop point at x 100 asks for
    // a left edge of 128 before KeepInside fits it to the area.
    WndMethod::MoveTo(GetSafeHwnd(),
                      WndMethod::KeepInside(int64_t{SceneNameWnd::Round(pop.x)} + kBesideHead.x, rect.Width(),
                                            area.left, area.right),
                      WndMethod::KeepInside(int64_t{SceneNameWnd::Round(pop.y)} + kBesideHead.y, rect.Height(),
                                            area.top, area.bottom));
}

void PetNotifyMsgWnd::OnSceneSpriteShow(bool shown) { ShowWindow(shown ? win::SW_SHOWNOACTIVATE : win::SW_HIDE); }

}  // namespace tavlin
