/*
 * Implements a reusable cell window that shows one item record as a picture with a caption, hover
 * buttons and a highlight, and turns clicks into UserInterface events. The cell (ThumbnailWnd)
 * owns a picture window and a strategy chosen by kind; the picture and the strategy hold plain
 * pointers to each other, so the cell detaches them in a fixed order. Setting a record makes the
 * strategy derive an image key and ask for the image; the answer comes back later as a Logic
 * event, is matched by key and then shows the picture. Hover state is shared between picture,
 * buttons and cell, and the cell's CheckMouseLeave decides when it ends. Refill is the path for
 * giving a used cell another record, since it clears the old state first and keeps a picture that
 * would only be loaded again.
 */
#include "library/client/studio/window/ThumbnailWnd.h"

#include <boost/format.hpp>

#include "library/client/items/BuyItemProcessor.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/resource/ImagePlus.h"
#include "library/client/ui/ImageWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/UEC.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr win::UINT kNoId = 0xFFFF;
constexpr gdi::ColorRef kWindowColor = 0x00FFFFFF;  // COLOR_WINDOW
constexpr gdi::ColorRef kWhite = 0x00FFFFFF;
// Erases and paints inside the RedrawWindow call itself, instead of waiting for the next WM_PAINT.
constexpr win::UINT kRedrawNow = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW;
constexpr int32_t kPriceStringId = 225;

// The buttons by slot: id and skin.
constexpr int32_t kButtonSkins[ThumbnailImage::kButtonCount] = {53, 55, 56, 54};

// Maps a button id to its index in kButtonSkins and in the picture's button array. With add at
// 4096, the buy id 4099 gives slot 3 and so skin 54. The ids must stay consecutive for this to
// hold.
int32_t SlotOf(win::UINT id) { return static_cast<int32_t>(id) - static_cast<int32_t>(ThumbnailImage::kAddId); }

// Erases with a skin background scaled to the client once and kept for the erases that follow;
// false without a background.
bool DrawKeptBackground(int32_t handle, gdi::Image& kept, gdi::Dc& dc, const win::RECT& client) {
    // Without a skin handle, or with an empty client, nothing is drawn and the caller fills a
    // plain colour instead.
    if (!handle || client.IsEmpty()) return false;
    // The copy is rebuilt only when the client size differs: a cell resized from 120 x 100 to 140
    // x 100 scales the skin once more, and later erases at that size are plain blits.
    if (kept.IsNull() || kept.GetWidth() != client.Width() || kept.GetHeight() != client.Height()) {
        kept.Destroy();
        // If the bitmap can't be made, the skin is drawn straight to the target, so the erase
        // still works but nothing is kept.
        if (!kept.Create(client.Width(), client.Height(), 32)) return WndMethod::SkinBkDraw(handle, dc, client);
        const bool drawn = WndMethod::SkinBkDraw(handle, *kept.GetDC(), {0, 0, client.Width(), client.Height()});
        kept.ReleaseDC();
        // An undrawn copy must not stay, or the next erase of the same size would find it and blit
        // it as if it were the skin.
        if (!drawn) {
            kept.Destroy();
            return false;
        }
    }
    return kept.BitBlt(dc, client.left, client.top, gdi::SRCCOPY);
}

// Asks Windows for one WM_MOUSELEAVE. The request is used up when the message is delivered, so it
// has to be made again for each new hover.
void TrackLeave(win::HWND hwnd) {
    win::TRACKMOUSEEVENT track;
    track.dwFlags = win::TME_LEAVE;
    track.hwndTrack = hwnd;
    win::TrackMouseEvent(&track);
}

// ---- the strategies ----

// Every kind but scripts: one row of what the kind's buttons and clicks do.
struct ItemKindRow {
    struct Button {
        win::UINT id;  // 0: none
        win::RECT place;
    };
    Button first;
    Button second;
    int32_t clickCode;    // the picture click and the preview button
    int32_t addCode;      // the add button (4096), 0 for none
    int32_t buyCode;      // the buy button (4099), 0 for none
    // Price formats the item's price through PriceText, SeventhText shows the item's string2, and
    // None leaves the hover text empty, which also keeps the text window hidden.
    enum class Hover { None, Price, SeventhText } hover;
};

constexpr win::RECT kA = ThumbnailImage::kPlaceA;
constexpr win::RECT kB = ThumbnailImage::kPlaceB;
constexpr win::UINT kAdd = ThumbnailImage::kAddId, kPreview = ThumbnailImage::kPreviewId,
                    kBuy = ThumbnailImage::kBuyId;
using Hover = ItemKindRow::Hover;

// The picture click and the preview button send PreviewAnimationItem; only the add button sends
// AddAnimationItem.
constexpr ItemKindRow kAnimationRow{{kPreview, kB}, {kAdd, kA}, UEC::PreviewAnimationItem, UEC::AddAnimationItem, 0,
                                    Hover::None};
// Click code and add code are the same here, so clicking the picture adds the background just as
// the button does.
constexpr ItemKindRow kBackgroundRow{{kAdd, kA}, {0, {}}, UEC::AddBgItem, UEC::AddBgItem, 0, Hover::None};
// Preview sits at place B and buy at place A. A click on the picture sends AddAspectItem, while
// the buy button goes through Buy with BuyAspectItem.
constexpr ItemKindRow kShopAspectRow{{kPreview, kB}, {kBuy, kA}, UEC::AddAspectItem, 0, UEC::BuyAspectItem,
                                     Hover::Price};
constexpr ItemKindRow kShopBodycardRow{{kPreview, kB}, {kBuy, kA}, UEC::AddBodycardItem, 0, UEC::BuyBodyCardItem,
                                       Hover::Price};
constexpr ItemKindRow kPackRow{{kPreview, kA}, {0, {}}, UEC::AddPackItem, 0, 0, Hover::SeventhText};
constexpr ItemKindRow kFaceRow{{kPreview, kA}, {0, {}}, UEC::AddFaceItem, 0, 0, Hover::Price};
constexpr ItemKindRow kExpressionRow{{kPreview, kA}, {0, {}}, UEC::AddAnimationItem, 0, 0, Hover::None};

// A strategy over an item record, driven by its kind's row.
class ThumbnailItemStratege : public ThumbnailStratege {
public:
    // The row is kept by reference, so it must outlive the strategy. The rows above have static
    // storage and do.
    ThumbnailItemStratege(ThumbnailWnd* cell, ThumbnailImage* picture, const ItemKindRow& row)
        : ThumbnailStratege(cell, picture), mRow(row) {}

    void CreateButtons() override {
        // A row with a single button carries id 0 in its second place, which is skipped here;
        // SlotOf(0) would be negative.
        for (const ItemKindRow::Button& button : {mRow.first, mRow.second}) {
            if (button.id != 0) UseButton(SlotOf(button.id), button.place, button.id, kButtonSkins[SlotOf(button.id)]);
        }
    }
    void OnImageClick() override { SendItem(mRow.clickCode); }
    void OnPreviewClick() override { SendItem(mRow.clickCode); }
    void OnAddClick() override {
        if (mRow.addCode != 0) SendItem(mRow.addCode);
    }
    void OnBuyClick() override {
        if (mRow.buyCode != 0) Buy(mRow.buyCode);
    }
    void MakeImageKey() override { SetKeyFromPath(mItem ? mItem->GetImagePath() : std::string()); }
    // The pointer leads into the record itself, so it holds only as long as the record does.
    const std::string* GetImageChecksum() override { return mItem ? &mItem->string3 : nullptr; }
    void GetHoverText(std::string& text) override {
        // The caller's string is emptied first because neither hover case may apply, and old text
        // would then be shown for the new record.
        text.clear();
        if (!mItem) return;
        if (mRow.hover == Hover::Price) text = PriceText(mItem->price);
        if (mRow.hover == Hover::SeventhText) text = mItem->string2;
    }
    void GetCaption(std::string& text) override { text = mItem ? mItem->GetName() : std::string(); }

private:
    const ItemKindRow& mRow;
};

}  // namespace

// The strategy for script records, which are of another type than the item records and so use
// mScriptItem and SendScriptItem throughout. It is also the one that draws from a scaled copy
// instead of the image it was given.
class ThumbnailScript : public ThumbnailStratege {
public:
    static constexpr int32_t kWidth = 100, kHeight = 75;
    using ThumbnailStratege::ThumbnailStratege;

    void CreateButtons() override {
        UseButton(SlotOf(kPreview), kB, kPreview, kButtonSkins[SlotOf(kPreview)]);
        UseButton(SlotOf(ThumbnailImage::kUseId), kA, ThumbnailImage::kUseId,
                  kButtonSkins[SlotOf(ThumbnailImage::kUseId)]);
    }
    void OnImageClick() override { SendScriptItem(UEC::PreviewScriptItem); }
    void OnPreviewClick() override { SendScriptItem(UEC::PreviewScriptItem); }
    void OnUseClick() override { SendScriptItem(UEC::AddScriptItem); }
    void MakeImageKey() override { SetKeyFromPath(mScriptItem ? mScriptItem->text1 : std::string()); }
    const std::string* GetImageChecksum() override { return mScriptItem ? &mScriptItem->text3 : nullptr; }
    void GetHoverText(std::string& text) override { text = mScriptItem ? PriceText(mScriptItem->value2) : ""; }
    void GetCaption(std::string& text) override { text = mScriptItem ? mScriptItem->title : std::string(); }
    // The picture scaled to 100 x 75 once, drawn from then on.
    void SetImage(gdi::Image* image) override {
        ThumbnailStratege::SetImage(image);
        // The old copy goes before anything can fail. If the new bitmap can't be created, Draw
        // shows nothing rather than the previous script's picture.
        mScaled.Destroy();
        if (!HasImage() || !mScaled.Create(kWidth, kHeight, 32)) return;
        gdi::Dc* dc = mScaled.GetDC();
        // HALFTONE averages source pixels when shrinking, which gives a smoother small picture
        // than dropping rows and columns.
        dc->SetStretchBltMode(gdi::HALFTONE);
        image->StretchBlt(*dc, gdi::Rect{0, 0, kWidth, kHeight});
        mScaled.ReleaseDC();
    }
    void Draw(gdi::Dc& dc) override {
        // Both checks are needed: Clear drops the image but leaves mScaled alone, so the copy by
        // itself doesn't mean there is a picture to show.
        if (HasImage() && !mScaled.IsNull()) DrawImage(mScaled, dc);
    }

private:
    gdi::Image mScaled;
};

#define TV_ITEM_STRATEGE(Name, Row)                                                                        \
    class Name : public ThumbnailItemStratege {                                                            \
    public:                                                                                                \
        Name(ThumbnailWnd* cell, ThumbnailImage* picture) : ThumbnailItemStratege(cell, picture, Row) {} \
    };
TV_ITEM_STRATEGE(ThumbnailAnimation, kAnimationRow)
TV_ITEM_STRATEGE(ThumbnailBackground, kBackgroundRow)
TV_ITEM_STRATEGE(ThumbnailShopAspect, kShopAspectRow)
TV_ITEM_STRATEGE(ThumbnailShopBodycard, kShopBodycardRow)
TV_ITEM_STRATEGE(ThumbnailPackBodycard, kPackRow)
TV_ITEM_STRATEGE(ThumbnailFace, kFaceRow)
TV_ITEM_STRATEGE(ThumbnailExpression, kExpressionRow)
#undef TV_ITEM_STRATEGE

// A backpack dress-up item: greyed and inert while disabled, with the use-it mask when worn.
class ThumbnailPackAspect : public ThumbnailItemStratege {
public:
    ThumbnailPackAspect(ThumbnailWnd* cell, ThumbnailImage* picture)
        : ThumbnailItemStratege(cell, picture, kPackRow) {}
    ~ThumbnailPackAspect() override {
        // The mask is a child window of the cell and may already have been destroyed with it,
        // hence the handle check.
        if (mMask && mMask->GetSafeHwnd()) mMask->DestroyWindow();
    }

    void Disable() override {
        // The flag is set even when no picture has arrived yet; SetImage then makes the grey copy
        // as soon as one does.
        mDisabled = true;
        if (HasImage()) ImagePlus::CreateGrayImage(mGray, *mImage);
        if (!mPicture->GetSafeHwnd()) return;
        // A disabled window gets no mouse input, so clicks, hover and drags on the picture stop.
        mPicture->EnableWindow(false);
        mPicture->Invalidate(false);
    }
    void SetImage(gdi::Image* image) override {
        ThumbnailStratege::SetImage(image);
        // A new image makes the old grey copy stale, so it is made again while the item is
        // disabled.
        if (mDisabled && HasImage()) ImagePlus::CreateGrayImage(mGray, *mImage);
    }
    void Draw(gdi::Dc& dc) override {
        // Falls back to the coloured picture if the grey copy could not be made.
        if (HasImage()) DrawImage(mDisabled && !mGray.IsNull() ? mGray : *mImage, dc);
        // The mask lies over the picture as a sibling window, so it is repainted once the pixels
        // beneath it have been drawn.
        if (mMask && mMask->GetSafeHwnd() && mMask->IsWindowVisible()) {
            win::RedrawWindow(mMask->GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
        }
    }
    void ClearRecord() override {
        // A grey picture kept for the next record turns back to colour.
        if (mDisabled && mPicture->GetSafeHwnd()) mPicture->Invalidate(false);
        // Cleared after the test above, which still needs the old value. The invalidated picture
        // is painted later, when the flag is already down, and so comes out in colour.
        mDisabled = false;
        mGray.Destroy();
        if (mMask && mMask->GetSafeHwnd()) mMask->ShowWindow(win::SW_HIDE);
        // Undoes the EnableWindow(false) of Disable; a kept picture would otherwise stay dead to
        // the mouse for its next record.
        if (mPicture->GetSafeHwnd()) mPicture->EnableWindow(true);
        ThumbnailStratege::ClearRecord();
    }
    void OnItemSet() override {
        // Only a record with a nonzero number4 shows the mask. Hiding it again is the work of
        // ClearRecord, not of this method.
        if (!mItem || mItem->number4 == 0) return;
        // The mask is created on first need and reused afterwards. A failed creation resets the
        // pointer, so the next such record tries again.
        if (!mMask) {
            mMask = std::make_unique<ThumbnailUseItMask>();
            if (!mMask->Create(&ThumbnailWnd::kUseItMaskRect, mCell)) {
                mMask.reset();
                return;
            }
        }
        // Raises the mask above its siblings, the picture among them, without moving, resizing or
        // activating it.
        win::SetWindowPos(mMask->GetSafeHwnd(), win::HWND_TOP, 0, 0, 0, 0,
                          win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
        mMask->ShowWindow(win::SW_SHOW);
    }
    bool IsDisabled() const { return mDisabled; }

private:
    bool mDisabled = false;
    std::unique_ptr<ThumbnailUseItMask> mMask;
    gdi::Image mGray;
};

// Picks the strategy for a kind; an unknown kind gives null, which the cell's methods check for.
// The picture pointer is stored in the strategy, so the picture object must exist before this is
// called.
std::unique_ptr<ThumbnailStratege> MakeThumbnailStratege(int32_t kind, ThumbnailWnd* cell, ThumbnailImage* picture) {
    switch (kind) {
        case ThumbnailWnd::Script: return std::make_unique<ThumbnailScript>(cell, picture);
        case ThumbnailWnd::Animation: return std::make_unique<ThumbnailAnimation>(cell, picture);
        case ThumbnailWnd::Background: return std::make_unique<ThumbnailBackground>(cell, picture);
        case ThumbnailWnd::ShopAspect: return std::make_unique<ThumbnailShopAspect>(cell, picture);
        case ThumbnailWnd::ShopBodycard: return std::make_unique<ThumbnailShopBodycard>(cell, picture);
        case ThumbnailWnd::PackAspect: return std::make_unique<ThumbnailPackAspect>(cell, picture);
        case ThumbnailWnd::PackBodycard: return std::make_unique<ThumbnailPackBodycard>(cell, picture);
        case ThumbnailWnd::Face: return std::make_unique<ThumbnailFace>(cell, picture);
        case ThumbnailWnd::Expression: return std::make_unique<ThumbnailExpression>(cell, picture);
        default: return nullptr;
    }
}

// ---- ThumbnailStratege ----

ThumbnailStratege::ThumbnailStratege(ThumbnailWnd* cell, ThumbnailImage* picture) : mPicture(picture), mCell(cell) {
    // Registers for Logic events, by which loaded images arrive. The destructor must undo this, or
    // the dispatcher would call a dead strategy after a change of kind.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

ThumbnailStratege::~ThumbnailStratege() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void ThumbnailStratege::Handle(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::ThumbnailLoaded) return;
    const std::string* key = PointerParam<std::string>(event->GetUserData());
    // The event goes to all registered strategies, so each takes only the image whose key equals
    // its own. This also drops a late answer for a previous record once mKey has moved on to
    // another picture.
    if (!key || mKey.empty() || *key != mKey) return;
    gdi::Image* image = PointerParam<gdi::Image>(event->GetPayload2());
    if (!image || image->IsNull()) return;
    // The same pixels again: the picture shown stays as it is.
    if (HasImage() && mImage == &mOwnImage && mOwnImage.GetBitmap() == image->GetBitmap()) return;
    // The cell keeps its own reference to the pixels: the loader's cache may drop the picture.
    mOwnImage.Destroy();
    mOwnImage.Attach(image->GetBitmap(), image->HasAlphaChannel());
    // The call is virtual: ThumbnailScript renews its scaled copy and ThumbnailPackAspect its grey
    // one.
    SetImage(&mOwnImage);
    if (!mPicture->GetSafeHwnd()) return;
    // Painted with the rest of the page; showing a hidden picture invalidates it.
    if (!mPicture->ShowWindow(win::SW_SHOW)) return;
    // Reached only when the picture was already visible, as ShowWindow returns the earlier
    // visibility. In that case showing it invalidates nothing, so the new image needs this
    // explicit request.
    win::RedrawWindow(mPicture->GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE);
}

void ThumbnailStratege::Draw(gdi::Dc& dc) {
    if (HasImage()) DrawImage(*mImage, dc);
}

// Drops the record and the picture. ClearRecord alone keeps the image, for a next record that
// shows the same one.
void ThumbnailStratege::Clear() {
    ClearRecord();
    mImage = nullptr;
    mOwnImage.Destroy();
}

void ThumbnailStratege::ClearRecord() {
    // Records are not owned here; the pointers are just forgotten. Whoever frees a record must
    // clear the cell first, since clicks send these pointers on.
    mItem = nullptr;
    mScriptItem = nullptr;
    HideButtons();
}

// Tells whether the picture on show is already that of the path, using the same cut of the first
// character as SetKeyFromPath: key "a/b.png" matches path "/a/b.png". An image still being loaded
// doesn't count, because HasImage is false then.
bool ThumbnailStratege::ShowsImageOf(const std::string& path) const {
    return HasImage() && path.size() > 1 && std::string_view(path).substr(1) == mKey;
}

void ThumbnailStratege::SetItem(ItemInfo* item) { mItem = item; }

void ThumbnailStratege::SetScriptItem(ScriptItemInfo* item) { mScriptItem = item; }

void ThumbnailStratege::RequestImage() {
    // The key has to be in place before the event goes out, since Handle matches the answer
    // against it.
    MakeImageKey();
    if (mKey.empty()) return;
    const std::string* checksum = GetImageChecksum();
    // Sent even when the picture was kept; if the answer brings the same bitmap, Handle ignores it
    // and nothing is repainted.
    Helper::SendEvent(EventType::UserInterface, UEC::LoadThumbnail, &mKey, checksum);
}

bool ThumbnailStratege::HasImage() const { return mImage && !mImage->IsNull(); }

void ThumbnailStratege::DrawImage(gdi::Image& image, gdi::Dc& dc) {
    ImageWnd::DrawCentred(image, dc, mPicture->GetClientRect());
}

void ThumbnailStratege::ShowButtons() {
    for (ui::Wnd* button : mButtons) button->ShowWindow(win::SW_SHOW);
}

void ThumbnailStratege::HideButtons() {
    for (ui::Wnd* button : mButtons) button->ShowWindow(win::SW_HIDE);
}

// Collects the buttons this strategy shows and hides. The pointers are not owned: the picture
// keeps the buttons, and they must stay alive as long as the strategy may use them.
void ThumbnailStratege::UseButton(int32_t slot, const win::RECT& place, win::UINT id, int32_t skinId) {
    if (ThumbnailButton* button = mPicture->CreateButton(slot, place, id, skinId)) mButtons.push_back(button);
}

void ThumbnailStratege::SendItem(int32_t code) {
    if (mItem) Helper::SendEvent(EventType::UserInterface, code, mItem);
}

void ThumbnailStratege::SendScriptItem(int32_t code) {
    if (mScriptItem) Helper::SendEvent(EventType::UserInterface, code, mScriptItem);
}

// Unlike SendItem, this doesn't send the event itself: it fills one and hands it to
// BuyItemProcessor, which takes the purchase from there.
void ThumbnailStratege::Buy(int32_t code) {
    if (!mItem) return;
    Event* event = Event::Acquire();
    event->SetType(EventType::UserInterface);
    event->SetCode(code);
    event->SetUserData(mItem);
    BuyItemProcessor::Start(event);
}

// The key is the path without its first character: "/a/b.png" becomes "a/b.png". An empty path or
// a lone "/" gives an empty key, and RequestImage then sends nothing.
void ThumbnailStratege::SetKeyFromPath(const std::string& path) {
    // A record without a picture asks for none (the previous record's key is not kept).
    mKey = path.size() > 1 ? path.substr(1) : std::string();
}

std::string ThumbnailStratege::PriceText(int32_t price) {
    try {
        // The text comes from a resource, so its placeholders can't be checked at build time. A
        // string with no placeholder, or with two, makes boost::format throw, and a price of 150
        // is then shown simply as "150".
        return (boost::format(Helper::LoadResourceString(kPriceStringId)) % price).str();
    } catch (const boost::io::format_error& error) {
        TV_LOG_ERROR("bad price text " << TV_NV(error.what()));
        return std::to_string(price);
    }
}

// ---- ThumbnailButton ----

bool ThumbnailButton::Create(const win::RECT& rect, ui::Wnd* parent, win::UINT id) {
    // Created without WS_VISIBLE, so a button stays hidden until the strategy's ShowButtons.
    return ui::Button::Create(std::string(), win::WS_CHILD | ui::BS_OWNERDRAW, rect, parent, id);
}

win::LRESULT ThumbnailButton::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_MOUSELEAVE) {
        // Reset so that the next OnSetCursor asks for leave tracking again. Leaving a button
        // needn't mean leaving the cell, so the cell is asked to check the cursor's position.
        mInside = false;
        if (mOwner) mOwner->CheckMouseLeave();
        return 0;
    }
    return ui::Button::WindowProc(message, wParam, lParam);
}

bool ThumbnailButton::OnSetCursor(win::HWND, win::UINT, win::UINT) {
    win::SetCursor(Helper::GetCursor(win::IDC_HAND));
    // The cursor message serves as the sign that the mouse has entered. It repeats with each move,
    // and mInside limits the tracking request to one per visit.
    if (!mInside) {
        TrackLeave(GetSafeHwnd());
        mInside = true;
    }
    return true;
}

// ---- ThumbnailImage ----

ThumbnailImage::ThumbnailImage(ThumbnailWnd* owner, IItemDragManager* dragManager)
    : DragableWnd(dragManager), mOwner(owner) {
    mDragType = 0;
}

// The pending task calls back into this object, so it must not outlive it.
ThumbnailImage::~ThumbnailImage() { Helper::TerminateTask(mTid); }

bool ThumbnailImage::Create(ThumbnailStratege* strategy, const win::RECT& rect, ui::Wnd* parent) {
    if (!CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "ThumbnailImage",
                  win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPSIBLINGS, rect,
                  parent ? parent->GetSafeHwnd() : nullptr, kNoId))
        return false;
    // Only after the window exists, because the strategy creates its buttons as children of it.
    SetStratege(strategy);
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    mStripBackground = WndMethod::SkinBkCreate(kStripSkinId);
    // The strip is rendered from its skin once and then blended from this bitmap at each hover
    // paint. If it can't be created, DrawOverlay does nothing.
    if (mStripImage.Create(kStripRect.Width(), kStripRect.Height(), 32)) {
        WndMethod::SkinBkDraw(mStripBackground, *mStripImage.GetDC(), kStripRect);
        mStripImage.ReleaseDC();
    }
    WndMethod::CreateStatic(mHoverText, kHoverTextRect, this, kNoId, 0, ThumbnailWnd::kCaptionSkinId,
                            win::WS_CHILD | ui::SS_RIGHT);
    return true;
}

void ThumbnailImage::SetStratege(ThumbnailStratege* strategy) {
    // Buttons outlive strategies; the new kind shows only those it uses again.
    for (const auto& button : mButtons) {
        if (button && button->GetSafeHwnd()) button->ShowWindow(win::SW_HIDE);
    }
    // The pointer is borrowed from the cell. Null is allowed and detaches the picture, which then
    // paints nothing and passes no clicks on.
    mStrategy = strategy;
    if (mStrategy) mStrategy->CreateButtons();
}

ItemInfo* ThumbnailImage::GetItem() const { return mStrategy ? mStrategy->GetItem() : nullptr; }

ScriptItemInfo* ThumbnailImage::GetScriptItem() const { return mStrategy ? mStrategy->GetScriptItem() : nullptr; }

ThumbnailButton* ThumbnailImage::CreateButton(int32_t slot, const win::RECT& rect, win::UINT id, int32_t skinId) {
    if (slot < 0 || slot >= kButtonCount) return nullptr;
    std::unique_ptr<ThumbnailButton>& button = mButtons[static_cast<size_t>(slot)];
    // A button of an earlier strategy is reused and only moved. Slot and skin both follow from the
    // id, so whatever is in this slot already has the right ones.
    if (button && button->GetSafeHwnd()) {
        button->MoveWindow(rect, true);
        return button.get();
    }
    button = std::make_unique<ThumbnailButton>(mOwner);
    if (!button->Create(rect, this, id)) {
        button.reset();
        return nullptr;
    }
    WndMethod::SkinButton(button->GetSafeHwnd(), skinId);
    return button.get();
}

void ThumbnailImage::SetHoverText(const std::string& text) {
    // Unchanged text is not set again, which spares a repaint when a cell is refilled with similar
    // records.
    if (mHoverText.GetSafeHwnd() && mHoverText.GetWindowText() != text) mHoverText.SetWindowText(text);
}

void ThumbnailImage::ShowHover() {
    // The buttons appear only over a loaded picture under the mouse, so mHovered must be set
    // before this is called.
    if (!mStrategy || !mStrategy->HasImage() || !mHovered) return;
    mStrategy->ShowButtons();
    if (mHoverText.GetSafeHwnd() && !mHoverText.GetWindowText().empty()) mHoverText.ShowWindow(win::SW_SHOW);
}

// Resets the hover state without repainting the strip. Callers follow it with RedrawOverlay, in
// that order, because OnPaint looks at mHovered to decide whether the strip is drawn.
void ThumbnailImage::EndHover() {
    mHovered = false;
    if (mStrategy) mStrategy->HideButtons();
    if (mHoverText.GetSafeHwnd()) mHoverText.ShowWindow(win::SW_HIDE);
}

void ThumbnailImage::RedrawOverlay() {
    if (GetSafeHwnd()) win::RedrawWindow(GetSafeHwnd(), &kStripRect, kRedrawNow);
}

void ThumbnailImage::DrawOverlay(gdi::Dc& dc) {
    if (mStripImage.IsNull()) return;
    mStripImage.AlphaBlend(dc, kStripRect, kStripRect, kStripAlpha);
}

bool ThumbnailImage::BeginDrag(int32_t x, int32_t y) {
    // An empty or unhovered picture can't be dragged.
    if (!mStrategy || !mStrategy->HasImage() || !mHovered) return false;
    return DragableWnd::BeginDrag(x, y);
}

void ThumbnailImage::OnMouseEnter() {
    // Set before BeginHover, which calls back into ShowHover and would show nothing without it.
    mHovered = true;
    if (mStrategy && mStrategy->HasImage() && mOwner) mOwner->BeginHover();
}

void ThumbnailImage::OnMouseLeave() {
    // The mouse may have moved onto a button or the caption, which still counts as hovering, so
    // the decision is left to the cell.
    if (mOwner) mOwner->CheckMouseLeave();
}

ui::Wnd* ThumbnailImage::CreateDragImage() {
    if (!mStrategy || !mStrategy->HasImage()) return nullptr;
    win::RECT screen = GetWindowRect();
    auto* image = new ImageWnd;
    // The drag image starts exactly over the picture, in screen coordinates. On success the caller
    // gets the pointer and nothing here keeps it; on failure the object is deleted and null
    // returned.
    if (!image->Create(*mStrategy->GetImage(), screen, GetSafeHwnd())) {
        delete image;
        return nullptr;
    }
    return image;
}

int32_t ThumbnailImage::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    TV_LOG_DEBUG("id" << "=" << id << " " << "mTid" << "=" << mTid << " ");
    // The button block has run out; with mTid back at 0, OnCommand accepts clicks again.
    if (id == mTid) mTid = 0;
    return 0;
}

win::LRESULT ThumbnailImage::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // A release counts as a click only if the press did not turn into a drag. The state is read
    // before the base class handles the message.
    if (message == win::WM_LBUTTONUP && GetDragState() == Pressed && mStrategy) {
        KeepAlive alive(*this);
        mStrategy->OnImageClick();
        // The click handler may lead to this window being destroyed; the base class must not be
        // called on it then.
        if (!alive.Alive()) return 0;
    }
    return DragableWnd::WindowProc(message, wParam, lParam);
}

bool ThumbnailImage::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    const win::UINT id = win::LOWORD(wParam);
    if (win::HIWORD(wParam) != ui::BN_CLICKED || id < kAddId || id > kBuyId || !mStrategy) {
        return DragableWnd::OnCommand(wParam, lParam);
    }
    // Clicks within kButtonBlockMs of the last accepted one are swallowed, so a double click on
    // buy or add acts once.
    if (mTid != 0) return true;
    // Started before the handler runs, so a click that arrives while the handler is still busy is
    // blocked too. Nothing touches this object after the handler returns.
    mTid = Helper::ScheduleTimeTaskOnce(this, 0, kButtonBlockMs);
    switch (id) {
        case kAddId: mStrategy->OnAddClick(); break;
        case kPreviewId: mStrategy->OnPreviewClick(); break;
        case kUseId: mStrategy->OnUseClick(); break;
        default: mStrategy->OnBuyClick(); break;
    }
    return true;
}

void ThumbnailImage::OnDestroy() {
    Helper::TerminateTask(mTid);
    for (auto& button : mButtons) {
        if (button && button->GetSafeHwnd()) button->DestroyWindow();
        button.reset();
    }
    if (mHoverText.GetSafeHwnd()) mHoverText.DestroyWindow();
    WndMethod::SkinBkRelease(mBackground);
    WndMethod::SkinBkRelease(mStripBackground);
    mBackground = mStripBackground = 0;
    mBackgroundImage.Destroy();
    DragableWnd::OnDestroy();
}

void ThumbnailImage::OnPaint() {
    // Made before the strategy check on purpose: it validates the window's update region, without
    // which Windows would keep sending WM_PAINT.
    gdi::PaintDc dc(GetSafeHwnd());
    if (!mStrategy) return;
    mStrategy->Draw(dc);
    // The strip is blended over the picture, so it has to come after Draw.
    if (mStrategy->HasImage() && mHovered) DrawOverlay(dc);
}

bool ThumbnailImage::OnEraseBkgnd(win::WPARAM dc) {
    if (!dc) return true;
    gdi::Dc& target = *reinterpret_cast<gdi::Dc*>(dc);
    const win::RECT client = GetClientRect();
    if (!DrawKeptBackground(mBackground, mBackgroundImage, target, client)) target.FillSolidRect(client, kWhite);
    return true;
}

void ThumbnailImage::OnShowWindow(bool show, win::UINT status) {
    DragableWnd::OnShowWindow(show, status);
    if (show) return;
    // A hidden picture can't count on a leave message, so hover ends here. It is also enabled
    // again, so that a disabled one doesn't stay inert when next shown.
    mHovered = false;
    win::EnableWindow(GetSafeHwnd(), true);
}

// ---- ThumbnailWnd ----

ThumbnailWnd::ThumbnailWnd(IItemDragManager* dragManager) : mDragManager(dragManager) {}

ThumbnailWnd::~ThumbnailWnd() {
    EndHoverTask();
    // The window goes before the strategy, since the picture refers to the strategy until
    // OnDestroy detaches it.
    if (GetSafeHwnd()) DestroyWindow();
    mStrategy.reset();
}

bool ThumbnailWnd::Create(int32_t kind, const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinId) {
    if (kind < 0 || kind >= KindCount) return false;
    // A living cell is adopted, not rebuilt: it gets a new parent, id or strategy where these
    // differ, while rect and skinId are not applied.
    if (GetSafeHwnd() && mPicture) {
        // A cell lent again for the same place and kind keeps its strategy and buttons.
        if (parent && parent->GetSafeHwnd() && GetParent() != parent->GetSafeHwnd()) {
            win::SetParent(GetSafeHwnd(), parent->GetSafeHwnd());
        }
        if (GetDlgCtrlID() != static_cast<int>(id)) SetDlgCtrlID(static_cast<int>(id));
        if (kind != mKind || !mStrategy) {
            SetKind(kind);
            mPicture->SetStratege(mStrategy.get());
        }
        return true;
    }
    {
        TV_PROFILE_NAMED("create base");
        if (!CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "ThumbnailWnd", win::WS_CHILD, rect,
                      parent ? parent->GetSafeHwnd() : nullptr, id))
            return false;
    }
    win::SetWindowPos(GetSafeHwnd(), nullptr, rect.left, rect.top, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    if (skinId != 0) mBackground = WndMethod::SkinBkCreate(skinId);
    // The order matters: the strategy stores the picture pointer, so the picture object comes
    // first, and the picture's window comes last because creating it asks the strategy for its
    // buttons.
    mPicture = std::make_unique<ThumbnailImage>(this, mDragManager);
    SetKind(kind);
    if (!mPicture->Create(mStrategy.get(), kPictureRect, this)) return false;
    mHighLight = std::make_unique<ThumbnailHighLight>(this);
    mHighLight->Create(&kHighLightRect, this, kHighLightSkinId);
    // The highlight lies under the picture and the caption.
    win::SetWindowPos(mHighLight->GetSafeHwnd(), win::HWND_BOTTOM, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    WndMethod::CreateStatic(mCaption, kCaptionRect, this, kNoId, 0, kCaptionSkinId,
                            win::WS_CHILD | win::WS_VISIBLE | ui::SS_CENTER | ui::SS_WORDELLIPSIS);
    return true;
}

// These wrappers only fix the kind. Calling a different one on a living cell switches its
// strategy.
bool ThumbnailWnd::CreateScript(const win::RECT& r, ui::Wnd* p, win::UINT id, int32_t s) { return Create(Script, r, p, id, s); }
bool ThumbnailWnd::CreateAnimation(const win::RECT& r, ui::Wnd* p, win::UINT id, int32_t s) { return Create(Animation, r, p, id, s); }
bool ThumbnailWnd::CreateBackground(const win::RECT& r, ui::Wnd* p, win::UINT id, int32_t s) { return Create(Background, r, p, id, s); }
bool ThumbnailWnd::CreateShopAspect(const win::RECT& r, ui::Wnd* p, win::UINT id, int32_t s) { return Create(ShopAspect, r, p, id, s); }
bool ThumbnailWnd::CreateShopBodycard(const win::RECT& r, ui::Wnd* p, win::UINT id, int32_t s) { return Create(ShopBodycard, r, p, id, s); }
bool ThumbnailWnd::CreatePackAspect(const win::RECT& r, ui::Wnd* p, win::UINT id, int32_t s) { return Create(PackAspect, r, p, id, s); }
bool ThumbnailWnd::CreatePackBodycard(const win::RECT& r, ui::Wnd* p, win::UINT id, int32_t s) { return Create(PackBodycard, r, p, id, s); }
bool ThumbnailWnd::CreateFace(const win::RECT& r, ui::Wnd* p, win::UINT id, int32_t s) { return Create(Face, r, p, id, s); }
bool ThumbnailWnd::CreateExpression(const win::RECT& r, ui::Wnd* p, win::UINT id, int32_t s) { return Create(Expression, r, p, id, s); }

void ThumbnailWnd::SetKind(int32_t kind) {
    // The old strategy leaves the picture before it goes.
    if (mPicture) mPicture->SetStratege(nullptr);
    mStrategy.reset();
    mStrategy = MakeThumbnailStratege(kind, this, mPicture.get());
    mKind = kind;
}

void ThumbnailWnd::Clear() {
    ClearCell(false);
    // No caption without its picture.
    SetCaption(std::string());
}

void ThumbnailWnd::ClearCell(bool keepPicture) {
    // A drag carries the cell's record: a record replaced under it would be dropped in its place.
    if (mPicture && mPicture->GetDragState() == DragableWnd::Dragging) mPicture->CancelDrag();
    // ClearRecord leaves the image in place for the next record, Clear drops it as well.
    if (mStrategy) keepPicture ? mStrategy->ClearRecord() : mStrategy->Clear();
    if (mPicture && mPicture->GetSafeHwnd()) {
        if (!keepPicture) {
            // Hiding also ends the hover, through the picture's OnShowWindow.
            mPicture->ShowWindow(win::SW_HIDE);
        } else if (mPicture->IsHovered()) {
            // As hiding would: the kept picture is no longer hovered until the mouse comes again.
            mPicture->EndHover();
            mPicture->RedrawOverlay();
        }
    }
    if (mHighLight && mHighLight->GetSafeHwnd()) mHighLight->ShowWindow(win::SW_HIDE);
}

void ThumbnailWnd::Refill(ItemInfo* item) {
    // Whether the picture can stay is worked out before the clearing starts. If the old and new
    // records share an image path, it remains on screen without flicker. A null item clears
    // everything, and SetItem then sends no request and empties the texts.
    ClearCell(mStrategy && item && mStrategy->ShowsImageOf(item->GetImagePath()));
    SetItem(item);
}

void ThumbnailWnd::RefillScript(ScriptItemInfo* item) {
    ClearCell(mStrategy && item && mStrategy->ShowsImageOf(item->text1));
    SetScriptItem(item);
}

void ThumbnailWnd::SetItem(ItemInfo* item) {
    if (!mStrategy) return;
    // The record is stored first, as the image key and the texts are read from it. Nothing left by
    // an earlier record is cleared here; Refill does that beforehand.
    mStrategy->SetItem(item);
    mStrategy->RequestImage();
    UpdateTexts();
}

void ThumbnailWnd::SetScriptItem(ScriptItemInfo* item) {
    if (!mStrategy) return;
    mStrategy->SetScriptItem(item);
    mStrategy->RequestImage();
    UpdateTexts();
}

// Callers check the strategy first, as it is used here without a test. OnItemSet comes last, when
// the record, the image request and the texts are all in place.
void ThumbnailWnd::UpdateTexts() {
    std::string text;
    mStrategy->GetHoverText(text);
    if (mPicture) mPicture->SetHoverText(text);
    mStrategy->GetCaption(text);
    SetCaption(text);
    mStrategy->OnItemSet();
}

void ThumbnailWnd::Disable() {
    if (mStrategy) mStrategy->Disable();
}

void ThumbnailWnd::SetCaption(const std::string& text) {
    if (mCaption.GetSafeHwnd() && mCaption.GetWindowText() != text) mCaption.SetWindowText(text);
}

void ThumbnailWnd::BeginHover() {
    if (mPicture) mPicture->ShowHover();
    if (mHighLight && mHighLight->GetSafeHwnd()) mHighLight->ShowWindow(win::SW_SHOWNA);
    // Leave tracking alone isn't enough, as the mouse may go out by way of a child window. A
    // repeating frame task therefore checks the cursor as well.
    TrackLeave(GetSafeHwnd());
    mHovered = true;
    // Ends a task from an earlier hover, so that entering the picture again doesn't leave two
    // running.
    EndHoverTask();
    mHoverTaskId = Helper::ScheduleFrameTask(this, 0, 1);
}

// The single place where a hover ends, called from the leave messages of cell, picture and buttons
// and from the frame task. It goes by the cursor's real position, so moving from the picture onto
// one of its buttons changes nothing.
void ThumbnailWnd::CheckMouseLeave() {
    if (!GetSafeHwnd()) return;
    win::POINT cursor{0, 0};
    win::GetCursorPos(&cursor);
    win::ScreenToClient(GetSafeHwnd(), &cursor);
    // A cell that is no longer visible ends its hover even with the cursor still inside.
    if (kHighLightRect.Contains(cursor) && IsWindowVisible()) return;
    if (mPicture) {
        mPicture->EndHover();
        mPicture->RedrawOverlay();
    }
    if (mHighLight && mHighLight->GetSafeHwnd()) mHighLight->ShowWindow(win::SW_HIDE);
    win::RedrawWindow(GetSafeHwnd(), nullptr, kRedrawNow);
    mHovered = false;
    // Stops the polling, also when this call came from the task itself.
    EndHoverTask();
}

int32_t ThumbnailWnd::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    CheckMouseLeave();
    return 0;
}

void ThumbnailWnd::EndHoverTask() { Helper::TerminateTask(mHoverTaskId); }

win::LRESULT ThumbnailWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_MOUSELEAVE) {
        CheckMouseLeave();
        return 0;
    }
    return ui::Wnd::WindowProc(message, wParam, lParam);
}

void ThumbnailWnd::OnDestroy() {
    WndMethod::SkinBkRelease(mBackground);
    mBackground = 0;
    mBackgroundImage.Destroy();
    if (mCaption.GetSafeHwnd()) mCaption.DestroyWindow();
    if (mPicture) {
        // The picture lets go of the strategy before its window is destroyed, and the strategy is
        // freed only after the picture. Messages sent during the teardown then can't reach a dead
        // strategy.
        mPicture->SetStratege(nullptr);
        if (mPicture->GetSafeHwnd()) mPicture->DestroyWindow();
        mPicture.reset();
    }
    if (mHighLight) {
        if (mHighLight->GetSafeHwnd()) mHighLight->DestroyWindow();
        mHighLight.reset();
    }
    EndHoverTask();
    mHovered = false;
    mStrategy.reset();
    // With the picture gone and no kind set, a later Create builds the cell from scratch instead
    // of adopting it.
    mKind = -1;
    ui::Wnd::OnDestroy();
}

bool ThumbnailWnd::OnEraseBkgnd(win::WPARAM dc) {
    if (!dc) return true;
    gdi::Dc& target = *reinterpret_cast<gdi::Dc*>(dc);
    const win::RECT client = GetClientRect();
    if (!DrawKeptBackground(mBackground, mBackgroundImage, target, client)) target.FillSolidRect(client, kWindowColor);
    return true;
}

void ThumbnailWnd::OnShowWindow(bool show, win::UINT status) {
    ui::Wnd::OnShowWindow(show, status);
    if (show) return;
    // Hiding a cell drops its record, picture and caption, so it has to be given a record again
    // before it shows anything.
    Clear();
}

}  // namespace tavlin
