/*
 * Shows the member's photo under a face mask and cuts the face area out of it, as an image or as a
 * texture matrix. One placement drives painting and cutting: mOx and mOy shift the photo in photo
 * pixels, and mSx and mSy say how many photo pixels one window pixel covers, so a smaller scale
 * shows the photo larger. Drags and the wheel do not touch the placement directly; they go out as
 * an event or a scroll message, while OffsetImage and ZoomImage change it and redraw. The photo is
 * decoded during the load call, whereas the mask arrives later through OnResourceLoaded or
 * OnLoadedFailed.
 */
#include "library/client/studio/window/ImageAdjustWnd.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/resource/ImagePlus.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/TextureNode.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/window/MaterialSource.h"
#include "library/client/ui/CMemDC.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/dx/Math.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr float kDefaultMinScale = 0.1f;
constexpr int32_t kMaxFaceTextureSide = 4096;

// A placement value as a pixel coordinate: out-of-range and undefined values are clamped first.
int32_t ToPixel(double value) {
    // Converting a double outside the int32_t range is undefined in C++, hence the limits of 2^30
    // either way. NaN compares false and ends at the lower one.
    if (!std::isfinite(value)) return value > 0 ? (1 << 30) : -(1 << 30);
    return static_cast<int32_t>(std::clamp(value, -double(1 << 30), double(1 << 30)));
}

// The scales are used as divisors below, so zero, negative, infinite and NaN values have to be
// turned away first.
bool UsableScale(float sx, float sy) { return std::isfinite(sx) && std::isfinite(sy) && sx > 0.0f && sy > 0.0f; }

// The part of a source rectangle inside a picture, and the matching part of the destination.
bool ClipStretch(gdi::Rect& source, gdi::Rect& dest, int32_t width, int32_t height) {
    // Example: source x -50..150 in a picture 100 wide, drawn to dest x 0..100, is clipped to
    // 0..100. The factor is 100 / 200 = 0.5, so dest becomes 25..75 and the visible part keeps its
    // size and place.
    const gdi::Rect clipped{std::max(source.left, 0), std::max(source.top, 0), std::min(source.right, width),
                            std::min(source.bottom, height)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return false;
    if (source.Width() <= 0 || source.Height() <= 0) return false;
    const double fx = double(dest.Width()) / source.Width();
    const double fy = double(dest.Height()) / source.Height();
    // The right-hand side is worked out from the old dest and the unclipped source, so source may
    // be replaced only afterwards.
    dest = {dest.left + ToPixel(std::lround((clipped.left - source.left) * fx)),
            dest.top + ToPixel(std::lround((clipped.top - source.top) * fy)),
            dest.left + ToPixel(std::lround((clipped.right - source.left) * fx)),
            dest.top + ToPixel(std::lround((clipped.bottom - source.top) * fy))};
    source = clipped;
    // A thin remainder can round to nothing; both rectangles have been changed by then, unlike at
    // the earlier returns.
    return dest.left < dest.right && dest.top < dest.bottom;
}

}  // namespace

ImageAdjustWnd::ImageAdjustWnd() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::UserInterface, this);
    }
}

ImageAdjustWnd::~ImageAdjustWnd() {
    // Done while the object is still complete, so that this class's OnDestroy runs and gives back
    // the pictures and the drop target.
    if (GetSafeHwnd()) DestroyWindow();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    if (ResourceManager* resources = Helper::GetResourceManager()) {
        // Detached before anything is recycled, so that a mask still on its way does not call back
        // into a dead object.
        resources->DetachListener(this);
        // Covers nodes that OnDestroy has not given back, for instance when the window was never
        // created. OnDestroy sets recycled nodes to null, which prevents a second Recycle.
        for (ImageItem& item : mImageItems) {
            if (item.resourceNode) resources->Recycle(item.resourceNode);
            item.resourceNode = nullptr;
        }
    }
}

bool ImageAdjustWnd::Create(const win::RECT& rect, ui::Wnd* parent) {
    if (!CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "ImageAdjustWnd", win::WS_CHILD | win::WS_VISIBLE, rect,
                  parent ? parent->GetSafeHwnd() : nullptr, kControlId)) {
        TV_LOG_ERROR("fail");
        return false;
    }
    // Registered once the handle exists; OnDestroy is the counterpart.
    mDropTarget.Register(this, kMaterialDragType);
    return true;
}

void ImageAdjustWnd::OnDestroy() {
    ResourceManager* resources = Helper::GetResourceManager();
    for (ImageItem& item : mImageItems) {
        if (item.resourceNode && resources) resources->Recycle(item.resourceNode);
        item.resourceNode = nullptr;
        item.photo.reset();
        // With the path gone, a mask that arrives late no longer matches in OnResourceLoaded and
        // is recycled there. Clearing the loading flag lets a window created again accept new
        // loads.
        item.path.clear();
        item.loading = false;
    }
    mDropTarget.Unregister();
    // The capture may belong to another window by now, so it is released just when it is held
    // here.
    if (win::GetCapture() == GetSafeHwnd()) win::ReleaseCapture();
    mIsDragging = false;
    DropableWnd::OnDestroy();
}

// Pictures.

const gdi::Image* ImageAdjustWnd::GetPhoto() const {
    // The photo slot owns a decoded image, while the mask slot holds a resource node. Null means
    // there is nothing to draw, and callers rely on a non-null result being a loaded image.
    const ImageItem& item = mImageItems[ImageUseType::UserFace];
    return item.photo && !item.photo->IsNull() ? item.photo.get() : nullptr;
}

const gdi::Image* ImageAdjustWnd::GetMask() const {
    // The image belongs to the node, so the pointer is good until that node is recycled.
    const ResourceNode* node = mImageItems[ImageUseType::FaceMask].resourceNode;
    if (!node || !node->GetImageNode() || !node->GetImageNode()->image) return nullptr;
    const gdi::Image* image = node->GetImageNode()->image.get();
    return image->IsNull() ? nullptr : image;
}

void ImageAdjustWnd::LoadPhotoImage(const std::string& path, const std::string& checksum) {
    LoadImageA(ImageUseType::UserFace, path, checksum);
}

void ImageAdjustWnd::LoadMaskImage(const std::string& path, const std::string& checksum) {
    LoadImageA(ImageUseType::FaceMask, path, checksum);
}

void ImageAdjustWnd::LoadImageA(int32_t slot, const std::string& path, const std::string& checksum) {
    if (slot != ImageUseType::UserFace && slot != ImageUseType::FaceMask) return;
    ImageItem& item = mImageItems[static_cast<size_t>(slot)];
    // A request that comes while the slot is loading is dropped, not queued. For the mask this
    // lasts until one of the two callbacks clears the flag.
    if (item.loading) {
        TV_LOG_INFO("loading");
        return;
    }
    item.loading = true;
    // Set before the request goes out, because both callbacks recognise their mask by this name.
    item.path = path;
    if (slot == ImageUseType::FaceMask) {
        if (ResourceManager* resources = Helper::GetResourceManager()) {
            resources->LoadImageA(path, checksum, this);
        } else {
            FailLoad(path);
        }
        return;
    }
    // The member's own file, never a resource name: decoded here within the picture budget.
    auto photo = std::make_unique<gdi::Image>();
    // The new picture is still local here, so after a failure the previous photo and its eye
    // position stay in use; FailLoad clears just the path and the flag.
    if (!photo->Load(path) || photo->GetWidth() > kMaxPhotoSide || photo->GetHeight() > kMaxPhotoSide) {
        TV_LOG_ERROR("not a usable photo " << TV_NV(path));
        FailLoad(path);
        return;
    }
    // The eyes are looked for before the move, which leaves the local pointer empty.
    mPhotoEyes = FindPhotoEyes(*photo);
    item.photo = std::move(photo);
    item.loading = false;
    // Needs the new photo in its slot, and comes before the event so that a handler asking for
    // GetMinMaxScale gets the new bounds. The placement itself is not changed here.
    AdjustScaleBound();
    std::string loaded = path;
    bool fromCamera = false;
    Helper::SendEvent(EventType::UserInterface, UEC::LoadedFaceImage, &loaded, &fromCamera);
    // Comes last, so that the painting includes what the event's handlers changed.
    Redraw();
}

// The node is this window's to give back: it is either kept in the mask slot or recycled.
void ImageAdjustWnd::OnResourceLoaded(ResourceNode* node) {
    ResourceManager* resources = Helper::GetResourceManager();
    if (!node) return;
    if (!node->GetImageNode()) {
        TV_LOG_ERROR("resource->GetImageNode() is null ");
        if (resources) resources->Recycle(node);
        return;
    }
    ImageItem& mask = mImageItems[ImageUseType::FaceMask];
    // An answer to an earlier request, or one that came after OnDestroy, has a different name and
    // must not replace the mask.
    if (mask.path != node->GetName()) {
        if (resources) resources->Recycle(node);
        return;
    }
    // The old mask is kept until its successor is here, so the window does not lose it during a
    // load.
    if (mask.resourceNode && resources) resources->Recycle(mask.resourceNode);
    mask.loading = false;
    mask.resourceNode = node;
    Redraw();
}

void ImageAdjustWnd::OnLoadedFailed(const std::string& name) {
    // Failures of names no longer wanted pass without a prompt.
    if (mImageItems[ImageUseType::FaceMask].path == name) FailLoad(name);
}

void ImageAdjustWnd::FailLoad(const std::string& name) {
    // The slots are found by name, so both are reset if they share one. That happens before the
    // prompt, so a new load is accepted from then on.
    for (ImageItem& item : mImageItems) {
        if (item.path != name) continue;
        item.loading = false;
        item.path.clear();
    }
    Helper::ShowPromptBox(FormatResourceString(kLoadFailedStringId, name), Helper::GetTavlinWndHandle(), true,
                          kPromptMilliseconds);
}

// The scale at which the whole photo fits in the window, but at least 1, so small photos are not
// enlarged. A photo of 800 x 600 in a window of 200 x 200 gives max(600 / 200, 800 / 200) = 4.
float ImageAdjustWnd::GetFitScale() const {
    const gdi::Image* photo = GetPhoto();
    if (!photo) return 1.0f;
    const win::RECT client = GetClientRect();
    // A window without a size counts as one pixel, which avoids a division by zero.
    const float cw = static_cast<float>(std::max(client.Width(), 1));
    const float ch = static_cast<float>(std::max(client.Height(), 1));
    const float r = std::max(static_cast<float>(photo->GetHeight()) / ch, static_cast<float>(photo->GetWidth()) / cw);
    return std::max(r, 1.0f);
}

float ImageAdjustWnd::GetEyeLine() const {
    const win::RECT client = GetClientRect();
    if (const gdi::Image* mask = GetMask(); mask && mask->GetBitmap() && mask->GetHeight() > 0) {
        // The mask is drawn over the whole window: its middle column's see-through rows.
        const int32_t column = mask->GetWidth() / 2;
        int32_t top = -1, bottom = -1;
        for (int32_t y = 0; y < mask->GetHeight(); ++y) {
            // The top byte is alpha; below 128 counts as see-through. The first and last such rows
            // are kept, whatever lies between them.
            if ((mask->GetBitmap()->Pixel(column, y) >> 24) >= 128) continue;
            if (top < 0) top = y;
            bottom = y;
        }
        // Both rows are included, hence the + 1. In a mask 200 high, see-through rows 40..139 have
        // their middle at 90, which is 45 in a window 100 high.
        if (top >= 0) return (top + bottom + 1) * 0.5f * static_cast<float>(client.Height()) / mask->GetHeight();
    }
    // Used when there is no mask yet or its middle column has no see-through row.
    const win::RECT face = gLayout.FACE_VIEW_RECT;
    return (face.top + face.bottom) * 0.5f;
}

std::pair<float, float> ImageAdjustWnd::GetEyeOffset(float sx, float sy) const {
    const gdi::Image* photo = GetPhoto();
    if (!photo) return {0.0f, 0.0f};
    const float w = static_cast<float>(photo->GetWidth()), h = static_cast<float>(photo->GetHeight());
    // Without eyes found in the photo, a point in the middle and a third of the way down stands in
    // for them.
    const PhotoPoint eyes = mPhotoEyes.value_or(PhotoPoint{w / 2, h / 3});
    const win::RECT client = GetClientRect();
    // Solves the placement for the offset that brings the eyes to the window's middle column and
    // the eye line. With eyes at row 100 of 300, a window 200 high, the line at 80 and scale 2, y
    // is 100 - 150 - (80 - 100) · 2 = -10.
    return {eyes.x - w / 2, eyes.y - h / 2 - (GetEyeLine() - client.Height() * 0.5f) * sy};
}

void ImageAdjustWnd::AdjustScaleBound() {
    if (!GetPhoto()) {
        mMaxScale = mMinScale = 1.0f;
        return;
    }
    // Twice the fit scale lets the photo shrink to half the size at which it just fits. The fit
    // scale is at least 1, so this is at least 2 and stays above the default minimum.
    mMaxScale = 2.0f * GetFitScale();
    const float minimum = gLayout.MIN_SCALE;
    // A minimum that is zero, negative, NaN or above the maximum is replaced, which keeps the
    // bounds in order.
    mMinScale = minimum > 0.0f && minimum <= mMaxScale ? minimum : kDefaultMinScale;
}

// Placement.

void ImageAdjustWnd::OffsetImage(float dx, float dy) {
    // The distance is in window pixels and the offset in photo pixels. The sign turns because
    // moving the photo right brings a point further left to the centre: at scale 2, 10 pixels
    // right change mOx by -20. There is no limit, so the photo can leave the window.
    mOx -= mSx * dx;
    mOy -= mSy * dy;
    Redraw();
}

void ImageAdjustWnd::ZoomImage(float dx, float dy) {
    // The arguments are subtracted, so positive ones enlarge the photo: 2 with 0.5 becomes 1.5.
    // The offset stays, and with it the photo point at the window's centre.
    const float sx = mSx - dx;
    const float sy = mSy - dy;
    // A step outside the bounds is refused whole, not cut to the bound, and one bad axis blocks
    // both.
    if (!(sx >= mMinScale && sx <= mMaxScale && sy >= mMinScale && sy <= mMaxScale) || !UsableScale(sx, sy)) return;
    mSx = sx;
    mSy = sy;
    Redraw();
}

std::unique_ptr<gdi::Image> ImageAdjustWnd::GetFaceImage() const {
    const gdi::Image* photo = GetPhoto();
    if (!photo || !UsableScale(mSx, mSy)) return nullptr;
    const win::RECT fv = gLayout.FACE_VIEW_RECT;
    const win::RECT texture = gLayout.FACE_TEXTURE_RECT;
    if (texture.Width() <= 0 || texture.Height() <= 0 || texture.Width() > kMaxFaceTextureSide ||
        texture.Height() > kMaxFaceTextureSide) {
        return nullptr;
    }
    const win::RECT client = GetClientRect();
    // Maps the face area to photo pixels, measured from the window's centre. In a window 200 wide
    // with the area at 50..150, scale 2, a photo 400 wide and no offset, left is 100 - 200 + 200 =
    // 100 and the width 200.
    const double left = fv.left * double(mSx) - client.Width() * double(mSx) * 0.5 + photo->GetWidth() / 2 + mOx;
    const double top = fv.top * double(mSy) - client.Height() * double(mSy) * 0.5 + photo->GetHeight() / 2 + mOy;
    const double width = (fv.right - fv.left) * double(mSx);
    const double height = (fv.bottom - fv.top) * double(mSy);
    auto face = std::make_unique<gdi::Image>();
    face->Create(texture.Width(), texture.Height(), 32);
    gdi::Dc dc(face->GetBitmap());
    const gdi::Rect whole{0, 0, texture.Width(), texture.Height()};
    // Where the face area leaves the photo the texture shows the window's background.
    dc.FillSolidRect(whole, mBackColor);
    gdi::Rect source{ToPixel(left), ToPixel(top), ToPixel(left + width), ToPixel(top + height)};
    gdi::Rect dest = texture;
    // False means the face area misses the photo altogether, and the background fill is the
    // result.
    if (ClipStretch(source, dest, photo->GetWidth(), photo->GetHeight())) {
        dc.SetStretchBltMode(gdi::HALFTONE);
        const_cast<gdi::Image*>(photo)->StretchBlt(dc, dest, source, gdi::SRCCOPY);
    }
    // Opaque: the texture's alpha is the photo's, which the fill left at 0.
    for (int32_t y = 0; y < face->GetHeight(); ++y) {
        uint32_t* row = face->GetBitmap()->Row(y);
        for (int32_t x = 0; x < face->GetWidth(); ++x) row[x] |= 0xFF000000u;
    }
    return face;
}

bool ImageAdjustWnd::GetFaceTransform(dx::D3DXMATRIX& out) const {
    const gdi::Image* photo = GetPhoto();
    if (!photo || !UsableScale(mSx, mSy)) return false;
    const win::RECT fv = gLayout.FACE_VIEW_RECT;
    const win::RECT client = GetClientRect();
    const float w = static_cast<float>(photo->GetWidth());
    const float h = static_cast<float>(photo->GetHeight());
    // The window position of the photo's left edge; y0 is the same for its top.
    const float x0 = static_cast<float>(client.Width() / 2) - (w / mSx) * 0.5f - mOx / mSx;
    const float y0 = static_cast<float>(client.Height() / 2) - (h / mSy) * 0.5f - mOy / mSy;
    // Maps 0..1 across the face area to 0..1 across the photo. In a window 200 wide with the area
    // at 50..150, scale 2 and a photo 400 wide, the factor is 100 / 400 · 2 = 0.5 and x0 is 0.
    dx::D3DXMatrixScaling(&out, static_cast<float>(fv.right - fv.left) / w * mSx,
                          static_cast<float>(fv.bottom - fv.top) / h * mSy, 0.0f);
    // A two-dimensional texture transform takes its shift from the third row. In the same example
    // it is 50 / 400 · 2 = 0.25, so the area covers 0.25..0.75 of the photo, the pixels 100..300
    // that GetFaceImage cuts.
    out._31 = (static_cast<float>(fv.left) - x0) / w * mSx;
    out._32 = (static_cast<float>(fv.top) - y0) / h * mSy;
    return true;
}

// Painting.

bool ImageAdjustWnd::PhotoRects(win::SIZE client, win::SIZE photo, float ox, float oy, float sx, float sy,
                                gdi::Rect& source, gdi::Rect& dest) {
    if (!UsableScale(sx, sy) || photo.cx <= 0 || photo.cy <= 0) return false;
    const int32_t cw = client.cx, ch = client.cy, w = photo.cx, h = photo.cy;
    // x0..x1 and y0..y1 are the photo's edges in window pixels; sl, st, sw and sh below are the
    // window's area in photo pixels.
    const double x0 = cw / 2 - (w / double(sx)) * 0.5 - ox / double(sx);
    const double y0 = ch / 2 - (h / double(sy)) * 0.5 - oy / double(sy);
    const double x1 = x0 + w / double(sx);
    const double y1 = y0 + h / double(sy);
    const int32_t sw = ToPixel(cw * double(sx));
    const int32_t sh = ToPixel(ch * double(sy));
    const int32_t sl = ToPixel(w / 2 + double(ox) - sw / 2);
    const int32_t st = ToPixel(h / 2 + double(oy) - sh / 2);
    source = {sl, st, sl + sw, st + sh};
    dest = {0, 0, cw, ch};
    // The photo covers the window, so the target is the full client area, and ClipStretch takes
    // off what rounding pushed past the photo's edge.
    if (x0 <= 0 && y0 <= 0 && x1 >= cw && y1 >= ch) return ClipStretch(source, dest, w, h);
    // Otherwise each side is cut to what both share. A photo 200 wide at scale 2 in a window 200
    // wide has x0 = 50 and x1 = 150: the source is cut from -100..300 to 0..200, the target is
    // 50..150.
    source = {std::max(sl, 0), std::max(st, 0), std::min(sl + sw, w), std::min(st + sh, h)};
    dest = {ToPixel(std::max(x0, 0.0)), ToPixel(std::max(y0, 0.0)), ToPixel(std::min(x1, double(cw))),
            ToPixel(std::min(y1, double(ch)))};
    // Empty once the photo has been moved out of view; the caller then draws no photo.
    return source.left < source.right && source.top < source.bottom && dest.left < dest.right && dest.top < dest.bottom;
}

void ImageAdjustWnd::DrawImages(gdi::Dc& dc) {
    // The colour is read at the first painting and kept; GetFaceImage fills with the same one.
    if (!mHasBackColor) {
        const IniConfig* store = gSysCfg;
        mBackColor = store ? store->GetColor(gClientConst.CONST_SEC, "IMAGE_ADJUST_BACK_COLOR", kDefaultBackColor)
                           : kDefaultBackColor;
        mHasBackColor = true;
    }
    const win::RECT client = GetClientRect();
    const int32_t cw = client.Width();
    const int32_t ch = client.Height();
    dc.FillSolidRect(gdi::Rect{0, 0, cw, ch}, mBackColor);
    dc.SetStretchBltMode(gdi::HALFTONE);
    if (const gdi::Image* photo = GetPhoto()) {
        gdi::Rect source, dest;
        if (PhotoRects({cw, ch}, {photo->GetWidth(), photo->GetHeight()}, mOx, mOy, mSx, mSy, source, dest)) {
            const_cast<gdi::Image*>(photo)->StretchBlt(dc, dest, source, gdi::SRCCOPY);
        }
    }
    if (const gdi::Image* mask = GetMask()) {
        gdi::Image* picture = const_cast<gdi::Image*>(mask);
        const gdi::Rect whole{0, 0, cw, ch};
        const gdi::Rect all{0, 0, picture->GetWidth(), picture->GetHeight()};
        if (mIsDragging) {
            // While the photo is dragged the mask is blended with its own strength. The clamp
            // comes before the cast to eight bits, where 256 would wrap to 0.
            const int32_t alpha = std::clamp(gLayout.MASK_ALPHA, 0, 255);
            picture->AlphaBlend(dc, whole, all, static_cast<uint8_t>(alpha));
        } else {
            picture->Draw(dc, whole, all);
        }
        DrawHint(dc, cw);
    }
}

void ImageAdjustWnd::DrawHint(gdi::Dc& dc, int32_t width) {
    // Marks at the eye line beside the oval, and above it the line that tells what they are for.
    const int32_t eyes = static_cast<int32_t>(std::lround(GetEyeLine()));
    const win::RECT face = gLayout.FACE_VIEW_RECT;
    // Each mark is 10 wide and 2 high and straddles a side of the face area: 4 pixels outside it,
    // 6 inside.
    for (const int32_t x : {face.left - 4, face.right - 6}) dc.FillSolidRect(gdi::Rect{x, eyes - 1, x + 10, eyes + 1}, kMarkColor);
    // Created at the first use and kept for later paintings. The size is in tenths of a point, so
    // 90 is 9 points.
    if (mHintFont.IsNull()) mHintFont.CreatePointFont(90, Helper::LoadResourceString(kHintFaceStringId));
    dc.SelectFont(mHintFont);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SetTextColor(kHintColor);
    gdi::Rect line{0, face.top - 24, width, face.top - 6};
    dc.DrawText(Helper::LoadResourceString(kHintStringId), line, gdi::DT_CENTER | gdi::DT_SINGLELINE | gdi::DT_VCENTER);
}

void ImageAdjustWnd::OnPaint() {
    gdi::PaintDc paint(GetSafeHwnd());
    const gdi::Rect client = GetClientRect();
    // Declared after paint and therefore destroyed before it, while the paint context is still
    // open.
    CMemDC memory(&paint, &client);
    DrawImages(memory);
}

// DrawImages fills the whole client area, so erasing it beforehand would just add flicker.
bool ImageAdjustWnd::OnEraseBkgnd(win::WPARAM) { return true; }

void ImageAdjustWnd::Redraw() {
    // Paints before it returns, so a drag is followed without delay. Without a window nothing
    // happens, which lets the placement change before Create.
    if (GetSafeHwnd()) win::RedrawWindow(GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
}

// Mouse.

bool ImageAdjustWnd::OnMouseWheel(win::UINT, int delta, win::POINT) {
    if (const win::HWND parent = GetParent()) {
        // The panel's OnVScroll does the zooming. Turning the wheel up moves the slider towards
        // the smaller scales and shows the photo larger; the size of delta is not used, so one
        // message is one step.
        win::SendMessage(parent, ui::WM_VSCROLL, delta > 0 ? ui::SB_LINEUP : ui::SB_LINEDOWN, 0);
    }
    return true;
}

void ImageAdjustWnd::OnMouseMove(win::UINT flags, win::POINT point) {
    if (!mIsHovering) {
        // Wheel messages go to the window with the focus, so it is taken while the mouse is over
        // the photo and OnMouseLeave gives it back.
        mFocusBefore = win::GetFocus();
        win::SetFocus(GetSafeHwnd());
        win::TRACKMOUSEEVENT track;
        track.dwFlags = win::TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        // Leave tracking ends with the message it delivers, so it is asked for again at the start
        // of each hover.
        win::TrackMouseEvent(&track);
        mIsHovering = true;
    }
    if (!mIsDragging) {
        DropableWnd::OnMouseMove(flags, point);
        return;
    }
    win::POINT cursor{0, 0};
    // Screen coordinates, as in OnLButtonDown; mixing them with the client coordinates in point
    // would make the photo jump.
    win::GetCursorPos(&cursor);
    win::POINT move{cursor.x - mLastCursor.x, cursor.y - mLastCursor.y};
    mLastCursor = cursor;
    // The move is not applied here: it takes the same route as the panel's direction buttons.
    Helper::SendEvent(EventType::UserInterface, UEC::OffsetFace, &move);
}

void ImageAdjustWnd::OnMouseLeave() {
    mIsHovering = false;
    // The remembered window may have been destroyed in the meantime.
    if (mFocusBefore && win::IsWindow(mFocusBefore)) win::SetFocus(mFocusBefore);
    mFocusBefore = nullptr;
}

void ImageAdjustWnd::OnLButtonDown(win::UINT flags, win::POINT point) {
    win::SetFocus(GetSafeHwnd());
    if (GetClientRect().Contains(point)) {
        // The starting point for the first move. The capture below keeps the moves coming when the
        // cursor leaves the window.
        win::GetCursorPos(&mLastCursor);
        mIsDragging = true;
        win::SetCapture(GetSafeHwnd());
    }
    // Shows the mask blended, now that mIsDragging is set; OnLButtonUp redraws it in its normal
    // form.
    Redraw();
    DropableWnd::OnLButtonDown(flags, point);
}

void ImageAdjustWnd::OnLButtonUp(win::UINT flags, win::POINT point) {
    mIsDragging = false;
    if (win::GetCapture() == GetSafeHwnd()) win::ReleaseCapture();
    Redraw();
    DropableWnd::OnLButtonUp(flags, point);
}

// Events and drops.

void ImageAdjustWnd::Handle(Event* event) {
    if (event->GetType() != EventType::UserInterface) return;
    const int32_t code = event->GetCode();
    if (code != UEC::GetMinMaxScale && code != UEC::GetCurrScale) return;
    // The answer is written into the sender's pair: the lower and upper bound for GetMinMaxScale,
    // the horizontal and vertical scale for GetCurrScale.
    std::pair<float, float>* ret = PointerParam<std::pair<float, float>>(event->GetUserData());
    if (!ret) {
        TV_LOG_ERROR("ret is null ");
        return;
    }
    *ret = code == UEC::GetMinMaxScale ? std::pair{mMinScale, mMaxScale} : std::pair{mSx, mSy};
}

bool ImageAdjustWnd::TakesDrag(int32_t x, int32_t y, int32_t dragType) const {
    // Compared with the window rectangle, so x and y must be screen coordinates.
    return dragType == kMaterialDragType && GetSafeHwnd() && GetWindowRect().Contains({x, y});
}

const ItemInfo* ImageAdjustWnd::FaceItemOf(DragableWnd* window) {
    const MaterialSource source = ReadMaterialSource(window);
    // Null means the dragged thing is refused: it is no material, has no item, or the item is not
    // of the face type and part. OnDragOver and OnDrop share this test, so the cursor and the drop
    // agree.
    if (!source.isMaterial || !source.item) return nullptr;
    return source.item->GetItemType() == kFaceItemType && source.item->GetType1Part() == kFacePart ? source.item
                                                                                                  : nullptr;
}

void ImageAdjustWnd::OnDragOver(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) {
    if (!TakesDrag(x, y, dragType)) return;
    win::SetCursor(Helper::GetCursor(FaceItemOf(window) ? kAcceptCursor : kRefuseCursor));
}

void ImageAdjustWnd::OnDrop(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) {
    if (!TakesDrag(x, y, dragType)) return;
    if (const ItemInfo* item = FaceItemOf(window)) {
        // The item is handed on by pointer and the window keeps nothing of it; the pictures do not
        // change here.
        Helper::SendEvent(EventType::UserInterface, UEC::AddFaceItem, const_cast<ItemInfo*>(item));
    }
}

}  // namespace tavlin
