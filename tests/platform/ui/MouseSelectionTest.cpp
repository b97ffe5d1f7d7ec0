#include "platform/win/Constants.h"
#include "tests/platform/ui/ControlTestSupport.h"

namespace {

using namespace ui;

using MouseSelectionTest = ControlTest;

// Both text controls select alike with the mouse: a press places the caret, a drag with the button
// held extends, a shift press keeps the anchor, the release ends the capture and a move without the
// button changes nothing.
TEST_F(MouseSelectionTest, TheEditAndTheRichEditSelectAlike) {
    for (const char* kind : {"Edit", "RichEdit20A"}) {
        SCOPED_TRACE(kind);
        win::HWND edit = Make(kind, "hello world", ES_AUTOHSCROLL, {10, 10, 300, 40}, 3);
        ASSERT_NE(edit, nullptr);
        const auto at = [](int32_t x) { return win::MAKELPARAM(x, 10); };
        const auto selection = [edit] {
            win::DWORD start = 99, end = 99;
            win::SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            return std::pair<win::DWORD, win::DWORD>{start, end};
        };
        using Range = std::pair<win::DWORD, win::DWORD>;

        win::SendMessage(edit, win::WM_LBUTTONDOWN, win::MK_LBUTTON, at(1));
        EXPECT_EQ(selection(), Range(0, 0));
        EXPECT_EQ(win::GetCapture(), edit);
        win::SendMessage(edit, win::WM_MOUSEMOVE, win::MK_LBUTTON, at(280));
        EXPECT_EQ(selection(), Range(0, 11));
        win::SendMessage(edit, win::WM_LBUTTONUP, 0, at(280));
        EXPECT_NE(win::GetCapture(), edit);
        win::SendMessage(edit, win::WM_MOUSEMOVE, 0, at(1));
        EXPECT_EQ(selection(), Range(0, 11));

        win::SendMessage(edit, win::WM_LBUTTONDOWN, win::MK_LBUTTON, at(280));
        win::SendMessage(edit, win::WM_LBUTTONUP, 0, at(280));
        EXPECT_EQ(selection(), Range(11, 11));
        win::SendMessage(edit, win::WM_LBUTTONDOWN, win::MK_LBUTTON | win::MK_SHIFT, at(1));
        win::SendMessage(edit, win::WM_LBUTTONUP, 0, at(1));
        EXPECT_EQ(selection(), Range(0, 11));
        win::DestroyWindow(edit);
    }
}

}  // namespace
