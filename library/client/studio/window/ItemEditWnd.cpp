/*
 * Runs a movie's row of animation slots: keeps them in order, scrolls them, marks the playing one
 * and turns drags into moves and insertions. Filled slots come first, counted by mItems, and at
 * least one empty slot follows them. A slot's index equals its position in mSlots, so changes to
 * the vector are paired with SetIndex; mFirst is the first position in sight. Slot and controller
 * events arrive through Handle. A dropped material is only announced by an event, and the row
 * grows when AnimationAdded comes back.
 */
#include "library/client/studio/window/ItemEditWnd.h"

#include <algorithm>
#include <utility>

#include "library/client/export/MovieControlInfo.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/window/ItemEditParts.h"
#include "library/client/studio/window/MaterialSource.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

// RDW_UPDATENOW paints before the call returns, so a moved slot or cursor does not wait for the
// next paint message.
constexpr win::UINT kRedrawNow = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW;
// Must lie further left than a slot is wide: with the default width of 102, a slot parked here
// ends at -898, outside the row's client area.
constexpr int32_t kOutOfSight = -1000;

// The value of a payload slot holding a T, or the fallback.
template <class T>
T ValueOf(const UserData& data, T fallback) {
    const T* value = data.Get<T>();
    return value ? *value : fallback;
}

}  // namespace

// Insertion cursor.

bool ItemEditIndicator::Create(const win::RECT& rect, ui::Wnd* parent) {
    if (!CreateEx(win::WS_EX_TOPMOST, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "ItemEditIndicator", win::WS_CHILD,
                  rect, parent ? parent->GetSafeHwnd() : nullptr, 0xFFFF)) {
        return false;
    }
    win::SetWindowPos(GetSafeHwnd(), win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    WndMethod::SkinWindow(GetSafeHwnd(), kSkinType, kSkinId);
    return true;
}

bool ItemEditIndicator::OnEraseBkgnd(win::WPARAM dc) {
    auto* target = reinterpret_cast<gdi::Dc*>(dc);
    if (!target) return false;
    const gdi::Rect client = GetClientRect();
    const int32_t handle = WndMethod::SkinBkCreate(kSkinId);
    // A missing skin gives a plain colour, so the insertion cursor stays visible without it.
    if (!handle || !WndMethod::SkinBkDraw(handle, *target, client)) target->FillSolidRect(client, 0x00ED802F);
    WndMethod::SkinBkRelease(handle);
    return true;
}

// The cursor is drawn by OnEraseBkgnd, which beginning the paint triggers. The PaintDc is still
// needed: it validates the update region, and without that WM_PAINT would keep coming.
void ItemEditIndicator::OnPaint() { gdi::PaintDc paint(GetSafeHwnd()); }

// Row.

ItemEditWnd::ItemEditWnd() : ItemEditWnd(ItemEditLayout::FromKeys(LayoutKeys::Get())) {}

ItemEditWnd::ItemEditWnd(const ItemEditLayout& layout) : mLayout(layout) {
    // A layout passed in directly may not have gone through FromKeys. Without at least one visible
    // place the row would have no slots and no centres to find a drop position with.
    if (mLayout.count < 1) mLayout.count = ItemEditLayout::kDefaultCount;
}

ItemEditWnd::~ItemEditWnd() {
    // Destroying the window here, while the object is still an ItemEditWnd, lets OnDestroy run and
    // empty mSlots. The loop below therefore finds slots only if there was no window to destroy.
    if (GetSafeHwnd()) DestroyWindow();
    for (ItemEditCtrl* slot : mSlots) delete slot;
    mSlots.clear();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

bool ItemEditWnd::Create(const win::RECT& rect, ui::Wnd* parent, ItemDragManager* manager) {
    if (!CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "ItemEditWnd", win::WS_CHILD | win::WS_VISIBLE, rect,
                  parent ? parent->GetSafeHwnd() : nullptr, kControlId)) {
        TV_LOG_ERROR("create " << GetRuntimeClassName() << "failed");
        return false;
    }
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::UserInterface, this);
        dispatcher->Register(EventType::Logic, this);
    }
    const win::DWORD buttonStyle = win::WS_CHILD | win::WS_VISIBLE;
    if (mLeftButton.Create("", buttonStyle, mLayout.leftButtonRect, this, kLeftButtonId)) {
        WndMethod::SkinButton(mLeftButton.GetSafeHwnd(), kLeftButtonSkinId);
    }
    if (mRightButton.Create("", buttonStyle, mLayout.rightButtonRect, this, kRightButtonId)) {
        WndMethod::SkinButton(mRightButton.GetSafeHwnd(), kRightButtonSkinId);
    }
    mDragManager = manager;
    if (mDragManager) {
        mDragManager->AddDropTarget(this, ItemEditCtrl::kDragType);
        mDragManager->AddDropTarget(this, kMaterialDragType);
        mRegistered = true;
    }
    const int32_t width = rect.right - rect.left;
    const int32_t w = mLayout.ctrlRect.Width();
    const int32_t gap = mLayout.Gap(width);
    for (int32_t i = 0; i < mLayout.count; ++i) {
        MakeSlot(i);
        // Centres belong to the visible places, not to slots, so scrolling leaves them valid. With
        // the default layout the first is 25 + 102 / 2 = 76; each later one lies a slot width plus
        // the gap further right.
        mCentres.push_back(mLayout.marginLeft + i * (w + gap) + w / 2);
    }
    mIndicator.Create(mLayout.insertCursorRect, this);
    mInfoBox = MakeAnimationInfoBox();
    if (mInfoBox) {
        // The box is made a child of the parent's own parent, not of the row. If it cannot be
        // created it is dropped, and ShowItemInfo then does nothing.
        ui::Wnd* owner = parent ? ui::Wnd::FromHandlePermanent(parent->GetParent()) : nullptr;
        if (mInfoBox->Create(owner)) {
            WndMethod::NoSkinWindow(mInfoBox->Window().GetSafeHwnd());
        } else {
            mInfoBox.reset();
        }
    }
    WndMethod::NoSkinWindow(GetSafeHwnd());
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    return true;
}

// Makes a slot and puts it into mSlots at the clamped position. The caller must renumber the slots
// behind it, as InsertAnimation does; Create appends, so nothing shifts there.
ItemEditCtrl* ItemEditWnd::MakeSlot(int32_t index) {
    auto slot = std::make_unique<ItemEditCtrl>(mDragManager);
    ItemEditCtrl* made = slot.get();
    const int32_t at = std::clamp<int32_t>(index, 0, static_cast<int32_t>(mSlots.size()));
    // The row owns the raw pointer from here on. It is inserted before its window exists, so a
    // lookup made during the slot's creation already finds it.
    mSlots.insert(mSlots.begin() + at, slot.release());
    // Made out of sight, so that its making does not repaint every slot of the row; it is placed next.
    const win::RECT hidden = {kOutOfSight, mLayout.marginTop, kOutOfSight + mLayout.ctrlRect.Width(),
                              mLayout.marginTop + mLayout.ctrlRect.Height()};
    // A slot without a window stays in the row, which keeps positions and counts right. This is
    // why the code checks GetSafeHwnd before it moves or paints a slot.
    if (!made->Create(index, hidden, this)) TV_LOG_ERROR("create slot failed " << TV_NV(index));
    return made;
}

// Gives back what Create acquired while the window still exists. Timers go first, and the base
// class comes last. The destructor may unregister from the dispatcher a second time.
void ItemEditWnd::OnDestroy() {
    StopAutoScroll();
    if (mLeftButton.GetSafeHwnd()) mLeftButton.DestroyWindow();
    if (mRightButton.GetSafeHwnd()) mRightButton.DestroyWindow();
    for (ItemEditCtrl* slot : mSlots) delete slot;
    mSlots.clear();
    if (mInfoBox) {
        if (mInfoBox->Window().GetSafeHwnd()) mInfoBox->Window().DestroyWindow();
        mInfoBox.reset();
    }
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    WndMethod::SkinBkRelease(mBackground);
    mBackground = 0;
    if (mRegistered && mDragManager) {
        mDragManager->RemoveDropTarget(this, ItemEditCtrl::kDragType);
        mDragManager->RemoveDropTarget(this, kMaterialDragType);
    }
    mRegistered = false;
    DropableWnd::OnDestroy();
}

// Places.

int32_t ItemEditWnd::Gap() const { return mLayout.Gap(GetSafeHwnd() ? GetClientRect().Width() : 0); }

// Gives null outside the row, so -1 in mSelected or mPlaying works as "none" without a separate
// test at the callers.
ItemEditCtrl* ItemEditWnd::GetSlot(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(mSlots.size()) ? mSlots[static_cast<size_t>(index)] : nullptr;
}

bool ItemEditWnd::Holds(int32_t index) const {
    const ItemEditCtrl* slot = GetSlot(index);
    return slot && slot->HoldsAnimation();
}

int32_t ItemEditWnd::IndexOf(const ItemEditCtrl* slot) const {
    // Compares addresses without reading the slot, so a pointer to a slot that has already been
    // deleted is simply not found.
    const auto found = std::find(mSlots.begin(), mSlots.end(), slot);
    return found == mSlots.end() ? -1 : static_cast<int32_t>(found - mSlots.begin());
}

// Gives null for a window that is no slot and for a slot that belongs to another row, so a drag
// can reorder only this row's own slots.
ItemEditCtrl* ItemEditWnd::OwnSlot(DragableWnd* window) const {
    auto* slot = dynamic_cast<ItemEditCtrl*>(window);
    return slot && IndexOf(slot) >= 0 ? slot : nullptr;
}

// Moves the slot to the place that follows from its index and mFirst, so both must be up to date
// before the call. With mFirst 4, slot 5 goes to the second place, marginLeft + 1 * (width + gap);
// a slot outside the visible range goes out of sight.
void ItemEditWnd::PlaceCtrl(ItemEditCtrl* slot) {
    if (!slot || !slot->GetSafeHwnd()) return;
    const int32_t index = slot->GetIndex();
    const bool inSight = index >= mFirst && index < mFirst + mLayout.count;
    const int32_t x =
        inSight ? mLayout.marginLeft + (index - mFirst) * (mLayout.ctrlRect.Width() + Gap()) : kOutOfSight;
    const win::HWND hwnd = slot->GetSafeHwnd();
    // The old rectangle is kept in the row's client coordinates, as RedrawWindow expects, because
    // it must be repainted after the slot has left it.
    win::RECT was = slot->GetWindowRect();
    win::POINT topLeft{was.left, was.top};
    win::ScreenToClient(GetSafeHwnd(), &topLeft);
    was = {topLeft.x, topLeft.y, topLeft.x + was.Width(), topLeft.y + was.Height()};
    if (topLeft.x != x || topLeft.y != mLayout.marginTop) {
        // The row repaints its own background where the slot was (and, painting, what lies there),
        // not every slot of a long row at once; the slot draws itself where it goes.
        win::SetWindowPos(hwnd, nullptr, x, mLayout.marginTop, 0, 0,
                          win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_NOREDRAW);
        win::RedrawWindow(GetSafeHwnd(), &was, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_NOCHILDREN);
        // The row's repainting may cover the insertion cursor, which OnEraseBkgnd does not
        // exclude, so a visible cursor is drawn again.
        if (mIndicator.GetSafeHwnd() && mIndicator.IsWindowVisible()) {
            win::RedrawWindow(mIndicator.GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE);
        }
    }
    if (inSight) win::RedrawWindow(hwnd, nullptr, kRedrawNow);
}

// The range is half open and is cut to the slots that exist, so callers may pass an end beyond the
// row.
void ItemEditWnd::PlaceCtrls(int32_t from, int32_t to) {
    to = std::min(to, static_cast<int32_t>(mSlots.size()));
    for (int32_t i = std::max(from, 0); i < to; ++i) PlaceCtrl(mSlots[static_cast<size_t>(i)]);
}

void ItemEditWnd::ScrollTo(int32_t first) {
    // The last allowed start keeps every visible place occupied: 10 slots with 7 places give 3, so
    // a step of 4 from 0 stops at 3. A row no longer than its places stays at 0.
    const int32_t last = std::max(static_cast<int32_t>(mSlots.size()) - mLayout.count, 0);
    first = std::clamp(first, 0, last);
    if (first == mFirst) return;
    const int32_t old = mFirst;
    mFirst = first;
    // Covers the old and the new visible range, so slots that leave are parked out of sight and
    // slots that enter are placed. Scrolling from 0 to 3 with 7 places handles slots 0 to 9.
    PlaceCtrls(std::min(old, first), std::max(old, first) + mLayout.count);
}

void ItemEditWnd::Scroll(int32_t delta) {
    const int32_t old = mFirst;
    ScrollTo(mFirst + delta);
    if (old != mFirst && IsWindowVisible()) {
        win::SetWindowPos(GetSafeHwnd(), win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    }
}

// Gives the position to insert before, not the slot under x: the boundary between two answers is a
// slot's centre. With the first centre at 76, x = 75 gives mFirst and x = 76 gives mFirst + 1;
// from the last centre on the answer is mFirst + count. Callers pass an x of 0 or more, having
// checked that the point is in the window.
int32_t ItemEditWnd::SlotFromX(int32_t x) const {
    const int32_t visible = std::min<int32_t>(mLayout.count, static_cast<int32_t>(mCentres.size()));
    for (int32_t i = 0; i < visible; ++i) {
        const int32_t before = i == 0 ? 0 : mCentres[static_cast<size_t>(i - 1)];
        if (before <= x && x < mCentres[static_cast<size_t>(i)]) return mFirst + i;
    }
    return mFirst + mLayout.count;
}

void ItemEditWnd::ShowItemInfo(int32_t x, int32_t y, ItemEditCtrl* slot) {
    if (!mInfoBox || !slot || !mInfoBox->Window().GetSafeHwnd()) return;
    ui::Wnd& box = mInfoBox->Window();
    const win::RECT rect = box.GetWindowRect();
    // Sits the box above y with 2 pixels between: for y = 300 and a box 80 high its top is 218.
    WndMethod::MoveTo(box.GetSafeHwnd(), x, y - rect.Height() - 2);
    mInfoBox->Show(slot->GetIndex(), slot->GetItem());
}

// Events.

void ItemEditWnd::Handle(Event* event) {
    const UserData& p1 = event->GetUserData();
    // The play events of a preview (status other than 0) leave the row as it is.
    auto normalPlay = [event] {
        return ValueOf<PlayStatus::Enum>(event->GetPayload3(), PlayStatus::Normal) == PlayStatus::Normal;
    };
    // The pointer from the event is only looked up, not followed, so an event about a slot of
    // another row or one already gone is ignored.
    auto ownSlot = [this, &p1] {
        ItemEditCtrl* slot = ValueOf<ItemEditCtrl*>(p1, nullptr);
        return IndexOf(slot) >= 0 ? slot : nullptr;
    };
    // The type is settled before the code, because UEC and LEC codes are separate sets and are
    // told apart by the event's type alone.
    if (event->GetType() == EventType::UserInterface) {
        switch (event->GetCode()) {
            TV_CASE(UEC::ItemEditCtrlSelect, if (ItemEditCtrl* slot = ownSlot()) Select(slot));
            TV_CASE(UEC::ItemEditCtrlDelete, if (ItemEditCtrl* slot = ownSlot()) DeleteCtrl(slot));
            default: break;
        }
        return;
    }
    if (event->GetType() != EventType::Logic) return;
    switch (event->GetCode()) {
        TV_CASE(LEC::StartPlaying, if (normalPlay()) StartPlayingMark(PointerParam<int32_t>(p1)));
        TV_CASE(LEC::StartRecording, StartPlayingMark(PointerParam<int32_t>(p1)));
        TV_CASE(LEC::Playing, if (normalPlay()) FollowPlaying(PointerParam<MovieControlInfo>(p1)));
        TV_CASE(LEC::Recording, FollowPlaying(PointerParam<MovieControlInfo>(p1)));
        TV_CASE(LEC::StopPlaying, if (normalPlay()) StopPlayingMark());
        TV_CASE(LEC::StopRecording, StopPlayingMark());
        TV_CASE(LEC::AnimationSubtitleChanged, {
            if (const auto* text = PointerParam<std::pair<int32_t, std::string>>(p1)) {
                if (ItemEditCtrl* slot = GetSlot(text->first)) slot->SetSubtitle(text->second);
            }
        });
        TV_CASE(LEC::AnimationAdded, {
            if (const auto* added = PointerParam<std::pair<int32_t, ItemInfo*>>(p1)) {
                InsertAnimation(added->first, added->second);
            }
        });
        TV_CASE(LEC::AnimationCleared, ClearAll());
        default: break;
    }
}

void ItemEditWnd::StartPlayingMark(const int32_t* index) {
    if (!index) {
        TV_LOG_ERROR("index is null ");
        return;
    }
    StartPlayingMark(*index);
}

void ItemEditWnd::FollowPlaying(const MovieControlInfo* info) {
    if (!info) {
        TV_LOG_ERROR("info is null ");
        return;
    }
    FollowPlaying(info->currIndex);
}

// Answers a slot's own request, hence Select(true). Where the row itself moves the selection,
// after a deletion, insertion or move, it passes false.
void ItemEditWnd::Select(ItemEditCtrl* slot) {
    const int32_t index = slot->GetIndex();
    if (index == mSelected) return;
    if (ItemEditCtrl* old = GetSlot(mSelected)) old->Unselect();
    mSelected = index;
    slot->Select(true);
}

// Removes an animation in one of two ways. While fewer animations than visible places exist, the
// slot is emptied and reused at the end, so the row keeps its places; otherwise the slot itself
// goes. Afterwards the animation that took the freed position is selected, or the last one if
// there is none.
void ItemEditWnd::DeleteCtrl(ItemEditCtrl* slot) {
    if (!slot->HoldsAnimation()) return;
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
    if (ItemEditCtrl* selected = GetSlot(mSelected)) selected->Unselect();
    mSelected = -1;
    int32_t a = IndexOf(slot);
    const int32_t size = static_cast<int32_t>(mSlots.size());
    if (mItems < mLayout.count) {
        slot->Unselect();
        slot->SetItem(nullptr, nullptr, true);
        --mItems;
        // Moves the emptied slot behind the others: deleting B from A B C _ gives A C _ _, with
        // B's old slot last. Filled slots thus stay in front.
        std::rotate(mSlots.begin() + a, mSlots.begin() + a + 1, mSlots.end());
        for (int32_t i = a; i < size; ++i) mSlots[static_cast<size_t>(i)]->SetIndex(i);
    } else {
        const int32_t before = mItems;
        // Taken out of mSlots first, because DeleteSelf deletes the slot only on a later frame and
        // the row must not delete it as well.
        mSlots.erase(mSlots.begin() + a);
        slot->DeleteSelf();
        --mItems;
        // The largest first that the shorter row allows, so every visible place keeps a slot.
        if (mFirst > before - mLayout.count) mFirst = std::max(before - mLayout.count, 0);
        // Starts at mFirst if that is lower: when the row has scrolled back, slots before the
        // deleted one keep their number but get a new place on screen.
        for (int32_t i = std::min(a, mFirst); i < size - 1; ++i) mSlots[static_cast<size_t>(i)]->SetIndex(i);
    }
    if (mItems == 0) {
        mSelected = -1;
        return;
    }
    // With 3 animations, deleting the last (2) leaves 2, so position 1 is selected; deleting
    // position 0 selects the animation that moved up into 0.
    if (a >= mItems) --a;
    if (a < 0) return;
    mSelected = a;
    mSlots[static_cast<size_t>(a)]->Select(false);
}

void ItemEditWnd::InsertAnimation(int32_t index, const ItemInfo* item) {
    if (ItemEditCtrl* selected = GetSlot(mSelected)) selected->Unselect();
    mSelected = -1;
    // Animations stay the first slots, whatever index the controller names.
    index = std::clamp(index, 0, mItems);
    ItemEditCtrl* slot = nullptr;
    // An empty slot is reused only if another empty one remains behind it. With 7 slots, 5
    // animations reuse one, while 6 animations make an eighth slot.
    if (mItems < static_cast<int32_t>(mSlots.size()) - 1) {
        slot = mSlots[static_cast<size_t>(mItems)];
        mSlots.erase(mSlots.begin() + mItems);
        mSlots.insert(mSlots.begin() + index, slot);
    } else {
        slot = MakeSlot(index);
        if (slot->GetSafeHwnd() && mIndicator.GetSafeHwnd()) {
            // Puts the new window directly behind the insertion cursor in the z-order, so the
            // cursor is not covered by slots made later.
            win::SetWindowPos(slot->GetSafeHwnd(), mIndicator.GetSafeHwnd(), 0, 0, 0, 0,
                              win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
        }
    }
    for (int32_t i = index; i < static_cast<int32_t>(mSlots.size()); ++i) mSlots[static_cast<size_t>(i)]->SetIndex(i);
    // Counted at once, although the slot holds its animation only after LoadItem below has
    // finished loading.
    ++mItems;
    mSelected = index;
    slot->Select(false);
    // An animation put in the last visible place would hide the empty slot behind it. With 7
    // places and mFirst 0, inserting at 6 scrolls to 1 and slot 7 comes into view.
    if (index == mFirst + mLayout.count - 1) Scroll(1);
    if (item) slot->LoadItem(*item);
}

// Returns the row to its initial number of empty slots. The controller itself reported the
// clearing, so SetItem is told not to notify it for each slot.
void ItemEditWnd::ClearAll() {
    // Reset before the SetIndex calls, since a slot's place is worked out from its index and
    // mFirst together.
    mFirst = 0;
    const size_t count = std::min(mSlots.size(), static_cast<size_t>(mLayout.count));
    for (size_t i = 0; i < count; ++i) {
        mSlots[i]->SetItem(nullptr, nullptr, false);
        mSlots[i]->Unselect();
        mSlots[i]->SetIndex(static_cast<int32_t>(i));
    }
    for (size_t i = count; i < mSlots.size(); ++i) delete mSlots[i];
    mSlots.resize(count);
    mItems = 0;
    mSelected = -1;
}

// Playing.

void ItemEditWnd::EnableSlots(bool enable) {
    for (ItemEditCtrl* slot : mSlots) {
        if (slot->GetSafeHwnd()) slot->EnableWindow(enable);
    }
    if (GetSafeHwnd()) EnableWindow(enable);
}

void ItemEditWnd::StartPlayingMark(int32_t index) {
    mPlaying = index;
    if (ItemEditCtrl* slot = GetSlot(index)) slot->SetPlaying(true);
    // Kept because FollowPlaying scrolls the row; StopPlayingMark returns to this position and
    // then sets it to -1, so a second stop does not scroll.
    mSavedFirst = mFirst;
    EnableSlots(false);
}

void ItemEditWnd::StopPlayingMark() {
    if (ItemEditCtrl* slot = GetSlot(mPlaying)) slot->SetPlaying(false);
    mPlaying = -1;
    if (mSavedFirst >= 0) ScrollTo(mSavedFirst);
    mSavedFirst = -1;
    EnableSlots(true);
}

// Moves the playing mark and scrolls so that the playing slot stays near the middle. The row only
// moves forward here; a wanted start at or before mFirst leaves it where it is.
void ItemEditWnd::FollowPlaying(int32_t index) {
    // Progress events that name the same animation again end here without any repainting.
    if (index == mPlaying) return;
    const int32_t count = mLayout.count;
    const int32_t half = count / 2 + (count % 2 == 0 ? 1 : 0);
    int32_t wanted = 0;
    // With 7 places half is 3. Among 12 animations, index 5 gives a start of 2, so it is shown in
    // the middle place; index 10 is beyond 12 - 3 and gives 12 - 7 + 1 = 6, which shows the end of
    // the row with its empty slot.
    if (index >= half) wanted = index > mItems - half ? mItems - count + 1 : index - half;
    wanted = std::min(std::max(wanted, 0), std::max(static_cast<int32_t>(mSlots.size()) - count, 0));
    if (wanted > mFirst) {
        // The slots that leave the visible range go out of sight, as a scroll sends them.
        const int32_t old = mFirst;
        mFirst = wanted;
        PlaceCtrls(old, mFirst + count);
    }
    if (ItemEditCtrl* old = GetSlot(mPlaying)) old->SetPlaying(false);
    mPlaying = index;
    if (ItemEditCtrl* slot = GetSlot(index)) slot->SetPlaying(true);
}

// Dragging.

const ItemInfo* ItemEditWnd::AnimationOf(DragableWnd* picture) {
    const MaterialSource source = ReadMaterialSource(picture);
    if (!source.isMaterial || !source.item || source.item->GetItemType() != kAnimationItemType) return nullptr;
    return source.item;
}

void ItemEditWnd::HideCursor() {
    if (mIndicator.GetSafeHwnd()) mIndicator.ShowWindow(win::SW_HIDE);
}

// A handle of 0 means the timer is not running, and OnDragOver starts the delay only when both are
// 0, so both are reset here.
void ItemEditWnd::StopAutoScroll() {
    if (mRepeatTimer) KillTimer(kRepeatTimerId);
    if (mDelayTimer) KillTimer(kDelayTimerId);
    mRepeatTimer = mDelayTimer = 0;
}

// Takes an insertion position as SlotFromX gives it. The two ends use the row's margins, since no
// gap lies there; a position without a slot window leaves the cursor unchanged.
void ItemEditWnd::ShowCursorAt(int32_t index) {
    if (!mIndicator.GetSafeHwnd()) return;
    int32_t x = mLayout.marginLeft;
    if (index == mFirst + mLayout.count) {
        x = GetClientRect().Width() - mLayout.marginRight;
    } else if (index != mFirst) {
        const ItemEditCtrl* slot = GetSlot(index);
        if (!slot || !slot->GetSafeHwnd()) return;
        win::POINT left{slot->GetWindowRect().left, 0};
        win::ScreenToClient(GetSafeHwnd(), &left);
        // Centres the cursor in the gap before the slot: with the slot at 139, a gap of 12 and a
        // cursor 4 wide, x is 139 - 8 = 131, leaving 4 pixels on each side.
        x = left.x - (Gap() + mLayout.insertCursorRect.Width()) / 2;
    }
    WndMethod::MoveTo(mIndicator.GetSafeHwnd(), x, mLayout.marginTop);
    mIndicator.ShowWindow(win::SW_SHOW);
    win::SetWindowPos(mIndicator.GetSafeHwnd(), win::HWND_TOP, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    win::RedrawWindow(mIndicator.GetSafeHwnd(), nullptr, kRedrawNow);
}

void ItemEditWnd::ShowMoveCursor(ItemEditCtrl* slot, int32_t x) {
    const int32_t b = SlotFromX(x);
    const int32_t own = slot->GetIndex();
    // The positions before and after the slot itself would change nothing: for slot 2 these are 2
    // and 3. A place behind an empty slot is refused too. MoveCtrl applies the same test, so the
    // cursor appears only where a drop has an effect.
    if (b == own || b == own + 1 || (b > 0 && !Holds(b - 1))) {
        HideCursor();
        return;
    }
    ShowCursorAt(b);
}

void ItemEditWnd::ShowInsertCursor(DragableWnd* picture, int32_t x) {
    if (!AnimationOf(picture)) {
        win::SetCursor(Helper::GetCursor(kNoCursor));
        return;
    }
    int32_t b = SlotFromX(x);
    // A position behind an empty slot becomes the end of the animations: with 3 of them, pointing
    // at place 6 shows the cursor at 3. AddAnimation must use the same rule, or the drop would
    // land elsewhere than shown.
    if (b > 0 && !Holds(b - 1)) b = mItems;
    ShowCursorAt(b);
}

// x and y are screen coordinates. Over a scroll button the delay timer starts once and later moves
// only update the direction, so moving the mouse on the button does not restart the wait.
void ItemEditWnd::OnDragOver(DragableWnd* source, int32_t x, int32_t y, int32_t dragType) {
    if (!GetSafeHwnd() || !GetWindowRect().Contains({x, y})) {
        HideCursor();
        return;
    }
    win::POINT point{x, y};
    win::ScreenToClient(GetSafeHwnd(), &point);
    const bool left = mLayout.leftButtonRect.Contains(point);
    const bool right = mLayout.rightButtonRect.Contains(point);
    if (left || right) {
        mScrollDirection = left ? -1 : 1;
        if (!mRepeatTimer && !mDelayTimer) {
            mDelayTimer = SetTimer(kDelayTimerId, static_cast<win::UINT>(std::max(mLayout.autoScrollDelay, 0)));
        }
    } else {
        StopAutoScroll();
    }
    if (dragType == ItemEditCtrl::kDragType) {
        if (ItemEditCtrl* slot = OwnSlot(source)) ShowMoveCursor(slot, point.x);
    } else if (dragType == kMaterialDragType) {
        ShowInsertCursor(source, point.x);
    }
}

void ItemEditWnd::OnDragCancel(DragableWnd*, int32_t) {
    HideCursor();
    StopAutoScroll();
}

void ItemEditWnd::OnDrop(DragableWnd* source, int32_t x, int32_t y, int32_t dragType) {
    // Done before the position test, so a drop outside the row also removes the cursor and ends
    // the scrolling.
    HideCursor();
    StopAutoScroll();
    if (!GetSafeHwnd() || !GetWindowRect().Contains({x, y})) return;
    win::POINT point{x, y};
    win::ScreenToClient(GetSafeHwnd(), &point);
    if (dragType == ItemEditCtrl::kDragType) {
        if (ItemEditCtrl* slot = OwnSlot(source)) MoveCtrl(slot, point.x);
    } else if (dragType == kMaterialDragType) {
        AddAnimation(source, point.x);
    }
}

// Moves a slot to the insertion position under x. That position is counted with the slot still in
// its old place, so a move to the right ends at index - 1.
void ItemEditWnd::MoveCtrl(ItemEditCtrl* slot, int32_t x) {
    const int32_t index = SlotFromX(x);
    const int32_t b = IndexOf(slot);
    if (b < 0 || index == b || index == b + 1 || (index > 0 && !Holds(index - 1))) return;
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
    std::pair<int32_t, int32_t> moved(b, index);
    // Sent before the row changes, so both numbers refer to the old order.
    Helper::SendEvent(EventType::UserInterface, UEC::ItemEditCtrlPositionChanged, &moved);
    const int32_t oldSelected = mSelected;
    int32_t from = b;
    int32_t to = index;
    if (b < index) {
        // Moving position 1 to 4 turns A B C D E into A C D B E: B lands at 3 and the slots
        // between shift down by one. The selection follows its animation, so 1 becomes 3, and 2 or
        // 3 drops by one.
        std::rotate(mSlots.begin() + b, mSlots.begin() + b + 1, mSlots.begin() + index);
        to = index - 1;
        if (mSelected == b) {
            mSelected = index - 1;
        } else if (mSelected > b && mSelected < index) {
            --mSelected;
        }
    } else {
        // The mirror case: moving position 4 to 1 turns A B C D E into A E B C D, and a selection
        // from 1 to 3 rises by one.
        std::rotate(mSlots.begin() + index, mSlots.begin() + b, mSlots.begin() + b + 1);
        from = index;
        to = b;
        if (mSelected == b) {
            mSelected = index;
        } else if (mSelected >= index && mSelected < b) {
            ++mSelected;
        }
    }
    for (int32_t i = std::min(from, to); i <= std::max(from, to); ++i) mSlots[static_cast<size_t>(i)]->SetIndex(i);
    if (mSelected != oldSelected) {
        if (ItemEditCtrl* selected = GetSlot(mSelected)) selected->Select(false);
    }
}

void ItemEditWnd::AddAnimation(DragableWnd* picture, int32_t x) {
    int32_t index = SlotFromX(x);
    if (index > 0 && !Holds(index - 1)) index = mItems;
    const ItemInfo* item = AnimationOf(picture);
    if (!item) return;
    // The payload's pair holds a non-const pointer, hence the cast. The event is given the address
    // of this local, which is valid only until the function returns.
    std::pair<int32_t, ItemInfo*> added(index, const_cast<ItemInfo*>(item));
    Helper::SendEvent(EventType::UserInterface, UEC::ItemEditCtrlItemAdded, &added);
}

void ItemEditWnd::OnTimer(uintptr_t id) {
    // The delay timer fires once and hands over to the repeating one, then scrolls right away.
    // With the defaults the first step of 4 slots comes after 200 ms and further ones every 200
    // ms.
    if (id == kDelayTimerId) {
        KillTimer(kDelayTimerId);
        mDelayTimer = 0;
        mRepeatTimer = SetTimer(kRepeatTimerId, static_cast<win::UINT>(std::max(mLayout.autoScrollInterval, 1)));
    } else if (id != kRepeatTimerId) {
        DropableWnd::OnTimer(id);
        return;
    }
    Scroll(mScrollDirection * mLayout.scrollStep);
}

// Buttons and painting.

bool ItemEditWnd::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    if (win::HIWORD(wParam) == ui::BN_CLICKED) {
        if (win::LOWORD(wParam) == kLeftButtonId) {
            Scroll(-mLayout.scrollStep);
            return true;
        }
        if (win::LOWORD(wParam) == kRightButtonId) {
            Scroll(mLayout.scrollStep);
            return true;
        }
    }
    return DropableWnd::OnCommand(wParam, lParam);
}

// The row is created without WS_CLIPCHILDREN, so it cuts the visible slots and the buttons out of
// the clip region itself. Otherwise the background would be painted over them and they would
// flicker.
bool ItemEditWnd::OnEraseBkgnd(win::WPARAM dc) {
    auto* target = reinterpret_cast<gdi::Dc*>(dc);
    if (!target) return false;
    for (int32_t i = mFirst; i < mFirst + mLayout.count; ++i) {
        const ItemEditCtrl* slot = GetSlot(i);
        if (!slot || !slot->GetSafeHwnd()) continue;
        const win::RECT screen = slot->GetWindowRect();
        win::POINT topLeft{screen.left, screen.top};
        win::ScreenToClient(GetSafeHwnd(), &topLeft);
        target->ExcludeClipRect(gdi::Rect{topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height()});
    }
    target->ExcludeClipRect(mLayout.leftButtonRect);
    target->ExcludeClipRect(mLayout.rightButtonRect);
    const gdi::Rect client = GetClientRect();
    if (!mBackground || !WndMethod::SkinBkDraw(mBackground, *target, client)) target->FillSolidRect(client, 0x00FFF5EC);
    return true;
}

// As with the insertion cursor, the drawing is done in the erase step and this only completes the
// paint cycle.
void ItemEditWnd::OnPaint() { gdi::PaintDc paint(GetSafeHwnd()); }

}  // namespace tavlin
