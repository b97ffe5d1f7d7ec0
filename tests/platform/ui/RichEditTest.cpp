/*
 * Drives a rich edit control through window messages and checks its text, line count, character
 * format, clipboard copy and drawn pixels. Append adds a formatted piece at the end and Text reads
 * the whole text back, so the tests build their content with one and compare it with the other. A
 * line break counts as one character in the offsets, and the expected numbers depend on that.
 */
#include <algorithm>
#include <cstring>

#include "platform/ui/CommonControlConstants.h"
#include "platform/win/Clipboard.h"
#include "tests/platform/ui/ControlTestSupport.h"

namespace {

using namespace ui;

class RichEditTest : public ControlTest {
protected:
    // Appends text in a colour: caret to the end, the insertion format, the text.
    static void Append(win::HWND edit, const char* text, win::COLORREF colour, bool bold = true) {
        // The caret must stand at the end first: with a range still selected, the format would
        // recolour that range and the text would replace it.
        win::SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        CHARFORMAT format;
        format.dwMask = CFM_COLOR | CFM_SIZE | CFM_BOLD | CFM_FACE;
        format.crTextColor = colour;
        format.dwEffects = bold ? CFE_BOLD : 0;
        // Heights are in twips, twentieths of a point, so 15 points give the 300 read back below.
        format.yHeight = 20 * 15;
        std::strcpy(format.szFaceName, "Tahoma");
        win::SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        win::SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
    }
    static std::string Text(win::HWND edit) {
        std::vector<char> buffer(static_cast<size_t>(win::SendMessage(edit, WM_GETTEXTLENGTH, 0, 0)) + 1);
        win::SendMessage(edit, win::WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        return buffer.data();
    }
};

TEST_F(RichEditTest, AppendedRunsShowTheirColours) {
    win::HWND edit = Make("RichEdit20A", "", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, {10, 10, 310, 110}, 2);
    Append(edit, "red MMM ", win::RGB(255, 0, 0));
    Append(edit, "green MMM", win::RGB(0, 255, 0));
    EXPECT_EQ(Text(edit), "red MMM green MMM");
    const std::vector<uint32_t> pixels = Pixels(edit);
    EXPECT_GT(CountColour(pixels, win::RGB(255, 0, 0)), 20U);
    EXPECT_GT(CountColour(pixels, win::RGB(0, 255, 0)), 20U);
    CHARFORMAT format;
    win::SendMessage(edit, EM_SETSEL, 0, 1);
    win::SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(format.crTextColor, win::RGB(255, 0, 0));
    EXPECT_EQ(format.yHeight, 300);
}

TEST_F(RichEditTest, LinesLimitSelectionAndCopy) {
    win::HWND edit = Make("RichEdit20A", "", ES_MULTILINE | ES_READONLY | WS_VSCROLL, {10, 10, 310, 110}, 2);
    // The first line has 4 characters and the other 19 have 5 with their break: 4 + 19 * 5 = 99.
    for (int i = 0; i < 20; ++i) Append(edit, i == 0 ? "line" : "\nline", win::RGB(0, 0, 0), false);
    EXPECT_EQ(win::SendMessage(edit, EM_GETLINECOUNT, 0, 0), 20);
    win::SendMessage(edit, EM_EXLIMITTEXT, 0, 100);  // 99 characters now
    Append(edit, "\nabcdef", win::RGB(0, 0, 0));
    EXPECT_EQ(Text(edit).size(), 100U);
    // The first line takes 0 to 3 and its break 4, so 5 to 9, end excluded, is the second line
    // without its break.
    CHARRANGE range{5, 9};
    win::SendMessage(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    win::SendMessage(edit, WM_COPY, 0, 0);
    EXPECT_EQ(win::GetClipboardText(), "line");
    win::SetFocus(edit);
    // The range 5 to 9 is still selected, so an accepted space would replace four characters and
    // leave 97.
    Press(win::VK_SPACE, U' ');  // read-only
    EXPECT_EQ(Text(edit).size(), 100U);
}

TEST_F(RichEditTest, TakingOutLinesAboveTheViewLeavesTheViewWhereItIs) {
    win::HWND edit = Make("RichEdit20A", "", ES_MULTILINE | ES_READONLY | WS_VSCROLL, {10, 10, 310, 110}, 2);
    for (int i = 0; i < 30; ++i) {
        Append(edit, i == 0 ? "line" : "\nline", i == 15 ? win::RGB(255, 0, 0) : win::RGB(0, 0, 0));
    }
    // The control is 300 pixels wide, so the index of the first red pixel divided by 300 is its
    // row; -1 means no red shows.
    auto redRow = [&] {
        const std::vector<uint32_t> pixels = Pixels(edit);
        const auto found = std::find(pixels.begin(), pixels.end(), gdi::PixelOf(win::RGB(255, 0, 0)));
        return found == pixels.end() ? -1 : static_cast<int32_t>(found - pixels.begin()) / 300;
    };
    // Scrolled down until the red line shows.
    for (int i = 0; i < 40 && redRow() < 0; ++i) win::SendMessage(edit, EM_LINESCROLL, 0, 1);
    const int32_t before = redRow();
    ASSERT_GE(before, 0);
    // The first ten lines out, as a log drops its oldest.
    win::SendMessage(edit, EM_SETSEL, 0, 50);
    // Ten lines of five characters are the 50 selected. The red line moves from index 15 to 5, so
    // its row holds only if the scroll position moves up by ten lines too.
    win::SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
    EXPECT_EQ(Text(edit).substr(0, 5), "line\n");
    EXPECT_EQ(win::SendMessage(edit, EM_GETLINECOUNT, 0, 0), 20);
    EXPECT_EQ(redRow(), before);
}

TEST_F(RichEditTest, ReplacingInTheMiddleKeepsTheRuns) {
    win::HWND edit = Make("RichEdit20A", "", ES_MULTILINE, {10, 10, 310, 110}, 2);
    Append(edit, "one\ntwo\nthree", win::RGB(0, 0, 255));
    // Offsets 4 to 7 are "two"; the new text brings a break of its own, which makes three lines
    // four.
    win::SendMessage(edit, EM_SETSEL, 4, 7);
    win::SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("2\n2b"));
    EXPECT_EQ(Text(edit), "one\n2\n2b\nthree");
    EXPECT_EQ(win::SendMessage(edit, EM_GETLINECOUNT, 0, 0), 4);
    win::SendMessage(edit, EM_SETSEL, 0, -1);
    win::SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
    EXPECT_EQ(Text(edit), "");
    EXPECT_EQ(win::SendMessage(edit, EM_GETLINECOUNT, 0, 0), 1);
}

}  // namespace
