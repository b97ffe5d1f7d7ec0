#pragma once

#include "platform/gdi/Dc.h"
#include "platform/win/Window.h"

namespace gdi {

// A device context over a window's client area (GetDC): logical (0, 0) is the client's top-left,
// drawing is clipped to the window's visible part and lands in its surface. The destructor shows
// what was drawn. Without a surface (no such window) nothing is drawn and IsValid is false.
class WindowDc : public Dc {
public:
    explicit WindowDc(win::HWND hwnd);
    ~WindowDc() override;

    bool IsValid() const { return GetBitmap() != nullptr; }
    win::HWND Window() const { return mWindow; }

protected:
    // Limits drawing further to a rectangle of client coordinates.
    void ClipToClient(const Rect& client);
    bool mPresentOnClose = true;

private:
    win::HWND mWindow;
};

// The DC of WM_PAINT: BeginPaint on construction (which sends WM_ERASEBKGND when needed), clipped to
// the update rectangle, EndPaint on destruction.
class PaintDc : public WindowDc {
public:
    explicit PaintDc(win::HWND hwnd);
    ~PaintDc() override;

    const win::PAINTSTRUCT& Paint() const { return mPaint; }

private:
    win::PAINTSTRUCT mPaint;
    bool mBegun = false;
};

// Makes WM_ERASEBKGND carry a window DC in its WPARAM (see DcFromWParam); call once at start-up.
void InstallWindowDcHooks();
// The DC of a WM_ERASEBKGND's WPARAM, or null.
Dc* DcFromWParam(win::WPARAM wParam);

}  // namespace gdi
