/*
 * Builds dialog windows from templates and gives them their default behaviour. Create and
 * CreateIndirect both end in CreateFrom, which turns dialog units into pixels, makes the hidden
 * window and its controls, sends WM_INITDIALOG and shows the result last. The handler table leads
 * that message and the OK and Cancel commands to virtual methods, while DefaultProc deals with
 * closing, with the focus on activation and with the question for the default button. Tab order
 * comes from DialogControls, which the keyboard code uses as well.
 */
#include "platform/ui/Dialog.h"

#include <algorithm>

#include "platform/ui/Controls.h"
#include "platform/ui/Log.h"
#include "platform/ui/detail/Buttons.h"

namespace ui {

// Carries OnInitDialog's answer back as the message result, which CreateFrom tests to decide
// whether it sets the focus.
struct DialogHandlers {
    static bool InitDialog(Wnd& w, WPARAM, LPARAM, LRESULT& r) {
        r = static_cast<Dialog&>(w).OnInitDialog() ? 1 : 0;
        return true;
    }
};

namespace {

// OnOK and OnCancel are virtual, so a call through these member pointers reaches a derived
// dialog's override.
const HandlerEntry kDialogEntries[] = {
    {WM_INITDIALOG, 0, 0, &DialogHandlers::InitDialog},
    OnCommand<&Dialog::OnOK>(IDOK),
    OnCommand<&Dialog::OnCancel>(IDCANCEL),
};

constexpr uint32_t kDialogBackground = 0xFFF0F0F0;

std::string DialogClass() { return AfxRegisterWndClass(0, win::IDC_ARROW, true, kDialogBackground); }

HWND FirstTabStop(HWND dialog) {
    for (HWND control : DialogControls(dialog))
        if ((win::GetWindowLongPtr(control, win::GWL_STYLE) & win::WS_TABSTOP) && win::IsWindowVisible(control) &&
            win::IsWindowEnabled(control))
            return control;
    return nullptr;
}

}  // namespace

const HandlerTable Dialog::kHandlers = MakeHandlerTable(&Wnd::kHandlers, kDialogEntries);

bool Dialog::Create(uint32_t templateId, Wnd* parent) {
    mTemplateId = templateId;
    mParent = parent;
    const DialogTemplate* dialog = FindDialogTemplate(templateId);
    if (!dialog) {
        Log(LogLevel::Error, "no dialog template " + std::to_string(templateId));
        return false;
    }
    return CreateIndirect(*dialog, parent ? parent->GetSafeHwnd() : nullptr);
}

bool Dialog::CreateIndirect(const DialogTemplate& dialog, HWND parent) {
    // Visibility travels as a separate flag because CreateFrom takes WS_VISIBLE out of the window
    // style.
    return CreateFrom(dialog, parent, (dialog.style & win::WS_VISIBLE) != 0);
}

bool Dialog::CreateFrom(const DialogTemplate& dialog, HWND parent, bool show) {
    mTemplateId = dialog.id;
    const BaseUnits base = BaseUnitsOf(dialog);
    win::RECT rect = MapDialogRect({dialog.x, dialog.y, dialog.x + dialog.cx, dialog.y + dialog.cy}, base);
    // The template places a top-level dialog relative to the parent's client area, but such a
    // window is positioned on the screen, so the client origin is added. A WS_CHILD dialog keeps
    // parent coordinates.
    if (parent && !(dialog.style & win::WS_CHILD)) {
        win::POINT origin;
        win::ClientToScreen(parent, &origin);
        rect = rect.Offset(origin.x, origin.y);
    }
    RegisterControlClasses();
    // CreatePointFont takes tenths of a point: size 9 is passed as 90.
    if (dialog.style & DS_SETFONT) mFont.CreatePointFont(dialog.pointSize * 10, std::string(dialog.fontFace));
    KeepAlive alive(*this);
    // Created without WS_VISIBLE, so that nobody sees the dialog before its controls, texts and
    // final position are in place.
    if (!CreateEx(dialog.exStyle, DialogClass(), std::string(dialog.caption), dialog.style & ~win::WS_VISIBLE, rect,
                  parent, 0)) {
        return false;
    }
    const WPARAM font = reinterpret_cast<WPARAM>(mFont.IsNull() ? &gdi::Font::Default() : &mFont);
    for (const DialogItem& item : dialog.items) {
        const win::RECT at = MapDialogRect({item.x, item.y, item.x + item.cx, item.y + item.cy}, base);
        HWND control = win::CreateWindowEx(item.exStyle, std::string(item.className), std::string(item.text),
                                           item.style | win::WS_CHILD, at.left, at.top, at.Width(), at.Height(),
                                           GetSafeHwnd(), item.id, nullptr);
        // A control that fails is logged and left out; the dialog still opens with the others.
        if (!control) {
            Log(LogLevel::Error, "dialog " + std::to_string(dialog.id) + ": control " + std::to_string(item.id) +
                                     " of class " + std::string(item.className) + " was not created");
            continue;
        }
        win::SendMessage(control, WM_SETFONT, font, 0);
    }
    // Handlers run while the controls are made, or later in OnInitDialog, may destroy the window.
    // The handle is tested after both steps, and creation then reports failure.
    if (!GetSafeHwnd()) return false;
    // Only the style is tested here. The dialog is still hidden, and as in Win32 a control inside
    // a hidden parent does not count as visible, so FirstTabStop would not serve.
    HWND first = nullptr;
    for (HWND control : DialogControls(GetSafeHwnd()))
        if (win::GetWindowLongPtr(control, win::GWL_STYLE) & win::WS_TABSTOP) {
            first = control;
            break;
        }
    // When OnInitDialog returns false, the focus stays where it put it.
    if (SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) && first) win::SetFocus(first);
    if (!GetSafeHwnd()) return false;
    // Centred after OnInitDialog, so a size changed there counts, and before showing, so the
    // window does not jump.
    if (dialog.style & DS_CENTER) CenterWindow();
    if (show) ShowWindow(win::SW_SHOW);
    return true;
}

bool Dialog::OnInitDialog() { return true; }

void Dialog::OnOK() { EndDialog(IDOK); }

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::CenterWindow(HWND alternateOwner) {
    if (!GetSafeHwnd()) return;
    const bool child = (win::GetWindowLongPtr(GetSafeHwnd(), win::GWL_STYLE) & win::WS_CHILD) != 0;
    HWND owner = alternateOwner ? alternateOwner : win::GetParent(GetSafeHwnd());
    const win::RECT screen{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    win::RECT area = screen;
    // A child is placed in its parent's client coordinates; a top-level dialog uses screen
    // coordinates and falls back to the whole screen when its owner is missing or hidden.
    if (child) {
        win::GetClientRect(owner, &area);
    } else if (owner && win::IsWindowVisible(owner)) {
        win::GetWindowRect(owner, &area);
    }
    const win::RECT self = GetWindowRect();
    // An owner at 100 with width 800 and a dialog 300 wide give 100 + (800 - 300) / 2 = 350.
    int32_t x = area.left + (area.Width() - self.Width()) / 2;
    int32_t y = area.top + (area.Height() - self.Height()) / 2;
    if (!child) {
        // std::clamp needs its upper bound not below the lower one. For a dialog wider than the
        // screen the inner max gives screen.left, so its left edge stays in view.
        x = std::clamp(x, screen.left, std::max(screen.left, screen.right - self.Width()));
        y = std::clamp(y, screen.top, std::max(screen.top, screen.bottom - self.Height()));
    }
    win::SetWindowPos(GetSafeHwnd(), nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

LRESULT Dialog::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Closing is sent as the Cancel command, so an override of OnCancel decides what happens;
        // returning 0 keeps the default handling from destroying the window.
        case win::WM_CLOSE:
            SendMessage(win::WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(IDCANCEL)));
            return 0;
        case win::WM_ACTIVATE: {
            // The control that had the focus when the dialog was deactivated gets it back (else the
            // first tab stop), not the dialog itself: Tab and Enter go on from where they were.
            const HWND focus = win::GetFocus();
            const bool inside = focus && win::IsChild(GetSafeHwnd(), focus);
            if (win::LOWORD(wParam) == win::WA_INACTIVE) {
                if (inside) mFocusSave = focus;
                return 0;
            }
            if (inside) return 0;
            // The saved control may have been destroyed, hidden or disabled since the dialog lost
            // activation, so it is checked again before it gets the focus.
            const bool saved = mFocusSave && win::IsChild(GetSafeHwnd(), mFocusSave) &&
                               win::IsWindowVisible(mFocusSave) && win::IsWindowEnabled(mFocusSave);
            if (const HWND back = saved ? mFocusSave : FirstTabStop(GetSafeHwnd())) {
                win::SetFocus(back);
                return 0;
            }
            return Wnd::DefaultProc(message, wParam, lParam);
        }
        // The low word is the id of the first default push button and the high word is the
        // DC_HASDEFID mark. Without such a button IDOK is reported, so Enter still has a target.
        case DM_GETDEFID:
            for (HWND control : DialogControls(GetSafeHwnd()))
                if (detail::IsButtonOfType(control, BS_DEFPUSHBUTTON))
                    return win::MAKELPARAM(static_cast<int32_t>(win::GetWindowLongPtr(control, win::GWLP_ID)),
                                           static_cast<int32_t>(DC_HASDEFID));
            return win::MAKELPARAM(IDOK, static_cast<int32_t>(DC_HASDEFID));
        default: return Wnd::DefaultProc(message, wParam, lParam);
    }
}

bool Dialog::PreTranslateMessage(win::MSG* msg) { return IsDialogMessage(GetSafeHwnd(), msg); }

// The order is read from the z-order at each call, so raising a control moves it to the end of the
// tab order.
std::vector<HWND> DialogControls(HWND dialog) {
    std::vector<HWND> controls;
    for (HWND child = win::GetWindow(dialog, win::GW_CHILD); child; child = win::GetWindow(child, win::GW_HWNDNEXT))
        controls.push_back(child);
    std::reverse(controls.begin(), controls.end());  // the newest child is on top
    return controls;
}

// The class name is compared without regard to case, and only the type bits of the style count:
// other style bits do not change the answer.
bool detail::IsButtonOfType(HWND control, DWORD type) {
    std::string name = win::GetClassName(control);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name == "button" &&
           (static_cast<DWORD>(win::GetWindowLongPtr(control, win::GWL_STYLE)) & BS_TYPEMASK) == type;
}

bool detail::IsPushButton(HWND control) {
    return IsButtonOfType(control, BS_PUSHBUTTON) || IsButtonOfType(control, BS_DEFPUSHBUTTON);
}

}  // namespace ui
