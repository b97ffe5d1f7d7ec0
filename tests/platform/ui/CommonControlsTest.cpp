/*
 * Drives progress bars, sliders, combo boxes, trees and tooltips with window messages and injected
 * input, then checks their answers, what they send their parent and, in places, the pixels they
 * draw. The ControlTest fixture supplies the parent and records the notifications in sent, in
 * order of arrival. Tests clear that record where earlier steps would otherwise mix with the ones
 * under test. Expected rectangles and counts follow from the size given to Make, less the borders.
 */
#include <cstring>

#include "platform/ui/CommonControlConstants.h"
#include "tests/platform/ui/ControlTestSupport.h"

namespace {

using namespace ui;

using ProgressTest = ControlTest;

TEST_F(ProgressTest, PositionFillsItsShareAndIsClamped) {
    // The bar is 102 by 20 pixels; its border leaves 100 by 18, so with a range of 0 to 100 each
    // unit is one column and position 40 colours 40 columns of 18 rows.
    win::HWND bar = Make("msctls_progress32", "", 0, {10, 10, 112, 30}, 1);
    win::SendMessage(bar, PBM_SETRANGE32, 0, 100);
    win::SendMessage(bar, PBM_SETPOS, 40, 0);
    EXPECT_EQ(win::SendMessage(bar, PBM_GETPOS, 0, 0), 40);
    // The inner 100 pixels of each row (one-pixel border) are 40 % bar colour.
    EXPECT_EQ(CountColour(Pixels(bar), win::RGB(6, 176, 37)), 40U * 18U);
    // 250 lies past the upper limit and is held at 100.
    win::SendMessage(bar, PBM_SETPOS, 250, 0);
    EXPECT_EQ(win::SendMessage(bar, PBM_GETPOS, 0, 0), 100);
    // This form packs the limits into one value, low word 10 and high word 20. Narrowing the range
    // also pulls the present position in, from 100 to 20.
    win::SendMessage(bar, PBM_SETRANGE, 0, win::MAKELPARAM(10, 20));
    EXPECT_EQ(win::SendMessage(bar, PBM_GETPOS, 0, 0), 20);
    // One step from 12 gives 12 + 3 = 15.
    win::SendMessage(bar, PBM_SETSTEP, 3, 0);
    win::SendMessage(bar, PBM_SETPOS, 12, 0);
    win::SendMessage(bar, PBM_STEPIT, 0, 0);
    EXPECT_EQ(win::SendMessage(bar, PBM_GETPOS, 0, 0), 15);
    // The negative delta travels in an unsigned parameter and has to be read back as signed: 15 -
    // 100 = -85, which is held at the lower limit, 10.
    win::SendMessage(bar, PBM_DELTAPOS, static_cast<WPARAM>(-100), 0);
    EXPECT_EQ(win::SendMessage(bar, PBM_GETPOS, 0, 0), 10);
}

using SliderTest = ControlTest;

TEST_F(SliderTest, VerticalLineDownMovesByTheLineSizeAndTellsTheParent) {
    win::HWND slider = Make("msctls_trackbar32", "", TBS_VERT, {10, 10, 40, 130}, 4);
    // The 1 asks for a redraw; the range is in the last parameter, 0 in the low word and 50 in the
    // high word.
    win::SendMessage(slider, TBM_SETRANGE, 1, win::MAKELPARAM(0, 50));
    win::SendMessage(slider, TBM_SETLINESIZE, 0, 5);
    win::SendMessage(slider, TBM_SETPOS, 1, 10);
    win::SetFocus(slider);
    Press(win::VK_DOWN);
    EXPECT_EQ(win::SendMessage(slider, TBM_GETPOS, 0, 0), 15);
    // One key stroke gives two messages, the request and then the end of tracking. The position
    // moved by the line size, from 10 to 15.
    EXPECT_EQ(sent, (std::vector<Sent>{{WM_VSCROLL, 4, TB_LINEDOWN}, {WM_VSCROLL, 4, TB_ENDTRACK}}));
    // Cleared so that the next comparison holds the End key's messages alone.
    sent.clear();
    Press(win::VK_END);
    EXPECT_EQ(win::SendMessage(slider, TBM_GETPOS, 0, 0), 50);
    EXPECT_EQ(sent, (std::vector<Sent>{{WM_VSCROLL, 4, TB_BOTTOM}, {WM_VSCROLL, 4, TB_ENDTRACK}}));
}

TEST_F(SliderTest, DraggingTheThumbTracksAndEndsWithItsPosition) {
    win::HWND slider = Make("msctls_trackbar32", "", TBS_HORZ, {10, 10, 120, 30}, 5);  // 100 pixels of travel
    // The thumb is at position 0, so x = 5 takes hold of it. The move to x = 55 is 50 of the 100
    // pixels of travel, which over the default range of 0 to 100 is position 50.
    MoveTo(slider, 5, 10);
    Button(true);
    MoveTo(slider, 55, 10);
    Button(false);
    EXPECT_EQ(win::SendMessage(slider, TBM_GETPOS, 0, 0), 50);
    // There was one move with the button down, hence one TB_THUMBTRACK; the release reports the
    // final position and then the end.
    EXPECT_EQ(sent, (std::vector<Sent>{{WM_HSCROLL, 5, TB_THUMBTRACK}, {WM_HSCROLL, 5, TB_THUMBPOSITION},
                                       {WM_HSCROLL, 5, TB_ENDTRACK}}));
}

using ComboBoxTest = ControlTest;

TEST_F(ComboBoxTest, EntriesSelectionAndItemData) {
    win::HWND combo = Make("ComboBox", "", CBS_DROPDOWNLIST, {10, 10, 150, 32}, 6);
    for (const char* text : {"red", "green", "blue"})
        win::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The data is 100 plus the index, so entry 1 must later answer 101 and cannot be mistaken for
    // its index.
    for (int i = 0; i < 3; ++i) win::SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), 100 + i);
    EXPECT_EQ(win::SendMessage(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(win::SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    char text[16] = {};
    // The result is the length without the closing zero, 5 for "green"; the buffer has to hold
    // that zero too.
    EXPECT_EQ(win::SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "green");
    EXPECT_EQ(win::SendMessage(combo, CB_GETITEMDATA, 1, 0), 101);
    // Index 5 is past the three entries, so both the text and the data request answer CB_ERR.
    EXPECT_EQ(win::SendMessage(combo, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(text)), CB_ERR);
    EXPECT_EQ(win::SendMessage(combo, CB_GETITEMDATA, 5, 0), CB_ERR);
    // Starting at -1 searches from the first entry, and the match ignores case: "BLUE" finds
    // "blue" at index 2.
    EXPECT_EQ(win::SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BLUE")), 2);
    EXPECT_EQ(win::SendMessage(combo, CB_SETCURSEL, 7, 0), CB_ERR);
    win::SendMessage(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("white"));
    // The insertion made four entries; deleting answers with the number left, 3.
    EXPECT_EQ(win::SendMessage(combo, CB_DELETESTRING, 0, 0), 3);
    win::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(win::SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
}

// A drop-down combo given the height of its list keeps the height of its face, so the controls
// below it stay uncovered; its list still opens below it.
TEST_F(ComboBoxTest, ATallerHeightIsTheRoomOfTheListNotTheFace) {
    for (DWORD style : {CBS_DROPDOWNLIST, CBS_DROPDOWN}) {
        // The height asked for is 110, yet the face must come out between 20 and 29 pixels.
        win::HWND combo = Make("ComboBox", "", style, {10, 10, 150, 120}, 6);
        win::RECT rect;
        win::GetWindowRect(combo, &rect);
        EXPECT_LT(rect.Height(), 30) << style;
        EXPECT_GE(rect.Height(), 20) << style;
        const int32_t face = rect.Height();
        // Moving with a tall height follows the same rule: the new width of 140 is taken and the
        // face keeps its height.
        win::MoveWindow(combo, 10, 40, 140, 110, true);
        win::GetWindowRect(combo, &rect);
        EXPECT_EQ(rect.Height(), face) << style;
        EXPECT_EQ(rect.Width(), 140) << style;
        win::MoveWindow(combo, 10, 40, 140, 18, true);  // a lower face is left as it is
        win::GetWindowRect(combo, &rect);
        EXPECT_EQ(rect.Height(), 18) << style;
        win::DestroyWindow(combo);
    }
}

TEST_F(ComboBoxTest, ThePopupListAndTheArrowKeysChoose) {
    win::HWND combo = Make("ComboBox", "", CBS_DROPDOWNLIST, {10, 10, 150, 32}, 6);
    for (const char* text : {"red", "green", "blue"})
        win::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    Click(combo);
    ASSERT_EQ(win::SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    // The list opens below the combo: the third entry.
    win::RECT rect;
    win::GetWindowRect(combo, &rect);
    // The list is a window of its own, so it is looked up by a screen point five pixels under the
    // combo's lower edge.
    win::HWND list = win::WindowFromPoint({rect.left + 10, rect.bottom + 5});
    ASSERT_NE(list, nullptr);
    win::RECT listRect;
    win::GetWindowRect(list, &listRect);
    // Without its two border pixels the list is three equal rows, and 5/6 of that height is the
    // middle of the third. With 60 inner pixels the third row runs from 40 to 60 and the pointer
    // lands at 50.
    win::InjectMouseMove({listRect.left + 10, listRect.top + 1 + (listRect.Height() - 2) * 5 / 6});
    Pump();
    Button(true);
    Button(false);
    EXPECT_EQ(win::SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(win::SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    // The list is closed by now, so Up changes the selection directly, from 2 to 1.
    Press(win::VK_UP);
    EXPECT_EQ(win::SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    // The close is reported before the new selection. The last CBN_SELCHANGE belongs to the Up
    // key.
    EXPECT_EQ(sent, (std::vector<Sent>{{win::WM_COMMAND, 6, CBN_SETFOCUS},
                                       {win::WM_COMMAND, 6, CBN_DROPDOWN},
                                       {win::WM_COMMAND, 6, CBN_CLOSEUP},
                                       {win::WM_COMMAND, 6, CBN_SELCHANGE},
                                       {win::WM_COMMAND, 6, CBN_SELCHANGE}}));
}

using TreeTest = ControlTest;

// Sends the address of a local structure, which is enough because SendMessage returns after the
// tree has handled it. The answer is the new item's handle, used as a parent for children.
// TVI_LAST keeps siblings in the order of the calls, and the expected rows depend on that.
HTREEITEM Insert(win::HWND tree, const char* text, HTREEITEM parent, LPARAM data) {
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = text;
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(win::SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

TEST_F(TreeTest, HitTestFindsTheRowAndSelectionNotifies) {
    win::HWND tree = Make("SysTreeView32", "", TVS_HASBUTTONS | TVS_LINESATROOT | TVS_FULLROWSELECT, {10, 10, 210, 160}, 8);
    // With rows of 20 pixels, hats covers y 0 to 19, shoes 20 to 39 and, once shoes is expanded,
    // boots 40 to 59.
    win::SendMessage(tree, TVM_SETITEMHEIGHT, 20, 0);
    HTREEITEM hats = Insert(tree, "hats", TVI_ROOT, 1);
    HTREEITEM shoes = Insert(tree, "shoes", TVI_ROOT, 2);
    HTREEITEM boots = Insert(tree, "boots", shoes, 3);
    TVHITTESTINFO hit;
    hit.pt = {25, 25};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(win::SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), shoes);
    EXPECT_TRUE(hit.flags & TVHT_ONITEM);
    // y = 45 is in the third row. It hits nothing while shoes is collapsed, and the same point
    // finds boots after the expansion.
    hit.pt = {60, 45};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(win::SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), nullptr);
    win::SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(shoes));
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(win::SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), boots);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(win::SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(shoes))), boots);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(win::SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(hats))), shoes);
    win::RECT rect{};
    // TVM_GETITEMRECT reads the item's handle from the first bytes of the rectangle that it then
    // overwrites with the answer, so the handle has to be copied in first.
    std::memcpy(static_cast<void*>(&rect), &boots, sizeof(boots));
    // The 0 asks for the whole row instead of the text's part; hence the width of 200 below.
    ASSERT_EQ(win::SendMessage(tree, TVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rect)), 1);
    EXPECT_EQ(rect, (win::RECT{0, 40, 200, 60}));
    sent.clear();
    Click(tree, 100, 45);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(win::SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), boots);
    // The change is announced before it happens and again afterwards; the click itself comes last.
    EXPECT_EQ(sent, (std::vector<Sent>{{WM_NOTIFY, 8, TVN_SELCHANGING}, {WM_NOTIFY, 8, TVN_SELCHANGED}, {WM_NOTIFY, 8, NM_CLICK}}));
}

TEST_F(TreeTest, CustomDrawStagesReachTheParentInOrderWithTheItemRectangle) {
    win::HWND tree = Make("SysTreeView32", "", TVS_FULLROWSELECT, {10, 10, 210, 160}, 8);
    win::SendMessage(tree, TVM_SETITEMHEIGHT, 20, 0);
    HTREEITEM first = Insert(tree, "first", TVI_ROOT, 1);
    HTREEITEM second = Insert(tree, "second", TVI_ROOT, 2);
    struct Stage {
        DWORD stage;
        uintptr_t item;
        win::RECT rect;
        bool operator==(const Stage&) const = default;
    };
    // Static so that the lambda can reach it without a capture, and therefore emptied at the start
    // of each run.
    static std::vector<Stage> stages;
    stages.clear();
    onNotify = [](NMHDR* header) -> LRESULT {
        if (header->code != NM_CUSTOMDRAW) return 0;
        auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
        stages.push_back({draw->nmcd.dwDrawStage, draw->nmcd.dwItemSpec, draw->nmcd.rc});
        // This answer asks the tree to report each item; without it the stages would end after the
        // first.
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            // The parent paints the row itself. CDRF_SKIPDEFAULT keeps the tree from drawing over
            // it, and CDRF_NOTIFYPOSTPAINT asks for the stage after the item.
            static_cast<gdi::Dc*>(draw->nmcd.hdc)->FillSolidRect(draw->nmcd.rc, win::RGB(255, 0, 255));
            return CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT;
        }
        return CDRF_DODEFAULT;
    };
    // Reading the pixels makes the tree paint, which fills stages, so it has to come before the
    // comparison.
    const std::vector<uint32_t> pixels = Pixels(tree);
    const auto a = reinterpret_cast<uintptr_t>(first);
    const auto b = reinterpret_cast<uintptr_t>(second);
    // An item's two stages come together before the next item starts. The stage for the whole
    // control names no item and has the full client area, 200 by 150.
    EXPECT_EQ(stages, (std::vector<Stage>{{CDDS_PREPAINT, 0, {0, 0, 200, 150}},
                                          {CDDS_ITEMPREPAINT, a, {0, 0, 200, 20}},
                                          {CDDS_ITEMPOSTPAINT, a, {0, 0, 200, 20}},
                                          {CDDS_ITEMPREPAINT, b, {0, 20, 200, 40}},
                                          {CDDS_ITEMPOSTPAINT, b, {0, 20, 200, 40}}}));
    // Two rows of 200 by 20 pixels, 8000 in all, show the parent's colour untouched.
    EXPECT_EQ(CountColour(pixels, win::RGB(255, 0, 255)), 200U * 40U);
}

}  // namespace

namespace {

using ToolTipTest = ControlTest;

TEST_F(ToolTipTest, ShowsItsTextAfterTheDelayAndHidesWhenTheMouseLeaves) {
    // The clock moves only when a step advances it, so the delays are exact and nothing waits.
    // Static, so that the time source can read it without a capture.
    static win::DWORD now = 1000;
    win::SetTimeSource([] { return now; });
    win::HWND tool = Make("Button", "tool", BS_PUSHBUTTON, {20, 20, 120, 50}, 3);
    win::HWND tip = win::CreateWindowEx(win::WS_EX_TOPMOST, "tooltips_class32", "", win::WS_POPUP | TTS_ALWAYSTIP, 0, 0,
                                        0, 0, parent, 0, nullptr);
    TOOLINFO info;
    // TTF_IDISHWND says that uId is the tool's window handle. TTF_SUBCLASS lets the tip follow the
    // tool's mouse messages itself, so the test relays none.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = parent;
    info.uId = reinterpret_cast<uintptr_t>(tool);
    info.lpszText = "press me";
    ASSERT_EQ(win::SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)), 1);
    // An automatic time of 100 sets the first delay to 100 and the time on show to ten times that,
    // 1000.
    win::SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 100);
    struct Step {
        int moveToX;  // in the parent; 0: stay
        win::DWORD advance;
        bool shown;
    };
    // After entering, 99 ms is too early and 99 + 2 = 101 shows the tip; moving within the tool
    // keeps it. On the second visit it shows after 101 ms, is still there 999 ms later and goes at
    // 1000.
    const Step steps[] = {{60, 0, false}, {0, 99, false}, {0, 2, true}, {70, 0, true},
                          {300, 0, false},  // left the tool
                          {60, 101, true}, {0, 999, true}, {0, 1, false}};  // auto-pop after 10 t
    for (const Step& step : steps) {
        // MoveTo pumps before the clock advances, so the delay counts from the moment of entry.
        if (step.moveToX) MoveTo(parent, step.moveToX, 30);
        now += step.advance;
        Pump();
        EXPECT_EQ(win::IsWindowVisible(tip), step.shown) << step.moveToX << " +" << step.advance;
    }
    win::RECT rect;
    win::GetWindowRect(tip, &rect);
    // The tip keeps the rectangle of its last showing: its left edge at the pointer's x, 60, and
    // its top below the pointer's y, 30.
    EXPECT_EQ(rect.left, 60);
    EXPECT_GT(rect.top, 30);
    // The text belongs to the tool's entry; the tip's own window text stays empty.
    EXPECT_EQ(win::GetWindowText(tip), "");
    // Takes the test's clock away, since it would stand still for the tests that follow.
    win::SetTimeSource({});
}

}  // namespace
