/*
 * Opens drawing contexts over window surfaces. The constructor wraps the surface's pixels, moves
 * the origin to the client area and narrows the clip, first by covered parts, then by the area
 * being erased.
 */
#include "platform/gdi/WindowDc.h"

#include "platform/win/SurfaceClip.h"

namespace gdi {

WindowDc::WindowDc(win::HWND hwnd) : mWindow(hwnd) {
    win::SurfaceView view;
    if (!win::GetWindowSurface(hwnd, &view)) return;
    auto surface = Bitmap::Wrap(view.pixels, view.width, view.height, view.stride);
    if (!surface) return;
    SelectBitmap(std::move(surface));
    SetViewportOrg(view.origin.x, view.origin.y);
    Region clip = Region::FromRect(view.clip);
    for (const win::RECT& covered : win::GetSurfaceExclusions(hwnd)) {
        clip = Region::Combine(clip, Region::FromRect(covered), RGN_DIFF);
    }
    if (win::RECT erasing; win::GetErasingRect(hwnd, &erasing)) {
        // The rectangle comes in client coordinates but the clip is in surface coordinates: with
        // origin (8, 30), left 5 becomes 13.
        erasing = {erasing.left + view.origin.x, erasing.top + view.origin.y, erasing.right + view.origin.x,
                   erasing.bottom + view.origin.y};
        clip = Region::Combine(clip, Region::FromRect(erasing), RGN_AND);
    }
    SetBaseClip(clip);
}

WindowDc::~WindowDc() {
    if (mPresentOnClose && IsValid()) win::PresentWindow(mWindow, nullptr);
}

void WindowDc::ClipToClient(const Rect& client) {
    if (IsValid()) IntersectClipRect(client);
}

PaintDc::PaintDc(win::HWND hwnd) : WindowDc(hwnd) {
    // Painting ends with EndPaint, so the base destructor must not present as well.
    mPresentOnClose = false;
    mBegun = win::BeginPaint(hwnd, &mPaint);
    ClipToClient(mPaint.rcPaint);
}

PaintDc::~PaintDc() {
    if (mBegun) win::EndPaint(Window(), &mPaint);
}

void InstallWindowDcHooks() {
    win::DcHooks hooks;
    // Cast to Dc* before the integer, because DcFromWParam reads it back as Dc*. Deleting through
    // that pointer still runs ~WindowDc, which presents the window.
    hooks.acquire = [](win::HWND hwnd) { return reinterpret_cast<win::WPARAM>(static_cast<Dc*>(new WindowDc(hwnd))); };
    hooks.release = [](win::HWND, win::WPARAM wParam) { delete DcFromWParam(wParam); };
    win::SetDcHooks(std::move(hooks));
}

Dc* DcFromWParam(win::WPARAM wParam) { return reinterpret_cast<Dc*>(wParam); }

}  // namespace gdi
