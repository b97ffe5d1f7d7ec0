/*
 * Tests buttons, static texts and edits by injecting mouse and key input and comparing the state,
 * text, pixels and notifications that result. The controls sit in the parent of ControlTest, whose
 * sent list shows what they reported and in what order. The owner-drawn button has a parent of its
 * own, because the shared one does not answer drawing requests. Edit tests set the focus before
 * typing, since keys go to the focused window.
 */
#include "platform/win/Clipboard.h"
#include "tests/platform/ui/ControlTestSupport.h"

namespace {

using namespace ui;

using ButtonTest = ControlTest;

TEST_F(ButtonTest, CheckBoxTogglesAndSendsClicked) {
    win::HWND box = Make("Button", "check", BS_AUTOCHECKBOX, {10, 10, 110, 30}, 7);
    Click(box);
    EXPECT_EQ(win::SendMessage(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    Click(box);
    EXPECT_EQ(win::SendMessage(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_EQ(sent, (std::vector<Sent>{{win::WM_COMMAND, 7, BN_CLICKED}, {win::WM_COMMAND, 7, BN_CLICKED}}));
}

TEST_F(ButtonTest, RadioGroupKeepsOneButtonChecked) {
    // WS_GROUP opens a group that runs to the next control with that style: a, b and c are one,
    // and other starts a second.
    win::HWND a = Make("Button", "a", BS_AUTORADIOBUTTON | WS_GROUP, {10, 10, 110, 30}, 1);
    win::HWND b = Make("Button", "b", BS_AUTORADIOBUTTON, {10, 40, 110, 60}, 2);
    win::HWND c = Make("Button", "c", BS_AUTORADIOBUTTON, {10, 70, 110, 90}, 3);
    win::HWND other = Make("Button", "other", BS_AUTORADIOBUTTON | WS_GROUP, {10, 100, 110, 120}, 4);
    // Checked first, so that the loop can show that choices in the first group leave it alone.
    Click(other);
    // The order goes forward over a button and then back, so clearing the previous choice is tried
    // in both directions.
    for (win::HWND chosen : {a, c, b}) {
        Click(chosen);
        for (win::HWND h : {a, b, c})
            EXPECT_EQ(win::SendMessage(h, BM_GETCHECK, 0, 0), h == chosen ? 1 : 0);
        EXPECT_EQ(win::SendMessage(other, BM_GETCHECK, 0, 0), 1);
    }
}

TEST_F(ButtonTest, PressInsideAndReleaseOutsideSendsNothing) {
    win::HWND push = Make("Button", "push", BS_PUSHBUTTON, {10, 10, 110, 40}, 5);
    MoveTo(push, 5, 5);
    Button(true);
    EXPECT_EQ(win::SendMessage(push, BM_GETSTATE, 0, 0) & static_cast<LRESULT>(BST_PUSHED), static_cast<LRESULT>(BST_PUSHED));
    // The point is outside the button with the mouse still down. The button has to notice that and
    // drop its pushed state, or the release would count as a click.
    MoveTo(push, 200, 200);
    EXPECT_EQ(win::SendMessage(push, BM_GETSTATE, 0, 0) & static_cast<LRESULT>(BST_PUSHED), 0);
    Button(false);
    EXPECT_TRUE(sent.empty());
    // A complete click afterwards shows that the abandoned press left nothing behind.
    Click(push);
    EXPECT_EQ(sent, (std::vector<Sent>{{win::WM_COMMAND, 5, BN_CLICKED}}));
}

TEST_F(ButtonTest, SpaceOnTheFocusedButtonClicks) {
    win::HWND push = Make("Button", "push", BS_PUSHBUTTON, {10, 10, 110, 40}, 5);
    win::SetFocus(push);
    Press(win::VK_SPACE, U' ');
    EXPECT_EQ(sent, (std::vector<Sent>{{win::WM_COMMAND, 5, BN_CLICKED}}));
}

TEST_F(ButtonTest, OwnerDrawnButtonAsksItsParentToDraw) {
    // Static because the lambda below becomes a plain function pointer and can capture nothing.
    // Each drawing request adds two entries, the control's type and its selected bit.
    static std::vector<UINT> drawn;
    drawn.clear();
    win::WNDCLASS drawing;
    drawing.lpszClassName = "OwnerDrawParent";
    drawing.lpfnWndProc = [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
        if (m == WM_DRAWITEM) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
            drawn.push_back(item->CtlType);
            drawn.push_back(item->itemState & ODS_SELECTED);
            static_cast<gdi::Dc*>(item->hDC)->FillSolidRect(item->rcItem, win::RGB(255, 0, 0));
            return 1;
        }
        return win::DefWindowProc(h, m, w, l);
    };
    win::RegisterClass(drawing);
    win::HWND owner = win::CreateWindowEx(0, "OwnerDrawParent", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 200, 100,
                                          nullptr, 0, nullptr);
    win::HWND button = win::CreateWindowEx(0, "Button", "", BS_OWNERDRAW | win::WS_CHILD | win::WS_VISIBLE, 10, 10,
                                           50, 20, owner, 9, nullptr);
    // Reading the pixels brings on the painting, so drawn is looked at only after this.
    const std::vector<uint32_t> pixels = Pixels(button);
    EXPECT_EQ(CountColour(pixels, win::RGB(255, 0, 0)), pixels.size());
    // A lower bound, as the button may be painted more than once; it also guards the index below.
    ASSERT_GE(drawn.size(), 2U);
    EXPECT_EQ(drawn[0], ODT_BUTTON);
}

using StaticTest = ControlTest;

TEST_F(StaticTest, OnlyANotifyingStaticTakesTheMouse) {
    win::HWND plain = Make("Static", "plain", SS_LEFT, {10, 10, 110, 30}, 1);
    win::HWND notifying = Make("Static", "notify", SS_CENTER | SS_NOTIFY, {10, 40, 110, 60}, 2);
    Click(plain);
    Click(notifying);
    // Two quick clicks must give two STN_CLICKED; the plain static adds nothing to the list.
    Click(notifying);  // no double click: two presses
    EXPECT_EQ(sent, (std::vector<Sent>{{win::WM_COMMAND, 2, STN_CLICKED}, {win::WM_COMMAND, 2, STN_CLICKED}}));
}

using EditTest = ControlTest;

std::string TextOf(win::HWND hwnd) { return win::GetWindowText(hwnd); }

TEST_F(EditTest, StylesFilterWhatIsTyped) {
    struct Case {
        win::DWORD style;
        std::u32string typed;
        std::string text;
    };
    // The style decides what becomes of a character: a number field drops the letter, a read-only
    // one takes nothing, and Enter is a line break stored as "\n" in the multi-line edit but is
    // dropped in a single line.
    const Case cases[] = {
        {ES_NUMBER, U"1a2", "12"},
        {ES_AUTOHSCROLL, U"ab c", "ab c"},
        {ES_READONLY, U"abc", ""},
        {ES_MULTILINE | ES_WANTRETURN, U"a\rb", "a\nb"},
        {ES_AUTOHSCROLL, U"a\rb", "ab"},
    };
    for (const Case& c : cases) {
        win::HWND edit = Make("Edit", "", c.style, {10, 10, 200, 60}, 3);
        win::SetFocus(edit);
        Type(c.typed);
        EXPECT_EQ(TextOf(edit), c.text) << c.style;
        win::DestroyWindow(edit);
    }
}

TEST_F(EditTest, LimitCountsGbkBytesAndNeverCutsACharacter) {
    win::HWND edit = Make("Edit", "", ES_AUTOHSCROLL, {10, 10, 200, 30}, 3);
    win::SendMessage(edit, EM_LIMITTEXT, 10, 0);
    win::SetFocus(edit);
    sent.clear();
    // Five letters and two characters of two GBK bytes each make 9 of the 10 allowed. In UTF-8 the
    // same text would already be 11 bytes.
    Type(U"abcde积分");
    EXPECT_EQ(TextOf(edit), "abcde积分");
    sent.clear();
    // Two more bytes would make 11, so the character is refused whole and EN_MAXTEXT is sent; the
    // single-byte a below still fits, making 10.
    Type(U"积");
    EXPECT_EQ(TextOf(edit), "abcde积分");
    EXPECT_EQ(sent, (std::vector<Sent>{{win::WM_COMMAND, 3, EN_MAXTEXT}}));
    Type(U"a");
    EXPECT_EQ(TextOf(edit), "abcde积分a");
}

TEST_F(EditTest, PasswordShowsStarsAndRefusesCopy) {
    win::HWND password = Make("Edit", "", ES_PASSWORD | ES_AUTOHSCROLL, {10, 10, 110, 30}, 3);
    // An ordinary edit of the same size holding three stars is the picture that the password field
    // has to match.
    win::HWND shown = Make("Edit", "***", ES_AUTOHSCROLL, {10, 40, 110, 60}, 4);
    win::SetFocus(password);
    Type(U"abc");
    EXPECT_EQ(TextOf(password), "abc");
    win::SetFocus(parent);  // no caret in either
    EXPECT_EQ(Pixels(password), Pixels(shown));
    // A known text on the clipboard shows whether copy or cut replaced it. Cut must also leave the
    // field's own text in place.
    win::SetClipboardText("before");
    win::SetFocus(password);
    Chord(win::VK_CONTROL, 'A');
    Chord(win::VK_CONTROL, 'C');
    Chord(win::VK_CONTROL, 'X');
    EXPECT_EQ(win::GetClipboardText(), "before");
    EXPECT_EQ(TextOf(password), "abc");
}

TEST_F(EditTest, SelectionCopyAndPasteBetweenEdits) {
    win::HWND from = Make("Edit", "hello world", ES_AUTOHSCROLL, {10, 10, 200, 30}, 3);
    win::HWND to = Make("Edit", "", ES_AUTOHSCROLL, {10, 40, 200, 60}, 4);
    win::SetFocus(from);
    Press(win::VK_END);
    // From the end at 11, five steps left with Shift select 6 to 11, which is "world".
    for (int i = 0; i < 5; ++i) Chord(win::VK_SHIFT, win::VK_LEFT);
    win::DWORD start = 0, end = 0;
    win::SendMessage(from, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 6U);
    EXPECT_EQ(end, 11U);
    Chord(win::VK_CONTROL, 'C');
    win::SetFocus(to);
    Chord(win::VK_CONTROL, 'V');
    EXPECT_EQ(TextOf(to), "world");
    // 0 to -1 selects the whole text, so "earth" replaces "world" and is not added to it.
    win::SendMessage(to, EM_SETSEL, 0, -1);
    win::SendMessage(to, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("earth"));
    EXPECT_EQ(TextOf(to), "earth");
}

TEST_F(EditTest, PastedTextIsCleanedForASingleLine) {
    win::HWND edit = Make("Edit", "", ES_AUTOHSCROLL, {10, 10, 200, 30}, 3);
    win::HWND multi = Make("Edit", "", ES_MULTILINE, {10, 40, 200, 120}, 4);
    const std::string gbk = "\xBB\xFD\xB7\xD6";  // 积分 in GBK
    // The single line drops the control character, keeps the tab and stops at the line break; the
    // multi-line edit goes on and stores "\r\n" as "\n", giving two lines.
    win::SetClipboardText("a\x01\tb\r\nc");
    win::SendMessage(edit, WM_PASTE, 0, 0);
    win::SendMessage(multi, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), "a\tb");
    EXPECT_EQ(TextOf(multi), "a\tb\nc");
    EXPECT_EQ(win::SendMessage(multi, EM_GETLINECOUNT, 0, 0), 2);
    // These bytes are not valid UTF-8 and are read as GBK. They go in at the caret, after the text
    // already pasted.
    win::SetClipboardText(gbk);
    win::SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), "a\tb积分");
}

TEST_F(EditTest, NotifiesFocusAndChanges) {
    win::HWND edit = Make("Edit", "", ES_AUTOHSCROLL, {10, 10, 200, 30}, 3);
    win::SetFocus(edit);
    Type(U"x");
    win::SetFocus(parent);
    // One typed character gives EN_UPDATE and then EN_CHANGE, between the gain and the loss of
    // focus.
    EXPECT_EQ(sent, (std::vector<Sent>{{win::WM_COMMAND, 3, EN_SETFOCUS},
                                       {win::WM_COMMAND, 3, EN_UPDATE},
                                       {win::WM_COMMAND, 3, EN_CHANGE},
                                       {win::WM_COMMAND, 3, EN_KILLFOCUS}}));
}

}  // namespace
