/*
 * Runs one slot of the item editing strip: a picture with a number, a subtitle edit and two
 * buttons that appear under the mouse. LoadItem has a loader fetch the picture, whose callback
 * hands the resource to SetItem; that keeps the resource and prepares a coloured and a grey
 * picture, between which Draw chooses. Presses, the Delete key and the close button do not change
 * the slot directly but send events that carry it. The slot windows share one set of fonts, frames
 * and colours, made with the first window and released with the last.
 */
#include "library/client/studio/window/ItemEditCtrl.h"

#include <algorithm>
#include <string>

#include "library/client/resource/ImagePlus.h"
#include "library/client/resource/Premultiply.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/TextureNode.h"
#include "library/client/studio/window/ItemEditParts.h"
#include "library/client/studio/window/ItemEditWnd.h"
#include "library/client/ui/CMemDC.h"
#include "library/client/ui/ImageWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/NextFrameDelete.h"
#include "library/common/UEC.h"
#include "platform/gdi/FontFace.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/Constants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

// RDW_UPDATENOW paints before the call returns, so a state must be fully set before Redraw is
// called.
constexpr win::UINT kRedrawNow = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW;
constexpr int32_t kNumberWidth = 24;
constexpr int32_t kNumberHeight = 12;

// What every slot window draws with: made by the first slot window, released with the last.
struct SlotLook {
    // Counts windows, not objects: Create adds one and OnDestroy takes it away.
    int32_t living = 0;
    gdi::Font numberFont;
    int32_t background = 0;
    gdi::Image selectedFrame;  // slot-sized, premultiplied
    gdi::Image playingFrame;
    gdi::ColorRef subtitleColor = 0x00FFFFFF;
    gdi::Brush subtitleBrush = gdi::Brush::Solid(0x00FFFFFF);
    gdi::ColorRef letterbox = 0;

    // Sizes come from the first slot's rectangles; later slots reuse what was made for it.
    void Make(const win::RECT& slot, const win::RECT& subtitle) {
        numberFont.CreatePointFont(ItemEditCtrl::kFontPointTenths,
                                   Helper::LoadResourceString(ItemEditCtrl::kFontFaceStringId));
        background = WndMethod::SkinBkCreate(ItemEditCtrl::kBackgroundSkinId);
        MakeFrame(selectedFrame, ItemEditCtrl::kSelectedFrameSkinId, slot);
        MakeFrame(playingFrame, ItemEditCtrl::kPlayingFrameSkinId, slot);
        gdi::Image ground;
        // A negative height makes the rows run from the top down, and at least one pixel a side is
        // asked for, so an empty rectangle does not ask for an empty image.
        if (ground.Create(std::max(slot.Width(), 1), -std::max(slot.Height(), 1), 32) &&
            WndMethod::SkinBkDrawToImage(ItemEditCtrl::kBackgroundSkinId, ground)) {
            // The edit's ground is sampled from the drawn skin two pixels inside the subtitle's
            // corner, so that the edit blends in. A subtitle at (5, 45) reads pixel (7, 47); the
            // clamp keeps the point inside the image. If the skin cannot be drawn, the colour
            // stays as it was, white at first.
            const int32_t x = std::clamp<int32_t>(subtitle.left + 2, 0, ground.GetWidth() - 1);
            const int32_t y = std::clamp<int32_t>(subtitle.top + 2, 0, ground.GetHeight() - 1);
            const uint32_t pixel = ground.GetBitmap()->Pixel(x, y);
            // Red, green and blue sit at bits 16, 8 and 0 of the pixel: 0xFF102030 gives 16, 32
            // and 48.
            subtitleColor = gdi::Rgb(uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel));
        }
        subtitleBrush = gdi::Brush::Solid(subtitleColor);
        letterbox = WndMethod::GetSkinBackgroundColor(ItemEditCtrl::kLetterboxSkinId);
    }
    // On failure the frame is left null, which Draw tests before blending it.
    static void MakeFrame(gdi::Image& frame, int32_t skinId, const win::RECT& slot) {
        frame.Destroy();
        if (!frame.Create(std::max(slot.Width(), 1), -std::max(slot.Height(), 1), 32) ||
            !WndMethod::SkinBkDrawToImage(skinId, frame)) {
            frame.Destroy();
            return;
        }
        // Alpha blending expects colours already multiplied by their alpha: 200 at alpha 128
        // becomes about 100. Unmultiplied colours would come out too bright at the soft edges.
        Premultiply(*frame.GetBitmap());
        frame.SetHasAlphaChannel(true);
    }
    void Release() {
        numberFont.DeleteObject();
        WndMethod::SkinBkRelease(background);
        background = 0;
        selectedFrame.Destroy();
        playingFrame.Destroy();
    }
};

SlotLook& Look() {
    static SlotLook look;
    return look;
}

}  // namespace

// Layout.

ItemEditLayout ItemEditLayout::FromKeys(const LayoutKeys& keys) {
    ItemEditLayout layout;
    layout.ctrlRect = keys.ItemEditCtrlRect;
    // A count below 1 in the layout is replaced by the default.
    layout.count = keys.ItemEditCtrlCount >= 1 ? keys.ItemEditCtrlCount : kDefaultCount;
    layout.marginTop = keys.ItemEditMarginTop;
    layout.marginLeft = keys.ItemEditMarginLeft;
    layout.marginRight = keys.ItemEditMarginRight;
    layout.leftButtonRect = keys.ItemEditLeftButtonRect;
    layout.rightButtonRect = keys.ItemEditRightButtonRect;
    layout.insertCursorRect = keys.ItemEditInsertCursorRect;
    layout.scrollStep = keys.ItemEditScrollStep;
    layout.autoScrollDelay = keys.ItemEditAutoScrollDelay;
    layout.autoScrollInterval = keys.ItemEditAutoScrollInterval;
    layout.imageRect = keys.ItemEditCtrlImageRect;
    layout.subtitleRect = keys.ItemEditCtrlSubtitleRect;
    layout.closeButtonRect = keys.ItemEditCtrlCloseBtnRect;
    layout.infoButtonRect = keys.ItemEditCtrlInfoBtnRect;
    layout.subtitleMargin = keys.ItemEditCtrlSubtitleMargin;
    return layout;
}

// The space between neighbouring slots when they fill the width between the margins. For width
// 600, margins of 10 and five slots of 100, it is (600 - 20 - 500) / 4 = 20. The remainder of the
// division is dropped, and slots too wide for the strip give a negative gap, so they overlap. A
// single slot has no gap, which also avoids dividing by zero.
int32_t ItemEditLayout::Gap(int32_t width) const {
    if (count <= 1) return 0;
    return (width - marginLeft - marginRight - ctrlRect.Width() * count) / (count - 1);
}

// Picture loader.

void ItemResourceLoader::Load() {
    const std::string& path = mItem.GetImagePath();
    ResourceManager* resources = Helper::GetResourceManager();
    // The path's first character is cut off below, so a shorter path would leave nothing to load.
    if (path.size() < 2 || !resources) return;
    resources->LoadImageA(path.substr(1), mItem.string3, this);
}

void ItemResourceLoader::OnResourceLoaded(ResourceNode* node) {
    // A null node is ignored and the slot keeps what it shows. SetItem copies the item, and takes
    // over the node.
    if (node) mSlot->SetItem(&mItem, node, true);
}

// Buttons.

bool ItemEditCtrlButton::Create(const win::RECT& rect, ItemEditCtrl* owner, win::UINT id) {
    mOwner = owner;
    // Made without WS_VISIBLE: the button stays hidden until ShowButtons shows it.
    return ui::Button::Create("", win::WS_CHILD, rect, owner, id);
}

bool ItemEditCtrlButton::OnSetCursor(win::HWND, win::UINT, win::UINT) {
    win::SetCursor(Helper::GetCursor(kHandCursor));
    // Windows reports a leave once per request, so tracking is asked for again on each visit;
    // mInside keeps it to one request while the mouse stays.
    if (!mInside) {
        mInside = true;
        win::TRACKMOUSEEVENT track;
        track.dwFlags = win::TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        win::TrackMouseEvent(&track);
    }
    return true;
}

win::LRESULT ItemEditCtrlButton::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_MOUSELEAVE) {
        mInside = false;
        const win::LRESULT result = ui::Button::WindowProc(message, wParam, lParam);
        // The slot gets no leave message of its own when the mouse goes from a button straight out
        // of it, so the button passes its leave on and the slot decides whether to hide the
        // buttons.
        if (mOwner) mOwner->OnMouseLeave();
        return result;
    }
    return ui::Button::WindowProc(message, wParam, lParam);
}

// Slot.

struct ItemEditCtrlHandlers {
    // An edit that is disabled or read-only asks for its colours with the static message, so both
    // messages lead to the same handler.
    static constexpr ui::HandlerEntry kEntries[] = {
        ui::OnMessage<&ItemEditCtrl::OnCtlColor>(ui::WM_CTLCOLOREDIT),
        ui::OnMessage<&ItemEditCtrl::OnCtlColor>(ui::WM_CTLCOLORSTATIC),
    };
};

const ui::HandlerTable ItemEditCtrl::kHandlers = ui::MakeHandlerTable(&ui::Wnd::kHandlers, ItemEditCtrlHandlers::kEntries);

ItemEditCtrl::ItemEditCtrl(IItemDragManager* manager) : DragableWnd(manager) { mDragType = kDragType; }

ItemEditCtrl::~ItemEditCtrl() {
    // The window is destroyed while the object is still an ItemEditCtrl, so this class's OnDestroy
    // runs and gives back its share of the common look. The two calls after it serve a slot that
    // had no window, and do nothing otherwise.
    if (GetSafeHwnd()) DestroyWindow();
    mLoader.reset();
    ReleaseResource();
}

int32_t ItemEditCtrl::LivingWindows() { return Look().living; }

bool ItemEditCtrl::Create(int32_t index, const win::RECT& rect, ItemEditWnd* owner) {
    if (!owner || !CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "ItemCtrlEdit", win::WS_CHILD | win::WS_VISIBLE,
                            rect, owner->GetSafeHwnd(), 0xFFFF)) {
        return false;
    }
    const ItemEditLayout& layout = owner->GetLayout();
    mCounted = true;
    // Counted as soon as the window exists, since OnDestroy will take the count back. The font
    // made here is needed further down for the subtitle's height.
    if (Look().living++ == 0) Look().Make(rect, layout.subtitleRect);
    if (!WndMethod::NoSkinWindow(GetSafeHwnd())) TV_LOG_ERROR("Skin Fail " << "WndMethod::NoSkinWindow(*this)");
    mOwner = owner;
    mRect = {0, 0, rect.Width(), rect.Height()};
    mNumberRect = {layout.imageRect.left + 2, layout.imageRect.top + 2, layout.imageRect.left + 2 + kNumberWidth,
                   layout.imageRect.top + 2 + kNumberHeight};
    mSubtitleEdit = MakeSubtitleEdit();
    // Never lower than a line of the font with the edit's frame, so no letter is cut.
    mSubtitleRect = layout.subtitleRect;
    // With a subtitle from 45 to 57 and a font 14 high, the bottom moves to 45 + 14 + 2 = 61. It
    // is not pushed below the slot's own bottom, and a layout that is already taller is kept.
    if (const auto& face = Look().numberFont.Face()) {
        mSubtitleRect.bottom = std::max(mSubtitleRect.bottom, std::min(mSubtitleRect.top + face->Height() + 2, mRect.bottom));
    }
    if (mSubtitleEdit->Create(mSubtitleRect, this)) {
        ui::Wnd& edit = mSubtitleEdit->Window();
        edit.SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&Look().numberFont), 1);
        edit.SendMessage(ui::EM_SETMARGINS, ui::EC_LEFTMARGIN | ui::EC_RIGHTMARGIN,
                         win::MAKELPARAM(layout.subtitleMargin, layout.subtitleMargin));
    }
    if (mCloseButton.Create(layout.closeButtonRect, this, kCloseButtonId)) {
        WndMethod::SkinButton(mCloseButton.GetSafeHwnd(), kCloseButtonSkinId);
    }
    if (mInfoButton.Create(layout.infoButtonRect, this, kInfoButtonId)) {
        WndMethod::SkinButton(mInfoButton.GetSafeHwnd(), kInfoButtonSkinId);
    }
    if (mToolTip.Create(this, ui::TTS_ALWAYSTIP)) {
        mToolTip.Activate(true);
        mToolTip.AddTool(&mSubtitleEdit->Window(), "Test");
        mToolTip.SetDelayTime(kToolTipDelay);
    }
    // The index is set before PlaceCtrl, which is handed nothing but the slot.
    mIndex = index;
    owner->PlaceCtrl(this);
    return true;
}

void ItemEditCtrl::OnDestroy() {
    // The edit was given a pointer to the shared font, so its window goes before the look may be
    // released below.
    if (mSubtitleEdit && mSubtitleEdit->Window().GetSafeHwnd()) mSubtitleEdit->Window().DestroyWindow();
    if (mToolTip.GetSafeHwnd()) mToolTip.DestroyWindow();
    // The flag makes sure that a window which was counted gives its share back just once.
    if (mCounted) {
        mCounted = false;
        if (--Look().living == 0) Look().Release();
    }
    mLoader.reset();
    ReleaseResource();
    DragableWnd::OnDestroy();
}

void ItemEditCtrl::ReleaseResource() {
    if (!mResource) return;
    if (ResourceManager* resources = Helper::GetResourceManager()) resources->Recycle(mResource);
    // Cleared after the node is handed back, so a second call cannot recycle it twice.
    mResource = nullptr;
}

// Contents.

void ItemEditCtrl::MakeImage(gdi::Image& target, gdi::Image& source, gdi::ColorRef letterbox, int32_t width,
                             int32_t height) {
    target.Destroy();
    const int32_t sw = source.GetWidth();
    const int32_t sh = source.GetHeight();
    if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0) return;
    gdi::Image wide;
    // Multiplied in 64 bits, so large pictures do not overflow before the division.
    const int32_t wideWidth = std::max<int32_t>(static_cast<int32_t>(int64_t(width) * sh / height), 1);
    if (!wide.Create(wideWidth, -sh, 32) || !target.Create(width, -height, 32)) {
        target.Destroy();
        return;
    }
    {
        gdi::Dc dc(wide.GetBitmap());
        dc.FillSolidRect(gdi::Rect{0, 0, wideWidth, sh}, letterbox);
        source.BitBlt(dc, (wideWidth - sw) / 2, 0);
    }
    gdi::Dc dc(target.GetBitmap());
    // HALFTONE averages the source pixels, which keeps a shrunken picture smooth.
    dc.SetStretchBltMode(gdi::HALFTONE);
    wide.StretchBlt(dc, gdi::Rect{0, 0, width, height}, gdi::SRCCOPY);
}

// With a resource the slot takes it over and shows it; without one the slot is emptied. A null
// item alongside a resource keeps the present item and changes just the picture.
void ItemEditCtrl::SetItem(const ItemInfo* item, ResourceNode* resource, bool notify) {
    if (resource) {
        ImagePlus* image = resource->GetImageNode() ? resource->GetImageNode()->image.get() : nullptr;
        if (!image || image->IsNull()) {
            TV_LOG_ERROR("resource->GetImageNode() is null ");
            // The slot owns the node from the call on, so a node without a usable image is handed
            // back here. The former contents stay.
            if (ResourceManager* resources = Helper::GetResourceManager()) resources->Recycle(resource);
            return;
        }
        // Setting the node already held must not recycle it, as it stays in use.
        if (mResource != resource) ReleaseResource();
        if (item) mItem = *item;
        mResource = resource;
        const win::RECT& area = mOwner ? mOwner->GetLayout().imageRect : win::RECT{5, 5, 97, 42};
        MakeImage(mPicture, *image, Look().letterbox, area.Width(), area.Height());
        gdi::Image grey;
        ImagePlus::CreateGrayImage(grey, *image);
        MakeImage(mGreyPicture, grey, Look().letterbox, area.Width(), area.Height());
        if (mSubtitleEdit) mSubtitleEdit->Window().ShowWindow(win::SW_SHOW);
    } else {
        mLoader.reset();
        // Emptying a slot that holds no resource sends no event, so a second call does not report
        // the same deletion again.
        if (mResource) {
            ReleaseResource();
            mItem.reset();
            if (notify) Helper::SendEvent(EventType::UserInterface, UEC::ItemEditCtrlDeleted, mIndex);
            mPicture.Destroy();
            mGreyPicture.Destroy();
            mSelected = false;
            if (mSubtitleEdit) {
                mSubtitleEdit->Reset();
                mSubtitleEdit->Window().ShowWindow(win::SW_HIDE);
            }
            ShowButtons(false);
            // The capture is let go only if this slot has it, so a drag that started here does not
            // go on with an empty slot and another window's capture is untouched.
            if (GetSafeHwnd() && win::GetCapture() == GetSafeHwnd()) win::ReleaseCapture();
        }
    }
    Redraw();
}

void ItemEditCtrl::LoadItem(const ItemInfo& item) {
    // The loader is stored before it starts, so it is in place whenever the answer comes. The
    // slot's item and picture stay as they were until SetItem gets the result.
    mLoader = std::make_unique<ItemResourceLoader>(this, item);
    mLoader->Load();
}

void ItemEditCtrl::Select(bool byUser) {
    // The focus brings the Delete key to OnKeyUp. Other slots are not unselected here; the event
    // tells its listeners the index and, as 1 or 0, whether the user did it.
    if (GetSafeHwnd()) SetFocus();
    mSelected = true;
    Helper::SendEvent(EventType::UserInterface, UEC::ItemEditCtrlSelected, mIndex, {}, byUser ? 1 : 0);
    Redraw();
}

void ItemEditCtrl::Unselect() {
    mSelected = false;
    Redraw();
}

void ItemEditCtrl::DeleteSelf() {
    Helper::SendEvent(EventType::UserInterface, UEC::ItemEditCtrlDeleted, mIndex);
    if (GetSafeHwnd()) {
        if (win::GetCapture() == GetSafeHwnd()) win::ReleaseCapture();
        ShowWindow(win::SW_HIDE);
    }
    mLoader.reset();
    // Without an owner, later calls no longer reach the strip, and painting falls back to a fixed
    // picture area.
    mOwner = nullptr;
    // The request may come from the slot's own button or key: the slot goes once that has returned.
    DeleteOnNextFrame(this);
}

void ItemEditCtrl::SetIndex(int32_t index) {
    mIndex = index;
    if (mOwner) mOwner->PlaceCtrl(this);
}

void ItemEditCtrl::SetPlaying(bool playing) {
    // An unchanged state returns early, which saves an immediate repaint.
    if (playing == mPlaying) return;
    mPlaying = playing;
    Redraw();
}

void ItemEditCtrl::SetSubtitle(const std::string& text) {
    if (mSubtitleEdit) mSubtitleEdit->SetText(text);
}

// The tip does not follow the edit by itself: it shows the text of the moment this is called.
void ItemEditCtrl::UpdateSubtitleTip() {
    if (!mSubtitleEdit || !mToolTip.GetSafeHwnd()) return;
    mToolTip.UpdateTipText(mSubtitleEdit->GetText(), &mSubtitleEdit->Window());
}

// Painting.

void ItemEditCtrl::OnPaint() {
    gdi::PaintDc paint(GetSafeHwnd());
    // The slot would otherwise paint its background over the edit, which draws itself.
    if (mSubtitleEdit && mSubtitleEdit->Window().IsWindowVisible()) paint.ExcludeClipRect(mSubtitleRect);
    const gdi::Rect client = mRect;
    CMemDC memory(&paint, &client);
    Draw(memory);
}

void ItemEditCtrl::Draw(gdi::Dc& dc) {
    SlotLook& look = Look();
    const gdi::Rect whole = mRect;
    if (!look.background || !WndMethod::SkinBkDraw(look.background, dc, whole)) dc.FillSolidRect(whole, 0x00FFFFFF);
    const win::RECT area = mOwner ? mOwner->GetLayout().imageRect : win::RECT{5, 5, 97, 42};
    // A disabled slot shows the grey picture, which is why OnEnable repaints.
    const bool enabled = win::IsWindowEnabled(GetSafeHwnd());
    if (enabled && !mPicture.IsNull()) {
        mPicture.Draw(dc, area);
    } else if (!enabled && !mGreyPicture.IsNull()) {
        mGreyPicture.Draw(dc, area);
    }
    dc.SetTextColor(kNumberColor);
    dc.SetBkMode(gdi::TRANSPARENT);
    const gdi::Font previous = dc.SelectFont(look.numberFont);
    // Indexes start at 0 and the numbers shown at 1, so index 4 is drawn as 5.
    dc.DrawText(std::to_string(mIndex + 1), gdi::Rect(mNumberRect), gdi::DT_SINGLELINE);
    dc.SelectFont(previous);
    // Playing wins over selected: a slot that is both shows the playing frame.
    gdi::Image* frame = mPlaying ? &look.playingFrame : (mSelected ? &look.selectedFrame : nullptr);
    if (frame && !frame->IsNull()) {
        frame->AlphaBlend(dc, whole, gdi::Rect{0, 0, frame->GetWidth(), frame->GetHeight()});
    }
}

win::LRESULT ItemEditCtrl::OnCtlColor(win::WPARAM dc, win::LPARAM) {
    SlotLook& look = Look();
    // The message's first parameter is used here as a pointer to a gdi::Dc, not as a Windows
    // device context handle.
    if (auto* target = reinterpret_cast<gdi::Dc*>(dc)) {
        const bool hint = mSubtitleEdit && mSubtitleEdit->IsShowingHint();
        target->SetTextColor(hint ? kNumberColor : 0);
        target->SetBkColor(look.subtitleColor);
    }
    // The brush belongs to the shared look because it must still exist after this returns, when
    // the edit's ground is filled with it.
    return reinterpret_cast<win::LRESULT>(&look.subtitleBrush);
}

void ItemEditCtrl::Redraw() {
    if (GetSafeHwnd()) win::RedrawWindow(GetSafeHwnd(), nullptr, kRedrawNow);
}

void ItemEditCtrl::OnEnable(bool) { Redraw(); }

// Mouse and keys.

void ItemEditCtrl::OnPress(int32_t, int32_t) {
    // A press only asks for the selection; the slot is marked when Select is called. A slot
    // already selected asks for nothing.
    if (!mSelected) Helper::SendEvent(EventType::UserInterface, UEC::ItemEditCtrlSelect, this);
}

void ItemEditCtrl::OnMouseEnter() {
    if (HoldsAnimation()) ShowButtons(true);
    Redraw();
}

void ItemEditCtrl::OnMouseLeave() {
    win::POINT cursor{0, 0};
    win::GetCursorPos(&cursor);
    win::ScreenToClient(GetSafeHwnd(), &cursor);
    const win::RECT area = mOwner ? mOwner->GetLayout().imageRect : win::RECT{5, 5, 97, 42};
    // The slot also gets a leave when the mouse moves onto one of its own buttons. Testing the
    // cursor against the picture area keeps the buttons up in that case; without it they would
    // vanish as the mouse reached them.
    if (!area.Contains(cursor)) ShowButtons(false);
    Redraw();
}

void ItemEditCtrl::ShowButtons(bool show) {
    for (ItemEditCtrlButton* button : {&mCloseButton, &mInfoButton}) {
        if (button->GetSafeHwnd()) button->ShowWindow(show ? win::SW_SHOW : win::SW_HIDE);
    }
}

// The picture as a window of its own, laid exactly over the one in the slot: with the slot at
// (300, 200) on the screen and an area from (5, 5) to (97, 42), it covers (305, 205) to (397,
// 242). The caller gets a raw pointer released from its owner here, or null without a picture or a
// strip.
ui::Wnd* ItemEditCtrl::CreateDragImage() {
    if (mPicture.IsNull() || !mOwner) return nullptr;
    const win::RECT area = mOwner->GetLayout().imageRect;
    const win::RECT window = GetWindowRect();
    const win::RECT screen{window.left + area.left, window.top + area.top, window.left + area.right,
                           window.top + area.bottom};
    auto image = std::make_unique<ImageWnd>();
    if (!image->Create(mPicture, screen, GetSafeHwnd())) return nullptr;
    return image.release();
}

void ItemEditCtrl::OnKeyUp(win::UINT key, win::LPARAM flags) {
    if (key == win::VK_DELETE) {
        if (mSelected && HoldsAnimation()) Helper::SendEvent(EventType::UserInterface, UEC::ItemEditCtrlDelete, this);
        // The Delete key ends here even when nothing was sent; other keys go on to the base class.
        return;
    }
    DragableWnd::OnKeyUp(key, flags);
}

bool ItemEditCtrl::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    if (win::HIWORD(wParam) == ui::BN_CLICKED) {
        switch (win::LOWORD(wParam)) {
            case kCloseButtonId:
                // The slot may be deleted in answer to this event while its button is still
                // handling the click; DeleteSelf therefore puts the freeing off.
                Helper::SendEvent(EventType::UserInterface, UEC::ItemEditCtrlDelete, this);
                return true;
            case kInfoButtonId:
                if (mOwner) {
                    const win::RECT button = mInfoButton.GetWindowRect();
                    mOwner->ShowItemInfo(button.left, button.top, this);
                }
                return true;
            default: break;
        }
    }
    return DragableWnd::OnCommand(wParam, lParam);
}

bool ItemEditCtrl::PreTranslateMessage(win::MSG* msg) {
    // The tool tip sees mouse messages only through this relay, so holding them back while the
    // hint shows keeps the tip from appearing for an empty subtitle.
    if (mSubtitleEdit && !mSubtitleEdit->IsShowingHint() && mToolTip.GetSafeHwnd()) mToolTip.RelayEvent(msg);
    return DragableWnd::PreTranslateMessage(msg);
}

}  // namespace tavlin
