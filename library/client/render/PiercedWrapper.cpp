/*
 * Shows a drawn figure on the desktop by pushing pixels with alpha into a layered window. In a
 * normal frame OnPresentBegin() reads the target texture back into mImage, and OnPresentEnd()
 * sends that image through PushFrame(), which skips it if the window already shows the same
 * picture. Kept frames enter at PresentFrame(), and pictures from the shared texture enter through
 * the bitmap overload of PresenceToWnd(). All these paths end in Push(). mPushedPixels records the
 * frame the window shows and has to be emptied whenever that may no longer be true.
 */
#include "library/client/render/PiercedWrapper.h"

#include <algorithm>
#include <cstring>

#include "library/client/render/RenderTexture.h"
#include "library/client/resource/DxLog.h"
#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/LayeredWindow.h"
#include "platform/gdi/Region.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

// A static inside a function is built on first use, so the creator can be set even during the
// start-up of other static objects.
PiercedWndCreator& Creator() {
    static PiercedWndCreator creator;
    return creator;
}

}  // namespace

// Must be called before the first PiercedWrapper is made, since the constructor asks for its
// window at once and does not try again.
void SetPiercedWndCreator(PiercedWndCreator creator) { Creator() = std::move(creator); }

PiercedWrapper::PiercedWrapper(int width, int height) : BitmapWrapper(width, height) {
    mClearColor = gClientConst.PIERCED_COLOR;
    CreatePiercedWnd();
}

PiercedWrapper::~PiercedWrapper() {
    // Called here explicitly, because once this destructor has finished, a virtual call from the
    // base class no longer reaches this override, which hands the image back to the engine.
    DestroyTexture();
    mPiercedWnd.reset();
}

// On failure the object stays without a window: drawing may go on, but Push() returns false.
void PiercedWrapper::CreatePiercedWnd() {
    if (Creator()) mPiercedWnd = Creator()(mSize);
    if (!HasPiercedWnd()) {
        TV_LOG_ERROR("create error");
        return;
    }
    // Shows the window without activating it, so the user's current window keeps the focus.
    win::ShowWindow(mPiercedWnd->GetHwnd(), win::SW_SHOWNOACTIVATE);
}

win::HWND PiercedWrapper::GetHwnd() { return mPiercedWnd ? mPiercedWnd->GetHwnd() : nullptr; }

// The image can be larger than the figure; the code below therefore works with its top-left mSize
// part and steps through rows by the image's pitch.
std::unique_ptr<CImage> PiercedWrapper::MakeImage(RenderEngine& engine) {
    return engine.CreateTopDownImage({RenderEngine::GetPow2(mSize.cx), RenderEngine::GetPow2(mSize.cy)});
}

bool PiercedWrapper::CreateTexture() {
    TV_PROFILE();
    // Until OnPresentBegin() has read the new frame back, CopyFrame() must not hand out the
    // previous picture.
    mFrameRead = false;
    BitmapWrapper::CreateTexture();
    SetRenderRect(mSize, nullptr);
    return true;
}

bool PiercedWrapper::DestroyTexture() {
    const bool destroyed = BitmapWrapper::DestroyTexture();
    RenderEngine* engine = Engine();
    if (destroyed && engine && mImage) engine->RecycleImage(mImage);
    return destroyed;
}

// The pixels travel in two steps, from the render target to a system-memory texture and from there
// into the image. mFrameRead is set when both succeed, and it is what lets CopyFrame() use the
// image.
bool PiercedWrapper::OnPresentBegin() {
    TV_PROFILE();
    RenderEngine* engine = Engine();
    if (!engine || !mTextures.target || !mBackTex || !mImage) return false;
    const HRESULT read = engine->FrontRenderTextureToBackRenderTexture(mTextures.target, mBackTex);
    if (d3d::FAILED(read))
        TV_LOG_DX_FAIL(read, "sRenderEngine->FrontRenderTextureToBackRenderTexture(mTargetTex, mBackTex)");
    const HRESULT copy = engine->CopyDataFromSurfaceToCImage(engine->GetSurface(mBackTex->GetTexture()), mImage.get(),
                                                             mSize.cx, mSize.cy, 4);
    if (d3d::FAILED(copy))
        TV_LOG_DX_FAIL(copy, "sRenderEngine->CopyDataFromSurfaceToCImage(sRenderEngine->GetSurface(mBackTex->GetTexture()), mImage, mSize.cx, mSize.cy, sizeof(DWORD))");
    mFrameRead = d3d::SUCCEEDED(read) && d3d::SUCCEEDED(copy);
    return mFrameRead;
}

bool PiercedWrapper::OnPresentEnd() {
    if (!BitmapWrapper::OnPresentEnd()) return false;
    return PresenceToWnd(nullptr);
}

// One call updates picture, place and size of the window together, which is why SetSize() and a
// change of mUpdateTopLeft need no window call of their own. The size given here becomes the
// window's size.
bool PiercedWrapper::Push(const gdi::Dc* source, gdi::Size size, gdi::Point sourcePoint) {
    win::HWND window = GetHwnd();
    if (!window || !source) return false;
    const gdi::Point topLeft{mUpdateTopLeft.x, mUpdateTopLeft.y};
    // The constant alpha of 255 leaves the transparency to the alpha of the single pixels, whose
    // colours UpdateLayeredWindow expects to be premultiplied.
    const gdi::BlendFunction blend{gdi::AC_SRC_OVER, 0, 255, gdi::AC_SRC_ALPHA};
    bool pushed;
    {
        TV_PROFILE_NAMED("UpdateLayeredWindow");
        pushed = gdi::UpdateLayeredWindow(window, nullptr, &topLeft, &size, source, &sourcePoint, 0, &blend,
                                          win::ULW_ALPHA);
    }
    if (!pushed) {
        TV_LOG_ERROR("BitBlt fail mPiercedWnd->GetSafeHwnd()=" << window << " mUpdateTopLeft:" << mUpdateTopLeft.x
                                                                << "," << mUpdateTopLeft.y << " ");
    }
    return pushed;
}

// Compares and records in one pass. An image that cannot be compared counts as changed and empties
// the record, so the push is still attempted.
bool PiercedWrapper::FrameChanged(CImage& image) {
    uint8_t* bits = image.GetBits();
    const int32_t pitch = image.GetPitch();
    if (!bits || pitch <= 0 || mSize.cx <= 0 || mSize.cy <= 0 || mSize.cx > image.GetWidth() ||
        mSize.cy > image.GetHeight()) {
        mPushedPixels.clear();
        return true;
    }
    const size_t width = static_cast<size_t>(mSize.cx);
    const size_t count = width * static_cast<size_t>(mSize.cy);
    // The sides are compared as well as the pixel count, since 100 × 200 and 200 × 100 both have
    // 20000 pixels. The place counts too, because the push is what moves the window.
    bool changed = mPushedPixels.size() != count || mPushedSize.cx != mSize.cx || mPushedSize.cy != mSize.cy ||
                   mPushedTopLeft.x != mUpdateTopLeft.x || mPushedTopLeft.y != mUpdateTopLeft.y;
    if (changed) mPushedPixels.resize(count);
    for (int32_t y = 0; y < mSize.cy; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(bits + static_cast<ptrdiff_t>(y) * pitch);
        uint32_t* kept = mPushedPixels.data() + static_cast<size_t>(y) * width;
        // Rows are compared up to the first difference and merely copied from there on. If row 50
        // of 200 differs, rows 0 to 49 are already equal in the record, and rows 50 to 199 are
        // copied.
        if (!changed && std::equal(row, row + width, kept)) continue;
        changed = true;
        std::copy(row, row + width, kept);
    }
    mPushedSize = mSize;
    mPushedTopLeft = mUpdateTopLeft;
    return changed;
}

bool PiercedWrapper::PresenceToWnd(gdi::Dc* source) {
    TV_PROFILE();
    // A picture from another source is not recorded, so the record is dropped and the next frame
    // is pushed in full. With neither a source nor an image, Push() returns false.
    if (source || !mImage) {
        mPushedPixels.clear();
        return Push(source, {mSize.cx, mSize.cy}, {0, 0});
    }
    return PushFrame(*mImage);
}

bool PiercedWrapper::PushFrame(CImage& image) {
    // An unchanged frame stays in the window as it is.
    if (!FrameChanged(image)) return HasPiercedWnd();
    const bool pushed = Push(image.GetDC(), {mSize.cx, mSize.cy}, {0, 0});
    image.ReleaseDC();
    // FrameChanged() has already recorded the picture as shown. Without this, the next identical
    // frame would be skipped although the window never received it.
    if (!pushed) mPushedPixels.clear();
    return pushed;
}

namespace {

// Whether nothing of the area (screen pixels) shows: it is off the screen, or under visible top-level
// windows above `window` that cover their whole rectangle (not layered, no window region).
bool AreaHidden(win::HWND window, const RECT& area) {
    const win::SIZE screen = Helper::GetScreenSize();
    gdi::Region seen = gdi::Region::Combine(
        gdi::Region::FromRect(area), gdi::Region::FromRect({0, 0, screen.cx, screen.cy}), gdi::RGN_AND);
    if (seen.IsEmpty()) return true;
    const std::vector<win::HWND> order = win::GetTopLevelWindows();  // the top first
    const auto below = std::find(order.begin(), order.end(), window);
    // If the window is not in the list, what lies above it is unknown, so the area counts as
    // visible and drawing goes on.
    if (below == order.end()) return false;
    for (auto above = order.begin(); above != below && !seen.IsEmpty(); ++above) {
        // Layered first: the figures, bubbles and tags, most of the windows above a figure.
        if ((win::GetWindowLongPtr(*above, win::GWL_EXSTYLE) & win::WS_EX_LAYERED) ||
            !win::IsWindowVisible(*above) || win::IsIconic(*above) || win::GetWindowRgn(*above, nullptr)) {
            continue;
        }
        RECT cover{};
        if (win::GetWindowRect(*above, &cover))
            seen = gdi::Region::Combine(seen, gdi::Region::FromRect(cover), gdi::RGN_DIFF);
    }
    return seen.IsEmpty();
}

}  // namespace

// False also when there is no window or its rectangle cannot be read, so the caller then draws as
// usual.
bool PiercedWrapper::OutOfSight() {
    win::HWND window = GetHwnd();
    RECT now{};
    if (!window || !win::GetWindowRect(window, &now)) return false;
    const d3d::POINT at = mUpdateTopLeft;
    // Takes the larger of the present and the next size in each direction: a 200 × 300 window with
    // a next frame of 260 × 280 is tested as 260 × 300.
    const RECT area{at.x, at.y, at.x + std::max(mSize.cx, now.right - now.left),
                    at.y + std::max(mSize.cy, now.bottom - now.top)};
    if (!AreaHidden(window, area)) return false;
    if (now.left != at.x || now.top != at.y) {
        win::SetWindowPos(window, nullptr, at.x, at.y, 0, 0,
                          win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }
    // With the record empty, AppendLook() also returns false until a frame has been pushed again.
    mPushedPixels.clear();
    return true;
}

// Adds place, visibility and window handle as raw bytes of fixed length. The test comes before the
// first append, so look is unchanged when the result is false.
bool PiercedWrapper::AppendLook(std::string& look) {
    win::HWND window = GetHwnd();
    // Only a picture pushed from the frame's image stays as the scene drew it.
    if (!window || mPushedPixels.empty()) return false;
    const bool visible = win::IsWindowVisible(window);
    for (int32_t value : {mUpdateTopLeft.x, mUpdateTopLeft.y, static_cast<int32_t>(visible)}) {
        look.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    look.append(reinterpret_cast<const char*>(&window), sizeof window);
    return true;
}

// Covers what shapes the pixels themselves; where the window stands and whether it is visible
// belong to AppendLook().
bool PiercedWrapper::AppendPictureLook(std::string& look) {
    for (int32_t value : {mSize.cx, mSize.cy, static_cast<int32_t>(mIsMultiSample), static_cast<int32_t>(mClearColor)}) {
        look.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    return true;
}

namespace {

// Copies the top-left `size` pixels of one image into another that holds them.
bool CopyPixels(const CImage& from, CImage& to, SIZE size) {
    if (size.cx <= 0 || size.cy <= 0 || size.cx > from.GetWidth() || size.cy > from.GetHeight() ||
        size.cx > to.GetWidth() || size.cy > to.GetHeight()) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(size.cx) * 4;
    for (int32_t y = 0; y < size.cy; ++y) std::memcpy(to.GetBitmap()->Row(y), from.GetBitmap()->Row(y), rowBytes);
    return true;
}

}  // namespace

// The caller owns the copy. It is requested at exactly mSize, the size that PresentFrame() insists
// on when the picture is played back.
std::unique_ptr<CImage> PiercedWrapper::CopyFrame() {
    TV_PROFILE();
    RenderEngine* engine = Engine();
    if (!engine || !mImage || !mFrameRead) return nullptr;
    std::unique_ptr<CImage> copy = engine->CreateTopDownImage(mSize, true);
    if (copy && !CopyPixels(*mImage, *copy, mSize)) engine->RecycleImage(copy);
    return copy;
}

// A picture of another size, such as one kept before SetSize() changed the window, is refused and
// the window stays as it is. Going through PushFrame() means that repeated identical pictures cost
// no window update.
bool PiercedWrapper::PresentFrame(CImage& picture) {
    TV_PROFILE();
    RenderEngine* engine = Engine();
    if (!engine || picture.GetWidth() != mSize.cx || picture.GetHeight() != mSize.cy) return false;
    const bool shown = PushFrame(picture);
    if (mImage) engine->RecycleImage(mImage);  // the frame's own image is not needed while kept frames play
    return shown;
}

bool PiercedWrapper::PresenceToWnd(gdi::Dc* source, gdi::BitmapPtr bitmap, const RECT& rect) {
    TV_PROFILE();
    // The window is about to show something other than a recorded frame, whether or not the push
    // succeeds.
    mPushedPixels.clear();
    if (!mBackDc) mBackDc = std::make_unique<gdi::Dc>();
    gdi::BitmapPtr previous = mBackDc->SelectBitmap(std::move(bitmap));
    // The rectangle gives both the size and the starting point: {200, 0, 400, 200} pushes 200 ×
    // 200 pixels taken from (200, 0).
    const bool pushed = Push(source ? source : mBackDc.get(), {rect.right - rect.left, rect.bottom - rect.top},
                             {rect.left, rect.top});
    if (!pushed) TV_LOG_ERROR("renderRect:" << rect.left << "," << rect.top << "," << rect.right - rect.left << ","
                                            << rect.bottom - rect.top << " ");
    // GDI lets a bitmap be selected into one memory context at a time. The render manager passes
    // the same bitmap to several wrappers in turn, so it has to be released here before the next
    // one selects it.
    mBackDc->SelectBitmap(std::move(previous));
    return pushed;
}

}  // namespace tavlin
