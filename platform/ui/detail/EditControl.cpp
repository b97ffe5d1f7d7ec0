/*
 * Edits text held as UTF-32 in mText, with caret, selection, scrolling and a byte limit. Typing,
 * pasting, cutting and deleting all end in Replace, which applies the limit, copies the text to
 * the window, scrolls to the caret and notifies the parent; WM_CREATE and WM_SETTEXT set the text
 * directly. Caret keys, hit tests and painting work on the lines from Layout, a cache renewed when
 * the text version, width or look changes. So SyncWindowText must follow each change of mText
 * before anything asks for lines.
 */
#include <algorithm>
#include <climits>
#include <vector>

#include "platform/gdi/FontFace.h"
#include "platform/gdi/Utf8.h"
#include "platform/ui/detail/Control.h"
#include "platform/ui/detail/MouseSelection.h"
#include "platform/ui/detail/PlainLook.h"
#include "platform/ui/detail/TextUnits.h"
#include "platform/win/Clipboard.h"
#include "platform/win/TextInput.h"

namespace ui::detail {
namespace {

constexpr size_t kDefaultLimit = 30000;  // GBK bytes
constexpr size_t kMaxLimit = 0x7FFFFFFE;
constexpr int32_t kBorder = 1;

// GetKeyState sets the high bit of its result for a key that is down, which makes the value
// negative.
bool Pressed(UINT key) { return win::GetKeyState(key) < 0; }

// "Edit": single-line or multi-line text with caret, selection, clipboard and a GBK byte limit.
class EditControl : public Control {
public:
    explicit EditControl(HWND hwnd) : Control(hwnd) {}

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case win::WM_CREATE: {
                const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
                mText = gdi::DecodeUtf8(create && create->lpszName ? create->lpszName : "");
                SyncWindowText();
                return 0;
            }
            case win::WM_SETTEXT:
                // Text set by the program is filtered but not held to mLimit, so the text can be
                // longer than the limit afterwards.
                mText = Filter(gdi::DecodeUtf8(lParam ? reinterpret_cast<const char*>(lParam) : ""), false);
                mAnchor = mCaret = 0;
                mFirstLine = mScrollX = 0;
                SyncWindowText();
                Changed();
                return 1;
            case WM_GETDLGCODE: {
                LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
                // Asks the dialog code to leave Return to the edit, where it makes a new line
                // instead of pressing the default button.
                if (Multiline() && (Style() & ES_WANTRETURN) && wParam == win::VK_RETURN) code |= DLGC_WANTALLKEYS;
                return code;
            }
            case EM_GETSEL: {
                const auto [start, end] = Selection();
                if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
                if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
                // The packed result has 16 bits for each end, so a position of 70000 is reported
                // there as 65535. The pointers above receive the full values.
                return win::MAKELPARAM(static_cast<int32_t>(std::min<size_t>(start, 0xFFFF)),
                                       static_cast<int32_t>(std::min<size_t>(end, 0xFFFF)));
            }
            case EM_SETSEL: {
                // Narrowing to 32 bits first lets a -1 passed as 0xFFFFFFFF still count as
                // negative.
                const auto start = static_cast<intptr_t>(static_cast<int32_t>(wParam));
                const auto end = static_cast<intptr_t>(static_cast<int32_t>(lParam));
                // A negative start drops the selection and leaves the caret where it is. Start 0
                // with end -1 selects everything.
                if (start < 0) {
                    mAnchor = mCaret;
                } else {
                    // Both ends are cut to the text length. A start beyond the end is kept as
                    // given, with the caret at the front; Selection puts them in order.
                    mAnchor = std::min<size_t>(static_cast<size_t>(start), mText.size());
                    mCaret = end < 0 ? mText.size() : std::min<size_t>(static_cast<size_t>(end), mText.size());
                }
                ScrollToCaret();
                return 0;
            }
            case EM_REPLACESEL:
                // Calls Replace directly and not Edit, so the program can change a read-only edit
                // this way.
                Replace(Filter(gdi::DecodeUtf8(lParam ? reinterpret_cast<const char*>(lParam) : ""), false));
                return 0;
            case EM_LIMITTEXT: mLimit = wParam == 0 ? kMaxLimit : std::min<size_t>(wParam, kMaxLimit); return 0;
            case EM_GETLIMITTEXT: return static_cast<LRESULT>(mLimit);
            case EM_SETREADONLY:
                // The style bit is the only place this state is kept; ReadOnly reads it each time.
                win::SetWindowLongPtr(Hwnd(), win::GWL_STYLE,
                                      wParam ? (Style() | ES_READONLY) : (Style() & ~ES_READONLY));
                Redraw();
                return 1;
            case EM_SETMARGINS:
                // The left margin is in the low word and the right one in the high word, and a
                // side whose flag is missing keeps its value.
                if (wParam & EC_LEFTMARGIN) mLeftMargin = win::LOWORD(static_cast<uintptr_t>(lParam));
                if (wParam & EC_RIGHTMARGIN) mRightMargin = win::HIWORD(static_cast<uintptr_t>(lParam));
                Redraw();
                return 0;
            case EM_GETLINECOUNT: return static_cast<LRESULT>(Layout().size());
            case EM_SCROLLCARET: ScrollToCaret(); return 1;
            case WM_COPY: Copy(); return 0;
            case WM_CUT:
                // The text is removed only once it is on the clipboard. A password edit or an
                // empty selection makes Copy fail, so nothing is deleted.
                if (Copy() && !ReadOnly()) Edit(U"");
                return 0;
            case WM_PASTE:
                if (!ReadOnly()) Edit(Filter(DecodeForeignText(win::GetClipboardText()), true));
                return 0;
            case WM_CLEAR:
                if (!ReadOnly()) Edit(U"");
                return 0;
            case win::WM_SETFOCUS:
                Notify(EN_SETFOCUS);
                Redraw();
                return 0;
            case win::WM_KILLFOCUS:
                Notify(EN_KILLFOCUS);
                Redraw();
                return 0;
            case win::WM_LBUTTONDOWN:
            case win::WM_LBUTTONDBLCLK: {
                win::SetFocus(Hwnd());
                const win::POINT point{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
                // A click on the scroll bar moves the view and must return before the shared mouse
                // code below, which would start a selection.
                if (Multiline() && (Style() & WS_VSCROLL) && point.x >= ScrollBar().left) {
                    const auto lines = static_cast<int32_t>(Layout().size());
                    mFirstLine = ScrollBarClick(ScrollBar(), lines, VisibleLines(), mFirstLine, point.y);
                    Redraw();
                    return 0;
                }
                [[fallthrough]];
            }
            case win::WM_MOUSEMOVE:
            case win::WM_LBUTTONUP:
                if (SelectWithMouse(Hwnd(), message, wParam, lParam, [this](win::POINT p) { return HitTest(p); }, mAnchor,
                                    mCaret))
                    ScrollToCaret();
                return 0;
            case win::WM_MOUSEWHEEL:
                if (!Multiline()) return 0;
                // Turning the wheel one notch away from the user gives 120, so -120 / 120 * 3
                // scrolls three lines up. The division comes first, so whole notches count.
                ScrollLines(-static_cast<int16_t>(win::HIWORD(wParam)) / win::WHEEL_DELTA * 3);
                return 0;
            case win::WM_KEYDOWN: KeyDown(static_cast<UINT>(wParam)); return 0;
            case win::WM_CHAR: Typed(static_cast<char32_t>(wParam)); return 0;
            case win::WM_SETCURSOR:
                // Over any other part of the window the message goes on to the base class.
                if (win::LOWORD(static_cast<uintptr_t>(lParam)) == win::HTCLIENT) {
                    win::SetCursor(win::IDC_IBEAM);
                    return 1;
                }
                break;
            default: break;
        }
        return Control::Handle(message, wParam, lParam);
    }

private:
    // Positions are indexes into mText, not pixels or bytes, and become stale when the text
    // changes.
    struct Line {
        size_t begin = 0;
        size_t end = 0;  // the line end itself not included
    };

    bool Multiline() const { return (Style() & ES_MULTILINE) != 0; }
    bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
    bool Password() const { return !Multiline() && (Style() & ES_PASSWORD); }
    // Returned by value, so the pair keeps its numbers while callers go on to change mAnchor and
    // mCaret.
    std::pair<size_t, size_t> Selection() const { return std::minmax(mAnchor, mCaret); }

    // What a text may hold: digits only with ES_NUMBER; single-line text ends at the first line end;
    // control characters other than tab and line ends are dropped.
    std::u32string Filter(std::u32string text, bool fromOutside) const {
        std::u32string out;
        for (size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c == U'\r') {
                // Line ends become a single \n: the \r of a pair is skipped and a lone \r is
                // converted. "a\r\nb\rc" becomes "a\nb\nc".
                if (i + 1 < text.size() && text[i + 1] == U'\n') continue;
                c = U'\n';
            }
            if (c == U'\n' && !Multiline()) {
                // In a single-line edit, pasted "ab\ncd" is cut to "ab", while the same text from
                // the program or the keyboard loses only the line end and becomes "abcd".
                if (fromOutside) break;
                continue;
            }
            if (c < 0x20 && c != U'\t' && c != U'\n') continue;
            if (c == 0x7F) continue;
            // This also drops tabs and line ends, so a multi-line edit with ES_NUMBER accepts no
            // new lines through here.
            if ((Style() & ES_NUMBER) && (c < U'0' || c > U'9')) continue;
            out += c;
        }
        return out;
    }

    // Replaces the selection with as much of `text` as the limit takes, never cutting a character.
    // EN_MAXTEXT when some of it did not fit; EN_UPDATE and EN_CHANGE when the text changed.
    bool Replace(std::u32string_view text) {
        const auto [start, end] = Selection();
        // The selected text is about to go, so its bytes count as free. With a limit of 10, a text
        // of 8 bytes and 4 of them selected, 4 are kept and 6 are free, enough for three two-byte
        // characters.
        const size_t kept = GbkLength(mText) - GbkLength(std::u32string_view(mText).substr(start, end - start));
        // WM_SETTEXT or a lowered limit can leave more text than allowed; the test keeps the
        // unsigned subtraction from wrapping into a huge room.
        size_t room = mLimit > kept ? mLimit - kept : 0;
        size_t take = 0;
        for (; take < text.size(); ++take) {
            const size_t units = text[take] < 0x80 ? 1 : 2;
            if (units > room) break;
            room -= units;
        }
        if (take < text.size()) Notify(EN_MAXTEXT);
        // Nothing to insert and nothing selected means no change, so no EN_CHANGE. With a
        // selection the work goes on even when no character fits, and the selection is deleted.
        if (take == 0 && start == end) return false;
        mText.replace(start, end - start, text.substr(0, take));
        mCaret = mAnchor = start + take;
        // Has to come before ScrollToCaret: it raises the text version, without which Layout would
        // return the lines of the old text. Changed comes last, so a parent that reads the text in
        // EN_CHANGE finds the new one.
        SyncWindowText();
        ScrollToCaret();
        Changed();
        return true;
    }

    void Edit(std::u32string_view text) {
        if (!ReadOnly()) Replace(text);
    }

    void Changed() {
        Notify(EN_UPDATE);
        Notify(EN_CHANGE);
        Redraw();
    }

    void SyncWindowText() {
        // Makes the cached lines out of date; a change of mText without it would leave positions
        // pointing into the old text.
        ++mTextVersion;
        const std::string text = EncodeUtf8(mText);
        // Stores the text as the window's own, in UTF-8. It goes straight to DefWindowProc because
        // sending WM_SETTEXT to this window would run the case in Handle, reset the caret and come
        // back here.
        win::DefWindowProc(Hwnd(), win::WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }

    bool Copy() {
        const auto [start, end] = Selection();
        // Hidden text is not put on the clipboard. The false result also stops WM_CUT from
        // deleting.
        if (Password() || start == end) return false;
        return win::SetClipboardText(EncodeUtf8(std::u32string_view(mText).substr(start, end - start)));
    }

    void Typed(char32_t c) {
        // Characters that arrive while Ctrl is down are dropped, since KeyDown has already acted
        // on those shortcuts.
        if (ReadOnly() || Pressed(win::VK_CONTROL)) return;
        if (c == U'\r' || c == U'\n') {
            if (Multiline()) Replace(U"\n");
            return;
        }
        // Backspace also arrives as the character 0x08 and ends here; KeyDown has done the
        // deleting.
        if (c < 0x20 && c != U'\t') return;
        if (c == U'\t' && !Multiline()) return;
        const std::u32string text = Filter(std::u32string(1, c), false);
        // A rejected character, such as a letter with ES_NUMBER, must stop here: Replace with an
        // empty text would delete the selection.
        if (text.empty()) return;
        Replace(text);
    }

    void KeyDown(UINT key) {
        const bool shift = Pressed(win::VK_SHIFT);
        const bool control = Pressed(win::VK_CONTROL);
        if (control) {
            switch (key) {
                case 'A': mAnchor = 0; mCaret = mText.size(); ScrollToCaret(); return;
                case 'C': Copy(); return;
                // Sent as messages so that cut and paste pass through the read-only checks in
                // Handle.
                case 'X': win::SendMessage(Hwnd(), WM_CUT, 0, 0); return;
                case 'V': win::SendMessage(Hwnd(), WM_PASTE, 0, 0); return;
                default: break;
            }
        }
        // A reference to the cached lines, which the next rebuild overwrites. The deleting keys
        // call Replace, which rebuilds them, and return without using it again.
        const std::vector<Line>& lines = Layout();
        const size_t line = LineOf(lines, mCaret);
        size_t caret = mCaret;
        switch (key) {
            case win::VK_LEFT:
                // Without Shift, Left first collapses a selection to its start and moves no
                // further; Right does the same with its end.
                if (!shift && mAnchor != mCaret) caret = Selection().first;
                else if (caret > 0) --caret;
                break;
            case win::VK_RIGHT:
                if (!shift && mAnchor != mCaret) caret = Selection().second;
                else if (caret < mText.size()) ++caret;
                break;
            case win::VK_HOME: caret = control ? 0 : lines[line].begin; break;
            case win::VK_END: caret = control ? mText.size() : lines[line].end; break;
            case win::VK_UP:
            case win::VK_DOWN: {
                if (!Multiline()) return;
                // Held within the existing lines. Up on the first line or Down on the last gives
                // the same line, and the key then does nothing.
                const size_t target = key == win::VK_UP ? (line == 0 ? 0 : line - 1) : std::min(line + 1, lines.size() - 1);
                if (target == line) return;
                // Goes to the character nearest to the same pixel offset on the other line,
                // measured afresh from the present caret for each key press.
                caret = PositionAt(lines[target], XOf(lines[line], mCaret));
                break;
            }
            case win::VK_DELETE:
            case win::VK_BACK:
                if (ReadOnly()) return;
                if (mAnchor == mCaret) {
                    if (key == win::VK_BACK && mCaret == 0) return;
                    if (key == win::VK_DELETE && mCaret == mText.size()) return;
                    // With no selection, the character before or after the caret is selected
                    // first, so that Replace below removes it like any selection.
                    mAnchor = key == win::VK_BACK ? mCaret - 1 : mCaret + 1;
                }
                Replace(U"");
                return;
            default: return;
        }
        mCaret = caret;
        // Without Shift the anchor follows the caret, which clears the selection; with Shift it
        // stays and the selection grows or shrinks.
        if (!shift) mAnchor = caret;
        ScrollToCaret();
    }

    // ---- layout ----
    win::RECT TextArea() const {
        win::RECT area = Client();
        area.left += kBorder + mLeftMargin;
        area.right -= kBorder + mRightMargin + ((Multiline() && (Style() & WS_VSCROLL)) ? kScrollBarWidth : 0);
        area.top += kBorder;
        area.bottom -= kBorder;
        // A single line is centred vertically. In a client 24 pixels high with a line height of
        // 16, the area runs from 4 to 20; in a lower client the top stays at the border.
        if (!Multiline()) {
            const int32_t height = LineHeight();
            area.top = std::max(area.top, (Client().Height() - height) / 2);
            area.bottom = area.top + height;
        }
        return area;
    }
    win::RECT ScrollBar() const {
        const win::RECT client = Client();
        return {client.right - kBorder - kScrollBarWidth, client.top + kBorder, client.right - kBorder,
                client.bottom - kBorder};
    }
    // At least 1, because VisibleLines and HitTest divide by it.
    int32_t LineHeight() const { return Font().Face() ? std::max(1, Font().Face()->Height()) : 16; }
    int32_t VisibleLines() const { return std::max(1, TextArea().Height() / LineHeight()); }
    // Measuring and drawing both go through this, so the caret in a password edit lines up with
    // the asterisks and not with the hidden letters.
    char32_t Shown(size_t i) const { return Password() ? U'*' : mText[i]; }
    int32_t Advance(char32_t c) const {
        // A tab is as wide as a space, and Paint draws nothing for it.
        if (c == U'\t') c = U' ';
        return Font().Face() ? Font().Face()->Advance(c) : 8;
    }

    // Lines broken at line ends and, in a multi-line edit without ES_AUTOHSCROLL, at the width;
    // made again only after the text, the width or the look changed (a caret key reads them).
    const std::vector<Line>& Layout() const {
        const bool wrap = Multiline() && !(Style() & ES_AUTOHSCROLL);
        // Without wrapping the width is stored as 0, since it does not affect the lines and a
        // resize can then keep them.
        const LayoutKey key{mTextVersion, wrap ? TextArea().Width() : 0, wrap, Password(), Font().Face().get()};
        if (!(key == mLayoutKey) || mLines.empty()) {
            mLines = MakeLayout(wrap, key.width);
            mLayoutKey = key;
        }
        return mLines;
    }
    std::vector<Line> MakeLayout(bool wrap, int32_t width) const {
        std::vector<Line> lines;
        if (!wrap) {
            size_t begin = 0;
            for (size_t i = 0; i < mText.size(); ++i) {
                if (mText[i] != U'\n') continue;
                lines.push_back(Line{begin, i});
                begin = i + 1;
            }
            // The last line is added even when it is empty: "a\n" gives two lines, 0 to 1 and 2 to
            // 2. An empty text therefore still has one line, and callers index the result without
            // checking.
            lines.push_back(Line{begin, mText.size()});
            return lines;
        }
        Line line;
        int32_t x = 0;
        // SIZE_MAX means that the current line has no space to break at yet.
        size_t lastSpace = SIZE_MAX;
        for (size_t i = 0; i < mText.size(); ++i) {
            if (mText[i] == U'\n') {
                line.end = i;
                lines.push_back(line);
                line = Line{i + 1, i + 1};
                x = 0;
                lastSpace = SIZE_MAX;
                continue;
            }
            const int32_t advance = Advance(Shown(i));
            // The test on line.begin lets a character wider than the whole area stay on its line
            // instead of leaving an empty line before it.
            if (wrap && x + advance > width && i > line.begin) {
                // Breaks after the last space, or in front of this character if there is none. For
                // "ab cd" at 10 pixels a character and a width of 40, the "d" does not fit, so the
                // first line is 0 to 3 and the second starts at "c".
                const size_t breakAt = lastSpace != SIZE_MAX ? lastSpace + 1 : i;
                line.end = breakAt;
                lines.push_back(line);
                line = Line{breakAt, breakAt};
                x = 0;
                // The characters moved down already take room on the new line. In that example "c"
                // gives x = 10 before the "d" is added.
                for (size_t j = breakAt; j < i; ++j) x += Advance(Shown(j));
                lastSpace = SIZE_MAX;
            }
            if (mText[i] == U' ') lastSpace = i;
            x += advance;
        }
        line.end = mText.size();
        lines.push_back(line);
        return lines;
    }
    static size_t LineOf(const std::vector<Line>& lines, size_t position) {
        // Finds the first line that begins after the position and takes the one before it. At a
        // wrapped break the position belongs to the lower line; at a \n it belongs to the line
        // that ends there.
        const auto after = std::upper_bound(lines.begin(), lines.end(), position,
                                            [](size_t at, const Line& line) { return at < line.begin; });
        return after == lines.begin() ? 0 : static_cast<size_t>(after - lines.begin()) - 1;
    }
    int32_t XOf(const Line& line, size_t position) const {
        int32_t x = 0;
        for (size_t i = line.begin; i < position && i < line.end; ++i) x += Advance(Shown(i));
        return x;
    }
    size_t PositionAt(const Line& line, int32_t x) const {
        int32_t left = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            const int32_t advance = Advance(Shown(i));
            // The middle of a character decides. For one 10 pixels wide, x = 4 gives the position
            // before it and x = 5 the one after it.
            if (x < left + advance / 2) return i;
            left += advance;
        }
        return line.end;
    }
    size_t HitTest(win::POINT point) const {
        const std::vector<Line>& lines = Layout();
        const win::RECT area = TextArea();
        const int32_t row = Multiline() ? (point.y - area.top) / LineHeight() + mFirstLine : 0;
        // A point above or below the text gives the first or last line, which also suits a drag
        // that leaves the window.
        const size_t line = static_cast<size_t>(std::clamp<int32_t>(row, 0, static_cast<int32_t>(lines.size()) - 1));
        return PositionAt(lines[line], point.x - area.left + mScrollX);
    }

    void ScrollLines(int32_t delta) {
        const auto lines = static_cast<int32_t>(Layout().size());
        // The view stops when the last line reaches the bottom: 10 lines with 4 visible allow a
        // first line of 6 at most. If they all fit, it stays at 0.
        mFirstLine = std::clamp(mFirstLine + delta, 0, std::max(0, lines - VisibleLines()));
        Redraw();
    }

    void ScrollToCaret() {
        const std::vector<Line>& lines = Layout();
        const size_t line = LineOf(lines, mCaret);
        const int32_t width = TextArea().Width();
        if (Multiline()) {
            const auto row = static_cast<int32_t>(line);
            if (row < mFirstLine) mFirstLine = row;
            else if ((Style() & ES_AUTOVSCROLL) && row >= mFirstLine + VisibleLines()) mFirstLine = row - VisibleLines() + 1;
        }
        // Wrapped text fits the width, so only unwrapped text scrolls sideways.
        if (!Multiline() || (Style() & ES_AUTOHSCROLL)) {
            const int32_t x = XOf(lines[line], mCaret);
            // Jumps by a third of the width so that the caret has text on both sides. With a width
            // of 90 and the caret at 100, the offset goes from 0 to 40 and the caret shows at 60.
            if (x < mScrollX) mScrollX = std::max(0, x - width / 3);
            else if (x > mScrollX + width - 1) mScrollX = x - width + width / 3;
        }
        Redraw();
    }

    void Paint(gdi::Dc& dc) override {
        dc.SetTextColor(Enabled() ? kTextColor : kGrayTextColor);
        const bool plain = ReadOnly() || !Enabled();
        PaintBackground(dc, plain ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, plain ? kFaceColor : kWindowColor);
        DrawBorder(dc, Client());
        // Read back after PaintBackground because the parent may have set another colour on the
        // dc; unselected characters are drawn in it.
        const gdi::ColorRef textColor = dc.GetTextColor();
        const win::RECT area = TextArea();
        // Keeps characters cut by sideways scrolling off the border and margins. The clip is
        // lifted again before the scroll bar, which lies outside this area.
        dc.IntersectClipRect(area);
        const std::vector<Line>& lines = Layout();
        const auto [selStart, selEnd] = Selection();
        const bool showSelection = Focused() && selStart != selEnd;
        const int32_t height = LineHeight();
        for (size_t row = static_cast<size_t>(mFirstLine); row < lines.size(); ++row) {
            const int32_t top = area.top + static_cast<int32_t>(row - static_cast<size_t>(mFirstLine)) * height;
            if (top >= area.bottom) break;
            int32_t x = area.left - mScrollX;
            const Line& line = lines[row];
            for (size_t i = line.begin; i < line.end && x < area.right; ++i) {
                const char32_t c = Shown(i);
                const int32_t advance = Advance(c);
                // Characters wholly to the left of the area are only measured, not drawn.
                if (x + advance < area.left) {
                    x += advance;
                    continue;
                }
                const bool selected = showSelection && i >= selStart && i < selEnd;
                if (selected) dc.FillSolidRect(x, top, advance, height, kHighlightColor);
                dc.SetTextColor(selected ? kHighlightTextColor : textColor);
                if (c != U'\t') dc.DrawText(EncodeUtf8(std::u32string_view(&c, 1)), win::RECT{x, top, x + advance + 2, top + height},
                                            gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX | gdi::DT_NOCLIP);
                x += advance;
            }
            if (Focused() && LineOf(lines, mCaret) == row) {
                const int32_t caretX = area.left - mScrollX + XOf(line, mCaret);
                // The caret is a one-pixel bar shown only while nothing is selected, but the input
                // spot below is set in both cases.
                if (selStart == selEnd) dc.FillSolidRect(caretX, top, 1, height, kTextColor);
                win::SetInputSpot(Hwnd(), {caretX, top + height});
            }
        }
        dc.SelectClipRgn(nullptr);
        if (Multiline() && (Style() & WS_VSCROLL))
            DrawVScrollBar(dc, ScrollBar(), static_cast<int32_t>(lines.size()), VisibleLines(), mFirstLine);
    }

    struct LayoutKey {
        uint64_t textVersion = 0;
        int32_t width = 0;
        bool wrap = false;
        bool password = false;
        // Compared only as an address to notice a change of font, never read through.
        const void* face = nullptr;
        bool operator==(const LayoutKey&) const = default;
    };

    std::u32string mText;
    uint64_t mTextVersion = 0;  // counts the changes of mText
    // The cache is mutable because Layout is const and fills it when asked.
    mutable LayoutKey mLayoutKey;
    mutable std::vector<Line> mLines;
    // The end of the selection that stays put while mCaret moves. Both lie between 0 and the text
    // length and are equal when nothing is selected.
    size_t mAnchor = 0;
    size_t mCaret = 0;
    size_t mLimit = kDefaultLimit;
    int32_t mLeftMargin = 1;
    int32_t mRightMargin = 1;
    int32_t mFirstLine = 0;
    // Pixels by which the text is shifted to the left; HitTest adds it and Paint subtracts it.
    int32_t mScrollX = 0;
};

}  // namespace

// CS_DBLCLKS is what makes the window receive WM_LBUTTONDBLCLK, which Handle passes on to the
// selection code.
void RegisterEditClass() { RegisterControlClass("Edit", &ControlProc<EditControl>, win::CS_DBLCLKS, win::IDC_IBEAM); }

}  // namespace ui::detail
