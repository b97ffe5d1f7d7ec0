#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Wnd.h"

namespace tavlin {

class DragManager;

// Whatever wants to hear a drag manager's drags. Points are client coordinates of the dragged
// window; dx and dy are screen-pixel moves since the previous call.
class DragListener {
public:
    virtual ~DragListener() = default;
    virtual void DragBegin(win::POINT point) = 0;
    virtual void DragEnd(win::POINT point) = 0;
    virtual void DragMove(int32_t dx, int32_t dy) = 0;
};

// One state of a drag manager; points are client coordinates of the manager window.
class SoundTrackState {
public:
    SoundTrackState(DragManager& manager, int32_t type) : mManager(manager), mType(type) {}
    virtual ~SoundTrackState() = default;
    virtual void OnEnter() = 0;
    virtual void OnLButtonUp(win::POINT point) = 0;
    virtual void OnLButtonDown(win::POINT point) = 0;
    virtual void OnMouseMove(win::POINT point) = 0;
    int32_t GetType() const { return mType; }

protected:
    DragManager& mManager;
    int32_t mType;
};

// Waits for a press: captures the mouse and prepares.
class NoDraggingState : public SoundTrackState {
public:
    explicit NoDraggingState(DragManager& manager);
    void OnEnter() override;
    void OnLButtonUp(win::POINT) override {}
    void OnLButtonDown(win::POINT point) override;
    void OnMouseMove(win::POINT) override {}
};

// The button is down; the first move to another pixel starts the drag, a release is a plain click.
class PrepareForDraggingState : public SoundTrackState {
public:
    explicit PrepareForDraggingState(DragManager& manager);
    void OnEnter() override;
    void OnLButtonUp(win::POINT point) override;
    void OnLButtonDown(win::POINT point) override;
    void OnMouseMove(win::POINT point) override;

private:
    win::POINT mPressPoint{0, 0};
};

// Reports each move in screen pixels (the dragged window moves under the mouse) and the release.
class DraggingState : public SoundTrackState {
public:
    explicit DraggingState(DragManager& manager);
    void OnEnter() override;
    void OnLButtonUp(win::POINT point) override;
    void OnLButtonDown(win::POINT point) override;
    void OnMouseMove(win::POINT point) override;

private:
    win::POINT mLastPoint{0, 0};  // screen coordinates
};

// A window that turns its mouse messages into drags for its listeners: no dragging, prepare for
// dragging (pressed, not moved) and dragging. A drag starts at the first move after a press that
// lands on another pixel; that move itself is not reported. The drag-enabled flag is only read by
// listeners. Listeners are not owned and must outlive the window or never be called after they go.
// Main thread only.
class DragManager : public ui::Wnd {
public:
    enum StateType : int32_t { NoDragging = 0, PrepareForDragging = 1, Dragging = 2 };

    DragManager() = default;
    ~DragManager() override;
    std::string_view GetRuntimeClassName() const override { return "DragManager"; }

    // A child of a class without styles, brush or cursor; the states are made once it exists.
    bool Create(const std::string& windowName, win::DWORD style, const win::RECT& rect, ui::Wnd* parent, win::UINT id);

    // 0, 1 or 2 makes that state current, other values keep it; the current state is entered again.
    virtual void ChangeState(int32_t type);
    virtual void FireDragBegin(win::POINT point);
    virtual void FireDragEnd(win::POINT point);
    virtual void FireDragMove(int32_t dx, int32_t dy);
    void AddListener(DragListener* listener);

    win::POINT GetPoint() const { return mPoint; }
    void SetPoint(win::POINT point) { mPoint = point; }
    SoundTrackState* GetState() const { return mState; }
    bool IsDragEnabled() const { return mDragEnabled; }
    void SetDragEnabled(bool enabled) { mDragEnabled = enabled; }

protected:
    virtual void InitStates();
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    void OnLButtonUp(win::UINT flags, win::POINT point) override;
    void OnMouseMove(win::UINT flags, win::POINT point) override;
    void OnDestroy() override;

private:
    void DeleteStates();

    win::POINT mPoint{0, 0};
    SoundTrackState* mState = nullptr;
    std::array<std::unique_ptr<SoundTrackState>, 3> mStates;  // by type
    std::vector<DragListener*> mListeners;
    bool mDragEnabled = true;
};

}  // namespace tavlin
