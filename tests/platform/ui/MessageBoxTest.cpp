/*
 * Runs ui::MessageBox without a window, where a scripted answer or the headless default comes back
 * at once, and with its real modal loop, where the call blocks until something dispatched inside
 * that loop presses a button. For the second kind a test arms a timer on an owner window, or the
 * modal tick, before the call; the callback finds the box and sends it keys or a WM_COMMAND. The
 * timer callbacks are lambdas without captures, so they hand their findings back through static
 * variables.
 */
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <string>

#include "platform/ui/StringTable.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

class MessageBoxTest : public UiTest {};

TEST_F(MessageBoxTest, ScriptedAnswersComeBackAsTheButtonsId) {
    std::vector<uint32_t> asked;
    // Captured by reference below, so assigning a new value changes the next reply.
    intptr_t answer = ui::IDCANCEL;
    ui::SetModalAnswerer([&](uint32_t id) -> std::optional<intptr_t> {
        asked.push_back(id);
        return answer;
    });
    EXPECT_EQ(ui::MessageBox(nullptr, "Save?", "tavlin", ui::MB_OKCANCEL | ui::MB_ICONQUESTION), ui::IDCANCEL);
    answer = ui::IDNO;
    EXPECT_EQ(ui::MessageBox(nullptr, "Really?", "tavlin", ui::MB_YESNO), ui::IDNO);
    // Both boxes ask under the same template id; an answerer cannot tell them apart by it.
    EXPECT_EQ(asked, (std::vector<uint32_t>{ui::kMessageBoxTemplateId, ui::kMessageBoxTemplateId}));
}

TEST_F(MessageBoxTest, AHeadlessBoxOfOnlyOkAnswersOk) {
    // With neither loop nor answerer a box is normally cancelled, but OK is the only answer a
    // plain box offers.
    EXPECT_EQ(ui::MessageBox(nullptr, "Done", "tavlin"), ui::IDOK);
    EXPECT_EQ(ui::MessageBox(nullptr, "Go on?", "tavlin", ui::MB_OKCANCEL), ui::IDCANCEL);
}

TEST_F(MessageBoxTest, RunsCentredOverItsOwnerAndEndsWithTheButtonPressed) {
    ui::SetHeadlessModalLoops(true);
    win::HWND owner = win::CreateWindowEx(0, ui::AfxRegisterWndClass(0), "owner", win::WS_POPUP | win::WS_VISIBLE, 100,
                                          50, 400, 300, nullptr, 0, nullptr);
    static win::RECT boxRect;
    // Once the box is up: note where it is and press Tab (to No) and Enter.
    win::SetTimer(owner, 1, 1, [](win::HWND hwnd, win::UINT, uintptr_t, win::DWORD) {
        // Timers repeat, so each callback stops its own first and acts only once.
        win::KillTimer(hwnd, 1);
        win::HWND box = win::GetActiveWindow();
        win::GetWindowRect(box, &boxRect);
        win::InjectKey(win::VK_TAB, true);
        win::InjectKey(win::VK_TAB, false);
        win::InjectKey(win::VK_RETURN, true, U'\r');
        win::InjectKey(win::VK_RETURN, false);
    });
    EXPECT_EQ(ui::MessageBox(owner, "Keep the new look?", "tavlin", ui::MB_YESNO | ui::MB_ICONQUESTION), ui::IDNO);
    // The owner's centre is 100 + 400 / 2 = 300 across and 50 + 300 / 2 = 200 down. The tolerance
    // of 1 covers the halving of odd sizes.
    EXPECT_NEAR(boxRect.left + boxRect.Width() / 2, 300, 1);
    EXPECT_NEAR(boxRect.top + boxRect.Height() / 2, 200, 1);
}

// The box loses the activation and gets it back (a window manager focusing it a moment after it
// shows): Tab and Enter go on from the button that had the focus.
int AnswerAfterRefocus(win::UINT type, int tabs) {
    // Assigned in a separate statement because a static's initialiser would run on the first call
    // only.
    static int pressTabs;
    pressTabs = tabs;
    win::HWND owner = win::CreateWindowEx(0, ui::AfxRegisterWndClass(0), "owner", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                                          100, 100, nullptr, 0, nullptr);
    win::SetTimer(owner, 1, 1, [](win::HWND hwnd, win::UINT, uintptr_t, win::DWORD) {
        win::KillTimer(hwnd, 1);
        win::HWND box = win::GetActiveWindow();
        win::SetActiveWindow(nullptr);
        // The focus is dropped along with the activation, but only the activation is given back.
        // The box itself has to return the focus to the button that had it.
        win::SetFocus(nullptr);
        win::SetActiveWindow(box);
        for (int i = 0; i < pressTabs; ++i) {
            win::InjectKey(win::VK_TAB, true, U'\t');
            win::InjectKey(win::VK_TAB, false);
        }
        win::InjectKey(win::VK_RETURN, true, U'\r');
        win::InjectKey(win::VK_RETURN, false);
    });
    const int answer = ui::MessageBox(owner, "Keep the new look?", "tavlin", type);
    win::DestroyWindow(owner);
    return answer;
}

TEST_F(MessageBoxTest, TabMovesOneButtonOnAfterTheBoxIsActivatedAgain) {
    ui::SetHeadlessModalLoops(true);
    // Starting from Yes, one Tab reaches No, two reach Cancel, and three wrap round to Yes.
    EXPECT_EQ(AnswerAfterRefocus(ui::MB_YESNO, 1), ui::IDNO);
    EXPECT_EQ(AnswerAfterRefocus(ui::MB_YESNOCANCEL, 2), ui::IDCANCEL);
    EXPECT_EQ(AnswerAfterRefocus(ui::MB_YESNOCANCEL, 3), ui::IDYES);
}

TEST_F(MessageBoxTest, TheProgramTicksOnWhileABoxIsOpenAndNotAfter) {
    ui::SetHeadlessModalLoops(true);
    win::HWND owner = win::CreateWindowEx(0, ui::AfxRegisterWndClass(0), "owner", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                                          100, 100, nullptr, 0, nullptr);
    static int ticks;
    ticks = 0;
    // The second tick opens a box of its own, answered by the fifth (one timer for both loops); the
    // eighth answers the first box.
    ui::SetModalTick(
        [] {
            // The copy matters because the inner box keeps raising ticks while this call waits.
            // Back from it, tick is still 2; reading ticks would give 5 and post a second OK,
            // which would end the outer box too early.
            const int tick = ++ticks;
            if (tick == 2) {
                // This call blocks inside tick 2. Ticks 3 to 5 arrive from the inner loop, and the
                // fifth posts OK to the box that is active then, the inner one.
                EXPECT_EQ(ui::MessageBox(nullptr, "Inner", "tavlin", ui::MB_OK), ui::IDOK);
                EXPECT_EQ(ticks, 5);
            }
            if (tick == 5 || tick == 8) win::PostMessage(win::GetActiveWindow(), win::WM_COMMAND, ui::IDOK, 0);
        },
        10);
    EXPECT_EQ(ui::MessageBox(owner, "Upload failed", "tavlin", ui::MB_OK | ui::MB_ICONERROR), ui::IDOK);
    // Not an exact count, since another tick may come between the posted answer and the end of the
    // loop.
    EXPECT_GE(ticks, 8);
    const int afterwards = ticks;
    // A timer of ten tick periods: a tick still set would be due before it and come in the same pump.
    static bool waited;
    waited = false;
    win::SetTimer(owner, 2, 100, [](win::HWND hwnd, win::UINT, uintptr_t, win::DWORD) {
        win::KillTimer(hwnd, 2);
        waited = true;
    });
    ASSERT_TRUE(tavlin::test::PumpUntil([] { return waited; }));
    EXPECT_EQ(ticks, afterwards) << "the tick goes on after the box";
}

TEST_F(MessageBoxTest, TextTallerThanTheScreenIsCutWithAnEllipsis) {
    ui::SetHeadlessModalLoops(true);
    // Grows to at least a megabyte (1 << 20 bytes). The running size in each line makes the lines
    // differ, so the comparison at the end would notice skipped or shifted text.
    std::string text;
    while (text.size() < (1u << 20)) text += "A long notice line " + std::to_string(text.size()) + " 中文\n";
    static win::RECT boxRect;
    static std::string shown;
    win::HWND owner = win::CreateWindowEx(0, ui::AfxRegisterWndClass(0), "owner", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                                          100, 100, nullptr, 0, nullptr);
    win::SetTimer(owner, 1, 1, [](win::HWND hwnd, win::UINT, uintptr_t, win::DWORD) {
        win::KillTimer(hwnd, 1);
        win::HWND box = win::GetActiveWindow();
        win::GetWindowRect(box, &boxRect);
        // Walks the box's children to find the static control, whose text is the message as shown.
        for (win::HWND child = win::GetWindow(box, win::GW_CHILD); child; child = win::GetWindow(child, win::GW_HWNDNEXT))
            if (win::GetClassName(child) == "Static") shown = win::GetWindowText(child);
        win::PostMessage(box, win::WM_COMMAND, ui::IDOK, 0);
    });
    EXPECT_EQ(ui::MessageBox(owner, text, "tavlin"), ui::IDOK);
    // The upper bound shows that the text was cut to fit, the lower one that the box still uses
    // much of the height.
    EXPECT_LE(boxRect.Height(), 480);
    EXPECT_GT(boxRect.Height(), 240);
    ASSERT_GT(shown.size(), 100u);
    EXPECT_LT(shown.size(), 16384u);
    // The ellipsis takes three bytes in UTF-8. Everything before it has to be an unchanged
    // beginning of the full text.
    EXPECT_EQ(shown.substr(shown.size() - 3), "…");
    EXPECT_EQ(text.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
}

// Under Chinese the box is Chinese as a whole: its buttons and the caption of an empty one.
TEST_F(MessageBoxTest, ButtonsAndCaptionFollowTheProgramsLanguage) {
    ui::SetHeadlessModalLoops(true);
    static std::vector<std::string> texts;
    win::HWND owner = win::CreateWindowEx(0, ui::AfxRegisterWndClass(0), "owner", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                                          100, 100, nullptr, 0, nullptr);
    // Shows one box of the given type and returns its caption first, followed by its button texts
    // in sorted order.
    const auto shownTexts = [&](ui::UINT type) {
        texts.clear();
        win::SetTimer(owner, 1, 1, [](win::HWND hwnd, win::UINT, uintptr_t, win::DWORD) {
            win::KillTimer(hwnd, 1);
            // The box of this text (other tests' windows may still be up).
            for (win::HWND box : win::GetTopLevelWindows()) {
                std::vector<std::string> shown{win::GetWindowText(box)};
                bool ours = false;
                for (win::HWND child = win::GetWindow(box, win::GW_CHILD); child; child = win::GetWindow(child, win::GW_HWNDNEXT)) {
                    if (win::GetClassName(child) == "Button") shown.push_back(win::GetWindowText(child));
                    ours = ours || win::GetWindowText(child) == "上传失败, 请重试";
                }
                if (!ours) continue;
                texts = shown;
                // Cancel has to close the box that offers only OK as well, otherwise the
                // MessageBox call would never return.
                win::PostMessage(box, win::WM_COMMAND, ui::IDCANCEL, 0);
            }
        });
        ui::MessageBox(owner, "上传失败, 请重试", "", type);
        // Guards the + 1, which would step past the end of an empty vector if no box was found.
        if (!texts.empty()) std::sort(texts.begin() + 1, texts.end());  // the caption, then the buttons in order of text
        return texts;
    };
    // The language setting is shared, so the one found here is put back at the end.
    const uint16_t language = ui::GetStringLanguage();
    ui::SetStringLanguage(ui::kLanguageChinese);
    EXPECT_EQ(shownTexts(ui::MB_OK), (std::vector<std::string>{"错误", "确定"}));
    // Sorting compares bytes, hence cancel, no, yes and not the order on screen.
    EXPECT_EQ(shownTexts(ui::MB_YESNOCANCEL), (std::vector<std::string>{"错误", "取消(&C)", "否(&N)", "是(&Y)"}));
    ui::SetStringLanguage(ui::kLanguageEnglish);
    EXPECT_EQ(shownTexts(ui::MB_OK), (std::vector<std::string>{"Error", "OK"}));
    ui::SetStringLanguage(language);
    win::DestroyWindow(owner);
}

}  // namespace
