/*
 * Wraps buttons, labels and edit fields as thin senders of messages; text, check marks and
 * selections live in the control window. The Create methods register the classes first, because a
 * window cannot be made from an unregistered class, and then add WS_CHILD to the caller's style.
 */
#pragma once

#include <string>

#include "platform/ui/ControlConstants.h"
#include "platform/ui/Wnd.h"

// The controls: window classes of the layer under their Win32 names ("Button", "Static", "Edit" ...)
// and thin wrappers that send their messages.
namespace ui {

// Registers the control classes (idempotent); dialogs call it before making their controls.
void RegisterControlClasses();

class Button : public Wnd {
public:
    std::string_view GetRuntimeClassName() const override { return "Button"; }
    bool Create(const std::string& text, DWORD style, const win::RECT& rect, Wnd* parent, UINT id) {
        RegisterControlClasses();
        return Wnd::Create("Button", text, style | win::WS_CHILD, rect, parent, id);
    }
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    // A set of bits: the low two hold the BST_ check value, 4 is pushed and 8 is focus, so a
    // checked and pressed button gives 5.
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(bool pressed) { SendMessage(BM_SETSTATE, pressed ? 1 : 0); }
};

class Static : public Wnd {
public:
    std::string_view GetRuntimeClassName() const override { return "Static"; }
    // Labels may share the default id 0xFFFF; pass another where the parent must tell them apart.
    bool Create(const std::string& text, DWORD style, const win::RECT& rect, Wnd* parent, UINT id = 0xFFFF) {
        RegisterControlClasses();
        return Wnd::Create("Static", text, style | win::WS_CHILD, rect, parent, id);
    }
};

class Edit : public Wnd {
public:
    std::string_view GetRuntimeClassName() const override { return "Edit"; }
    bool Create(DWORD style, const win::RECT& rect, Wnd* parent, UINT id) {
        RegisterControlClasses();
        return Wnd::Create("Edit", "", style | win::WS_CHILD, rect, parent, id);
    }
    void SetLimitText(UINT limit) { SendMessage(EM_LIMITTEXT, limit); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    void GetSel(int& start, int& end) const;
    void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
    // Overwrites the selected range, so a SetSel before it decides what is lost; with nothing
    // selected it inserts at the caret.
    void ReplaceSel(const std::string& text) { SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str())); }
    void SetReadOnly(bool readOnly = true) { SendMessage(EM_SETREADONLY, readOnly ? 1 : 0); }
    void SetMargins(UINT left, UINT right) {
        // Both flags are given, so both margins change. Each must fit in 16 bits: left 4 and right
        // 6 pack to 0x00060004.
        SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, win::MAKELPARAM(static_cast<int32_t>(left), static_cast<int32_t>(right)));
    }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
};

}  // namespace ui
