#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "library/client/ui/CursorButton.h"
#include "library/client/ui/PanelWnd.h"
#include "library/common/IEventHandler.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

namespace tavlin {

class IItemDragManager;
class PageButtonPanel;
class ThumbnailWnd;

// The pool of idle thumbnail cells that every material panel borrows from and gives back, so cells
// are made once and reused across pages, tabs and panels. Owns the idle cells only; a cell lent to
// a panel is the panel's until it comes back. Main thread only.
class MaterialWndManager {
public:
    explicit MaterialWndManager(IItemDragManager* dragManager) : mItemDragManager(dragManager) {}
    ~MaterialWndManager();
    MaterialWndManager(const MaterialWndManager&) = delete;
    MaterialWndManager& operator=(const MaterialWndManager&) = delete;

    // The last idle cell, made first when none is idle.
    ThumbnailWnd* Acquire();
    // Hides the cell and parks it under the studio window (its window goes when there is none).
    bool Release(ThumbnailWnd* cell);

    size_t IdleCount() const { return mIdleWnds.size(); }
    // Cells made since construction.
    size_t CreatedCount() const { return mCreated; }

private:
    ThumbnailWnd* CreateThumbnailWnd();

    std::deque<ThumbnailWnd*> mIdleWnds;
    IItemDragManager* mItemDragManager;
    size_t mCreated = 0;
};

// The line above the grid: the current category's name and, in the backpack, the "show all" box.
class MaterialCaptionPanel : public PanelWnd, public IEventHandler {
public:
    static constexpr win::UINT kCaptionId = 1, kFilterId = 2;

    MaterialCaptionPanel();
    ~MaterialCaptionPanel() override;
    std::string_view GetRuntimeClassName() const override { return "MaterialCaptionPanel"; }

    void Handle(Event* event) override;
    void UpdateCaption(Event* event);
    void UpdatePackCaption(Event* event);

    ui::Static& GetCaptionStatic() { return mCaptionStatic; }
    CursorButton* GetFilterButton() const { return mFilterBtn.get(); }

    bool mIsFilterBtn = false;

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    ui::Static mCaptionStatic;
    std::unique_ptr<CursorButton> mFilterBtn;
    gdi::Font mFont;
};

// The grid of thumbnail cells of one page, lent by the pool; a tips line instead when the page is
// empty. Cells a shorter page does not need stay held and hidden.
class MaterialItemsPanel : public PanelWnd, public IEventHandler {
public:
    static constexpr win::UINT kTipsId = 1, kThumbnailPanelId = 2;
    static constexpr int32_t kCellSkinId = 22;
    static constexpr int32_t kTipsSkinId = 93;

    // Asks the studio window logic for the pool.
    MaterialItemsPanel();
    ~MaterialItemsPanel() override;
    std::string_view GetRuntimeClassName() const override { return "MaterialItemsPanel"; }

    void Handle(Event* event) override;
    void AdjustThumbnailWnds(int32_t kind, int32_t count);
    void UpdateItemInfoList(int32_t kind, Event* event);
    void OnUpdateScriptList(Event* event);
    void DisableThumbnails(Event* event);
    void UpdateTips(int32_t kind);
    // The cells go back to the pool.
    void ReleaseThumbnailWnds();

    const std::vector<ThumbnailWnd*>& GetThumbnailWnds() const { return mThumbnailWnds; }
    PanelWnd* GetThumbnailPanel() const { return mThumbnailPanel.get(); }
    ui::Static& GetTipsStatic() { return mTipsStatic; }
    MaterialWndManager* GetPool() const { return mPool; }

    int32_t mColumns = 3;
    int32_t mRows = 3;

protected:
    void CreateChildren() override;
    void DestroyChildren() override;
    void OnSize(win::UINT type, int cx, int cy) override;

private:
    bool CreateThumbnail(ThumbnailWnd* cell, int32_t kind, int32_t index);
    // The current backpack half (category id), asked of the category logic.
    static int32_t CurrentCategoryId();

    std::vector<ThumbnailWnd*> mThumbnailWnds;
    std::unique_ptr<PanelWnd> mThumbnailPanel;
    ui::Static mTipsStatic;
    MaterialWndManager* mPool = nullptr;
};

// The studio's browser of one page of materials: caption line, grid and page buttons, all three
// redrawn from the category logic's list events.
class MaterialPanel : public PanelWnd {
public:
    static constexpr win::UINT kCaptionPanelId = 1, kItemsPanelId = 2, kPageButtonPanelId = 3;
    static constexpr int32_t kCaptionSkinId = 19, kItemsSkinId = 20, kPageButtonSkinId = 21;

    MaterialPanel();
    ~MaterialPanel() override;
    std::string_view GetRuntimeClassName() const override { return "MaterialPanel"; }

    void MoveItemsPanel(const win::RECT& rect);
    void MovePageButtonPanel(const win::RECT& rect);
    void MoveCaptionPanel(const win::RECT& rect);
    // Takes effect at the next list.
    void SetItemsGrid(int32_t rows, int32_t columns);

    MaterialCaptionPanel& GetCaptionPanel() { return *mCaptionPanel; }
    MaterialItemsPanel& GetItemsPanel() { return *mItemsPanel; }
    PageButtonPanel& GetPageButtonPanel() { return *mPageButtonPanel; }

    // Set before the window is made.
    bool mWithFilterBtn = false;

protected:
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    std::unique_ptr<MaterialItemsPanel> mItemsPanel;
    std::unique_ptr<PageButtonPanel> mPageButtonPanel;
    std::unique_ptr<MaterialCaptionPanel> mCaptionPanel;
};

// Makes the studio window logic create its cell pool from this library. Called once at start.
void InstallMaterialWndPool();

}  // namespace tavlin
