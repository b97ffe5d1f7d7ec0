/*
 * Keeps a hint and the typed subtitle apart although both live in the same window text. mHint
 * tells whether the text counts as no subtitle, and mWriting marks changes made by the program, so
 * that OnChange reacts only to typing. Gaining focus empties the hint, typing turns mHint off, and
 * losing focus sends the result and brings the hint back if the field is empty.
 */
#include "library/client/studio/movie/SubtitleEdit.h"

#include <utility>

#include "library/client/studio/window/ItemEditCtrl.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/TextHelpers.h"
#include "library/common/UEC.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

// A friend of SubtitleEdit, so that the table can name the private OnChange.
struct SubtitleEditHandlers {
    static constexpr ui::HandlerEntry kEntries[] = {
        ui::OnReflect<&SubtitleEdit::OnChange>(win::WM_COMMAND, ui::EN_CHANGE),
    };
};

const ui::HandlerTable SubtitleEdit::kHandlers =
    ui::MakeHandlerTable(&ui::Edit::kHandlers, SubtitleEditHandlers::kEntries);

bool SubtitleEdit::Create(const win::RECT& rect, ItemEditCtrl* owner) {
    ui::RegisterControlClasses();
    if (!owner || !CreateEx(win::WS_EX_NOPARENTNOTIFY, "Edit", "",
                            win::WS_CHILD | ui::ES_MULTILINE | ui::ES_AUTOHSCROLL | ui::ES_WANTRETURN, rect,
                            owner->GetSafeHwnd(), kEditId)) {
        return false;
    }
    // Set before ShowHint, because Write tells the owner to update its tip. After a failed
    // creation the owner stays null.
    mOwner = owner;
    WndMethod::NoSkinWindow(GetSafeHwnd());
    ShowHint();
    SetLimitText(kMaxTextBytes);
    return true;
}

void SubtitleEdit::Write(const std::string& text) {
    // Setting the text can raise a change notification; the flag makes OnChange ignore it, so the
    // hint is not mistaken for typing.
    mWriting = true;
    SetWindowText(text);
    mWriting = false;
    if (mOwner) mOwner->UpdateSubtitleTip();
}

void SubtitleEdit::SetText(const std::string& text) {
    mHint = text.empty();
    Write(mHint ? Helper::LoadResourceString(kHintStringId) : text);
    win::RedrawWindow(GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
}

void SubtitleEdit::ShowHint() {
    mHint = true;
    Write(Helper::LoadResourceString(kHintStringId));
    Invalidate();
}

void SubtitleEdit::OnChange() {
    if (mWriting) return;
    // OnSetFocus empties the window but leaves mHint true, so the first typed character is what
    // ends the hint state.
    if (mHint && !GetWindowText().empty()) {
        mHint = false;
        Invalidate();
    }
    if (mOwner) mOwner->UpdateSubtitleTip();
}

void SubtitleEdit::OnSetFocus(win::HWND old) {
    if (mHint) Write("");
    ui::Edit::OnSetFocus(old);
}

void SubtitleEdit::OnKillFocus(win::HWND next) {
    const std::string typed = GetWindowText();
    // In the hint state the window text is not a subtitle, so an empty string is sent. Without an
    // owner the index is 0.
    std::pair<int32_t, std::string> subtitle(mOwner ? mOwner->GetIndex() : 0,
                                             mHint || Helper::IsBlankText(typed) ? std::string() : typed);
    // The owner may go while the event is delivered.
    ui::Wnd::KeepAlive alive(*this);
    Helper::SendEvent(EventType::UserInterface, UEC::ItemEditCtrlSubtitleChanged, &subtitle);
    if (!alive.Alive()) return;
    if (!GetWindowText().empty()) {
        mHint = false;
    } else {
        ShowHint();
    }
    ui::Edit::OnKillFocus(next);
}

void SubtitleEdit::OnKeyDown(win::UINT key, win::LPARAM flags) {
    if (key == win::VK_RETURN && mOwner) {
        // Moving the focus away triggers OnKillFocus, which is what sends the subtitle.
        mOwner->SetFocus();
        return;
    }
    ui::Edit::OnKeyDown(key, flags);
}

void SubtitleEdit::OnChar(win::UINT character, win::LPARAM flags) {
    // The character arrives as a message of its own after the key, so handling Enter in OnKeyDown
    // does not keep a line break out of this multiline edit.
    if (character == '\r' || character == '\n') return;
    ui::Edit::OnChar(character, flags);
}

}  // namespace tavlin
