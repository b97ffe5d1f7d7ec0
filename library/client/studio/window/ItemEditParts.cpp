/*
 * Supplies the subtitle edit and the info box for the row's slots, from registered makers or, for
 * the edit, from a plain built-in one. The built-in edit swaps between hint and real text as the
 * focus comes and goes: one flag tells which of the two the window holds, another mutes the change
 * messages caused by its own writes. PlainSubtitleEdit puts that edit behind ISubtitleEdit.
 */
#include "library/client/studio/window/ItemEditParts.h"

#include "library/client/studio/window/ItemEditCtrl.h"
#include "library/common/Helper.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Controls.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

constexpr win::UINT kEditId = 4096;

// A plain edit with the hint: the hint goes when the edit takes the focus and comes back when it
// loses it empty.
class HintEdit : public ui::Edit {
public:
    std::string_view GetRuntimeClassName() const override { return "SubtitleEdit"; }

    void ShowText(const std::string& text) {
        // The flag changes before the text, and mSetting keeps OnChange quiet during the write, so
        // the owner's tip is updated once, when flag and text agree.
        mShowingHint = text.empty();
        mSetting = true;
        SetWindowText(mShowingHint ? Helper::LoadResourceString(ISubtitleEdit::kHintStringId) : text);
        mSetting = false;
        if (mOwner) mOwner->UpdateSubtitleTip();
    }

    ItemEditCtrl* mOwner = nullptr;
    bool mShowingHint = true;

    static const ui::HandlerTable kHandlers;
    const ui::HandlerTable& Handlers() const override { return kHandlers; }

private:
    friend struct HintEditHandlers;
    void OnChange() {
        if (mSetting) return;
        if (!mShowingHint && mOwner) mOwner->UpdateSubtitleTip();
    }
    void OnFocus() {
        if (!mShowingHint) return;
        // Cleared along with the hint text, so that GetText from here on returns what the user
        // types and OnChange passes changes to the owner.
        mShowingHint = false;
        mSetting = true;
        SetWindowText("");
        mSetting = false;
    }
    void OnBlur() {
        if (GetWindowText().empty()) ShowText("");
    }

    bool mSetting = false;
};

struct HintEditHandlers {
    static constexpr ui::HandlerEntry kEntries[] = {
        ui::OnReflect<&HintEdit::OnChange>(win::WM_COMMAND, ui::EN_CHANGE),
        ui::OnReflect<&HintEdit::OnFocus>(win::WM_COMMAND, ui::EN_SETFOCUS),
        ui::OnReflect<&HintEdit::OnBlur>(win::WM_COMMAND, ui::EN_KILLFOCUS),
    };
};

const ui::HandlerTable HintEdit::kHandlers = ui::MakeHandlerTable(&ui::Edit::kHandlers, HintEditHandlers::kEntries);

// The slot's subtitle edit until the movie editor registers its own.
class PlainSubtitleEdit : public ISubtitleEdit {
public:
    bool Create(const win::RECT& rect, ItemEditCtrl* owner) override {
        if (!mEdit.Create(win::WS_CHILD | ui::ES_AUTOHSCROLL, rect, owner, kEditId)) return false;
        mEdit.SetLimitText(kMaxTextBytes);
        // Set before ShowText, so the owner's UpdateSubtitleTip is already called while this
        // Create is still running.
        mEdit.mOwner = owner;
        mEdit.ShowText("");
        return true;
    }
    void SetText(const std::string& text) override { mEdit.ShowText(text); }
    void Reset() override { mEdit.ShowText(""); }
    bool IsShowingHint() const override { return mEdit.mShowingHint; }
    std::string GetText() const override { return mEdit.mShowingHint ? std::string() : mEdit.GetWindowText(); }
    ui::Wnd& Window() override { return mEdit; }

private:
    HintEdit mEdit;
};

}  // namespace

ItemEditParts& GetItemEditParts() {
    // Built on the first call, so a maker can be registered even during the static initialisation
    // of another source file.
    static ItemEditParts parts;
    return parts;
}

std::unique_ptr<ISubtitleEdit> MakeSubtitleEdit() {
    if (const auto& make = GetItemEditParts().makeSubtitleEdit) {
        // A registered maker may return null; the plain edit then steps in, so callers get an edit
        // in either case.
        if (auto edit = make()) return edit;
    }
    return std::make_unique<PlainSubtitleEdit>();
}

std::unique_ptr<IAnimationInfoBox> MakeAnimationInfoBox() {
    const auto& make = GetItemEditParts().makeInfoBox;
    return make ? make() : nullptr;
}

}  // namespace tavlin
