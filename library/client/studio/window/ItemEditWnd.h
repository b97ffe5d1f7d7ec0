#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/client/studio/window/ItemEditCtrl.h"
#include "library/client/ui/CursorButton.h"
#include "library/client/ui/DragableWnd.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class IAnimationInfoBox;
class ItemDragManager;
struct MovieControlInfo;

// The insertion cursor of the animation row: a thin bar between two slots, drawn from its skin.
class ItemEditIndicator : public ui::Wnd {
public:
    static constexpr int32_t kSkinType = 218;
    static constexpr int32_t kSkinId = 46;

    std::string_view GetRuntimeClassName() const override { return "ItemEditIndicator"; }
    bool Create(const win::RECT& rect, ui::Wnd* parent);

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnPaint() override;
};

// The movie editor's row of animation slots. It shows the movie's animations, scrolls sideways when
// there are more than its visible slots, takes motion thumbnails (drag type 0) and its own slots
// (type 1) dropped on it, and follows the animation being played. It keeps no movie: what the member
// does is reported to the movie controller by events, and the row changes when the controller
// answers (LEC::AnimationAdded, LEC::AnimationCleared, the play and record events).
// Slots with animations are always the first `items` slots, followed by at least one empty slot.
// Main thread only.
class ItemEditWnd : public DropableWnd, public IEventHandler {
public:
    static constexpr win::UINT kControlId = 0xFFFF;
    static constexpr win::UINT kLeftButtonId = 4096;
    static constexpr win::UINT kRightButtonId = 4097;
    static constexpr uintptr_t kRepeatTimerId = 2048;
    static constexpr uintptr_t kDelayTimerId = 2049;
    static constexpr int32_t kBackgroundSkinId = 27;
    static constexpr int32_t kLeftButtonSkinId = 25;
    static constexpr int32_t kRightButtonSkinId = 26;
    static constexpr int32_t kMaterialDragType = 0;
    static constexpr int32_t kAnimationItemType = 3;
    static constexpr uint32_t kNoCursor = 32648;

    // The layout constants of the process, or given ones.
    ItemEditWnd();
    explicit ItemEditWnd(const ItemEditLayout& layout);
    ~ItemEditWnd() override;
    std::string_view GetRuntimeClassName() const override { return "ItemEditWnd"; }

    bool Create(const win::RECT& rect, ui::Wnd* parent, ItemDragManager* manager);

    void Handle(Event* event) override;

    // For the slots: moves a slot to the place of its index (out of sight when not visible).
    void PlaceCtrl(ItemEditCtrl* slot);
    // Shows the information box of the slot's animation, its left edge at x and its bottom 2 pixels
    // above y (screen coordinates).
    void ShowItemInfo(int32_t x, int32_t y, ItemEditCtrl* slot);

    void PlaceCtrls(int32_t from, int32_t to);
    // By `delta` slots, within the slots there are; the row comes to the front.
    void Scroll(int32_t delta);
    void ScrollTo(int32_t first);
    void FollowPlaying(int32_t index);
    // The index before which a drop at client x inserts.
    int32_t SlotFromX(int32_t x) const;

    void OnDragOver(DragableWnd* source, int32_t x, int32_t y, int32_t dragType) override;
    void OnDragCancel(DragableWnd* source, int32_t dragType) override;
    void OnDrop(DragableWnd* source, int32_t x, int32_t y, int32_t dragType) override;

    const ItemEditLayout& GetLayout() const { return mLayout; }
    int32_t GetFirst() const { return mFirst; }
    int32_t GetItemCount() const { return mItems; }
    int32_t GetSelected() const { return mSelected; }
    int32_t GetPlaying() const { return mPlaying; }
    int32_t GetSlotCount() const { return static_cast<int32_t>(mSlots.size()); }
    ItemEditCtrl* GetSlot(int32_t index) const;
    const std::vector<int32_t>& GetCentres() const { return mCentres; }
    ItemEditIndicator& GetIndicator() { return mIndicator; }
    bool IsAutoScrolling() const { return mRepeatTimer != 0 || mDelayTimer != 0; }

protected:
    void OnDestroy() override;
    void OnTimer(uintptr_t id) override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnPaint() override;
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;

private:
    void Select(ItemEditCtrl* slot);
    void DeleteCtrl(ItemEditCtrl* slot);
    void InsertAnimation(int32_t index, const ItemInfo* item);
    void ClearAll();
    void StartPlayingMark(int32_t index);
    void StartPlayingMark(const int32_t* index);
    void FollowPlaying(const MovieControlInfo* info);
    void StopPlayingMark();
    void MoveCtrl(ItemEditCtrl* slot, int32_t x);
    void AddAnimation(DragableWnd* picture, int32_t x);
    void ShowMoveCursor(ItemEditCtrl* slot, int32_t x);
    void ShowInsertCursor(DragableWnd* picture, int32_t x);
    void ShowCursorAt(int32_t index);
    void HideCursor();
    void StopAutoScroll();
    void EnableSlots(bool enable);
    ItemEditCtrl* MakeSlot(int32_t index);
    // The slot when it is one of this row's, else null.
    ItemEditCtrl* OwnSlot(DragableWnd* window) const;
    bool Holds(int32_t index) const;
    int32_t Gap() const;
    int32_t IndexOf(const ItemEditCtrl* slot) const;
    // The dragged material's item when it is an animation, else null.
    static const ItemInfo* AnimationOf(DragableWnd* picture);

    ItemEditLayout mLayout;
    uintptr_t mRepeatTimer = 0;
    uintptr_t mDelayTimer = 0;
    int32_t mScrollDirection = 1;
    int32_t mSavedFirst = -1;
    int32_t mFirst = 0;
    int32_t mItems = 0;
    std::vector<ItemEditCtrl*> mSlots;  // owned
    std::vector<int32_t> mCentres;
    int32_t mBackground = 0;
    CursorButton mLeftButton;
    CursorButton mRightButton;
    ItemEditIndicator mIndicator;
    ItemDragManager* mDragManager = nullptr;
    int32_t mSelected = -1;
    std::unique_ptr<IAnimationInfoBox> mInfoBox;
    int32_t mPlaying = -1;
    bool mRegistered = false;
};

}  // namespace tavlin
