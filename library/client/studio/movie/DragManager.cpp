/*
 * Turns a window's mouse messages into drag begin, move and end calls by passing them to one
 * current state object. A press leads from no dragging to preparing, the first real move to
 * dragging, and a release back to the start. The states hand the mouse position on through the
 * manager's point, so SetPoint has to come before ChangeState, whose OnEnter reads it.
 */
#include "library/client/studio/movie/DragManager.h"

#include <algorithm>

#include "library/common/Logger.h"
#include "platform/win/Window.h"

namespace tavlin {

// States.

NoDraggingState::NoDraggingState(DragManager& manager) : SoundTrackState(manager, DragManager::NoDragging) {}

void NoDraggingState::OnEnter() {
    // The check keeps a capture that another window has taken since.
    if (win::GetCapture() == mManager.GetSafeHwnd()) win::ReleaseCapture();
}

void NoDraggingState::OnLButtonDown(win::POINT point) {
    TV_LOG_FUNC();
    TV_LOG_DEBUG(TV_NV(point.x) << TV_NV(point.y));
    // With the capture, moves and the release still arrive when the mouse leaves the window.
    win::SetCapture(mManager.GetSafeHwnd());
    mManager.SetPoint(point);
    mManager.ChangeState(DragManager::PrepareForDragging);
}

PrepareForDraggingState::PrepareForDraggingState(DragManager& manager)
    : SoundTrackState(manager, DragManager::PrepareForDragging) {}

void PrepareForDraggingState::OnEnter() { mPressPoint = mManager.GetPoint(); }

void PrepareForDraggingState::OnLButtonUp(win::POINT) {
    TV_LOG_FUNC();
    mManager.ChangeState(DragManager::NoDragging);
}

void PrepareForDraggingState::OnLButtonDown(win::POINT) { TV_LOG_DEBUG("nothing to do"); }

void PrepareForDraggingState::OnMouseMove(win::POINT point) {
    // Windows can send a mouse move although the mouse stands still; such a message must not turn
    // a click into a drag.
    if (point.x == mPressPoint.x && point.y == mPressPoint.y) {
        TV_LOG_DEBUG("no move");
        return;
    }
    mManager.SetPoint(point);
    mManager.ChangeState(DragManager::Dragging);
}

DraggingState::DraggingState(DragManager& manager) : SoundTrackState(manager, DragManager::Dragging) {}

void DraggingState::OnEnter() {
    mLastPoint = mManager.GetPoint();
    mManager.FireDragBegin(mLastPoint);
    // Listeners get the start in client coordinates, so the conversion for the later differences
    // comes after the call.
    win::ClientToScreen(mManager.GetSafeHwnd(), &mLastPoint);
}

void DraggingState::OnLButtonUp(win::POINT point) {
    // The listeners are told before the state changes, so GetState still reports Dragging during
    // DragEnd.
    mManager.FireDragEnd(point);
    mManager.ChangeState(DragManager::NoDragging);
}

void DraggingState::OnLButtonDown(win::POINT) { TV_LOG_DEBUG("nothing to do"); }

void DraggingState::OnMouseMove(win::POINT point) {
    // Client coordinates would hide the move when the window follows the mouse. With the window at
    // 100 and the mouse at client 10, the screen position is 110; once both have moved by 5, the
    // client position is still 10 but the screen gives 115, so dx is 5.
    win::ClientToScreen(mManager.GetSafeHwnd(), &point);
    const int32_t dx = point.x - mLastPoint.x;
    const int32_t dy = point.y - mLastPoint.y;
    TV_LOG_DEBUG(TV_NV(dx) << TV_NV(dy));
    // Stored before the listeners run, so a move handled during their calls is measured from here
    // and not counted twice.
    mLastPoint = point;
    mManager.FireDragMove(dx, dy);
}

// Manager.

DragManager::~DragManager() {
    if (GetSafeHwnd()) DestroyWindow();
    DeleteStates();
}

bool DragManager::Create(const std::string& windowName, win::DWORD style, const win::RECT& rect, ui::Wnd* parent,
                         win::UINT id) {
    if (!CreateEx(0, ui::AfxRegisterWndClass(0), windowName, style, rect, parent ? parent->GetSafeHwnd() : nullptr,
                  id)) {
        return false;
    }
    // Messages sent during creation find no current state and go to the base class alone.
    InitStates();
    return true;
}

void DragManager::InitStates() {
    mStates[Dragging] = std::make_unique<DraggingState>(*this);
    mStates[NoDragging] = std::make_unique<NoDraggingState>(*this);
    mStates[PrepareForDragging] = std::make_unique<PrepareForDraggingState>(*this);
    mState = mStates[NoDragging].get();
}

void DragManager::ChangeState(int32_t type) {
    if (type >= NoDragging && type <= Dragging && mStates[static_cast<size_t>(type)]) {
        mState = mStates[static_cast<size_t>(type)].get();
    }
    // This runs for an unknown type too: ChangeState(7) while preparing takes the manager's point
    // as the new press point.
    if (mState) mState->OnEnter();
}

void DragManager::FireDragBegin(win::POINT point) {
    // A copy is walked, so a listener added during the calls cannot invalidate the loop; it hears
    // the next event.
    const std::vector<DragListener*> listeners = mListeners;
    for (DragListener* listener : listeners) listener->DragBegin(point);
}

void DragManager::FireDragEnd(win::POINT point) {
    const std::vector<DragListener*> listeners = mListeners;
    for (DragListener* listener : listeners) listener->DragEnd(point);
}

void DragManager::FireDragMove(int32_t dx, int32_t dy) {
    const std::vector<DragListener*> listeners = mListeners;
    for (DragListener* listener : listeners) listener->DragMove(dx, dy);
}

void DragManager::AddListener(DragListener* listener) {
    if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end()) {
        mListeners.push_back(listener);
    }
}

void DragManager::OnLButtonDown(win::UINT flags, win::POINT point) {
    if (mState) mState->OnLButtonDown(point);
    ui::Wnd::OnLButtonDown(flags, point);
}

void DragManager::OnLButtonUp(win::UINT flags, win::POINT point) {
    if (mState) mState->OnLButtonUp(point);
    ui::Wnd::OnLButtonUp(flags, point);
}

void DragManager::OnMouseMove(win::UINT flags, win::POINT point) {
    if (mState) mState->OnMouseMove(point);
    ui::Wnd::OnMouseMove(flags, point);
}

void DragManager::OnDestroy() {
    if (win::GetCapture() == GetSafeHwnd()) win::ReleaseCapture();
    DeleteStates();
    ui::Wnd::OnDestroy();
}

void DragManager::DeleteStates() {
    // Cleared before the objects go, because the mouse handlers test this pointer. A second call,
    // from the destructor after OnDestroy, finds nothing left to delete.
    mState = nullptr;
    for (auto& state : mStates) state.reset();
}

}  // namespace tavlin
