/*
 * Implements the "Button" window class on top of the shared control base. The message handler
 * turns mouse, keyboard and button messages into a check value and a pressed flag, asks for a
 * redraw when they change, and ends a completed press in one click routine that updates the
 * automatic types and then notifies. Painting reads that same state and picks a skinned,
 * parent-drawn or plain look by the button's style. The radio group lookup walks the dialog's
 * control list, so that a click on an automatic radio button can clear its neighbours.
 */
#include <algorithm>

#include "platform/skin/SkinnedControls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/detail/Buttons.h"
#include "platform/ui/detail/Control.h"
#include "platform/ui/detail/PlainLook.h"
#include "platform/ui/detail/SkinnedLook.h"

namespace ui::detail {
namespace {

constexpr int32_t kBoxSize = 13;
// Painting places the caption at kCheckCaptionLeft, while the focus cue is computed from kBoxSize.
// With a box of 13 the caption starts at 17 and the cue at 15, so the two constants must move
// together.
static_assert(kCheckCaptionLeft == kBoxSize + 4);

// "Button": push, default push, check boxes, radio buttons and owner-drawn buttons.
class ButtonControl : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_GETDLGCODE: {
                const DWORD type = Type();
                if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
                if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
                if (IsRadio()) return DLGC_BUTTON | DLGC_RADIOBUTTON;
                return DLGC_BUTTON;
            }
            case BM_GETCHECK: return static_cast<LRESULT>(mCheck);
            case BM_SETCHECK:
                if (mCheck != wParam) {
                    mCheck = wParam;
                    Redraw();
                }
                return 0;
            case BM_GETSTATE: return static_cast<LRESULT>(mCheck | (mPressed ? BST_PUSHED : 0) | (Focused() ? BST_FOCUS : 0));
            case BM_SETSTATE: SetPressed(wParam != 0); return 0;
            case BM_CLICK: Click(); return 0;
            // The class has CS_DBLCLKS, so the second of two quick presses comes as a double
            // click; it counts as an ordinary press, and each release can click.
            case win::WM_LBUTTONDOWN:
            case win::WM_LBUTTONDBLCLK:
                win::SetFocus(Hwnd());
                // Capture keeps moves and the release coming here when the pointer leaves the
                // button, so dragging out pops it up and dragging back presses it again.
                win::SetCapture(Hwnd());
                mTracking = true;
                SetPressed(true);
                return 0;
            case win::WM_MOUSEMOVE: {
                const bool entered = TrackLeave();
                if (mTracking) SetPressed(Client().Contains(PointOf(lParam)));
                else if (entered) Redraw();
                return 0;
            }
            case win::WM_LBUTTONUP: {
                if (!mTracking) return 0;
                // Cleared before the capture is released, because ReleaseCapture brings
                // WM_CAPTURECHANGED, which would otherwise see a press still going on.
                mTracking = false;
                const bool inside = Client().Contains(PointOf(lParam));
                SetPressed(false);
                win::ReleaseCapture();
                // Comes last, with the press fully ended, since the notification may run the
                // owner's code.
                if (inside) Click();
                return 0;
            }
            case win::WM_CAPTURECHANGED:
                // Another window took the capture: the press is dropped without a click. lParam is
                // the window gaining it, so taking it again ourselves cancels nothing.
                if (mTracking && reinterpret_cast<HWND>(lParam) != Hwnd()) {
                    mTracking = false;
                    SetPressed(false);
                }
                return 0;
            case win::WM_KEYDOWN:
                // Space only presses here and clicks on its release; Return clicks at once.
                // Repeated key downs of a held space change nothing, as SetPressed ignores an
                // equal state.
                if (wParam == win::VK_SPACE) SetPressed(true);
                else if (wParam == win::VK_RETURN) Click();
                return 0;
            case win::WM_KEYUP:
                // A space released after the focus went away and came back does not click, because
                // losing the focus cleared mPressed.
                if (wParam == win::VK_SPACE && mPressed) {
                    SetPressed(false);
                    Click();
                }
                return 0;
            case win::WM_SETFOCUS:
            case win::WM_KILLFOCUS:
                if (message == win::WM_KILLFOCUS) SetPressed(false);
                Redraw();
                return 0;
            default: return Control::Handle(message, wParam, lParam);
        }
    }

private:
    static win::POINT PointOf(LPARAM l) { return {win::GET_X_LPARAM(l), win::GET_Y_LPARAM(l)}; }
    DWORD Type() const { return Style() & BS_TYPEMASK; }
    bool IsRadio() const { return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON; }
    bool IsCheck() const {
        const DWORD t = Type();
        return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
    }

    void SetPressed(bool pressed) {
        if (mPressed == pressed) return;
        mPressed = pressed;
        Redraw();
    }

    // Automatic types change their check first and notify afterwards, so an owner that asks for
    // the state on BN_CLICKED gets the new one. The other types keep their check and leave it to
    // the owner.
    void Click() {
        switch (Type()) {
            case BS_AUTOCHECKBOX: win::SendMessage(Hwnd(), BM_SETCHECK, mCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0); break;
            // Cycles unchecked 0, checked 1, indeterminate 2 and back to 0.
            case BS_AUTO3STATE: win::SendMessage(Hwnd(), BM_SETCHECK, (mCheck + 1) % 3, 0); break;
            case BS_AUTORADIOBUTTON:
                for (HWND other : RadioGroupOf(Hwnd()))
                    if (other != Hwnd() && IsButtonOfType(other, BS_AUTORADIOBUTTON))
                        win::SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
                win::SendMessage(Hwnd(), BM_SETCHECK, BST_CHECKED, 0);
                break;
            default: break;
        }
        Notify(BN_CLICKED);
    }

    void Paint(gdi::Dc& dc) override {
        PaintFace(dc);
        if (Focused()) PaintFocusCue(dc);
    }

    // Around the caption of a check box or radio button, inside the frame of a push button; none
    // on a group box or on a face the parent draws.
    void PaintFocusCue(gdi::Dc& dc) {
        const win::RECT client = Client();
        if (Type() == BS_GROUPBOX) return;
        if (Type() == BS_OWNERDRAW && !skin::HasControlSkin(Hwnd(), skin::kButtonCut)) return;
        if (IsCheck() || IsRadio()) {
            // A skinned face carries its caption in the picture: the cue goes round the face, not through it.
            if (skin::HasControlSkin(Hwnd(), skin::kCheckCut)) {
                DrawFocusCue(dc, client);
                return;
            }
            const gdi::Size extent = dc.GetTextExtent(win::GetWindowText(Hwnd()));
            // One pixel above the centred caption and two to its left. For a client height of 20
            // and a caption of 60 by 14, top is 2 and the cue spans 15 to 79 across and 2 to 18
            // down, cut at the client's edges.
            const int32_t top = std::max(0, (client.Height() - extent.cy) / 2 - 1);
            DrawFocusCue(dc, win::RECT{kBoxSize + 2, top, std::min(client.right, kBoxSize + 6 + extent.cx),
                                       std::min(client.bottom, top + extent.cy + 2)});
            return;
        }
        DrawFocusCue(dc, win::RECT{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3});
    }

    void PaintFace(gdi::Dc& dc) {
        const UINT state = (mPressed ? ODS_SELECTED : 0) | (Enabled() ? 0 : ODS_DISABLED) |
                           (Focused() ? ODS_FOCUS : 0) | (mHover ? ODS_HOTLIGHT : 0) |
                           (mCheck == BST_CHECKED ? ODS_CHECKED : 0);
        // When the skin draws the button, control goes on to the caption below; otherwise the
        // parent draws everything through WM_DRAWITEM.
        if (Type() == BS_OWNERDRAW && !DrawSkinnedButton(Hwnd(), dc, state)) {
            DRAWITEMSTRUCT item;
            item.CtlType = ODT_BUTTON;
            item.CtlID = static_cast<UINT>(Id());
            item.itemAction = ODA_DRAWENTIRE;
            item.itemState = state;
            item.hwndItem = Hwnd();
            item.hDC = &dc;
            item.rcItem = Client();
            if (HWND parent = win::GetParent(Hwnd()))
                win::SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&item));
            return;
        }
        if ((IsCheck() || IsRadio()) && DrawSkinnedCheck(Hwnd(), dc, state)) return;
        const std::string text = win::GetWindowText(Hwnd());
        const win::RECT client = Client();
        dc.SetTextColor(Enabled() ? kTextColor : kGrayTextColor);
        const win::RECT label = mPressed ? client.Offset(1, 1) : client;
        if (Type() == BS_OWNERDRAW) {  // skinned: the caption over the picture
            DrawLabel(dc, label, text, Style() | BS_VCENTER, BS_CENTER);
            return;
        }
        if (IsCheck() || IsRadio() || Type() == BS_GROUPBOX) {
            PaintBackground(dc, WM_CTLCOLORBTN, kFaceColor);
            if (Type() == BS_GROUPBOX) {
                DrawGroupBox(dc, client, text);
                return;
            }
            const int32_t top = (client.Height() - kBoxSize) / 2;
            const win::RECT box{0, top, kBoxSize, top + kBoxSize};
            // A skinned radio box fits the control's height.
            const int32_t side = std::min(kBoxSize, client.Height());
            // In a control 11 high the side is 11 and the box spans 0 to 11, where the plain box
            // would span -1 to 12. From a height of 13 up both are equal.
            const win::RECT fitted{0, (client.Height() - side) / 2, side, (client.Height() - side) / 2 + side};
            if (!IsRadio() || !DrawSkinnedRadioBox(Hwnd(), dc, state, fitted))
                DrawCheckBox(dc, box, IsRadio(), mCheck, mPressed, Enabled());
            DrawLabel(dc, win::RECT{kCheckCaptionLeft, 0, client.right, client.bottom}, text, Style(), BS_LEFT);
            return;
        }
        DrawPushButton(dc, client, mPressed, mHover, Type() == BS_DEFPUSHBUTTON || Focused());
        DrawLabel(dc, label, text, Style() | BS_VCENTER, BS_CENTER);
    }

    WPARAM mCheck = BST_UNCHECKED;
    bool mPressed = false;
    // True from mouse press to release or lost capture, even while the pointer is outside and
    // mPressed is false.
    bool mTracking = false;
};

}  // namespace

// The run of controls around the button, from the nearest WS_GROUP at or before it up to the next
// one after it. With A, B, C, D, E and WS_GROUP on A and D, asking for C gives A, B, C. A button
// not in the dialog's list is a group of its own.
std::vector<HWND> RadioGroupOf(HWND button) {
    HWND parent = win::GetParent(button);
    const std::vector<HWND> controls = DialogControls(parent);
    auto at = std::find(controls.begin(), controls.end(), button);
    if (at == controls.end()) return {button};
    auto isGroupStart = [](HWND h) { return (win::GetWindowLongPtr(h, win::GWL_STYLE) & WS_GROUP) != 0; };
    auto first = at;
    while (first != controls.begin() && !isGroupStart(*first)) --first;
    // Starts after the button, so its own WS_GROUP does not end the group.
    auto last = at + 1;
    while (last != controls.end() && !isGroupStart(*last)) ++last;
    return {first, last};
}

void RegisterButtonClass() { RegisterControlClass("Button", &ControlProc<ButtonControl>, win::CS_DBLCLKS, win::IDC_ARROW); }

}  // namespace ui::detail
