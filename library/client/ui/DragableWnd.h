#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Wnd.h"

namespace tavlin {

class DragableWnd;

// The drag manager of the studio as the draggable windows reach it.
class IItemDragManager {
public:
    virtual ~IItemDragManager() = default;
    // False when the drag is refused.
    virtual bool BeginDrag(DragableWnd* window, int32_t dragType) = 0;
    virtual void CancelDrag(DragableWnd* window, int32_t dragType) = 0;
    // False when the point takes no drop; screen coordinates.
    virtual bool DragMove(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) = 0;
    virtual void Drop(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) = 0;
};

// A child window the user presses and drags: a move of more than 4 pixels on one axis with the
// button held starts a drag (when the manager agrees), a floating drag image follows the mouse,
// and the release drops it; every step goes to the drag manager.
class DragableWnd : public ui::Wnd {
public:
    static constexpr uint32_t kHandCursor = 32649;
    static constexpr uint32_t kArrowCursor = 32512;
    static constexpr int32_t kDragThreshold = 4;
    enum DragState : int32_t { Idle = 0, Pressed = 1, Dragging = 2 };

    explicit DragableWnd(IItemDragManager* manager) : mDragManager(manager) {}
    std::string_view GetRuntimeClassName() const override { return "DragableWnd"; }

    virtual void CancelDrag();
    // Client coordinates of the press.
    virtual bool BeginDrag(int32_t x, int32_t y);
    // Screen coordinates from here on.
    virtual bool DragMove(int32_t x, int32_t y);
    virtual void DragCancelled();
    virtual void DragDropped(int32_t x, int32_t y);
    virtual void OnPress(int32_t, int32_t) {}
    virtual void OnMouseEnter() {}
    void OnMouseLeave() override {}
    // False makes the window inert.
    virtual bool CanDrag() { return true; }
    // The floating window that follows the mouse (created with new; the drag owns it).
    virtual ui::Wnd* CreateDragImage() = 0;

    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

    DragState GetDragState() const { return mDragState; }
    ui::Wnd* GetDragImage() const { return mDragImage.get(); }

protected:
    int32_t mDragType = 1;

private:
    void OnButtonDown(win::POINT point);
    void OnDragMove(win::POINT point);
    void OnButtonUp(win::POINT point);
    bool OnCursor(win::HWND hwnd, win::UINT hitTest);
    void OnLeave();
    void DestroyDragImage();
    win::POINT ToScreen(win::POINT point) const;
    void Redraw();

    DragState mDragState = Idle;
    IItemDragManager* mDragManager;
    win::POINT mPressPoint{0, 0};
    win::POINT mGrabOffset{0, 0};
    std::unique_ptr<ui::Wnd> mDragImage;
    bool mHovering = false;
};

// Base of the drop targets; the drag manager calls these hooks, all empty here.
class DropableWnd : public ui::Wnd {
public:
    std::string_view GetRuntimeClassName() const override { return "DropableWnd"; }

    virtual void OnDragBegin(DragableWnd*, int32_t) {}
    virtual void OnDragOver(DragableWnd*, int32_t, int32_t, int32_t) {}
    virtual void OnDragCancel(DragableWnd*, int32_t) {}
    virtual void OnDrop(DragableWnd*, int32_t, int32_t, int32_t) {}
};

}  // namespace tavlin
