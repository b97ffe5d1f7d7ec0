#pragma once

#include <memory>
#include <string>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Window.h"

namespace ui::detail {

// Plain colours of the controls.
constexpr gdi::ColorRef kFaceColor = win::RGB(240, 240, 240);
constexpr gdi::ColorRef kWindowColor = win::RGB(255, 255, 255);
constexpr gdi::ColorRef kTextColor = win::RGB(0, 0, 0);
constexpr gdi::ColorRef kGrayTextColor = win::RGB(109, 109, 109);
constexpr gdi::ColorRef kBorderColor = win::RGB(122, 122, 122);
constexpr gdi::ColorRef kHighlightColor = win::RGB(0, 120, 215);
constexpr gdi::ColorRef kHighlightTextColor = win::RGB(255, 255, 255);
constexpr gdi::ColorRef kHoverColor = win::RGB(229, 241, 251);
constexpr gdi::ColorRef kPressedColor = win::RGB(204, 228, 247);

// The state of one control window. The class's procedure makes it at WM_NCCREATE and frees it after
// WM_NCDESTROY, never while one of its handlers runs.
class Control {
public:
    explicit Control(HWND hwnd) : mHwnd(hwnd) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The base answers WM_SETFONT, WM_GETFONT, WM_ERASEBKGND (the control paints everything),
    // WM_PAINT (Paint with the font selected) and WM_ENABLE, and sends the rest to DefWindowProc.
    virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual void Paint(gdi::Dc& dc) = 0;

    HWND Hwnd() const { return mHwnd; }
    DWORD Style() const;
    int32_t Id() const;
    bool Enabled() const { return win::IsWindowEnabled(mHwnd); }
    bool Focused() const { return win::GetFocus() == mHwnd; }
    const gdi::Font& Font() const { return mFont; }
    win::RECT Client() const;
    void Redraw() const { win::InvalidateRect(mHwnd, nullptr, false); }
    // WM_COMMAND with the notification code to the parent.
    void Notify(UINT code) const;
    // WM_NOTIFY to the parent; `header` gets the sender filled in.
    LRESULT NotifyParent(NMHDR& header, UINT code) const;
    // Fills the client with the parent's WM_CTLCOLOR* answer, or `fallback`.
    void PaintBackground(gdi::Dc& dc, UINT ctlColorMessage, gdi::ColorRef fallback) const;
    // Starts WM_MOUSELEAVE tracking; true when the mouse just entered.
    bool TrackLeave();
    bool mHover = false;

private:
    HWND mHwnd;
    gdi::Font mFont = gdi::Font::Default();
};

// Adds a control's state (at WM_NCCREATE) and runs messages through it.
void AddControl(HWND hwnd, std::shared_ptr<Control> control);
LRESULT DispatchToControl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

template <class T>
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == win::WM_NCCREATE) AddControl(hwnd, std::make_shared<T>(hwnd));
    return DispatchToControl(hwnd, message, wParam, lParam);
}

// Registers a control class; false when the name was taken before.
bool RegisterControlClass(const std::string& name, win::WNDPROC proc, UINT classStyle, win::HCURSOR cursor);

// The registrations of each control class (one file each).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterProgressClass();
void RegisterSliderClass();
void RegisterComboBoxClasses();
void RegisterTreeClass();
void RegisterToolTipClass();
void RegisterRichEditClasses();

}  // namespace ui::detail
