/*
 * Shows a modal message box by building a dialog template sized to its text, and returns the id of
 * the answer. MessageBox measures the text, cuts it to the screen height, converts pixels to
 * dialog units and places the text beside the icon with a centred row of buttons below.
 * MessageBoxDialog runs the template, paints the icon and turns commands into answers. ButtonsOf
 * supplies the buttons for both the layout and OnCancel, so the two agree on whether a Cancel
 * exists.
 */
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/Utf8.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StringTable.h"

namespace ui {
namespace {

// Face and size serve both the measuring and the template; if they differed, the text would no
// longer fit the room worked out for it.
constexpr std::string_view kFace = "MS Sans Serif";
constexpr uint16_t kPointSize = 8;
// Dialog units.
constexpr int16_t kMargin = 7, kButtonWidth = 50, kButtonHeight = 14, kButtonGap = 4, kIconSize = 22;
constexpr int16_t kMaxTextWidth = 260;

struct ButtonSpec {
    int32_t id;
    // A view of a string literal, so it stays valid after ButtonsOf has returned.
    std::string_view text;
};

// The buttons in the program's language, with the same mnemonics in both.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
    const bool chinese = GetStringLanguage() == kLanguageChinese;
    const auto button = [chinese](int32_t id, std::string_view english, std::string_view chineseText) {
        return ButtonSpec{id, chinese ? chineseText : english};
    };
    const ButtonSpec ok = button(IDOK, "OK", "确定"), cancel = button(IDCANCEL, "&Cancel", "取消(&C)");
    const ButtonSpec yes = button(IDYES, "&Yes", "是(&Y)"), no = button(IDNO, "&No", "否(&N)");
    const ButtonSpec retry = button(IDRETRY, "&Retry", "重试(&R)");
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {ok, cancel};
        case MB_ABORTRETRYIGNORE: return {button(IDABORT, "&Abort", "中止(&A)"), retry, button(IDIGNORE, "&Ignore", "忽略(&I)")};
        case MB_YESNOCANCEL: return {yes, no, cancel};
        case MB_YESNO: return {yes, no};
        case MB_RETRYCANCEL: return {retry, cancel};
        // An unknown type gets OK, so the list is never empty; MessageBox relies on that when it
        // takes size() - 1.
        default: return {ok};
    }
}

std::string_view EmptyCaption() { return GetStringLanguage() == kLanguageChinese ? "错误" : "Error"; }

// The icon of the box: a coloured square with its sign.
void DrawIcon(gdi::Dc& dc, UINT icon, const win::RECT& rect) {
    gdi::ColorRef color = win::RGB(0, 102, 204);
    std::string_view sign = "i";
    // The question keeps the blue set above and changes only the sign; the default case leaves
    // both as they are.
    switch (icon) {
        case MB_ICONERROR: color = win::RGB(200, 40, 40); sign = "X"; break;
        case MB_ICONQUESTION: sign = "?"; break;
        case MB_ICONWARNING: color = win::RGB(230, 170, 0); sign = "!"; break;
        default: break;
    }
    dc.FillSolidRect(rect, color);
    dc.SetTextColor(win::RGB(255, 255, 255));
    dc.DrawText(sign, rect, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
}

class MessageBoxDialog : public Dialog {
public:
    MessageBoxDialog(UINT type, int16_t iconRight) : mType(type), mIconRight(iconRight) {}
    std::string_view GetRuntimeClassName() const override { return "MessageBoxDialog"; }

    // With a Cancel button the answer is IDCANCEL, and with only OK it is IDOK. A Yes/No or
    // Abort/Retry/Ignore box stays open, because closing it would pick no answer it offers.
    void OnCancel() override {
        const std::vector<ButtonSpec> buttons = ButtonsOf(mType);
        if (std::any_of(buttons.begin(), buttons.end(), [](const ButtonSpec& b) { return b.id == IDCANCEL; }))
            EndDialog(IDCANCEL);
        else if ((mType & MB_TYPEMASK) == MB_OK) EndDialog(IDOK);
    }

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int32_t id = win::LOWORD(wParam);
        // These ids end the box here; IDOK and IDCANCEL are left to the base class.
        if (id == IDYES || id == IDNO || id == IDABORT || id == IDRETRY || id == IDIGNORE) {
            EndDialog(id);
            return true;
        }
        return Dialog::OnCommand(wParam, lParam);
    }
    void OnPaint() override {
        gdi::PaintDc dc(GetSafeHwnd());
        if (!(mType & MB_ICONMASK)) return;
        const BaseUnits base = BaseUnitsOf(std::string(kFace), kPointSize);
        dc.SelectFont(GetFont());
        dc.SetBkMode(gdi::TRANSPARENT);
        // The square runs from 7 to 29 dialog units both ways, the 7 of the margin plus the 22 of
        // the icon.
        DrawIcon(dc, mType & MB_ICONMASK, MapDialogRect({kMargin, kMargin, mIconRight, kMargin + kIconSize}, base));
    }

private:
    UINT mType;
    int16_t mIconRight;
};

// The text as far as `limit` pixels high shows it, cut at a character with an ellipsis; a text far
// longer than any screen shows is cut before it is measured.
std::string FittedText(gdi::Dc& measure, const std::string& text, int32_t width, int32_t limit) {
    constexpr size_t kMeasuredCharacters = 16384;
    const uint32_t format = gdi::DT_CALCRECT | gdi::DT_WORDBREAK | gdi::DT_NOPREFIX;
    const auto height = [&](const std::string& candidate) {
        gdi::Rect rect{0, 0, width, 0};
        measure.DrawText(candidate, rect, format);
        return rect.Height();
    };
    // Cutting decoded characters rather than bytes keeps a UTF-8 sequence from being split.
    std::u32string characters = gdi::DecodeUtf8(text);
    // The count is tested first, so an overlong text is not measured whole.
    if (characters.size() <= kMeasuredCharacters && height(text) <= limit) return text;
    characters.resize(std::min(characters.size(), kMeasuredCharacters));
    const auto cut = [&](size_t count) { return gdi::EncodeUtf8(std::u32string_view(characters).substr(0, count)) + "…"; };
    // Binary search: fits is a length taken to fit and tooLong one that does not, both assumed at
    // the start. If 6 of 10 characters fit, the pair goes from 0 and 11 through 5 and 11, 5 and 8,
    // 6 and 8 to 6 and 7, and stops. Each try is measured with its ellipsis. If nothing fits, the
    // ellipsis alone is returned.
    size_t fits = 0, tooLong = characters.size() + 1;
    while (tooLong - fits > 1) {
        const size_t middle = fits + (tooLong - fits) / 2;
        if (height(cut(middle)) <= limit) fits = middle;
        else tooLong = middle;
    }
    return cut(fits);
}

}  // namespace

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    // The template below names the Static and Button classes, so they are registered before the
    // dialog is made.
    RegisterControlClasses();
    const BaseUnits base = BaseUnitsOf(std::string(kFace), kPointSize);
    gdi::Font font;
    // The size is passed here as ten times the point size, 80 for 8, while BaseUnitsOf and the
    // template take the 8 itself.
    font.CreatePointFont(kPointSize * 10, std::string(kFace));
    // One pixel is enough, since this context only measures text and draws none.
    gdi::Dc measure(gdi::Bitmap::Create(1, 1, true));
    measure.SelectFont(font);
    // A dialog unit is a quarter of base.cx across and an eighth of base.cy down: with a cx of 6,
    // the 260 units make 390 pixels.
    gdi::Rect textRect{0, 0, kMaxTextWidth * base.cx / 4, 0};
    // The box fits the screen: what does not fit under the caption and above the buttons is cut.
    const int32_t spareUnits = kMargin * 3 + kButtonHeight + 40;
    // The spare height is 75 units; with a cy of 13 that is 121 pixels, which leaves 647 on a
    // screen 768 high. The call below allows at least one base height, however small the screen.
    const int32_t screenLimit = win::GetSystemMetrics(win::SM_CYSCREEN) - spareUnits * std::max(1, base.cy) / 8;
    const std::string shown = FittedText(measure, text, textRect.Width(), std::max<int32_t>(base.cy, screenLimit));
    // Measured again because the text may have been cut; the rectangle now holds the size that the
    // layout uses.
    measure.DrawText(shown, textRect, gdi::DT_CALCRECT | gdi::DT_WORDBREAK | gdi::DT_NOPREFIX);
    // Rounds up, so the control is not narrower than the text: with a cx of 6, 100 pixels become
    // 67 units, not 66. The lower bound of 1 avoids a division by zero.
    const auto toUnitsX = [&](int32_t px) { return static_cast<int16_t>((px * 4 + base.cx - 1) / std::max(1, base.cx)); };
    const auto toUnitsY = [&](int32_t px) { return static_cast<int16_t>((px * 8 + base.cy - 1) / std::max(1, base.cy)); };

    const bool hasIcon = (type & MB_ICONMASK) != 0;
    const int16_t textLeft = hasIcon ? kMargin * 2 + kIconSize : kMargin;
    const int16_t textWidth = toUnitsX(textRect.Width()) + 2;
    // Beside an icon the text area is at least as high as the icon, so the buttons, placed under
    // the text, do not cover it.
    const int16_t textHeight = std::max<int16_t>(toUnitsY(textRect.Height()), hasIcon ? kIconSize : 8);
    const std::vector<ButtonSpec> buttons = ButtonsOf(type);
    const auto count = static_cast<int16_t>(buttons.size());
    const int16_t buttonsWidth = static_cast<int16_t>(count * kButtonWidth + (count - 1) * kButtonGap);
    // The wider of the text row and the button row decides: three buttons take 158 units, or 172
    // with the margins, even under a short text.
    const int16_t width = std::max<int16_t>(textLeft + textWidth + kMargin, buttonsWidth + 2 * kMargin);
    const int16_t buttonTop = kMargin * 2 + textHeight;
    // The default button's number sits in bits 8 and up, counted from 0. A number past the last
    // button is brought down to the last one.
    const size_t defaultIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);

    std::vector<DialogItem> items;
    // SS_NOPREFIX matches the DT_NOPREFIX used in measuring, so an ampersand in the message is
    // shown as it stands.
    items.push_back({"Static", 0xFFFF, shown, SS_LEFT | SS_NOPREFIX | win::WS_VISIBLE, 0, textLeft, kMargin, textWidth,
                     textHeight});
    int16_t x = static_cast<int16_t>((width - buttonsWidth) / 2);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Only the first button starts a group, so the row forms one group for the arrow keys,
        // while each button is also a tab stop.
        const DWORD style = (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | win::WS_VISIBLE | win::WS_TABSTOP |
                            (i == 0 ? WS_GROUP : 0);
        items.push_back({"Button", buttons[i].id, buttons[i].text, style, 0, x, buttonTop, kButtonWidth, kButtonHeight});
        x = static_cast<int16_t>(x + kButtonWidth + kButtonGap);
    }
    // The position stays 0, 0 because DS_CENTER places the box. The caption is passed as a view of
    // the argument, which outlives the modal run.
    const DialogTemplate dialog{kMessageBoxTemplateId,
                                win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | DS_SETFONT | DS_MODALFRAME |
                                    DS_CENTER | win::WS_VISIBLE,
                                0,
                                caption.empty() ? EmptyCaption() : std::string_view(caption),
                                kFace,
                                kPointSize,
                                0,
                                0,
                                width,
                                static_cast<int16_t>(buttonTop + kButtonHeight + kMargin),
                                items};
    MessageBoxDialog box(type, static_cast<int16_t>(kMargin + kIconSize));
    box.InitModalIndirect(dialog, owner);
    const intptr_t answer = box.DoModal();
    // A scripted or headless cancel of a box of only OK is its OK, as Esc would give.
    if (answer == IDCANCEL && (type & MB_TYPEMASK) == MB_OK) return IDOK;
    // Other answers go out unchanged, so a scripted cancel of a Yes/No box returns IDCANCEL
    // although it has no such button.
    return static_cast<int>(answer);
}

}  // namespace ui
