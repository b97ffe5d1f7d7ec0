/*
 * Routes window messages to the object that holds a control's state, and gives controls their
 * shared default behaviour. ControlProc adds the object to a global map at WM_NCCREATE;
 * DispatchToControl looks it up for each message and drops it after WM_NCDESTROY. Derived classes
 * handle their own messages first and pass the rest to Control::Handle, which calls their Paint
 * with a prepared dc.
 */
#include "platform/ui/detail/Control.h"

#include <mutex>
#include <unordered_map>

#include "platform/gdi/WindowDc.h"

namespace ui::detail {
namespace {

// Guards gControls only. It is not held while a handler runs, because handlers send messages that
// come back through Find and would lock it again.
std::mutex gMutex;
std::unordered_map<HWND, std::shared_ptr<Control>> gControls;

std::shared_ptr<Control> Find(HWND hwnd) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gControls.find(hwnd);
    return it == gControls.end() ? nullptr : it->second;
}

}  // namespace

void AddControl(HWND hwnd, std::shared_ptr<Control> control) {
    std::lock_guard<std::mutex> lock(gMutex);
    gControls[hwnd] = std::move(control);
}

LRESULT DispatchToControl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Control> control = Find(hwnd);  // held while its handler runs
    if (!control) return win::DefWindowProc(hwnd, message, wParam, lParam);
    const LRESULT result = control->Handle(message, wParam, lParam);
    // The entry goes only after the handler has seen the last message. The local pointer, and
    // those of outer calls still running for this window, keep the object alive until they return.
    if (message == win::WM_NCDESTROY) {
        std::lock_guard<std::mutex> lock(gMutex);
        gControls.erase(hwnd);
    }
    return result;
}

bool RegisterControlClass(const std::string& name, win::WNDPROC proc, UINT classStyle, win::HCURSOR cursor) {
    win::WNDCLASS windowClass;
    windowClass.lpszClassName = name;
    windowClass.lpfnWndProc = proc;
    windowClass.style = classStyle;
    windowClass.hCursor = cursor;
    return win::RegisterClass(windowClass);
}

LRESULT Control::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFONT:
            // Copies the font, so the sender's object need not outlive the message. A null wParam
            // restores the default font.
            mFont = wParam ? *reinterpret_cast<const gdi::Font*>(wParam) : gdi::Font::Default();
            if (lParam) Redraw();
            return 0;
        // Points at the control's own member, so it is valid only while the control exists and
        // follows later WM_SETFONT changes.
        case WM_GETFONT: return reinterpret_cast<LRESULT>(&mFont);
        case win::WM_ERASEBKGND: return 1;
        case win::WM_PAINT: {
            gdi::PaintDc dc(mHwnd);
            dc.SelectFont(mFont);
            dc.SetBkMode(gdi::TRANSPARENT);
            Paint(dc);
            return 0;
        }
        case win::WM_ENABLE: Redraw(); return 0;
        case win::WM_MOUSELEAVE:
            mHover = false;
            Redraw();
            return 0;
        default: return win::DefWindowProc(mHwnd, message, wParam, lParam);
    }
}

DWORD Control::Style() const { return static_cast<DWORD>(win::GetWindowLongPtr(mHwnd, win::GWL_STYLE)); }

int32_t Control::Id() const { return static_cast<int32_t>(win::GetWindowLongPtr(mHwnd, win::GWLP_ID)); }

win::RECT Control::Client() const {
    win::RECT rect;
    win::GetClientRect(mHwnd, &rect);
    return rect;
}

void Control::Notify(UINT code) const {
    if (HWND parent = win::GetParent(mHwnd))
        win::SendMessage(parent, win::WM_COMMAND, MAKEWPARAM(static_cast<uint32_t>(Id()), code),
                         reinterpret_cast<LPARAM>(mHwnd));
}

LRESULT Control::NotifyParent(NMHDR& header, UINT code) const {
    header.hwndFrom = mHwnd;
    header.idFrom = static_cast<uintptr_t>(Id());
    header.code = code;
    HWND parent = win::GetParent(mHwnd);
    return parent ? win::SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

void Control::PaintBackground(gdi::Dc& dc, UINT ctlColorMessage, gdi::ColorRef fallback) const {
    HWND parent = win::GetParent(mHwnd);
    // The parent gets the dc itself and can set its text colour. Its answer is taken as a pointer
    // to a gdi::Brush, with 0 meaning no brush.
    const LRESULT brush =
        parent ? win::SendMessage(parent, ctlColorMessage, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(mHwnd))
               : 0;
    const win::RECT client = Client();
    if (brush) dc.FillRect(client, *reinterpret_cast<const gdi::Brush*>(brush));
    else dc.FillSolidRect(client, fallback);
}

bool Control::TrackLeave() {
    // mHover stays set until WM_MOUSELEAVE clears it, so tracking is requested once per entry and
    // not on each mouse move.
    if (mHover) return false;
    mHover = true;
    win::TRACKMOUSEEVENT track{win::TME_LEAVE, mHwnd, 0};
    win::TrackMouseEvent(&track);
    return true;
}

}  // namespace ui::detail
