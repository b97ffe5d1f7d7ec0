/*
 * Answers a rich edit window's messages from one RichText, which holds the characters, their
 * formats and the line layout. Text comes in and goes out as UTF-8 but is indexed by code point
 * inside. Typing, the delete keys and EM_REPLACESEL meet in Replace, which applies the limit,
 * keeps the view steady and notifies the parent. Code that needs line positions calls Layout
 * first, because a resize only asks for a repaint. The anchor and caret are character indexes,
 * whereas mTop is a pixel offset into the laid-out text.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/gdi/Utf8.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/detail/Control.h"
#include "platform/ui/detail/MouseSelection.h"
#include "platform/ui/detail/PlainLook.h"
#include "platform/ui/detail/RichText.h"
#include "platform/ui/detail/TextUnits.h"
#include "platform/win/Clipboard.h"

namespace ui::detail {
namespace {

constexpr size_t kDefaultLimit = 32767;  // characters
constexpr int32_t kInset = 2;
constexpr int32_t kTwipsPerPixel = 15;  // 1440 twips per inch at 96 pixels per inch
constexpr DWORD ENM_CHANGE = 0x1;

RichFormat FormatOfFont(const gdi::Font& font) {
    gdi::LogFont logFont;
    RichFormat format;
    if (font.GetLogFont(logFont)) {
        format.face = logFont.lfFaceName;
        // A negative lfHeight is the character height itself, so -12 gives 12. A positive one is a
        // cell height that includes leading, and three quarters of it approximates the character
        // height: 16 gives 12. The minimum of 1 covers 0 and 1.
        format.height = logFont.lfHeight < 0 ? -logFont.lfHeight : std::max(1, logFont.lfHeight * 3 / 4);
        format.weight = logFont.lfWeight ? logFont.lfWeight : gdi::FW_NORMAL;
        format.italic = logFont.lfItalic != 0;
        format.underline = logFont.lfUnderline != 0;
    }
    return format;
}

// The fields of a CHARFORMAT that its mask names, applied to a format.
RichFormat Apply(RichFormat format, const CHARFORMAT& change) {
    if (change.dwMask & CFM_COLOR)
        format.color = (change.dwEffects & CFE_AUTOCOLOR) ? kTextColor : change.crTextColor;
    // An empty name leaves the face as it is. strnlen stops at the end of the array, which may be
    // full and have no terminator.
    if ((change.dwMask & CFM_FACE) && change.szFaceName[0])
        format.face.assign(change.szFaceName, strnlen(change.szFaceName, sizeof(change.szFaceName)));
    // Twips become whole pixels: 240 / 15 = 16. A positive size below one pixel becomes 1, and
    // zero or less is ignored.
    if ((change.dwMask & CFM_SIZE) && change.yHeight > 0) format.height = std::max(1, change.yHeight / kTwipsPerPixel);
    // Bold picks one of two weights, so the explicit weight must come after it: with both in the
    // mask and wWeight at 600, the result is 600.
    if (change.dwMask & CFM_BOLD) format.weight = (change.dwEffects & CFE_BOLD) ? gdi::FW_BOLD : gdi::FW_NORMAL;
    if ((change.dwMask & CFM_WEIGHT) && change.wWeight) format.weight = change.wWeight;
    if (change.dwMask & CFM_ITALIC) format.italic = (change.dwEffects & CFE_ITALIC) != 0;
    if (change.dwMask & CFM_UNDERLINE) format.underline = (change.dwEffects & CFE_UNDERLINE) != 0;
    return format;
}

// The reverse of Apply: pixels go back to twips (16 * 15 = 240), and any weight from FW_BOLD up
// reports the bold effect. The mask names every field filled in, and a long face name is cut to
// leave room for the terminator.
void Describe(const RichFormat& format, CHARFORMAT* out) {
    out->dwMask = CFM_COLOR | CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_WEIGHT | CFM_ITALIC | CFM_UNDERLINE;
    out->dwEffects = (format.weight >= gdi::FW_BOLD ? CFE_BOLD : 0) | (format.italic ? CFE_ITALIC : 0) |
                     (format.underline ? CFE_UNDERLINE : 0);
    out->crTextColor = format.color;
    out->yHeight = format.height * kTwipsPerPixel;
    out->wWeight = static_cast<uint16_t>(format.weight);
    const size_t count = std::min(format.face.size(), sizeof(out->szFaceName) - 1);
    std::memcpy(out->szFaceName, format.face.data(), count);
    out->szFaceName[count] = '\0';
}

// "RichEdit20A"/"RichEdit20W": formatted runs, selection, copy, word wrap and scrolling; the text
// is the control's own (WM_GETTEXT answers it; the layer's window text is not kept up to date).
class RichEditControl : public Control {
public:
    explicit RichEditControl(HWND hwnd) : Control(hwnd), mText(std::make_unique<RichText>(FormatOfFont(Font()))) {}

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case win::WM_CREATE: {
                const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
                if (create && create->lpszName && *create->lpszName) SetText(create->lpszName);
                return 0;
            }
            case WM_SETFONT: {
                // The base class handles the message before Font() is read, so that the formats
                // are built from the font just set.
                Control::Handle(message, wParam, lParam);
                mDefault = FormatOfFont(Font());
                // Every run takes the new face, size and style but keeps its own colour, so
                // coloured text survives a font change.
                mText->Reformat(0, mText->Length(), [&](const RichFormat& f) {
                    RichFormat changed = mDefault;
                    changed.color = f.color;
                    return changed;
                });
                mInsert = mText->AddFormat(mDefault);
                Redraw();
                return 0;
            }
            case win::WM_SETTEXT: SetText(lParam ? reinterpret_cast<const char*>(lParam) : ""); return 1;
            // Counts UTF-8 bytes rather than characters, in step with what WM_GETTEXT copies: a
            // lone "é" counts 2.
            case WM_GETTEXTLENGTH: return static_cast<LRESULT>(EncodeUtf8(mText->Text(0, mText->Length())).size());
            case win::WM_GETTEXT: {
                if (!wParam || !lParam) return 0;
                const std::string text = EncodeUtf8(mText->Text(0, mText->Length()));
                // The buffer size in wParam includes the terminator, so a size of 10 takes at most
                // 9 bytes of text.
                const size_t count = std::min(text.size(), static_cast<size_t>(wParam) - 1);
                std::memcpy(reinterpret_cast<char*>(lParam), text.data(), count);
                reinterpret_cast<char*>(lParam)[count] = '\0';
                return static_cast<LRESULT>(count);
            }
            case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
            case EM_SETSEL: SetSel(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam)); return 0;
            case EM_EXSETSEL: {
                const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
                SetSel(range->cpMin, range->cpMax);
                return static_cast<LRESULT>(mCaret);
            }
            case EM_GETSEL: {
                const auto [start, end] = Selection();
                if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
                if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
                // The packed answer has 16 bits for each end and stops at 65535; a caller with
                // longer text must use the pointers, which get the full values.
                return win::MAKELPARAM(static_cast<int32_t>(std::min<size_t>(start, 0xFFFF)),
                                       static_cast<int32_t>(std::min<size_t>(end, 0xFFFF)));
            }
            case EM_EXGETSEL: {
                const auto [start, end] = Selection();
                *reinterpret_cast<CHARRANGE*>(lParam) = {static_cast<int32_t>(start), static_cast<int32_t>(end)};
                return 0;
            }
            case EM_REPLACESEL:
                Replace(gdi::DecodeUtf8(lParam ? reinterpret_cast<const char*>(lParam) : ""));
                return 0;
            case EM_SETCHARFORMAT: return SetCharFormat(wParam, *reinterpret_cast<const CHARFORMAT*>(lParam)) ? 1 : 0;
            case EM_GETCHARFORMAT: {
                const auto [start, end] = Selection();
                // A bare caret reports the format that typed text will take. A selection reports
                // that of its first character, so mixed formats are not flagged in the mask.
                Describe(wParam == SCF_SELECTION ? mText->Format(start == end ? mInsert : mText->FormatAt(start + 1))
                                                 : mDefault,
                         reinterpret_cast<CHARFORMAT*>(lParam));
                return static_cast<LRESULT>(reinterpret_cast<CHARFORMAT*>(lParam)->dwMask);
            }
            case EM_SETBKGNDCOLOR: {
                const gdi::ColorRef old = mBack;
                // A nonzero wParam asks for the window colour, and lParam is then ignored.
                mBack = wParam ? kWindowColor : static_cast<gdi::ColorRef>(lParam);
                Redraw();
                return static_cast<LRESULT>(old);
            }
            case EM_EXLIMITTEXT: mLimit = lParam <= 0 ? 64000 : static_cast<size_t>(lParam); return 0;
            case EM_LIMITTEXT: mLimit = wParam == 0 ? 64000 : wParam; return 0;
            case EM_SETREADONLY:
                // The style bit is the only record of the read-only state; ReadOnly() reads it
                // back. It stops typing and the delete keys, while EM_REPLACESEL still changes the
                // text.
                win::SetWindowLongPtr(Hwnd(), win::GWL_STYLE, wParam ? (Style() | ES_READONLY) : (Style() & ~ES_READONLY));
                return 1;
            // Only the ENM_CHANGE bit is consulted later. Focus and EN_MAXTEXT notifications go
            // out whatever the mask says.
            case EM_SETEVENTMASK: return static_cast<LRESULT>(std::exchange(mEventMask, static_cast<DWORD>(lParam)));
            case EM_GETLINECOUNT: Layout(); return mText->LineCount();
            case EM_EXLINEFROMCHAR:
                // Line numbers depend on the wrapping, so the layout must be brought up to the
                // current width first.
                Layout();
                return mText->LineOf(lParam < 0 ? mCaret : static_cast<size_t>(lParam));
            case EM_LINESCROLL: ScrollBy(static_cast<int32_t>(lParam) * LineHeight()); return 1;
            case EM_SCROLL:
            case WM_VSCROLL: Scroll(win::LOWORD(wParam)); return 1;
            case EM_SCROLLCARET: ScrollToCaret(); return 0;
            case WM_COPY: Copy(); return 0;
            case win::WM_SIZE: Redraw(); return 0;
            case win::WM_SETFOCUS:
            case win::WM_KILLFOCUS:
                Notify(message == win::WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
                Redraw();
                return 0;
            case win::WM_LBUTTONDOWN: {
                win::SetFocus(Hwnd());
                const win::POINT point{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
                // A press on the scroll bar is dealt with before SelectWithMouse sees it, so it
                // takes no capture and the moves that follow don't drag a selection. The bar works
                // here in pixels of text height, not in lines.
                if (ShowsScrollBar() && point.x >= Bar().left) {
                    Layout();
                    mTop = ScrollBarClick(Bar(), mText->Height(), TextArea().Height(), mTop, point.y);
                    Redraw();
                    return 0;
                }
                [[fallthrough]];
            }
            case win::WM_MOUSEMOVE:
            case win::WM_LBUTTONUP:
                if (SelectWithMouse(Hwnd(), message, wParam, lParam, [this](win::POINT p) { return HitTest(p); }, mAnchor,
                                    mCaret))
                    Redraw();
                return 0;
            case win::WM_MOUSEWHEEL:
                // The high word is signed: one notch forward (120) with 15-pixel lines scrolls by
                // -45, towards the top. Multiplying before dividing lets a fraction of a notch
                // count too.
                ScrollBy(-3 * LineHeight() * static_cast<int16_t>(win::HIWORD(wParam)) / win::WHEEL_DELTA);
                return 1;
            case win::WM_KEYDOWN: Key(static_cast<UINT>(wParam)); return 0;
            case win::WM_CHAR: Typed(static_cast<char32_t>(wParam)); return 0;
            default: return Control::Handle(message, wParam, lParam);
        }
    }

private:
    bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
    // Sorts the two ends, since the caret lies before the anchor after a backward selection. The
    // pair holds copies, so callers can change mAnchor and mCaret and still use the old bounds.
    std::pair<size_t, size_t> Selection() const { return std::minmax(mAnchor, mCaret); }
    bool ShowsScrollBar() const { return (Style() & WS_VSCROLL) != 0; }
    win::RECT Bar() const {
        const win::RECT client = Client();
        return {client.right - kScrollBarWidth, client.top, client.right, client.bottom};
    }
    win::RECT TextArea() const {
        win::RECT area = Client();
        area.left += kInset;
        area.top += kInset;
        area.right -= kInset + (ShowsScrollBar() ? kScrollBarWidth : 0);
        area.bottom -= kInset;
        return area;
    }
    // The scrolling step comes from the default format, at one and a quarter times its height: 12
    // gives 15. Actual lines may differ.
    int32_t LineHeight() const { return std::max(1, mDefault.height + mDefault.height / 4); }
    void Layout() {
        // Text wraps unless the style has ES_AUTOHSCROLL without ES_MULTILINE. The width is kept
        // at 1 or more for a window narrower than its insets and bar.
        const bool wrap = !(Style() & ES_AUTOHSCROLL) || (Style() & ES_MULTILINE);
        mText->SetWidth(std::max(1, TextArea().Width()), wrap);
    }
    size_t HitTest(win::POINT point) {
        Layout();
        const win::RECT area = TextArea();
        // Client coordinates become text coordinates: the inset comes off, and the part scrolled
        // away above is added.
        return mText->PositionAt(point.x - area.left, point.y - area.top + mTop);
    }

    void SetText(const char* text) {
        // A new RichText starts with no runs from the old one. Format indexes belong to the object
        // that gave them, so mInsert must be reset with it, as must the selection and scroll
        // offset. The character limit is not applied here.
        mText = std::make_unique<RichText>(mDefault);
        mInsert = 0;
        mAnchor = mCaret = 0;
        mTop = 0;
        mText->Replace(0, 0, Clean(gdi::DecodeUtf8(text)), 0);
        Redraw();
    }

    // Brings line ends to a single "\n" and drops control characters other than tab: "a\r\nb\rc"
    // becomes "a\nb\nc". A "\r" before "\n" is skipped, as the "\n" then stands for both.
    static std::u32string Clean(std::u32string text) {
        std::u32string out;
        for (size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c == U'\r') {
                if (i + 1 < text.size() && text[i + 1] == U'\n') continue;
                c = U'\n';
            }
            if ((c < 0x20 && c != U'\t' && c != U'\n') || c == 0x7F) continue;
            out += c;
        }
        return out;
    }

    void SetSel(int32_t start, int32_t end) {
        const size_t length = mText->Length();
        if (start < 0) {
            mAnchor = mCaret = length;  // (-1, x): the caret at the end, where appended text goes
        } else {
            // Both ends are cut to the text length, and a negative end means the end of the text,
            // so (0, -1) selects everything. A start beyond the end is kept as a backward
            // selection.
            mAnchor = std::min<size_t>(static_cast<size_t>(start), length);
            mCaret = end < 0 ? length : std::min<size_t>(static_cast<size_t>(end), length);
        }
        const auto [from, to] = Selection();
        // Text put in place of a selection takes the format found just past its first character;
        // at a bare caret, the format at the caret itself.
        mInsert = mText->FormatAt(from == to ? from : from + 1);
        Redraw();
    }

    bool SetCharFormat(WPARAM scope, const CHARFORMAT& change) {
        // SCF_ALL changes the existing text, the default and the insertion format. SCF_SELECTION
        // leaves the default alone, and with nothing selected affects only what is inserted next.
        // Any other scope changes the default, which reaches the insertion format only while the
        // control is empty.
        if (scope & SCF_ALL) {
            mText->Reformat(0, mText->Length(), [&](const RichFormat& f) { return Apply(f, change); });
            mDefault = Apply(mDefault, change);
            mInsert = mText->AddFormat(Apply(mText->Format(mInsert), change));
        } else if (scope & SCF_SELECTION) {
            const auto [start, end] = Selection();
            mText->Reformat(start, end, [&](const RichFormat& f) { return Apply(f, change); });
            mInsert = mText->AddFormat(Apply(mText->Format(mInsert), change));
        } else {
            mDefault = Apply(mDefault, change);
            if (mText->Length() == 0) mInsert = mText->AddFormat(mDefault);
        }
        Redraw();
        return true;
    }

    // Replaces the selection with what the character limit takes.
    void Replace(std::u32string text) {
        // Cleaning comes before the limit is applied, so that dropped characters don't use up
        // room.
        text = Clean(std::move(text));
        const auto [start, end] = Selection();
        // The selected characters are about to go, so they don't count: with limit 10, length 8
        // and 3 selected, 5 are kept and 5 more fit. Text already over the limit leaves room for
        // none.
        const size_t kept = mText->Length() - (end - start);
        const size_t room = mLimit > kept ? mLimit - kept : 0;
        if (text.size() > room) {
            text.resize(room);
            Notify(EN_MAXTEXT);
        }
        // Has to be asked before the text changes, since afterwards the new lines would already
        // lie below the view.
        const bool atEnd = ScrolledToEnd();
        // Lines taken out above the view (the oldest of a log) leave what the view shows in place.
        int32_t removedAbove = 0;
        // Positions are measured before the removal. If the removed text runs from pixel 0 to 45
        // and the view starts at 200, it moves to 155 and shows the same lines.
        if (!atEnd && text.empty() && end > start) {
            const int32_t top = mText->CaretAt(end).top;
            if (top <= mTop) removedAbove = top - mText->CaretAt(start).top;
        }
        mText->Replace(start, end, text, mInsert);
        mTop = std::max(0, mTop - removedAbove);
        mAnchor = mCaret = start + text.size();
        // The view follows new text only if it was at the end before, so a reader who has scrolled
        // back is not pulled down.
        if (atEnd && (Style() & ES_AUTOVSCROLL)) ScrollToCaret();
        if (mEventMask & ENM_CHANGE) Notify(EN_CHANGE);
        Redraw();
    }

    bool ScrolledToEnd() {
        Layout();
        return mTop + TextArea().Height() >= mText->Height();
    }

    void Copy() {
        const auto [start, end] = Selection();
        if (start != end) win::SetClipboardText(EncodeUtf8(mText->Text(start, end)));
    }

    void Typed(char32_t c) {
        // Control combinations are handled in Key. Backspace also arrives as a character, below
        // 0x20, and is dropped by the check further down because Key has already deleted.
        if (ReadOnly() || win::GetKeyState(win::VK_CONTROL) < 0) return;
        if (c == U'\r') c = U'\n';
        if (c < 0x20 && c != U'\n' && c != U'\t') return;
        Replace(std::u32string(1, c));
        ScrollToCaret();
    }

    void Key(UINT key) {
        const bool shift = win::GetKeyState(win::VK_SHIFT) < 0;
        if (win::GetKeyState(win::VK_CONTROL) < 0) {
            if (key == 'A') {
                mAnchor = 0;
                mCaret = mText->Length();
            } else if (key == 'C') {
                Copy();
            }
            Redraw();
            return;
        }
        // Movement starts from the caret even when text is selected; without shift the anchor then
        // joins it and the selection is dropped.
        size_t caret = mCaret;
        switch (key) {
            case win::VK_LEFT: caret = caret > 0 ? caret - 1 : 0; break;
            case win::VK_RIGHT: caret = std::min(caret + 1, mText->Length()); break;
            case win::VK_HOME: caret = 0; break;
            case win::VK_END: caret = mText->Length(); break;
            case win::VK_PRIOR: Scroll(SB_PAGEUP); return;
            case win::VK_NEXT: Scroll(SB_PAGEDOWN); return;
            case win::VK_BACK:
            case win::VK_DELETE:
                if (ReadOnly()) return;
                // With nothing selected, one character next to the caret is selected first, so
                // that Replace can delete it like any other selection. The checks for both ends of
                // the text keep the anchor in range; without the first, 0 - 1 would wrap round.
                if (mAnchor == mCaret) {
                    if (key == win::VK_BACK && mCaret == 0) return;
                    if (key == win::VK_DELETE && mCaret == mText->Length()) return;
                    mAnchor = key == win::VK_BACK ? mCaret - 1 : mCaret + 1;
                }
                Replace(U"");
                return;
            default: return;
        }
        mCaret = caret;
        if (!shift) mAnchor = caret;
        ScrollToCaret();
    }

    void ScrollBy(int32_t pixels) {
        Layout();
        // The last position puts the end of the text at the bottom of the view: text 500 high in a
        // view of 200 stops at 300. Text that fits stays at 0.
        mTop = std::clamp(mTop + pixels, 0, std::max(0, mText->Height() - TextArea().Height()));
        Redraw();
    }

    void Scroll(WPARAM request) {
        Layout();
        const int32_t page = TextArea().Height();
        switch (request) {
            case SB_LINEUP: ScrollBy(-LineHeight()); break;
            case SB_LINEDOWN: ScrollBy(LineHeight()); break;
            case SB_PAGEUP: ScrollBy(-page); break;
            case SB_PAGEDOWN: ScrollBy(page); break;
            case SB_TOP: ScrollBy(-mTop); break;
            // Asks for more than is left and relies on the clamp in ScrollBy to stop at the end.
            case SB_BOTTOM: ScrollBy(mText->Height()); break;
            default: break;
        }
    }

    void ScrollToCaret() {
        Layout();
        const RichText::Caret caret = mText->CaretAt(mCaret);
        const int32_t page = TextArea().Height();
        // Moves the view no further than needed. With a view 100 high at 50, a caret at 200 that
        // is 15 high gives 200 + 15 - 100 = 115; a caret above the view becomes its top line.
        if (caret.top < mTop) mTop = caret.top;
        else if (caret.top + caret.height > mTop + page) mTop = caret.top + caret.height - page;
        mTop = std::max(0, mTop);
        Redraw();
    }

    void Paint(gdi::Dc& dc) override {
        Layout();
        const win::RECT client = Client();
        dc.FillSolidRect(client, mBack);
        const win::RECT area = TextArea();
        const auto [start, end] = Selection();
        const bool showSelection = Focused() && start != end;
        // The clip keeps partly scrolled lines out of the inset and the scroll bar. It must be
        // lifted before the bar is drawn, because the bar lies outside the text area.
        dc.IntersectClipRect(area);
        mText->Paint(dc, area, mTop, showSelection ? start : 0, showSelection ? end : 0, kHighlightColor,
                     kHighlightTextColor);
        // The caret is a bar painted here, not a system caret, so any change of caret, focus or
        // selection needs a redraw to show.
        if (Focused() && start == end && !ReadOnly()) {
            const RichText::Caret caret = mText->CaretAt(mCaret);
            dc.FillSolidRect(area.left + caret.x, area.top + caret.top - mTop, 1, caret.height, kTextColor);
        }
        dc.SelectClipRgn(nullptr);
        if (ShowsScrollBar()) DrawVScrollBar(dc, Bar(), mText->Height(), area.Height(), mTop);
    }

    RichFormat mDefault = FormatOfFont(gdi::Font::Default());
    std::unique_ptr<RichText> mText;
    // An index into the formats of mText, used for the next inserted text.
    uint16_t mInsert = 0;
    size_t mAnchor = 0;
    size_t mCaret = 0;
    size_t mLimit = kDefaultLimit;
    // Pixels of text scrolled off above the view.
    int32_t mTop = 0;
    DWORD mEventMask = 0;
    gdi::ColorRef mBack = kWindowColor;
};

}  // namespace

// The three class names share one implementation, so a window behaves the same whichever it was
// created with.
void RegisterRichEditClasses() {
    for (const char* name : {"RichEdit20A", "RichEdit20W", "RICHEDIT50W"})
        RegisterControlClass(name, &ControlProc<RichEditControl>, win::CS_DBLCLKS, win::IDC_IBEAM);
}

}  // namespace ui::detail
