#include "platform/gdi/WindowDc.h"

namespace gdi {

WindowDc::WindowDc(win::HWND hwnd) : mWindow(hwnd) {
    win::SurfaceView view;
    if (!win::GetWindowSurface(hwnd, &view)) return;
    auto surface = Bitmap::Wrap(view.pixels, view.width, view.height, view.stride);
    if (!surface) return;
    SelectBitmap(std::move(surface));
    SetViewportOrg(view.origin.x, view.origin.y);
    SetBaseClip(Region::FromRect(view.clip));
}

WindowDc::~WindowDc() {
    if (mPresentOnClose && IsValid()) win::PresentWindow(mWindow, nullptr);
}

void WindowDc::ClipToClient(const Rect& client) {
    if (IsValid()) IntersectClipRect(client);
}

PaintDc::PaintDc(win::HWND hwnd) : WindowDc(hwnd) {
    mPresentOnClose = false;
    mBegun = win::BeginPaint(hwnd, &mPaint);
    ClipToClient(mPaint.rcPaint);
}

PaintDc::~PaintDc() {
    if (mBegun) win::EndPaint(Window(), &mPaint);
}

void InstallWindowDcHooks() {
    win::DcHooks hooks;
    hooks.acquire = [](win::HWND hwnd) { return reinterpret_cast<win::WPARAM>(static_cast<Dc*>(new WindowDc(hwnd))); };
    hooks.release = [](win::HWND, win::WPARAM wParam) { delete DcFromWParam(wParam); };
    win::SetDcHooks(std::move(hooks));
}

Dc* DcFromWParam(win::WPARAM wParam) { return reinterpret_cast<Dc*>(wParam); }

}  // namespace gdi
