/*
 * Shows one page of materials as a grid of thumbnail cells, with a caption, page buttons and a
 * tips line for pages that have none. A list event reaches the caption and items panels
 * separately: the caption asks the user interface for the category's name, while the items panel
 * fits its cells to the list and then fills them by index. The cells are borrowed from a pool that
 * outlives a page, so their windows are parked under the studio window before the grid is
 * destroyed. The panels register for events when constructed, before they have windows, so
 * handlers have to test for a window first.
 */
#include "library/client/studio/window/MaterialPanel.h"

#include <algorithm>

#include <boost/format.hpp>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/TavlinWndLogic.h"
#include "library/client/studio/window/PageButtonPanel.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/client/studio/window/ThumbnailWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Assert.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kCaptionTextSkinId = 29;
constexpr int32_t kFilterCaptionId = 255;
constexpr int32_t kFilterSkinType = 224;
constexpr int32_t kFilterSkinId = 86;
// CreatePointFont counts in tenths of a point, so 85 is 8.5 points.
constexpr int32_t kCaptionFontTenths = 85;
constexpr int32_t kFontFaceStringId = 194;
// Category ids within the Pack kind, compared with what the user interface reports as current.
// They choose the cell's look, the tips text and whether the filter box shows.
constexpr int32_t kPackAspect = 4;
constexpr int32_t kPackBodyCard = 5;

// The list events and the material kind each one carries.
struct ListRow {
    int32_t code;
    int32_t kind;
};
// Script lists are absent because they carry ScriptItemInfo records and take their own path in
// Handle.
constexpr ListRow kItemLists[] = {
    {LEC::UpdateAnimationList, CategoryType::Animation}, {LEC::UpdateBackgroundList, CategoryType::Background},
    {LEC::UpdateAspectList, CategoryType::Aspect},       {LEC::UpdateBodyCardList, CategoryType::BodyCard},
    {LEC::UpdateFaceList, CategoryType::Face},           {LEC::UpdatePackList, CategoryType::Pack},
    {LEC::UpdateExpressionList, CategoryType::Expression},
};

// 0 means the code is not an item list, and Handle then ignores the event, so no kind in the table
// may be 0.
int32_t KindOfList(int32_t code) {
    for (const ListRow& row : kItemLists) {
        if (row.code == code) return row.kind;
    }
    return 0;
}

// The text must take exactly one argument. With two placeholders str() throws, with none the %
// operator does; either way the error is logged and the text comes back empty.
std::string FillName(int32_t stringId, const std::string& name) {
    try {
        return (boost::format(Helper::LoadResourceString(stringId)) % name).str();
    } catch (const boost::io::format_error& error) {
        TV_LOG_ERROR("bad tips text " << TV_NV(stringId) << TV_NV(error.what()));
        return std::string();
    }
}

// Does nothing before the panel has a window, and the rectangle is not kept: CreateChildren places
// the panels from gLayout.
void Move(ui::Wnd& panel, const win::RECT& rect) {
    if (panel.GetSafeHwnd()) panel.MoveWindow(rect, true);
}

}  // namespace

// ---- pool ----

MaterialWndManager::~MaterialWndManager() {
    // Reaches idle cells only, so panels must give back what they hold before the pool goes.
    while (!mIdleWnds.empty()) {
        ThumbnailWnd* cell = mIdleWnds.back();
        mIdleWnds.pop_back();
        if (cell->GetSafeHwnd()) cell->DestroyWindow();
        delete cell;
    }
}

ThumbnailWnd* MaterialWndManager::CreateThumbnailWnd() {
    ++mCreated;
    return new ThumbnailWnd(mItemDragManager);
}

// Lends the cell released last, or makes one when none is idle. A cell may arrive with its old
// window, parked and hidden, or with none at all.
ThumbnailWnd* MaterialWndManager::Acquire() {
    if (mIdleWnds.empty()) mIdleWnds.push_back(CreateThumbnailWnd());
    ThumbnailWnd* cell = mIdleWnds.back();
    mIdleWnds.pop_back();
    return cell;
}

// Takes the cell back for a later Acquire. Each loan must be released once only: the list is not
// searched for duplicates, and a cell listed twice would be lent to two holders.
bool MaterialWndManager::Release(ThumbnailWnd* cell) {
    if (!cell) return false;
    if (cell->GetSafeHwnd()) {
        // Hidden before it changes parent, so that it does not appear on the studio window.
        cell->ShowWindow(win::SW_HIDE);
        TavlinWnd* studio = Helper::GetTavlinWnd();
        // Without a studio to park under, the window would go with its panel: it goes now and the
        // cell makes a new one when it is lent again.
        if (studio && studio->GetSafeHwnd()) win::SetParent(cell->GetSafeHwnd(), studio->GetSafeHwnd());
        else cell->DestroyWindow();
    }
    mIdleWnds.push_back(cell);
    return true;
}

// The two hooks belong together: what create makes with new, destroy deletes, along with the idle
// cells.
void InstallMaterialWndPool() {
    GetMaterialWndPoolHooks().create = [](ItemDragManager* dragManager) {
        return new MaterialWndManager(dragManager);
    };
    GetMaterialWndPoolHooks().destroy = [](MaterialWndManager* pool) { delete pool; };
}

// ---- caption ----

MaterialCaptionPanel::MaterialCaptionPanel() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

MaterialCaptionPanel::~MaterialCaptionPanel() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void MaterialCaptionPanel::CreateChildren() {
    // The caption's box reaches under the filter check box: it leaves the check box's pixels alone.
    WndMethod::CreateStatic(mCaptionStatic, gLayout.MATERIAL_CAPTION_RECT, this, kCaptionId, 0, kCaptionTextSkinId,
                            win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPSIBLINGS | ui::SS_LEFTNOWORDWRAP);
    mFont.CreatePointFont(kCaptionFontTenths, Helper::LoadResourceString(kFontFaceStringId));
    if (mCaptionStatic.GetSafeHwnd()) {
        // The message carries the address of the member mFont rather than a font handle; the 1
        // asks for a redraw at once.
        mCaptionStatic.SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&mFont), 1);
    }
    // Without a filter box mFilterBtn stays null, and the other methods take that as the sign that
    // there is none.
    if (!mIsFilterBtn) return;
    mFilterBtn = std::make_unique<CursorButton>();
    // BS_CHECKBOX does not toggle itself on a click, so OnCommand sets the mark. If creation fails
    // the pointer is dropped, so a non-null mFilterBtn has had its window made.
    if (!WndMethod::CreateButton(*mFilterBtn, gLayout.FILTER_CHECK_BTN_RECT, this, kFilterId, kFilterCaptionId, 0,
                                 true, win::WS_CHILD | ui::BS_CHECKBOX)) {
        mFilterBtn.reset();
        return;
    }
    WndMethod::SkinWindow(mFilterBtn->GetSafeHwnd(), kFilterSkinType, kFilterSkinId);
    // The caption clips only siblings above it in the z-order, so the check box must be on top for
    // its pixels to be left alone.
    win::SetWindowPos(mFilterBtn->GetSafeHwnd(), win::HWND_TOP, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    mFilterBtn->SetCheck(ui::BST_UNCHECKED);
}

void MaterialCaptionPanel::DestroyChildren() {
    if (mCaptionStatic.GetSafeHwnd()) mCaptionStatic.DestroyWindow();
    if (mFilterBtn) {
        if (mFilterBtn->GetSafeHwnd()) mFilterBtn->DestroyWindow();
        mFilterBtn.reset();
    }
}

void MaterialCaptionPanel::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    const int32_t code = event->GetCode();
    // Tested before the range below: a pack list that took the general branch would get its name
    // but leave the filter box as it was.
    if (code == LEC::UpdatePackList) {
        UpdatePackCaption(event);
    } else if (code == LEC::UpdateScriptList || (code >= LEC::UpdateAnimationList && code <= LEC::UpdateExpressionList)) {
        UpdateCaption(event);
    }
}

// The list itself is only tested for null, with the record type that belongs to the code. The
// caption text is asked for by event and written through the pointer before SendEvent returns.
void MaterialCaptionPanel::UpdateCaption(Event* event) {
    const UserData& list = event->GetUserData();
    const bool present = event->GetCode() == LEC::UpdateScriptList ? PointerParam<std::vector<ScriptItemInfo*>>(list)
                                                                     != nullptr
                                                               : PointerParam<std::vector<ItemInfo*>>(list) != nullptr;
    if (!present) {
        TV_LOG_ERROR("itemList " << "is null ");
        return;
    }
    std::string name;
    Helper::SendEvent(EventType::UserInterface, UEC::GetCurrCategoryName, &name);
    if (mCaptionStatic.GetSafeHwnd()) mCaptionStatic.SetWindowText(name);
}

void MaterialCaptionPanel::UpdatePackCaption(Event* event) {
    if (!PointerParam<std::vector<ItemInfo*>>(event->GetUserData())) {
        TV_LOG_ERROR("itemList " << "is null ");
        return;
    }
    UpdateCaption(event);
    int32_t type = 0, subCategory = 0, category = 0;
    // The category is the second value in this event; CurrentCategoryId relies on the same
    // position.
    Helper::SendEvent(EventType::UserInterface, UEC::GetCurrCategoryProproies, &type, &category, &subCategory);
    TV_ASSERT(type == CategoryType::Pack);
    if (category == kPackAspect) {
        TV_ASSERT(mIsFilterBtn);
        if (mFilterBtn) mFilterBtn->ShowWindow(win::SW_SHOW);
        int32_t filter = 0;
        Helper::SendEvent(EventType::UserInterface, UEC::GetCurrCategoryFilter, &filter);
        TV_ASSERT(filter == 0 || filter == 1);
        // The filter runs opposite to the mark: 0 is checked, 1 is unchecked. OnCommand must use
        // the same mapping.
        if (mFilterBtn) mFilterBtn->SetCheck(filter == 0 ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    } else if (category == kPackBodyCard) {
        // The panel takes the focus before the check box, which may hold it, is hidden.
        SetFocus();
        if (mFilterBtn) mFilterBtn->ShowWindow(win::SW_HIDE);
    }
}

bool MaterialCaptionPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    if (!mFilterBtn) return PanelWnd::OnCommand(wParam, lParam);
    if (win::LOWORD(wParam) != kFilterId) {
        TV_ASSERT(0 && "filter != -1");
        return PanelWnd::OnCommand(wParam, lParam);
    }
    const bool wasChecked = mFilterBtn->GetCheck() == ui::BST_CHECKED;
    mFilterBtn->SetCheck(wasChecked ? ui::BST_UNCHECKED : ui::BST_CHECKED);
    // The new state is sent, not the old one: a checked box has just been unchecked, so it sends
    // 1.
    int32_t filter = wasChecked ? 1 : 0;
    Helper::SendEvent(EventType::UserInterface, UEC::SelectFilter, &filter);
    return true;
}

// ---- items ----

MaterialItemsPanel::MaterialItemsPanel() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
    // The pool is asked for once and kept as a plain pointer that this panel does not delete. It
    // must stay alive until the cells have gone back.
    Helper::SendEvent(EventType::UserInterface, UEC::GetMaterialIManager, &mPool);
}

MaterialItemsPanel::~MaterialItemsPanel() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    mThumbnailPanel.reset();
}

// The grid panel is the parent of the cells, so hiding it hides the page in one step. The tips
// line is its sibling and can show while the grid is hidden.
void MaterialItemsPanel::CreateChildren() {
    mThumbnailPanel = std::make_unique<PanelWnd>();
    mThumbnailPanel->Create(GetClientRect(), this, kThumbnailPanelId, 0, win::WS_CHILD | win::WS_VISIBLE);
    WndMethod::CreateStatic(mTipsStatic, gLayout.TIPS_STRING_RECT, this, kTipsId, 0, kTipsSkinId,
                            win::WS_CHILD | win::WS_VISIBLE);
}

void MaterialItemsPanel::DestroyChildren() { ReleaseThumbnailWnds(); }

void MaterialItemsPanel::OnSize(win::UINT type, int cx, int cy) {
    PanelWnd::OnSize(type, cx, cy);
    // Sizing can happen before the grid panel exists. The cells need no new places, as these
    // depend on the offset, the cell size and the column count, not on the panel's size.
    if (mThumbnailPanel && mThumbnailPanel->GetSafeHwnd()) mThumbnailPanel->MoveWindow({0, 0, cx, cy}, true);
}

void MaterialItemsPanel::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    const int32_t code = event->GetCode();
    if (code == LEC::UpdateScriptList) {
        OnUpdateScriptList(event);
    } else if (code == LEC::DisableThumbnail) {
        DisableThumbnails(event);
    } else if (const int32_t kind = KindOfList(code)) {
        UpdateItemInfoList(kind, event);
    }
}

void MaterialItemsPanel::UpdateItemInfoList(int32_t kind, Event* event) {
    TV_PROFILE();
    std::vector<ItemInfo*>* items = PointerParam<std::vector<ItemInfo*>>(event->GetUserData());
    if (!items) {
        TV_LOG_ERROR("itemInfos " << "is null ");
        return;
    }
    AdjustThumbnailWnds(kind, static_cast<int32_t>(items->size()));
    // Bounded by both sizes, because there can be fewer cells than items when the grid has no
    // window or there is no pool.
    for (size_t i = 0; i < items->size() && i < mThumbnailWnds.size(); ++i) {
        mThumbnailWnds[i]->Refill((*items)[i]);
    }
}

void MaterialItemsPanel::OnUpdateScriptList(Event* event) {
    TV_PROFILE();
    auto* items = PointerParam<std::vector<ScriptItemInfo*>>(event->GetUserData());
    if (!items) {
        TV_LOG_ERROR("scriptItemInfos " << "is null ");
        return;
    }
    AdjustThumbnailWnds(CategoryType::Script, static_cast<int32_t>(items->size()));
    for (size_t i = 0; i < items->size() && i < mThumbnailWnds.size(); ++i) {
        mThumbnailWnds[i]->RefillScript((*items)[i]);
    }
}

// Fits the grid to `count` cells and leaves the filling to the caller. Surplus cells are hidden
// but kept, so the vector only grows here and ReleaseThumbnailWnds empties it. With 12 cells and a
// count of 8, cells 8 to 11 are cleared and hidden; a next page of 10 shows 8 and 9 again without
// asking the pool.
void MaterialItemsPanel::AdjustThumbnailWnds(int32_t kind, int32_t count) {
    if (!mThumbnailPanel || !mThumbnailPanel->GetSafeHwnd()) return;
    // Cells the page leaves out let go of their records (the list that held them may be gone).
    for (size_t i = static_cast<size_t>(std::max(count, 0)); i < mThumbnailWnds.size(); ++i) {
        if (mThumbnailWnds[i]->GetSafeHwnd()) mThumbnailWnds[i]->Clear();
    }
    if (count <= 0) {
        if (mTipsStatic.GetSafeHwnd()) mTipsStatic.ShowWindow(win::SW_SHOW);
        UpdateTips(kind);
        // Only the grid is hidden. The cells under it keep their own visible flag, which the loop
        // below has to allow for on the next page.
        mThumbnailPanel->ShowWindow(win::SW_HIDE);
        return;
    }
    // Cells already in place stay shown: only what changes is painted again, with the page.
    TV_LOG_DEBUG("Create all wnd");
    while (static_cast<int32_t>(mThumbnailWnds.size()) < count && mPool) mThumbnailWnds.push_back(mPool->Acquire());
    const win::RECT cell = gLayout.THUMBNAIL_WND_RECT;
    const win::POINT offset = gLayout.THUMBNAIL_WND_OFFSET;
    // At least 1, since it divides the index below.
    const int32_t columns = mColumns > 0 ? mColumns : 1;
    for (size_t i = 0; i < mThumbnailWnds.size(); ++i) {
        ThumbnailWnd* thumbnail = mThumbnailWnds[i];
        const auto index = static_cast<int32_t>(i);
        // Called for cells already in place too, because the kind may differ from the last page.
        // The result is not needed: the window handle tells whether the cell can be placed.
        CreateThumbnail(thumbnail, kind, index);
        if (!thumbnail->GetSafeHwnd()) continue;
        if (index >= count) {
            // The grid panel draws no background of its own: this panel's shows where the cell stood.
            // The cell's own flag counts: under a grid hidden for a change of kind it would show again
            // with the grid.
            const bool shown = (win::GetWindowLongPtr(thumbnail->GetSafeHwnd(), win::GWL_STYLE) & win::WS_VISIBLE) != 0;
            // Flagged visible under a hidden parent: nothing of it is on screen, so clearing the
            // flag is enough and no repaint is asked for.
            if (shown && !thumbnail->IsWindowVisible()) {
                thumbnail->ShowWindow(win::SW_HIDE);
            } else if (shown) {
                const win::RECT screen = thumbnail->GetWindowRect();
                win::POINT corner{screen.left, screen.top};
                win::ScreenToClient(GetSafeHwnd(), &corner);
                // Only the corner is converted and the size is carried over. A cell at screen
                // 310,220 to 390,300 in a panel whose client area starts at 300,200 gives 10,20 to
                // 90,100.
                const win::RECT place{corner.x, corner.y, corner.x + screen.Width(), corner.y + screen.Height()};
                thumbnail->ShowWindow(win::SW_HIDE);
                win::InvalidateRect(GetSafeHwnd(), &place, true);
            }
            continue;
        }
        // Cells run left to right, then down. With 3 columns, index 7 falls in column 1 of row 2,
        // both counted from 0.
        const int32_t x = offset.x + (index % columns) * cell.Width();
        const int32_t y = offset.y + (index / columns) * cell.Height();
        const win::RECT now = thumbnail->GetWindowRect();
        win::POINT corner{now.left, now.top};
        win::ScreenToClient(mThumbnailPanel->GetSafeHwnd(), &corner);
        // A cell already in its place is not moved, which spares it a repaint.
        if (corner.x != x || corner.y != y) {
            win::SetWindowPos(thumbnail->GetSafeHwnd(), nullptr, x, y, 0, 0,
                              win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        }
        // Shown after the move, so that a cell from the pool does not flash at its former place.
        thumbnail->ShowWindow(win::SW_SHOW);
    }
    TV_LOG_DEBUG("show all win");
    // The grid shows the cells; the tips line is for empty pages only.
    if (mTipsStatic.GetSafeHwnd()) mTipsStatic.ShowWindow(win::SW_HIDE);
    mThumbnailPanel->ShowWindow(win::SW_SHOW);
}

int32_t MaterialItemsPanel::CurrentCategoryId() {
    int32_t category = 0;
    // Asks for the category alone, with an empty value in the type's position. The result stays 0
    // when no handler writes it.
    Helper::SendEvent(EventType::UserInterface, UEC::GetCurrCategoryProproies, UserData(), &category);
    return category;
}

// Turns the list's kind into the cell's look. An unknown kind, or a pack category other than 4 and
// 5, returns false and leaves the cell as it was.
bool MaterialItemsPanel::CreateThumbnail(ThumbnailWnd* cell, int32_t kind, int32_t index) {
    int32_t thumbnailKind = -1;
    switch (kind) {
        case CategoryType::Script: thumbnailKind = ThumbnailWnd::Script; break;
        case CategoryType::Animation: thumbnailKind = ThumbnailWnd::Animation; break;
        case CategoryType::Background: thumbnailKind = ThumbnailWnd::Background; break;
        case CategoryType::Aspect: thumbnailKind = ThumbnailWnd::ShopAspect; break;
        case CategoryType::BodyCard: thumbnailKind = ThumbnailWnd::ShopBodycard; break;
        case CategoryType::Face: thumbnailKind = ThumbnailWnd::Face; break;
        case CategoryType::Pack: {
            // The list event does not name the pack category, so it is asked for here; the user
            // interface must already have switched to the category the list belongs to.
            const int32_t category = CurrentCategoryId();
            if (category == kPackAspect) thumbnailKind = ThumbnailWnd::PackAspect;
            if (category == kPackBodyCard) thumbnailKind = ThumbnailWnd::PackBodycard;
            break;
        }
        case CategoryType::Expression: thumbnailKind = ThumbnailWnd::Expression; break;
        default: break;
    }
    if (thumbnailKind < 0 || !cell) return false;
    return cell->Create(thumbnailKind, gLayout.THUMBNAIL_WND_RECT, mThumbnailPanel.get(),
                        static_cast<win::UINT>(index), kCellSkinId);
}

// Texts marked as named have a place for the preview role's name and go through FillName; the
// others are set as loaded.
void MaterialItemsPanel::UpdateTips(int32_t kind) {
    int32_t stringId = 0;
    bool named = false;
    switch (kind) {
        case CategoryType::Animation: stringId = 282, named = true; break;
        case CategoryType::Aspect: stringId = 279, named = true; break;
        case CategoryType::Expression: stringId = 426, named = true; break;
        case CategoryType::Pack: {
            const int32_t category = CurrentCategoryId();
            if (category == kPackAspect) stringId = 280, named = true;
            if (category == kPackBodyCard) stringId = 281;
            break;
        }
        case CategoryType::Script:
        case CategoryType::Background:
        case CategoryType::BodyCard:
        case CategoryType::Face: stringId = 220; break;
        default: break;
    }
    // A kind or pack category without a text leaves the line as it stood.
    if (stringId == 0 || !mTipsStatic.GetSafeHwnd()) return;
    if (!named) {
        mTipsStatic.SetWindowText(Helper::LoadResourceString(stringId));
        return;
    }
    std::string name;
    Helper::SendEvent(EventType::UserInterface, UEC::GetPreviewRoleName, &name);
    mTipsStatic.SetWindowText(FillName(stringId, name));
}

// The values run parallel to the cells: {1, 0, 1} disables the second cell only. A value other
// than 0 changes nothing, so it does not enable a disabled cell again.
void MaterialItemsPanel::DisableThumbnails(Event* event) {
    const std::vector<int32_t>* values = PointerParam<std::vector<int32_t>>(event->GetUserData());
    if (!values) return;
    for (size_t i = 0; i < values->size() && i < mThumbnailWnds.size(); ++i) {
        if ((*values)[i] == 0) mThumbnailWnds[i]->Disable();
    }
}

// The order matters: destroying a window destroys its children, so the cells must be moved out
// from under the grid panel before that goes. Hiding the grid first makes the page vanish as a
// whole rather than cell by cell.
void MaterialItemsPanel::ReleaseThumbnailWnds() {
    if (mThumbnailPanel && mThumbnailPanel->GetSafeHwnd()) mThumbnailPanel->ShowWindow(win::SW_HIDE);
    for (ThumbnailWnd* cell : mThumbnailWnds) {
        if (mPool) mPool->Release(cell);
    }
    mThumbnailWnds.clear();
    if (mThumbnailPanel && mThumbnailPanel->GetSafeHwnd()) mThumbnailPanel->DestroyWindow();
    if (mTipsStatic.GetSafeHwnd()) mTipsStatic.DestroyWindow();
}

// ---- the panel ----

MaterialPanel::MaterialPanel()
    : mItemsPanel(std::make_unique<MaterialItemsPanel>()),
      mPageButtonPanel(std::make_unique<PageButtonPanel>()),
      mCaptionPanel(std::make_unique<MaterialCaptionPanel>()) {}

// Explicit resets fix the order of destruction, whatever order the members are declared in.
MaterialPanel::~MaterialPanel() {
    mItemsPanel.reset();
    mPageButtonPanel.reset();
    mCaptionPanel.reset();
}

void MaterialPanel::CreateChildren() {
    // Must be set before Create, as the caption's CreateChildren reads it to decide on the filter
    // box.
    mCaptionPanel->mIsFilterBtn = mWithFilterBtn;
    const win::DWORD style = win::WS_CHILD | win::WS_VISIBLE;
    mCaptionPanel->Create(gLayout.MATERIAL_CAPTION_PANEL_RECT, this, kCaptionPanelId, kCaptionSkinId, style);
    mItemsPanel->Create(gLayout.MATERIAL_ITEMS_PANEL_RECT, this, kItemsPanelId, kItemsSkinId, style);
    mPageButtonPanel->Create(gLayout.PAGE_BUTTON_PANEL_RECT, this, kPageButtonPanelId, kPageButtonSkinId, style);
}

// Only the windows go. The panel objects stay registered for events and can be given windows again
// by CreateChildren.
void MaterialPanel::DestroyChildren() {
    if (mCaptionPanel->GetSafeHwnd()) mCaptionPanel->DestroyWindow();
    if (mItemsPanel->GetSafeHwnd()) mItemsPanel->DestroyWindow();
    if (mPageButtonPanel->GetSafeHwnd()) mPageButtonPanel->DestroyWindow();
}

void MaterialPanel::MoveItemsPanel(const win::RECT& rect) { Move(*mItemsPanel, rect); }

void MaterialPanel::MovePageButtonPanel(const win::RECT& rect) { Move(*mPageButtonPanel, rect); }

void MaterialPanel::MoveCaptionPanel(const win::RECT& rect) { Move(*mCaptionPanel, rect); }

// Only stores the numbers: cells already shown keep their places until the next list event lays
// out the page. A column count of 0 or less is laid out as 1.
void MaterialPanel::SetItemsGrid(int32_t rows, int32_t columns) {
    mItemsPanel->mRows = rows;
    mItemsPanel->mColumns = columns;
}

}  // namespace tavlin
