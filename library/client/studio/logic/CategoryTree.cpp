/*
 * Builds a two-level tree of categories, draws its rows by hand and turns clicks into events on
 * the UserInterface channel. A click goes through NeedConfirm first; it either continues at once
 * into SelectCategories or is parked in a held event that comes back through Handle after the
 * answer. Each row's item data points to a heap TreeItemInfo, which selecting, searching and
 * painting all read, so a row must not exist without one. Create must succeed before rows are
 * added, and top-level rows must be added before their sub-categories.
 */
#include "library/client/studio/logic/CategoryTree.h"

#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/logic/CategoryKinds.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Assert.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/UEC.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr win::DWORD kTreeStyle = win::WS_CHILD | win::WS_VISIBLE | ui::WS_VSCROLL | ui::TVS_NOHSCROLL |
                                  ui::TVS_FULLROWSELECT | ui::TVS_NOTOOLTIPS | ui::TVS_SHOWSELALWAYS;
// The looks without a skin: the system window colour, a blue selection, a light hover.
constexpr gdi::ColorRef kPlainNormal = win::RGB(255, 255, 255);
constexpr gdi::ColorRef kPlainSelected = win::RGB(190, 215, 245);
constexpr gdi::ColorRef kPlainHover = win::RGB(228, 238, 250);

// A tree control sends WM_NOTIFY to its parent window; this reflected entry brings the custom-draw
// notice back to the tree itself.
const ui::HandlerEntry kTreeEntries[] = {
    ui::OnReflect<&CategoryTree::OnNMCustomdraw>(ui::WM_NOTIFY, ui::NM_CUSTOMDRAW),
};

}  // namespace

const ui::HandlerTable CategoryTree::kHandlers = ui::MakeHandlerTable(&ui::Wnd::kHandlers, kTreeEntries);

// The function-local static is built on the first call, so the hook can be filled or read without
// depending on the initialisation order of other files.
CategoryTreeHooks& GetCategoryTreeHooks() {
    static CategoryTreeHooks hooks;
    return hooks;
}

CategoryTree::CategoryTree() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::UserInterface, this);
    }
}

// Unregistering first keeps events from reaching a half-destroyed tree. The window is destroyed
// here, not left to a base destructor, because only while this class is still alive does the
// virtual OnDestroy below run and free the row infos.
CategoryTree::~CategoryTree() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    if (GetSafeHwnd()) DestroyWindow();
}

bool CategoryTree::Create(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t backgroundSkinId) {
    if (!ui::TreeCtrl::Create(kTreeStyle, rect, parent, id)) {
        TV_LOG_ERROR("Fail");
        return false;
    }
    // A handle left at 0 is valid everywhere: DrawBackground then fills with the plain colour.
    if (backgroundSkinId != 0) mNormalBackground = WndMethod::SkinBkCreate(backgroundSkinId);
    mSelectedBackground = WndMethod::SkinBkCreate(kSelectedSkinId);
    mHoverBackground = WndMethod::SkinBkCreate(kHoverSkinId);
    WndMethod::SkinWindow(GetSafeHwnd(), kTreeSkinType, kTreeSkinId);
    mTextColor = Helper::GetSkinBackgroundColor(kTextColorSkinId);
    SetItemHeight(kItemHeight);
    return true;
}

// Two levels: a sub-category hangs under a top-level row; id 0 is no sub-category.
bool CategoryTree::AddTree(const CategoryData& category) {
    ui::HTREEITEM parent = ui::TVI_ROOT;
    if (category.parentId != 0) {
        const auto top = mTopItems.find(category.parentId);
        if (top == mTopItems.end() || category.id == 0) return false;
        parent = top->second;
    }
    // Sub-categories are matched by the pair, since an id may repeat under different parents: 3
    // under 1 and 3 under 2 make two rows, while a second 3 under 1 adds nothing and returns true.
    const bool known = parent == ui::TVI_ROOT ? mTopItems.count(category.id) != 0
                                              : mSubItems.count({category.parentId, category.id}) != 0;
    if (known) {
        TV_LOG_DEBUG("have tree");
        return true;
    }
    auto* info = new TreeItemInfo(category);
    ui::HTREEITEM item = InsertItem(category.name, parent, ui::TVI_LAST);
    // The row owns the info only once SetItemData succeeds. Until then a failure has to free it
    // here and take the bare row out again, because GetTree gives up on a level when it meets a
    // row without info.
    if (!item || !SetItemData(item, reinterpret_cast<win::LPARAM>(info))) {
        delete info;
        if (item) DeleteItem(item);
        TV_LOG_ERROR("inser item fail " << category.name);
        TV_ASSERT(0 && "inser item fail ");
        return false;
    }
    // Recorded only after the row is complete, so a failed insert can be tried again.
    if (parent == ui::TVI_ROOT) {
        mTopItems.emplace(category.id, item);
    } else {
        mSubItems.emplace(category.parentId, category.id);
    }
    return true;
}

const TreeItemInfo* CategoryTree::GetItemInfo(ui::HTREEITEM item) const {
    return item ? reinterpret_cast<const TreeItemInfo*>(GetItemData(item)) : nullptr;
}

// Each row is tested before its children, and the children before the next sibling. With repeated
// ids the first match in that order wins: a sub-category 3 under the first row is found before a
// top-level 3 further down.
ui::HTREEITEM CategoryTree::GetTree(int32_t id, ui::HTREEITEM parent) const {
    for (ui::HTREEITEM child = GetChildItem(parent == ui::TVI_ROOT ? nullptr : parent); child;
         child = GetNextSiblingItem(child)) {
        const TreeItemInfo* treeItemInfo = GetItemInfo(child);
        if (!treeItemInfo) {
            TV_LOG_ERROR("treeItemInfo is null ");
            return nullptr;
        }
        if (treeItemInfo->categoryData.id == id) return child;
        if (ui::HTREEITEM found = GetTree(id, child)) return found;
    }
    return nullptr;
}

// Compares handles only and never reads through the given one, so a handle from another tree or of
// a removed row can be passed in.
bool CategoryTree::Owns(ui::HTREEITEM item) const {
    if (!item) return false;
    auto walk = [this, item](auto& self, ui::HTREEITEM parent) -> bool {
        for (ui::HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child)) {
            if (child == item || self(self, child)) return true;
        }
        return false;
    };
    return walk(walk, nullptr);
}

void CategoryTree::SelectCategories(ui::HTREEITEM item) {
    // Only a top-level row changes what is open. With A open and B closed, selecting B closes A
    // and opens B, and selecting B again closes it; selecting a sub-category leaves the expansion
    // as it is.
    if (!GetParentItem(item)) {
        for (ui::HTREEITEM top = GetRootItem(); top; top = GetNextSiblingItem(top)) {
            if (top == item) {
                Expand(top, ui::TVE_TOGGLE);
            } else {
                ui::TVITEM state;
                state.hItem = top;
                state.mask = ui::TVIF_STATE;
                if (SendMessage(ui::TVM_GETITEM, 0, reinterpret_cast<win::LPARAM>(&state)) &&
                    (state.state & ui::TVIS_EXPANDED)) {
                    Expand(top, ui::TVE_COLLAPSE);
                }
            }
        }
    }
    SelectItem(item);
    const TreeItemInfo* treeItemInfo = GetItemInfo(item);
    if (!treeItemInfo) {
        TV_LOG_ERROR("treeItemInfo is null ");
        return;
    }
    TV_LOG_DEBUG("treeItemInfo->categoryData.name=" << treeItemInfo->categoryData.name << ' '
                                                   << "treeItemInfo->categoryData.id=" << treeItemInfo->categoryData.id
                                                   << ' ');
    // Set before the event goes out, so a handler that asks for the announced item already gets
    // the new one. The info sent stays owned by the tree; receivers must not delete it.
    mAnnounced = item;
    Helper::SendEvent(EventType::UserInterface, UEC::SelectCategoryItem, const_cast<TreeItemInfo*>(treeItemInfo),
                      static_cast<int32_t>(GetDlgCtrlID()));
}

void CategoryTree::SelectCategoryById(int32_t id) {
    ui::HTREEITEM item = GetTree(id, ui::TVI_ROOT);
    if (item && !NeedConfirm(item)) SelectCategories(item);
}

bool CategoryTree::NeedConfirm(ui::HTREEITEM item) {
    TV_LOG_FUNC();
    bool need = false;
    // The answer is written through the pointer during the send; if nobody answers, need stays
    // false and the caller selects at once.
    Helper::SendEvent(EventType::UserInterface, UEC::NeedConfirmSelectItem, &need);
    if (!need) return false;
    // The held event carries the row until the user decides. It is released here on the paths that
    // open no question; otherwise it is handed to the hook.
    Event* held = Event::Acquire();
    held->SetType(EventType::UserInterface);
    held->SetCode(UEC::ConfirmSelectItem);
    held->SetUserData(item);
    int32_t kind = 0;
    Helper::SendEvent(EventType::UserInterface, UEC::GetCurrCategoryProproies, &kind);
    TV_ASSERT(kind < CategoryType::Num);
    // Stays in force where the assertion is compiled out. Returning true makes the caller drop the
    // selection, although no question was opened.
    if (kind >= CategoryType::Num) {
        held->Release();
        return true;
    }
    const auto& confirm = GetCategoryTreeHooks().confirmChange;
    if (!confirm) {
        held->Release();
        return false;
    }
    confirm(GetCategoryCaption(kind), held);
    return true;
}

void CategoryTree::Handle(Event* event) {
    if (event->GetType() != EventType::UserInterface) return;
    if (event->GetCode() == UEC::ConfirmSelectItem) {
        ui::HTREEITEM item = nullptr;
        // Every tree registered on the channel receives this event, and the row handle is what
        // tells whose it is.
        if (!event->GetUserData().Get(item) || !Owns(item)) return;
        TV_LOG_EVENT_BEGIN(UEC::ConfirmSelectItem);
        SelectCategories(item);
        TV_LOG_EVENT_END(UEC::ConfirmSelectItem);
    } else if (event->GetCode() == UEC::CancelConfirmBox) {
        // The click highlighted the row that was not confirmed: back to the announced one.
        Event* held = PointerParam<Event>(event->GetUserData());
        // The cancel notice carries the held event itself, so its type, code and row are checked
        // to be sure that the cancelled question was about this tree.
        ui::HTREEITEM item = nullptr;
        if (!held || held->GetType() != EventType::UserInterface || held->GetCode() != UEC::ConfirmSelectItem ||
            !held->GetUserData().Get(item) || !Owns(item)) {
            return;
        }
        // Before the first announcement there is no row to go back to, and the selection is
        // cleared.
        SelectItem(Owns(mAnnounced) ? mAnnounced : nullptr);
    }
}

win::LRESULT CategoryTree::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_MOUSELEAVE) {
        // The hover is cleared before the repaint is asked for, so the row is drawn without it.
        // Windows drops the tracking request once it has sent WM_MOUSELEAVE, so the flag is reset
        // and the next move asks again.
        ui::HTREEITEM hovered = mHoverItem;
        mHoverItem = nullptr;
        mMouseTracked = false;
        InvalidateItem(hovered);
    }
    return ui::TreeCtrl::WindowProc(message, wParam, lParam);
}

void CategoryTree::OnMouseMove(win::UINT flags, win::POINT point) {
    if (!mMouseTracked) {
        win::TRACKMOUSEEVENT track;
        track.dwFlags = win::TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        win::TrackMouseEvent(&track);
        mMouseTracked = true;
    }
    win::UINT where = 0;
    ui::HTREEITEM item = HitTest(point, &where);
    // The indent to the left of a row does not count as hovering, so moving there from the name
    // removes the highlight.
    if (item && (where & (ui::TVHT_ONITEMICON | ui::TVHT_ONITEMLABEL | ui::TVHT_ONITEMRIGHT)) != 0) {
        // Repaints only when the row under the mouse changes; the old row may be null, which
        // InvalidateItem ignores.
        if (item != mHoverItem) {
            ui::HTREEITEM old = mHoverItem;
            mHoverItem = item;
            InvalidateItem(old);
            InvalidateItem(item);
        }
    } else if (mHoverItem) {
        ui::HTREEITEM old = mHoverItem;
        mHoverItem = nullptr;
        InvalidateItem(old);
    }
    ui::TreeCtrl::OnMouseMove(flags, point);
}

void CategoryTree::OnLButtonDown(win::UINT flags, win::POINT point) {
    ui::HTREEITEM item = HitTest(point);
    if (item && !NeedConfirm(item)) SelectCategories(item);
    // Runs even while a confirmation is pending, so the control can still move its own highlight;
    // the cancel branch of Handle undoes that.
    ui::TreeCtrl::OnLButtonDown(flags, point);
}

// The base is not called, as the control's own expand or collapse on a double click would undo the
// toggle made by the first press.
void CategoryTree::OnLButtonDblClk(win::UINT, win::POINT) {
    TV_LOG_FUNC();
}

void CategoryTree::OnDestroy() {
    ShowWindow(win::SW_HIDE);
    for (int32_t* handle : {&mNormalBackground, &mSelectedBackground, &mHoverBackground}) {
        if (*handle) WndMethod::SkinBkRelease(*handle);
        *handle = 0;
    }
    // Must come before the base handling and while the rows still exist, since the item data is
    // the only way to reach the infos.
    DeleteItemInfos(nullptr);
    mTopItems.clear();
    mSubItems.clear();
    mHoverItem = nullptr;
    mAnnounced = nullptr;
    ui::TreeCtrl::OnDestroy();
}

void CategoryTree::DeleteItemInfos(ui::HTREEITEM parent) {
    for (ui::HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child)) {
        DeleteItemInfos(child);
        delete GetItemInfo(child);
        // A row painted or looked up after this finds null instead of a freed pointer.
        SetItemData(child, 0);
    }
}

bool CategoryTree::OnEraseBkgnd(win::WPARAM dc) {
    if (mNormalBackground && dc) {
        WndMethod::SkinBkDraw(mNormalBackground, *reinterpret_cast<gdi::Dc*>(dc), GetClientRect());
        return true;
    }
    return ui::TreeCtrl::OnEraseBkgnd(dc);
}

void CategoryTree::InvalidateItem(ui::HTREEITEM item) {
    win::RECT rect;
    // GetItemRect fails for a row hidden under a closed parent, and then there is nothing to
    // repaint. The false asks for the whole line, not just the text, because the background spans
    // it.
    if (item && GetItemRect(item, &rect, false)) win::InvalidateRect(GetSafeHwnd(), &rect, false);
}

void CategoryTree::DrawBackground(int32_t handle, gdi::Dc& dc, const win::RECT& rect, gdi::ColorRef plain) {
    if (!handle || !WndMethod::SkinBkDraw(handle, dc, rect)) dc.FillSolidRect(rect, plain);
}

void CategoryTree::OnNMCustomdraw(ui::NMHDR* header, win::LRESULT* result) {
    *result = ui::CDRF_DODEFAULT;
    if (!win::IsWindow(GetSafeHwnd())) {
        TV_ASSERT(0 && "OnNMCustomdraw");
        TV_LOG_ERROR("Sth error");
        return;
    }
    auto* draw = reinterpret_cast<ui::NMTVCUSTOMDRAW*>(header);
    auto* dc = static_cast<gdi::Dc*>(draw->nmcd.hdc);
    if (!dc) return;
    // Painting comes in two stages. The first fills the whole client area, including the part
    // below the last row, and must ask for item notices, or the row stage below would never be
    // reached.
    if (draw->nmcd.dwDrawStage == ui::CDDS_PREPAINT) {
        DrawBackground(mNormalBackground, *dc, GetClientRect(), kPlainNormal);
        *result = ui::CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->nmcd.dwDrawStage != ui::CDDS_ITEMPREPAINT) return;
    auto item = reinterpret_cast<ui::HTREEITEM>(draw->nmcd.dwItemSpec);
    const TreeItemInfo* info = GetItemInfo(item);
    if (!info) return;
    const win::RECT row = draw->nmcd.rc;
    // Hover is tested first, so a selected row under the mouse shows the hover look.
    if (item == mHoverItem) {
        DrawBackground(mHoverBackground, *dc, row, kPlainHover);
    } else if (draw->nmcd.uItemState & ui::CDIS_SELECTED) {
        DrawBackground(mSelectedBackground, *dc, row, kPlainSelected);
    } else {
        DrawBackground(mNormalBackground, *dc, row, kPlainNormal);
    }
    const int32_t indent = gLayout.CATEGORY_TREE_INDENT;
    // Mode and colour are put back after the text because the device context belongs to the
    // control, which goes on using it.
    const int32_t oldMode = dc->SetBkMode(gdi::TRANSPARENT);
    const gdi::ColorRef oldColor = dc->SetTextColor(mTextColor);
    // Levels count from 0, so a top-level name starts one indent from the left and a sub-category
    // two. DT_NOPREFIX shows an ampersand in a name as it is. Skipping the default afterwards
    // keeps the control from drawing its own text over this.
    dc->DrawText(info->categoryData.name, win::RECT{row.left + (draw->iLevel + 1) * indent, row.top, row.right, row.bottom},
                 gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
    *result = ui::CDRF_SKIPDEFAULT;
}

}  // namespace tavlin
