/*
 * Shows cached pictures in a layered window at a constant alpha and builds a four-state push
 * button on top of that. SetCacheSkin cuts one strip into frames, UpdateFrame of the derived class
 * picks one and UpdateFrameImage pushes it. The button's state value is also the index of its
 * frame, so its mouse handlers set mState first and then call UpdateFrame. The skin has to be set
 * before the first push, since the button asserts that four frames are cached.
 */
#include "library/client/ui/TransparentFrameWnd.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "library/client/ui/WndMethod.h"
#include "library/common/Assert.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/win/Constants.h"

namespace tavlin {

TransparentFrameWnd::~TransparentFrameWnd() { mCacheImages.clear(); }

void TransparentFrameWnd::SetAlpha(float percent) {
    mAlpha = std::clamp(percent, 0.0f, 100.0f);
    UpdateFrame(GetAlphaByte());
}

// The fraction is cut off, so 50 % gives 127 and 100 % gives 255.
uint8_t TransparentFrameWnd::GetAlphaByte() const { return static_cast<uint8_t>(mAlpha * 255 / 100); }

void TransparentFrameWnd::MoveTo(win::POINT point) { WndMethod::MoveTo(GetSafeHwnd(), point.x, point.y); }

win::POINT TransparentFrameWnd::GetPosition() {
    const win::RECT rect = GetWindowRect();
    return win::POINT{rect.left, rect.top};
}

bool TransparentFrameWnd::SetCacheSkin(int32_t colorSkinId, int32_t maskSkinId, gdi::Size size, int32_t count) {
    // The old frames go first, so a failure further down leaves the cache empty or holding just
    // the frames cut so far.
    mCacheImages.clear();
    gdi::Image strip;
    if (!strip.Create(size.cx, size.cy, 32, gdi::Image::createAlphaChannel)) {
        TV_LOG_ERROR("create image fail");
        TV_ASSERT(0);
        return false;
    }
    if (!WndMethod::SkinBkDrawImage(colorSkinId, maskSkinId, strip)) {
        TV_LOG_ERROR("skin failedGet ");
        TV_ASSERT(0);
        return false;
    }
    if (count <= 0) return true;
    // Integer division: a strip 103 rows high with 4 frames gives 25 rows each, frame 2 starts at
    // row 50, and the last 3 rows are not used.
    const int32_t frameHeight = size.cy / count;
    for (int32_t i = 0; i < count; ++i) {
        auto frame = std::make_unique<gdi::Image>();
        if (!frame->Create(size.cx, frameHeight, 32, gdi::Image::createAlphaChannel)) return false;
        strip.BitBlt(*frame->GetDC(), 0, 0, size.cx, frameHeight, 0, i * frameHeight, gdi::SRCCOPY);
        frame->ReleaseDC();
        mCacheImages.push_back(std::move(frame));
    }
    return true;
}

void TransparentFrameWnd::UpdateFrameImage(uint8_t alpha, gdi::Image& image) {
    if (!PushImage(image, alpha)) TV_LOG_ERROR("updatelaywnd fail");
}

void TransparentFrameWnd::UpdateCacheFrame(uint8_t alpha, size_t index) {
    if (index < mCacheImages.size()) UpdateFrameImage(alpha, *mCacheImages[index]);
}

TransparentFrameButton::~TransparentFrameButton() { mClickCallback = nullptr; }

bool TransparentFrameButton::SetCacheSkin(int32_t colorSkinId, int32_t maskSkinId, gdi::Size size) {
    return TransparentFrameWnd::SetCacheSkin(colorSkinId, maskSkinId, size, ButtonState::Num);
}

void TransparentFrameButton::UpdateFrame(uint8_t alpha) {
    TV_ASSERT(mCacheImages.size() == ButtonState::Num);
    UpdateCacheFrame(alpha, mState);
}

win::LRESULT TransparentFrameButton::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_MOUSEHOVER) {
        OnMouseHover();
        // A delivered hover notice ends its tracking, so it is requested again to get the next
        // one.
        Track(win::TME_HOVER);
        return 1;
    }
    if (message == win::WM_MOUSELEAVE) {
        if (mState != ButtonState::Disabled) {
            win::SetCursor(Helper::GetCursor(kArrowCursor));
            OnMouseLeave();
        }
        return 1;
    }
    return TransparentFrameWnd::WindowProc(message, wParam, lParam);
}

void TransparentFrameButton::OnMouseEnter() {
    mState = ButtonState::Hover;
    mHover = true;
    UpdateFrame(GetAlphaByte());
}

void TransparentFrameButton::OnMouseLeave() {
    mState = ButtonState::Normal;
    mHover = false;
    UpdateFrame(GetAlphaByte());
}

void TransparentFrameButton::Track(win::DWORD flags) {
    win::TRACKMOUSEEVENT track;
    track.dwFlags = flags;
    track.hwndTrack = GetSafeHwnd();
    track.dwHoverTime = win::HOVER_DEFAULT;
    win::TrackMouseEvent(&track);
}

bool TransparentFrameButton::OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) {
    if (hwnd != GetSafeHwnd() || hitTest != win::HTCLIENT || mState == ButtonState::Disabled)
        return TransparentFrameWnd::OnSetCursor(hwnd, hitTest, message);
    win::SetCursor(Helper::GetCursor(kHandCursor));
    // WM_SETCURSOR comes with every mouse move; mHover lets the first one after a leave start the
    // tracking and change the look.
    if (mHover) return true;
    Track(win::TME_LEAVE);
    Track(win::TME_HOVER);
    OnMouseEnter();
    return true;
}

win::LRESULT TransparentFrameButton::OnNcHitTest(win::POINT screenPoint) {
    // The whole window rectangle answers as client area, which OnSetCursor requires before it
    // treats the cursor as being over the button.
    if (GetWindowRect().Contains(screenPoint)) return win::HTCLIENT;
    return TransparentFrameWnd::OnNcHitTest(screenPoint);
}

void TransparentFrameButton::OnLButtonDown(win::UINT, win::POINT point) {
    if (mState == ButtonState::Disabled || !GetClientRect().Contains(point)) return;
    mPressed = true;
    mState = ButtonState::Pressed;
    // With the capture the button also receives a release outside its rectangle; OnLButtonUp
    // relies on this to end the press.
    win::SetCapture(GetSafeHwnd());
    UpdateFrame(GetAlphaByte());
}

void TransparentFrameButton::OnLButtonUp(win::UINT, win::POINT point) {
    if (mState == ButtonState::Disabled) return;
    // Another window took the capture during the press, so the press is dropped and no click
    // follows.
    if (win::GetCapture() != GetSafeHwnd()) {
        mState = ButtonState::Normal;
        mPressed = false;
    }
    win::ReleaseCapture();
    mState = GetClientRect().Contains(point) ? ButtonState::Hover : ButtonState::Normal;
    // Reads and resets the press in one step, before the callback runs; a release without a
    // preceding press therefore clicks nothing.
    const bool clicked = std::exchange(mPressed, false);
    UpdateFrame(GetAlphaByte());
    // Last, from a copy: the callback may delete the button.
    if (clicked && mClickCallback) {
        const std::function<void()> callback = mClickCallback;
        callback();
    }
}

}  // namespace tavlin
