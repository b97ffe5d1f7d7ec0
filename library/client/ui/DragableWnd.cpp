/*
 * Turns mouse messages into a drag with three states. A press captures the mouse and moves Idle to
 * Pressed, a move past the threshold asks the manager and enters Dragging, and a release or cancel
 * returns to Idle. While dragging, each move goes to the manager and shifts the floating image. A
 * separate hover flag pairs the enter and leave hooks.
 */
#include "library/client/ui/DragableWnd.h"

#include <cstdlib>

#include "library/common/Helper.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

constexpr win::POINT kNoPress{-1000, -1000};
constexpr win::UINT kRedrawNow = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW;

win::POINT PointOf(win::LPARAM lParam) { return win::POINT{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)}; }

}  // namespace

void DragableWnd::CancelDrag() {
    if (mDragState != Dragging) return;
    DragCancelled();
    mDragState = Idle;
    win::ReleaseCapture();
}

bool DragableWnd::BeginDrag(int32_t, int32_t) {
    // The manager is asked first, so a refused drag never creates an image. CreateDragImage may
    // return null; the drag then runs without one.
    if (!mDragManager || !mDragManager->BeginDrag(this, mDragType)) return false;
    mDragImage.reset(CreateDragImage());
    return true;
}

bool DragableWnd::DragMove(int32_t x, int32_t y) {
    const bool allowed = mDragManager && mDragManager->DragMove(this, x, y, mDragType);
    if (mDragImage) {
        const win::HWND image = mDragImage->GetSafeHwnd();
        // The image keeps the grabbed point under the mouse: with a grab offset of (10, 6) and the
        // mouse at (210, 106), its corner goes to (200, 100). It moves even while hidden, so it
        // reappears in the right place.
        win::SetWindowPos(image, nullptr, x - mGrabOffset.x, y - mGrabOffset.y, 0, 0,
                          win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        const bool visible = mDragImage->IsWindowVisible();
        if (visible && !allowed) mDragImage->ShowWindow(win::SW_HIDE);
        if (!visible && allowed) mDragImage->ShowWindow(win::SW_SHOW);
    }
    return allowed;
}

void DragableWnd::DragCancelled() {
    DestroyDragImage();
    if (mDragManager) mDragManager->CancelDrag(this, mDragType);
}

void DragableWnd::DragDropped(int32_t x, int32_t y) {
    // The image goes before the manager handles the drop, so it no longer covers the target.
    DestroyDragImage();
    if (mDragManager) mDragManager->Drop(this, x, y, mDragType);
}

void DragableWnd::DestroyDragImage() {
    if (!mDragImage) return;
    mDragImage->DestroyWindow();
    mDragImage.reset();
}

// Cases that break still pass the message to the base class; those that return 1 end its handling
// here.
win::LRESULT DragableWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
        case win::WM_LBUTTONDOWN: OnButtonDown(PointOf(lParam)); break;
        case win::WM_MOUSEMOVE:
            if (!CanDrag()) {
                const win::LRESULT result = ui::Wnd::WindowProc(message, wParam, lParam);
                mDragState = Idle;
                return result;
            }
            OnDragMove(PointOf(lParam));
            break;
        case win::WM_LBUTTONUP: OnButtonUp(PointOf(lParam)); break;
        case win::WM_SETCURSOR:
            if (OnCursor(reinterpret_cast<win::HWND>(wParam), win::LOWORD(lParam))) return 1;
            break;
        case win::WM_MOUSELEAVE: OnLeave(); return 1;
        case win::WM_CANCELMODE:
            if (mDragState == Dragging) CancelDrag();
            else OnMouseLeave();
            return 1;
        default: break;
    }
    return ui::Wnd::WindowProc(message, wParam, lParam);
}

void DragableWnd::OnButtonDown(win::POINT point) {
    if (!CanDrag()) return;
    SetFocus();
    // A second press during a press or drag changes nothing but the focus.
    if (mDragState != Idle) return;
    mDragState = Pressed;
    // With the capture, moves and the release arrive even when the mouse has left the window.
    win::SetCapture(GetSafeHwnd());
    mPressPoint = point;
    const win::POINT screen = ToScreen(point);
    OnPress(screen.x, screen.y);
}

void DragableWnd::OnDragMove(win::POINT point) {
    // A press at x 20 stays a press up to x 24 and becomes a drag at x 25; either axis is enough.
    if (mDragState == Pressed &&
        (std::abs(point.x - mPressPoint.x) > kDragThreshold || std::abs(point.y - mPressPoint.y) > kDragThreshold)) {
        mPressPoint = kNoPress;
        if (BeginDrag(point.x, point.y)) {
            mGrabOffset = point;
            win::SetCapture(GetSafeHwnd());
            mDragState = Dragging;
        } else {
            // After a refusal further moves do nothing; the user has to press again.
            mDragState = Idle;
            win::ReleaseCapture();
        }
    }
    if (mDragState == Dragging) {
        const win::POINT screen = ToScreen(point);
        DragMove(screen.x, screen.y);
    }
}

void DragableWnd::OnButtonUp(win::POINT point) {
    if (mDragState == Dragging) {
        const win::POINT screen = ToScreen(point);
        // The drop runs before the state returns to Idle, so the manager still sees Dragging
        // during it.
        DragDropped(screen.x, screen.y);
        mDragState = Idle;
        win::ReleaseCapture();
    } else if (mDragState == Pressed) {
        mDragState = Idle;
        win::ReleaseCapture();
    }
}

bool DragableWnd::OnCursor(win::HWND hwnd, win::UINT hitTest) {
    if (hwnd != GetSafeHwnd() || hitTest != win::HTCLIENT || !CanDrag()) return false;
    win::SetCursor(Helper::GetCursor(kHandCursor));
    if (!mHovering) {
        // Leave tracking reports once and then ends, so it is armed on each entry; OnLeave clears
        // mHovering to allow the next one.
        win::TRACKMOUSEEVENT track;
        track.dwFlags = win::TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        win::TrackMouseEvent(&track);
        mHovering = true;
        // The hook runs before the repaint, so whatever it changes shows at once.
        OnMouseEnter();
        Redraw();
    }
    return true;
}

void DragableWnd::OnLeave() {
    win::SetCursor(Helper::GetCursor(kArrowCursor));
    mHovering = false;
    OnMouseLeave();
    Redraw();
}

win::POINT DragableWnd::ToScreen(win::POINT point) const {
    win::ClientToScreen(GetSafeHwnd(), &point);
    return point;
}

void DragableWnd::Redraw() { win::RedrawWindow(GetSafeHwnd(), nullptr, kRedrawNow); }

}  // namespace tavlin
