/*
 * Composes a layered window's picture from draw items and keeps a name tag over a moving figure.
 * In UpdateFrame each item renders its own picture, the union of their areas gives the frame size,
 * and the pictures are drawn into a 32-bit alpha frame that is pushed to the window. The tag's
 * create methods make the window and add items but do not call UpdateFrame, so that has to follow.
 * Sprite notifications then move, show or hide the tag.
 */
#include "library/client/ui/ImagePiercedWnd.h"

#include "library/client/ui/WndMethod.h"
#include "library/common/Logger.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

constexpr int32_t kBottomMiddle = 2;
constexpr int32_t kSmallIconSide = 12;
constexpr gdi::Size kTextWindowSize{128, 20};

}  // namespace

void ImagePiercedWnd::UpdateFrame() {
    std::vector<DrawnImage> images;
    gdi::Size size;
    CollectImages(images, size);
    // With no items, or only empty pictures at the origin, there is nothing to compose and the
    // window is left as it was.
    if (size.cx <= 0 || size.cy <= 0) return;
    gdi::Image frame;
    if (!frame.Create(size.cx, size.cy, 32, gdi::Image::createAlphaChannel)) {
        TV_LOG_ERROR("create failed");
        return;
    }
    DoDrawItems(frame, images);
    UpdateImage(frame);
}

void ImagePiercedWnd::UpdateImage(gdi::Image& frame) {
    if (!PushImage(frame, 255)) TV_LOG_ERROR("UpdateLayeredWindow fail");
}

bool ImagePiercedWnd::CollectImages(std::vector<DrawnImage>& images, gdi::Size& size) {
    gdi::Rect bounds;
    for (const auto& item : mDrawItems) {
        DrawnImage drawn{item->x, item->y, std::make_unique<gdi::Image>()};
        item->GetDrawImage(*drawn.image);  // a failed item adds an empty picture
        const gdi::Rect area{drawn.x, drawn.y, drawn.x + drawn.image->GetWidth(), drawn.y + drawn.image->GetHeight()};
        bounds = bounds.Union(area);
        images.push_back(std::move(drawn));
    }
    // Only the extent of the union is returned, while DoDrawItems draws at the items' own
    // coordinates, so the union should start at 0,0. An icon over 0 to 20 and a text over 21 to 81
    // give a width of 81.
    size = gdi::Size{bounds.Width(), bounds.Height()};
    return true;
}

bool ImagePiercedWnd::DoDrawItems(gdi::Image& frame, std::vector<DrawnImage>& images) {
    gdi::Dc* dc = frame.GetDC();
    bool drawn = true;
    for (DrawnImage& item : images) {
        // Items that failed in CollectImages arrive here as null pictures.
        if (item.image->IsNull()) continue;
        if (!item.image->Draw(*dc, gdi::Rect{item.x, item.y, item.x + item.image->GetWidth(),
                                             item.y + item.image->GetHeight()})) {
            TV_LOG_ERROR("draw failed");
            drawn = false;
            break;
        }
    }
    // The loop leaves by break, not return, so the dc is released after a failed draw too.
    frame.ReleaseDC();
    return drawn;
}

bool SceneNameWnd::CreateIconText(const std::string& name) {
    if (!Create(win::SIZE{kIconSide, kIconSide})) return false;
    // The window and this method share the item, so the y set below still counts at the next
    // UpdateFrame.
    auto icon = AddIcon(kIconColorSkinId, kIconMaskSkinId, kIconSide);
    auto text = AddText(name, kIconSide + 1);
    // Icon and name share one middle line.
    const int32_t textHeight = text->CalcTextRect().Height() + 2 * TextDrawStrategy::kOutline;
    if (textHeight < kIconSide) {
        // A text 14 high moves down (20 - 14) / 2 = 3; one 26 high stays at the top and the icon
        // moves down 3 instead.
        text->y = (kIconSide - textHeight) / 2;
    } else {
        icon->y = (textHeight - kIconSide) / 2;
    }
    return true;
}

bool SceneNameWnd::CreateIcon() {
    if (!Create(win::SIZE{kSmallIconSide, kSmallIconSide})) return false;
    AddIcon(kSmallIconColorSkinId, kSmallIconMaskSkinId, kSmallIconSide);
    return true;
}

bool SceneNameWnd::CreateText(const std::string& name) {
    if (!Create(win::SIZE{kTextWindowSize.cx, kTextWindowSize.cy})) return false;
    AddText(name, 0);
    return true;
}

std::shared_ptr<ImageDrawStrategy> SceneNameWnd::AddIcon(int32_t colorSkinId, int32_t maskSkinId, int32_t side) {
    auto icon = std::make_shared<ImageDrawStrategy>();
    icon->SetSkin(colorSkinId, maskSkinId, gdi::Size{side, side});
    AddDrawItem(icon);
    return icon;
}

std::shared_ptr<TextDrawStrategy> SceneNameWnd::AddText(const std::string& name, int32_t left) {
    auto text = std::make_shared<TextDrawStrategy>();
    text->SetText(name);
    text->x = left;
    AddDrawItem(text);
    return text;
}

int32_t SceneNameWnd::Round(float value) {
    // The cast drops the fraction, so the half is added on the value's own side: 2.6 becomes 3.1
    // and then 3, -2.6 becomes -3.1 and then -3.
    return static_cast<int32_t>(value > 0 ? value + 0.5f : value - 0.5f);
}

void SceneNameWnd::OnSceneSpriteMove(const dx::D3DXVECTOR2&, const dx::D3DXVECTOR2&) {
    // The position is asked of the observed sprite, not taken from the arguments, so without a
    // sprite the tag stays put.
    if (!mObserved) return;
    dx::D3DXVECTOR2 head;
    mObserved->GetHeadPopPoint(head);  // over the head wherever the figure walks
    WndMethod::MoveAnchored(GetSafeHwnd(), win::POINT{Round(head.x), Round(head.y)}, kBottomMiddle, win::POINT{0, 0});
}

// Showing without activation leaves the keyboard focus where it was.
void SceneNameWnd::OnSceneSpriteShow(bool shown) { ShowWindow(shown ? win::SW_SHOWNOACTIVATE : win::SW_HIDE); }

}  // namespace tavlin
