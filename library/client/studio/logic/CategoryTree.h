#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/TreeItemInfo.h"
#include "library/common/IEventHandler.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/CommonControls.h"

namespace tavlin {

class Event;

// The confirmation the category tree asks for before it leaves a category with unsaved changes:
// shows the question with the kind's caption and dispatches the held event on OK (on Cancel the box
// sends UEC::CancelConfirmBox with it). Filled once at start by the studio window library; while it
// is empty no confirmation is asked.
struct CategoryTreeHooks {
    std::function<void(const std::string& caption, Event* held)> confirmChange;
};

CategoryTreeHooks& GetCategoryTreeHooks();

// The skinned two-level tree of one material kind's categories. Clicking a category selects it and
// announces it to the category logic (UEC::SelectCategoryItem); when the tab logic says the work is
// unsaved, it asks first and announces only after OK. Top-level categories open like an accordion,
// a double click does nothing, and every row is drawn here with the skin's normal, selected and hover
// backgrounds. Each item carries a TreeItemInfo owned by the tree. UI thread.
class CategoryTree : public ui::TreeCtrl, public IEventHandler {
public:
    static constexpr int32_t kSelectedSkinId = 68;
    static constexpr int32_t kHoverSkinId = 42;
    static constexpr int32_t kTextColorSkinId = 41;
    static constexpr int32_t kTreeSkinType = 10;
    static constexpr int32_t kTreeSkinId = 95;
    static constexpr int32_t kItemHeight = 24;

    // On channel 5 from construction.
    CategoryTree();
    ~CategoryTree() override;

    std::string_view GetRuntimeClassName() const override { return "CategoryTree"; }

    // A background skin id of 0 gives no normal background (the system window colour instead).
    bool Create(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t backgroundSkinId);
    // Adds a category under its parent (the parent first); true also when the id is there already,
    // false when the parent is missing or the insert fails.
    bool AddTree(const CategoryData& category);
    // The item of a category id below the parent item (TVI_ROOT: the whole tree), depth first.
    ui::HTREEITEM GetTree(int32_t id, ui::HTREEITEM parent) const;
    // Selects the item and announces it; a top-level item toggles open and closes the other open one.
    void SelectCategories(ui::HTREEITEM item);
    // SelectCategories for the item of the id, unless a confirmation is asked first.
    void SelectCategoryById(int32_t id);
    // True when a confirmation was opened (or cannot be) instead of selecting now.
    bool NeedConfirm(ui::HTREEITEM item);

    // UEC::ConfirmSelectItem and UEC::CancelConfirmBox for items of this tree.
    void Handle(Event* event) override;

    const TreeItemInfo* GetItemInfo(ui::HTREEITEM item) const;
    // The reflected NM_CUSTOMDRAW: every row with its background and its name, indented by level.
    void OnNMCustomdraw(ui::NMHDR* header, win::LRESULT* result);
    // The item announced last, or null.
    ui::HTREEITEM GetAnnouncedItem() const { return mAnnounced; }

protected:
    const ui::HandlerTable& Handlers() const override { return kHandlers; }
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    void OnMouseMove(win::UINT flags, win::POINT point) override;
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    void OnLButtonDblClk(win::UINT flags, win::POINT point) override;
    void OnDestroy() override;
    bool OnEraseBkgnd(win::WPARAM dc) override;

private:
    static const ui::HandlerTable kHandlers;

    // Whether the item is one of this tree's (a held event may name another tree's).
    bool Owns(ui::HTREEITEM item) const;
    void InvalidateItem(ui::HTREEITEM item);
    void DrawBackground(int32_t handle, gdi::Dc& dc, const win::RECT& rect, gdi::ColorRef plain);
    void DeleteItemInfos(ui::HTREEITEM parent);

    int32_t mNormalBackground = 0;
    int32_t mSelectedBackground = 0;
    int32_t mHoverBackground = 0;
    gdi::ColorRef mTextColor = 0;
    ui::HTREEITEM mHoverItem = nullptr;
    ui::HTREEITEM mAnnounced = nullptr;
    bool mMouseTracked = false;
    // The rows added, for adds in linear time: top-level ones by id, sub-categories by (parent, id).
    std::map<int32_t, ui::HTREEITEM> mTopItems;
    std::set<std::pair<int32_t, int32_t>> mSubItems;
};

}  // namespace tavlin
