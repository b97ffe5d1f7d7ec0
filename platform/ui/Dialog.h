#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/gdi/Font.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Wnd.h"

// Dialogs made from templates: modeless (Create) or modal (DoModal, a nested message loop that
// runs until EndDialog). WM_INITDIALOG calls OnInitDialog, IDOK and IDCANCEL call OnOK and OnCancel;
// PreTranslateMessage gives Tab, Shift+Tab, Enter and Esc their dialog meanings.
// Where no person can answer, modal dialogs take scripted answers (SetModalAnswerer); a headless run
// without a script answers IDCANCEL and logs it.
namespace ui {

class Dialog : public Wnd {
public:
    Dialog() = default;
    explicit Dialog(uint32_t templateId, Wnd* parent = nullptr) : mTemplateId(templateId), mParent(parent) {}
    std::string_view GetRuntimeClassName() const override { return "Dialog"; }

    // Modeless: the window exists (visible when the template says WS_VISIBLE) until DestroyWindow.
    bool Create(uint32_t templateId, Wnd* parent = nullptr);
    bool CreateIndirect(const DialogTemplate& dialog, HWND parent);
    // Modal: disables the owner, runs the loop and returns EndDialog's value (-1 when it could not
    // start or WM_QUIT ended it; the quit is posted again for the outer loop).
    intptr_t DoModal();
    // Makes the next DoModal use this template (kept by the caller) and owner instead of the id's.
    void InitModalIndirect(const DialogTemplate& dialog, HWND owner);
    void EndDialog(intptr_t result);
    bool IsModal() const { return mModal; }
    uint32_t GetTemplateId() const { return mTemplateId; }

    virtual bool OnInitDialog();  // true: focus goes to the first tab stop
    virtual void OnOK();          // EndDialog(IDOK)
    virtual void OnCancel();      // EndDialog(IDCANCEL)

    // Centres over the owner (or `alternateOwner`), or over the screen without one; kept on the screen.
    void CenterWindow(HWND alternateOwner = nullptr);
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void GotoDlgCtrl(HWND control);
    const gdi::Font& GetFont() const { return mFont; }

    bool PreTranslateMessage(win::MSG* msg) override;

    static const HandlerTable kHandlers;
    const HandlerTable& Handlers() const override { return kHandlers; }

protected:
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend struct DialogHandlers;
    bool CreateFrom(const DialogTemplate& dialog, HWND parent, bool show);
    void RunModalLoop();

    uint32_t mTemplateId = 0;
    Wnd* mParent = nullptr;
    const DialogTemplate* mIndirect = nullptr;
    HWND mOwner = nullptr;
    gdi::Font mFont;
    bool mModal = false;
    bool mEndModal = false;
    HWND mFocusSave = nullptr;  // the control focused when the dialog was last deactivated
    intptr_t mResult = -1;
};

// Tab, Enter and Esc of a dialog (and the characters they type); true when the message was used.
bool IsDialogMessage(HWND dialog, win::MSG* msg);
// A dialog's controls in tab order (creation order).
std::vector<HWND> DialogControls(HWND dialog);

// Answers modal dialogs by template id without a loop; nullopt lets the dialog run. Empty: no script.
using ModalAnswerer = std::function<std::optional<intptr_t>(uint32_t templateId)>;
void SetModalAnswerer(ModalAnswerer answerer);
// Lets unanswered modal dialogs run their loop on the headless display (tests that drive the loop).
void SetHeadlessModalLoops(bool run);
// What keeps the program going while a modal loop runs (dialogs, message boxes, desktop choosers):
// called every `periodMs` from the outermost loop's thread timer. Empty: the loops only pump.
using ModalTick = std::function<void()>;
void SetModalTick(ModalTick tick, UINT periodMs);
// Keeps the modal tick running for its lifetime on this thread (the first of nested ones sets the timer).
class ModalTicker {
public:
    ModalTicker();
    ~ModalTicker();
    ModalTicker(const ModalTicker&) = delete;
    ModalTicker& operator=(const ModalTicker&) = delete;
};

}  // namespace ui
