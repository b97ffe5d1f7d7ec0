#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "library/client/net/ItemInfo.h"
#include "library/client/resource/IResourceManagerListener.h"
#include "library/client/ui/DragableWnd.h"
#include "platform/gdi/Image.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Controls.h"

namespace tavlin {

class ISubtitleEdit;
class ItemEditCtrl;
class ItemEditWnd;
class ResourceNode;
struct LayoutKeys;

// The layout constants of the animation row and its slots, read once from the layout keys.
// A count below 1 is taken as 7.
struct ItemEditLayout {
    static constexpr int32_t kDefaultCount = 7;

    win::RECT ctrlRect{0, 0, 102, 62};
    int32_t count = kDefaultCount;
    int32_t marginTop = 14;
    int32_t marginLeft = 25;
    int32_t marginRight = 23;
    win::RECT leftButtonRect{5, 17, 23, 61};
    win::RECT rightButtonRect{739, 17, 757, 61};
    win::RECT insertCursorRect{0, 0, 4, 62};
    int32_t scrollStep = 4;
    int32_t autoScrollDelay = 200;
    int32_t autoScrollInterval = 200;
    win::RECT imageRect{5, 5, 97, 42};
    win::RECT subtitleRect{5, 44, 97, 57};
    win::RECT closeButtonRect{81, 5, 97, 21};
    win::RECT infoButtonRect{63, 5, 79, 21};
    int32_t subtitleMargin = 2;

    static ItemEditLayout FromKeys(const LayoutKeys& keys);
    // The process's constants.
    static const ItemEditLayout& Get();
    // The gap between slots in a row of client width `width`; 0 with a single slot.
    int32_t Gap(int32_t width) const;
};

// Loads the picture of a slot's animation and fills the slot with it. Owned by its slot, so a load
// that ends after the slot was emptied or deleted tells nobody.
class ItemResourceLoader : public IResourceManagerListener {
public:
    ItemResourceLoader(ItemEditCtrl* slot, const ItemInfo& item) : mSlot(slot), mItem(item) {}
    // Asks the resource manager for the item's picture.
    void Load();
    void OnResourceLoaded(ResourceNode* node) override;
    void Notify(void*) override {}

private:
    ItemEditCtrl* mSlot;
    ItemInfo mItem;
};

// The close and info buttons of a slot: the hand cursor over them, and the slot is told when the
// mouse leaves one, so the buttons stay while the mouse is over the slot's picture.
class ItemEditCtrlButton : public ui::Button {
public:
    static constexpr uint32_t kHandCursor = 32649;

    std::string_view GetRuntimeClassName() const override { return "ItemEditCtrlButton"; }
    // Hidden, empty caption.
    bool Create(const win::RECT& rect, ItemEditCtrl* owner, win::UINT id);
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

protected:
    bool OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) override;

private:
    bool mInside = false;
    ItemEditCtrl* mOwner = nullptr;
};

// One slot of the movie's animation row: the animation's number, picture and subtitle, with close
// and info buttons while the mouse is over a filled slot. Pressing selects it, dragging (type 1)
// moves its animation, the close button or the Delete key deletes it; all of that is reported by
// events on channel 5 and answered by the row. Slot windows share one set of drawing resources,
// made with the first and released with the last. Main thread only.
class ItemEditCtrl : public DragableWnd {
public:
    static constexpr int32_t kDragType = 1;
    static constexpr win::UINT kCloseButtonId = 2048;
    static constexpr win::UINT kInfoButtonId = 2049;
    static constexpr int32_t kBackgroundSkinId = 24;
    static constexpr int32_t kSelectedFrameSkinId = 38;
    static constexpr int32_t kPlayingFrameSkinId = 40;
    static constexpr int32_t kInfoButtonSkinId = 64;
    static constexpr int32_t kCloseButtonSkinId = 65;
    static constexpr int32_t kLetterboxSkinId = 98;
    static constexpr int32_t kFontFaceStringId = 194;
    static constexpr int32_t kFontPointTenths = 90;
    static constexpr gdi::ColorRef kNumberColor = 0x00808080;
    static constexpr uint32_t kToolTipDelay = 100;
    static constexpr int32_t kPictureWidth = 92;
    static constexpr int32_t kPictureHeight = 37;

    explicit ItemEditCtrl(IItemDragManager* manager);
    ~ItemEditCtrl() override;
    std::string_view GetRuntimeClassName() const override { return "ItemEditCtrl"; }

    bool Create(int32_t index, const win::RECT& rect, ItemEditWnd* owner);

    // With a resource: shows the item's picture; without: empties the slot (telling the movie
    // controller when `notify` is set and the slot held an animation). The slot keeps a copy of the item.
    void SetItem(const ItemInfo* item, ResourceNode* resource, bool notify);
    // Starts loading the item's picture; the slot is filled once it is loaded.
    void LoadItem(const ItemInfo& item);
    void Select(bool byUser);
    void Unselect();
    // Ends the slot: the movie controller is told, the window hidden at once and the slot deleted
    // on the next frame.
    void DeleteSelf();
    void SetIndex(int32_t index);
    void SetPlaying(bool playing);
    void SetSubtitle(const std::string& text);
    void UpdateSubtitleTip();

    int32_t GetIndex() const { return mIndex; }
    bool IsSelected() const { return mSelected; }
    bool IsPlaying() const { return mPlaying; }
    bool HoldsAnimation() const { return mResource != nullptr; }
    const ItemInfo* GetItem() const { return mItem ? &*mItem : nullptr; }
    const gdi::Image& GetPicture() const { return mPicture; }
    const win::RECT& GetNumberRect() const { return mNumberRect; }
    ISubtitleEdit* GetSubtitleEdit() const { return mSubtitleEdit.get(); }
    ItemEditCtrlButton& GetCloseButton() { return mCloseButton; }
    ItemEditCtrlButton& GetInfoButton() { return mInfoButton; }
    bool IsLoading() const { return mLoader != nullptr; }

    // The picture of the slot's size: the source fills the height and keeps its aspect, padded
    // left and right with the letterbox colour or cut at both sides.
    static void MakeImage(gdi::Image& target, gdi::Image& source, gdi::ColorRef letterbox, int32_t width,
                          int32_t height);
    // Living slot windows (they share the drawing resources).
    static int32_t LivingWindows();

    void OnPress(int32_t x, int32_t y) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    bool CanDrag() override { return HoldsAnimation(); }
    ui::Wnd* CreateDragImage() override;
    bool PreTranslateMessage(win::MSG* msg) override;

    static const ui::HandlerTable kHandlers;
    const ui::HandlerTable& Handlers() const override { return kHandlers; }

protected:
    void OnDestroy() override;
    void OnPaint() override;
    bool OnEraseBkgnd(win::WPARAM) override { return true; }
    void OnKeyUp(win::UINT key, win::LPARAM flags) override;
    void OnEnable(bool enable) override;
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;

private:
    friend struct ItemEditCtrlHandlers;
    win::LRESULT OnCtlColor(win::WPARAM dc, win::LPARAM control);
    void Draw(gdi::Dc& dc);
    void ShowButtons(bool show);
    void Redraw();
    void ReleaseResource();

    std::optional<ItemInfo> mItem;
    ResourceNode* mResource = nullptr;
    gdi::Image mPicture;
    gdi::Image mGreyPicture;
    int32_t mIndex = 0;
    bool mSelected = false;
    std::unique_ptr<ISubtitleEdit> mSubtitleEdit;
    ItemEditCtrlButton mCloseButton;
    ItemEditCtrlButton mInfoButton;
    win::RECT mRect{0, 0, 0, 0};
    win::RECT mNumberRect{0, 0, 0, 0};
    win::RECT mSubtitleRect{0, 0, 0, 0};
    bool mPlaying = false;
    ui::ToolTipCtrl mToolTip;
    ItemEditWnd* mOwner = nullptr;
    std::unique_ptr<ItemResourceLoader> mLoader;
    bool mCounted = false;
};

}  // namespace tavlin
