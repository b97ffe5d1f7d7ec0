#pragma once

#include <cstdint>
#include <string>

#include "library/client/studio/window/ItemEditParts.h"
#include "platform/ui/Controls.h"

namespace tavlin {

// The subtitle edit of one slot of the movie's animation row: shows the hint while it holds no
// subtitle, at most 30 bytes (a non-ASCII character counts 2), Enter moves the focus to the slot,
// and losing the focus sends the subtitle (blank text as empty) with the slot's index in
// UEC::ItemEditCtrlSubtitleChanged. The slot colours it. Main thread only.
class SubtitleEdit : public ui::Edit, public ISubtitleEdit {
public:
    static constexpr win::UINT kEditId = 4096;

    std::string_view GetRuntimeClassName() const override { return "SubtitleEdit"; }

    bool Create(const win::RECT& rect, ItemEditCtrl* owner) override;
    void SetText(const std::string& text) override;
    void Reset() override { ShowHint(); }
    bool IsShowingHint() const override { return mHint; }
    std::string GetText() const override { return mHint ? std::string() : GetWindowText(); }
    ui::Wnd& Window() override { return *this; }
    void ShowHint();

    static const ui::HandlerTable kHandlers;
    const ui::HandlerTable& Handlers() const override { return kHandlers; }

protected:
    void OnSetFocus(win::HWND old) override;
    void OnKillFocus(win::HWND next) override;
    void OnKeyDown(win::UINT key, win::LPARAM flags) override;
    // A subtitle is one line: the Enter key's character is not typed.
    void OnChar(win::UINT character, win::LPARAM flags) override;
    void OnEnable(bool) override {}

private:
    friend struct SubtitleEditHandlers;
    void OnChange();
    // Sets the window text without taking it as the member's typing.
    void Write(const std::string& text);

    ItemEditCtrl* mOwner = nullptr;
    bool mHint = true;
    bool mWriting = false;
};

}  // namespace tavlin
