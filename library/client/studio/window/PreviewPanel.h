#pragma once

#include <cstdint>
#include <memory>

#include "library/client/ui/CursorButton.h"
#include "library/client/studio/window/StudioDropTarget.h"
#include "library/client/ui/DragableWnd.h"
#include "library/client/ui/PanelWnd.h"
#include "library/common/IEventHandler.h"
#include "platform/ui/Controls.h"

namespace tavlin {

class ItemInfo;
struct ScriptItemInfo;

// The window the tab's scene logic renders the figure into. A left drag turns the figure
// (UEC::PreviewYaw with the horizontal move over "TurningRatioBase" pixels), a right click resets
// the view, and material pictures dropped on it become "add item" requests. It paints nothing
// itself. Main thread only.
class PreviewWnd : public DropableWnd {
public:
    static constexpr int32_t kDefaultTurningRatioBase = 10;
    static constexpr uint32_t kTurnCursor = 203;
    static constexpr uint32_t kAcceptCursor = 240;
    static constexpr uint32_t kRefuseCursor = 241;
    static constexpr int32_t kMaterialDragType = 0;

    // What a dropped material asks for: the cursor over the window (0 unchanged) and the request
    // (0 none).
    struct DropAnswer {
        uint32_t cursor = 0;
        int32_t request = 0;
    };
    // The answer for a dragged picture's item record and script record (either may be null).
    static DropAnswer AnswerDrop(const ItemInfo* item, const ScriptItemInfo* script);

    PreviewWnd();
    ~PreviewWnd() override;
    std::string_view GetRuntimeClassName() const override { return "PreviewWnd"; }

    virtual bool Create(ui::Wnd* parent, win::UINT id);

    void OnDragOver(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) override;
    void OnDrop(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) override;

    int32_t GetTurningRatioBase() const { return mTurningRatioBase; }
    bool IsDragging() const { return mIsDragging; }

    win::RECT mRect{0, 0, 0, 0};

protected:
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    void OnLButtonUp(win::UINT flags, win::POINT point) override;
    void OnRButtonUp(win::UINT flags, win::POINT point) override;
    void OnMouseMove(win::UINT flags, win::POINT point) override;
    bool OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnDestroy() override;

private:
    // Whether a drag hook's point and type are this window's.
    bool TakesDrag(int32_t x, int32_t y, int32_t dragType) const;

    bool mIsDragging = false;
    int32_t mTurningRatioBase = kDefaultTurningRatioBase;
    win::POINT mLastCursorPos{0, 0};
    StudioDropTarget mDropTarget;
};

// The panel around the preview window: it announces the window (UEC::PreviewWndCreated) and shows
// the member's points balance with a refresh button. The base of the tabs' preview panels, which
// extend its hooks. Main thread only.
class PreviewPanel : public PanelWnd, public IEventHandler {
public:
    static constexpr win::UINT kPreviewWndId = 1;
    static constexpr win::UINT kRefreshButtonId = 2;
    static constexpr win::UINT kTokenTextId = 3;
    static constexpr int32_t kRefreshButtonSkinId = 131;
    static constexpr int32_t kTokenTextSkinId = 30;
    static constexpr int32_t kTokenStringId = 315;

    PreviewPanel();
    ~PreviewPanel() override;
    std::string_view GetRuntimeClassName() const override { return "PreviewPanel"; }

    void SetToken(int32_t points);
    void Handle(Event* event) override;

    PreviewWnd* GetPreviewWnd() const { return mPreviewWnd.get(); }
    const ui::Static& GetTokenText() const { return mTokenText; }
    const CursorButton& GetRefreshButton() const { return mRefreshButton; }

    static void DisableWnd(ui::Wnd& window);
    static void EnableWnd(ui::Wnd& window);
    static void HideWnd(ui::Wnd& window);
    static void ShowWnd(ui::Wnd& window);

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void CreateChildren() override;
    void DestroyChildren() override;
    // Keeps the skin background off the rendered figure.
    void BeforeDrawBk(gdi::Dc* dc) override;
    void OnSetToken(Event* event);

    std::unique_ptr<PreviewWnd> mPreviewWnd;
    CursorButton mRefreshButton;
    ui::Static mTokenText;
};

}  // namespace tavlin
