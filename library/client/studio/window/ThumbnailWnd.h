#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/ui/DragableWnd.h"
#include "library/client/ui/Thumbnail.h"
#include "library/common/IEventHandler.h"
#include "library/common/Task.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Image.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Wnd.h"

namespace tavlin {

class ItemInfo;
struct ScriptItemInfo;
class ThumbnailImage;
class ThumbnailStratege;
class ThumbnailWnd;

// One cell of the studio's material grid: the draggable picture of a material with its hover
// buttons and price line, a highlight frame while the mouse is over it, and its name below. What a
// cell shows and does comes from the strategy of its kind (0 script ... 8 expression); cells live
// in the material panels' pool and are created again for another kind when they come back.
// The picture is asked of the thumbnail logic by key (the image path less its first character) and
// taken from LEC::ThumbnailLoaded by every cell whose key matches. Main thread only.
class ThumbnailWnd : public ui::Wnd, public ITask, public IThumbnailWnd {
public:
    enum Kind : int32_t {
        Script = 0, Animation, Background, ShopAspect, ShopBodycard, PackAspect, PackBodycard, Face, Expression,
        KindCount
    };
    // Client rectangles in the cell.
    static constexpr win::RECT kPictureRect{8, 4, 108, 79};
    static constexpr win::RECT kCaptionRect{8, 84, 108, 96};
    static constexpr win::RECT kHighLightRect{4, 0, 112, 100};
    static constexpr win::RECT kUseItMaskRect{4, 0, 112, 100};
    static constexpr int32_t kHighLightSkinId = 52;
    static constexpr int32_t kCaptionSkinId = 30;

    explicit ThumbnailWnd(IItemDragManager* dragManager);
    ~ThumbnailWnd() override;
    std::string_view GetRuntimeClassName() const override { return "ThumbnailWnd"; }

    // A cell that has its window already is only moved under the parent, given the id and switched
    // to the kind (the rectangle and skin are then not used); false when a window cannot be made.
    bool Create(int32_t kind, const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinId);
    bool CreateScript(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinId);
    bool CreateAnimation(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinId);
    bool CreateBackground(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinId);
    bool CreateShopAspect(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinId);
    bool CreateShopBodycard(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinId);
    bool CreatePackAspect(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinId);
    bool CreatePackBodycard(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinId);
    bool CreateFace(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinId);
    bool CreateExpression(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinId);

    // Empties the cell: no record, no picture, no highlight, no caption.
    void Clear();
    // Clear and SetItem, keeping the picture shown when the record has the same image path.
    void Refill(ItemInfo* item);
    void RefillScript(ScriptItemInfo* item);
    // The record is not owned and must outlive the cell's use of it (the list event's page).
    void SetItem(ItemInfo* item);
    void SetScriptItem(ScriptItemInfo* item);
    void Disable();
    void SetCaption(const std::string& text);

    void BeginHover();
    // Ends the hover unless the cursor is inside the highlight rectangle.
    void CheckMouseLeave() override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

    ThumbnailImage* GetPicture() const { return mPicture.get(); }
    ThumbnailHighLight* GetHighLight() const { return mHighLight.get(); }
    ThumbnailStratege* GetStrategy() const { return mStrategy.get(); }
    ui::Static& GetCaption() { return mCaption; }
    IItemDragManager* GetDragManager() const { return mDragManager; }
    bool IsHovered() const { return mHovered; }
    int32_t GetKind() const { return mKind; }

protected:
    void OnDestroy() override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnShowWindow(bool show, win::UINT status) override;

private:
    void SetKind(int32_t kind);
    void ClearCell(bool keepPicture);
    void UpdateTexts();
    void EndHoverTask();

    int32_t mBackground = 0;
    gdi::Image mBackgroundImage;  // the skin background at the client's size
    std::unique_ptr<ThumbnailImage> mPicture;
    std::unique_ptr<ThumbnailHighLight> mHighLight;
    IItemDragManager* mDragManager;
    ui::Static mCaption;
    bool mHovered = false;
    int32_t mHoverTaskId = 0;
    int32_t mKind = -1;
    std::unique_ptr<ThumbnailStratege> mStrategy;
};

// A small button over the picture (add, preview, use, buy); its cell checks the hover when the
// mouse leaves it.
class ThumbnailButton : public ui::Button {
public:
    explicit ThumbnailButton(ThumbnailWnd* owner) : mOwner(owner) {}
    std::string_view GetRuntimeClassName() const override { return "ThumbnailButton"; }

    // Hidden and owner-drawn; its skin picture is all it shows.
    bool Create(const win::RECT& rect, ui::Wnd* parent, win::UINT id);
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

protected:
    bool OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) override;

private:
    bool mInside = false;
    ThumbnailWnd* mOwner;
};

// The picture of a cell: a drag source of type 0 that draws the strategy's picture, the hover strip
// with its text, and owns the buttons. A button press is taken at most once in 500 ms.
class ThumbnailImage : public DragableWnd, public ITask {
public:
    static constexpr int32_t kButtonCount = 4;
    static constexpr win::UINT kAddId = 4096, kPreviewId = 4097, kUseId = 4098, kBuyId = 4099;
    static constexpr win::RECT kPlaceA{82, 57, 96, 71};
    static constexpr win::RECT kPlaceB{63, 57, 77, 71};
    static constexpr win::RECT kStripRect{0, 0, 100, 14};
    static constexpr win::RECT kHoverTextRect{0, 0, 100, 12};
    static constexpr uint32_t kButtonBlockMs = 500;
    static constexpr uint8_t kStripAlpha = 127;
    static constexpr int32_t kBackgroundSkinId = 69;
    static constexpr int32_t kStripSkinId = 79;

    ThumbnailImage(ThumbnailWnd* owner, IItemDragManager* dragManager);
    ~ThumbnailImage() override;
    std::string_view GetRuntimeClassName() const override { return "ThumbnailImage"; }

    bool Create(ThumbnailStratege* strategy, const win::RECT& rect, ui::Wnd* parent);
    void SetStratege(ThumbnailStratege* strategy);
    ThumbnailStratege* GetStratege() const { return mStrategy; }
    // The dragged material, for drop targets; null when the cell holds none of that record kind.
    ItemInfo* GetItem() const;
    ScriptItemInfo* GetScriptItem() const;

    // The button of an id, moved to the rectangle, made (and skinned) when missing; null on failure.
    ThumbnailButton* CreateButton(int32_t slot, const win::RECT& rect, win::UINT id, int32_t skinId);
    ThumbnailButton* GetButton(int32_t slot) const { return mButtons[static_cast<size_t>(slot)].get(); }
    void SetHoverText(const std::string& text);
    void ShowHover();
    void EndHover();
    void RedrawOverlay();
    void DrawOverlay(gdi::Dc& dc);
    bool IsHovered() const { return mHovered; }
    ui::Static& GetHoverText() { return mHoverText; }
    // The pending block of button presses, 0 when none.
    int32_t GetBlockTaskId() const { return mTid; }

    bool BeginDrag(int32_t x, int32_t y) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    ui::Wnd* CreateDragImage() override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

protected:
    void OnDestroy() override;
    void OnPaint() override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnShowWindow(bool show, win::UINT status) override;
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;

private:
    ThumbnailWnd* mOwner;
    bool mHovered = false;
    std::array<std::unique_ptr<ThumbnailButton>, kButtonCount> mButtons;
    int32_t mTid = 0;
    int32_t mBackground = 0;
    gdi::Image mBackgroundImage;  // the skin background at the client's size
    ui::Static mHoverText;
    int32_t mStripBackground = 0;
    gdi::Image mStripImage;
    ThumbnailStratege* mStrategy = nullptr;
};

// What one kind of cell shows and does. Registered on channel 2 for the loaded pictures from
// construction to destruction.
class ThumbnailStratege : public IEventHandler {
public:
    ThumbnailStratege(ThumbnailWnd* cell, ThumbnailImage* picture);
    ~ThumbnailStratege() override;
    ThumbnailStratege(const ThumbnailStratege&) = delete;
    ThumbnailStratege& operator=(const ThumbnailStratege&) = delete;

    // LEC::ThumbnailLoaded: the picture of this cell's key.
    void Handle(Event* event) override;

    virtual void CreateButtons() = 0;
    virtual void OnImageClick() = 0;
    virtual void OnUseClick() {}
    virtual void OnPreviewClick() {}
    virtual void OnBuyClick() {}
    virtual void OnAddClick() {}
    virtual void Disable() {}
    virtual void Draw(gdi::Dc& dc);
    // The record and the picture.
    void Clear();
    // The record only; the picture stays.
    virtual void ClearRecord();
    // Sets the key from the record's image path, or clears it when the record has none.
    virtual void MakeImageKey() = 0;
    virtual const std::string* GetImageChecksum() = 0;
    virtual void GetHoverText(std::string& text) = 0;
    virtual void GetCaption(std::string& text) = 0;
    virtual void OnItemSet() {}
    virtual void SetImage(gdi::Image* image) { mImage = image; }

    void SetItem(ItemInfo* item);
    void SetScriptItem(ScriptItemInfo* item);
    void RequestImage();
    bool HasImage() const;
    // Whether the picture shown is the one of an image path.
    bool ShowsImageOf(const std::string& path) const;
    // The part of the picture under the client rectangle, centred, unscaled.
    void DrawImage(gdi::Image& image, gdi::Dc& dc);
    void ShowButtons();
    void HideButtons();

    ItemInfo* GetItem() const { return mItem; }
    ScriptItemInfo* GetScriptItem() const { return mScriptItem; }
    gdi::Image* GetImage() const { return mImage; }
    const std::string& GetKey() const { return mKey; }

protected:
    // Makes the button through the picture and keeps it in this kind's list.
    void UseButton(int32_t slot, const win::RECT& place, win::UINT id, int32_t skinId);
    // The material event (channel 5) with the record, at once.
    void SendItem(int32_t code);
    void SendScriptItem(int32_t code);
    // A purchase of the item through the token step.
    void Buy(int32_t code);
    // Key from an image path: the path less its first character; empty for an empty path.
    void SetKeyFromPath(const std::string& path);
    static std::string PriceText(int32_t price);

    ItemInfo* mItem = nullptr;
    ScriptItemInfo* mScriptItem = nullptr;
    std::vector<ui::Wnd*> mButtons;
    gdi::Image* mImage = nullptr;
    gdi::Image mOwnImage;  // shares the loaded picture's pixels
    std::string mKey;
    ThumbnailImage* mPicture;
    ThumbnailWnd* mCell;
};

// The strategy of a kind (0 to 8); null outside.
std::unique_ptr<ThumbnailStratege> MakeThumbnailStratege(int32_t kind, ThumbnailWnd* cell, ThumbnailImage* picture);

}  // namespace tavlin
