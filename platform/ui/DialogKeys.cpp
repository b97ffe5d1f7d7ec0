/*
 * Gives key presses their dialog meaning before they are dispatched to a control. IsDialogMessage
 * first asks the control that receives the key, through WM_GETDLGCODE, whether it wants the key
 * for itself. Otherwise Tab moves the focus through NextTabStop, Enter and Esc become button
 * commands through Click, and letters are matched against caption mnemonics. A result of true
 * means the message is used up and must not be dispatched again.
 */
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/ui/ControlConstants.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/detail/Buttons.h"

namespace ui {
namespace {

// Lets WM_CHAR pass through the same tests as WM_KEYDOWN; 0 marks an ordinary character.
UINT KeyOfCharacter(WPARAM character) {
    switch (character) {
        case '\t': return win::VK_TAB;
        case '\r': return win::VK_RETURN;
        case 0x1B: return win::VK_ESCAPE;
        default: return 0;
    }
}

bool CanTakeFocus(HWND control) {
    return (win::GetWindowLongPtr(control, win::GWL_STYLE) & win::WS_TABSTOP) && win::IsWindowVisible(control) &&
           win::IsWindowEnabled(control);
}

// The dialog's direct child that holds the window (itself when it is one).
HWND DirectChild(HWND dialog, HWND hwnd) {
    while (hwnd && win::GetParent(hwnd) != dialog) hwnd = win::GetParent(hwnd);
    // Null when the window was null or does not lie inside the dialog.
    return hwnd;
}

HWND NextTabStop(HWND dialog, HWND from, bool backwards) {
    std::vector<HWND> controls = DialogControls(dialog);
    if (backwards) std::reverse(controls.begin(), controls.end());
    auto start = std::find(controls.begin(), controls.end(), DirectChild(dialog, from));
    const size_t count = controls.size();
    // The search starts one past the current control and wraps, testing the current one last. From
    // B in A, B, C the order is C, A, B; backwards the list is C, B, A and the order A, C, B. When
    // the focus is elsewhere it starts at 0, the first control, or the last one when going
    // backwards.
    const size_t first = start == controls.end() ? 0 : static_cast<size_t>(start - controls.begin()) + 1;
    for (size_t i = 0; i < count; ++i) {
        HWND candidate = controls[(first + i) % count];
        if (CanTakeFocus(candidate)) return candidate;
    }
    return nullptr;
}

// WM_COMMAND for a button id as a click would send it; nothing for a disabled button.
void Click(HWND dialog, int32_t id) {
    HWND button = nullptr;
    for (HWND control : DialogControls(dialog))
        if (win::GetWindowLongPtr(control, win::GWLP_ID) == id) button = control;
    // Without a button of this id the command is still sent, with a null handle, so Esc works in a
    // dialog that has no Cancel button. If several controls share the id, the last one counts.
    if (button && !win::IsWindowEnabled(button)) return;
    win::SendMessage(dialog, win::WM_COMMAND, MAKEWPARAM(static_cast<uint32_t>(id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
}

// The character after a single '&' of a caption, lower-cased; 0 for none.
char32_t MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return static_cast<char32_t>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        // Steps over the second '&' of a pair, which stands for a literal one: "Save && E&xit"
        // gives 'x'.
        ++i;
    }
    return 0;
}

// A character that names a control by its mnemonic: a button is clicked, a label gives the focus
// to the next control that takes it. False when no visible, enabled control has it.
bool UseMnemonic(HWND dialog, char32_t character) {
    // 0 is refused because MnemonicOf returns it for captions without a mnemonic, which would all
    // match. Captions are compared byte by byte, so only ASCII can be matched.
    if (character == 0 || character >= 0x80) return false;
    const auto wanted = static_cast<char32_t>(std::tolower(static_cast<int>(character)));
    for (HWND control : DialogControls(dialog)) {
        if (!win::IsWindowVisible(control) || !win::IsWindowEnabled(control)) continue;
        if (MnemonicOf(win::GetWindowText(control)) != wanted) continue;
        // Group boxes are of class "Button" too, so they have to be sorted out before the button
        // branch or they would be clicked.
        if (detail::IsButtonOfType(control, BS_GROUPBOX) || win::GetClassName(control) == "Static") {
            if (HWND next = NextTabStop(dialog, control, false)) win::SetFocus(next);
        } else if (win::GetClassName(control) == "Button") {
            win::SetFocus(control);
            win::SendMessage(control, BM_CLICK, 0, 0);
        } else {
            // The text of other controls is content, such as what was typed into an edit field; an
            // '&' in it names nothing and the search goes on.
            continue;
        }
        return true;
    }
    return false;
}

}  // namespace

bool IsDialogMessage(HWND dialog, win::MSG* msg) {
    if (!dialog || !msg->hwnd || (msg->hwnd != dialog && !win::IsChild(dialog, msg->hwnd))) return false;
    const bool keyDown = msg->message == win::WM_KEYDOWN;
    const bool plainCharacter = msg->message == win::WM_CHAR && !KeyOfCharacter(msg->wParam);
    if (plainCharacter || msg->message == win::WM_SYSCHAR) {
        // Alt+letter, or the letter alone where the focused control takes no characters.
        if (plainCharacter && msg->hwnd != dialog &&
            (win::SendMessage(msg->hwnd, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg)) & DLGC_WANTCHARS))
            return false;
        return UseMnemonic(dialog, static_cast<char32_t>(msg->wParam));
    }
    if (!keyDown && msg->message != win::WM_CHAR) return false;
    const UINT key = keyDown ? static_cast<UINT>(msg->wParam) : KeyOfCharacter(msg->wParam);
    if (key != win::VK_TAB && key != win::VK_RETURN && key != win::VK_ESCAPE) return false;
    const LRESULT code =
        msg->hwnd == dialog ? 0 : win::SendMessage(msg->hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg));
    // A control that wants the key, as a multi-line edit wants Enter, gets it by normal dispatch.
    if ((code & DLGC_WANTALLKEYS) || (key == win::VK_TAB && (code & DLGC_WANTTAB))) return false;
    if (!keyDown) return true;  // the character of a key used below
    // The caller does not translate a message that was used, so it happens here. The character
    // this produces comes back as WM_CHAR and is swallowed by the test above.
    win::TranslateMessage(msg);
    switch (key) {
        case win::VK_TAB: {
            const bool backwards = win::GetKeyState(win::VK_SHIFT) < 0;
            if (HWND next = NextTabStop(dialog, win::GetFocus(), backwards)) win::SetFocus(next);
            break;
        }
        case win::VK_RETURN: {
            // The focus may lie in a window nested inside a control; the dialog's own child is
            // what carries the command id. A focused push button takes Enter ahead of the default
            // button.
            HWND focus = DirectChild(dialog, win::GetFocus());
            if (focus && ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) || detail::IsPushButton(focus))) {
                Click(dialog, static_cast<int32_t>(win::GetWindowLongPtr(focus, win::GWLP_ID)));
                break;
            }
            const LRESULT defId = win::SendMessage(dialog, DM_GETDEFID, 0, 0);
            Click(dialog, win::HIWORD(static_cast<uintptr_t>(defId)) == DC_HASDEFID
                              ? win::LOWORD(static_cast<uintptr_t>(defId))
                              : IDOK);
            break;
        }
        // Only Esc gets here, as other keys were turned away above.
        default: Click(dialog, IDCANCEL); break;
    }
    return true;
}

void Dialog::NextDlgCtrl() {
    if (HWND next = NextTabStop(GetSafeHwnd(), win::GetFocus(), false)) win::SetFocus(next);
}

void Dialog::PrevDlgCtrl() {
    if (HWND next = NextTabStop(GetSafeHwnd(), win::GetFocus(), true)) win::SetFocus(next);
}

void Dialog::GotoDlgCtrl(HWND control) {
    if (control) win::SetFocus(control);
}

}  // namespace ui
