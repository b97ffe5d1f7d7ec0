/*
 * Checks the text controls: text broken into lines, an edit that chooses its own colours, and
 * links that run a command. Tests with windows share a popup parent at (100, 100) on a headless
 * display and place their controls relative to it. Commands that need no window are executed
 * directly, with a lambda, a prompt hook and an event handler taking the place of the address
 * opener, the prompt box and the chat side.
 */
#include <gtest/gtest.h>

#include "library/client/ui/HyperStatic.h"
#include "library/client/ui/MultiStatic.h"
#include "library/client/ui/SkinEdit.h"
#include "platform/gdi/Image.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/UEC.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/MessagePump.h"

namespace {

using tavlin::MultiStatic;
using Lines = std::vector<std::string>;

TEST(MultiStaticBreak, BreaksByBytesWithoutCuttingCharacters) {
    // A Chinese character counts as two towards the width, although it takes three bytes in these
    // strings: five fill a width of 10 and the sixth starts a new line. A character that would
    // cross the limit moves on whole, as 积 does after nine letters (9 + 2 = 11). A width of 1 acts
    // like 2, so one whole character fits. Each newline ends a line, so two newlines give three
    // empty lines, and empty text gives one.
    const struct {
        std::string text;
        int32_t width;
        Lines lines;
    } cases[] = {
        {"abcdefghijklmno", 10, {"abcdefghij", "klmno"}},
        {"abcdefghi积", 10, {"abcdefghi", "积"}},
        {"一二三四五", 10, {"一二三四五"}},
        {"一二三四五六", 10, {"一二三四五", "六"}},
        {"\n\n", 10, {"", "", ""}},
        {"ab\ncd", 10, {"ab", "cd"}},
        {"", 10, {""}},
        {"abc", 1, {"ab", "c"}},
        {"积分", 1, {"积", "分"}},
    };
    for (const auto& c : cases) EXPECT_EQ(MultiStatic::BreakLines(c.text, c.width), c.lines) << c.text;
}

class TextControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        // Controls are placed relative to this corner: a child at (10, 10) appears on the screen
        // at (110, 110).
        ASSERT_TRUE(mParent.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {100, 100, 400, 400}, nullptr, 0));
    }
    void TearDown() override { mParent.DestroyWindow(); }
    ui::Wnd mParent;
};

TEST_F(TextControlsTest, MultiStaticShowsLinesAndHidesTheUnused) {
    MultiStatic text;
    ASSERT_TRUE(text.Create(3, win::WS_CHILD | win::WS_VISIBLE, {0, 0, 120, 60}, &mParent, 9, 0, 0));
    ASSERT_EQ(text.GetLines().size(), 3U);
    // The control's height is shared evenly among its lines: 60 / 3 = 20.
    EXPECT_EQ(text.GetLines()[2]->GetWindowRect().Height(), 20);
    text.SetText("abcdefghijklmnopqrstuvwxyz0123456789");
    // The 36 characters break into tens: a to j, k to t, then u to 3. The last six have no line
    // left to go to.
    EXPECT_EQ(text.GetLines()[2]->GetWindowText(), "uvwxyz0123");
    text.SetText("short");
    EXPECT_EQ(text.GetLines()[0]->GetWindowText(), "short");
    EXPECT_TRUE(text.GetLines()[0]->IsWindowVisible());
    // A shorter text must also empty and hide the lines it no longer needs, or parts of the long
    // text would stay on show.
    EXPECT_EQ(text.GetLines()[1]->GetWindowText(), "");
    EXPECT_FALSE(text.GetLines()[1]->IsWindowVisible());
    EXPECT_FALSE(text.GetLines()[2]->IsWindowVisible());
    text.SetCenteredText("mid");
    // With three lines the centred text goes to the middle one, and the first, which held "short",
    // is emptied.
    EXPECT_EQ(text.GetLines()[1]->GetWindowText(), "mid");
    EXPECT_EQ(text.GetLines()[0]->GetWindowText(), "");
    text.DestroyWindow();
}

TEST_F(TextControlsTest, SkinEditAnswersItsOwnColours) {
    tavlin::SkinEdit edit;
    ASSERT_TRUE(edit.Create(win::WS_VISIBLE, {0, 0, 100, 20}, &mParent, 3, 29, 80));
    gdi::Image image;
    image.Create(4, -4, 32);
    gdi::Dc* dc = image.GetDC();
    // Sets a known colour that is not black. SetTextColor returns the previous colour, so the 0
    // read back below proves that the edit's answer changed it.
    dc->SetTextColor(gdi::Rgb(1, 2, 3));
    // An edit asks its parent for colours with WM_CTLCOLOREDIT, so the message goes to the parent,
    // which has to pass it back to the edit. The result is the background brush, and zero would
    // mean none was given.
    const win::LRESULT brush = mParent.SendMessage(ui::WM_CTLCOLOREDIT, reinterpret_cast<win::WPARAM>(dc),
                                                   reinterpret_cast<win::LPARAM>(edit.GetSafeHwnd()));
    EXPECT_NE(brush, 0);
    EXPECT_EQ(dc->SetTextColor(0), 0U);  // no skin manager: black text on black
    image.ReleaseDC();
    tavlin::SearchEdit search;
    EXPECT_TRUE(search.Create({0, 30, 100, 50}, &mParent, 4));
}

class CountingCommand : public tavlin::HyperStaticCommand {
public:
    // The link takes ownership of the command, so the count is kept in the test's own variable and
    // the command holds only a reference to it.
    explicit CountingCommand(int& runs) : mRuns(runs) {}
    void Execute() override { ++mRuns; }

private:
    int& mRuns;
};

TEST_F(TextControlsTest, ALinkRunsItsCommandOncePerPress) {
    int runs = 0;
    tavlin::HyperStatic link;
    ASSERT_TRUE(link.Create("link", ui::SS_NOTIFY | win::WS_VISIBLE, {10, 10, 110, 30}, &mParent));
    link.SetCommand(std::make_unique<CountingCommand>(runs));
    // The link covers (110, 110) to (210, 130) on the screen, so this point lies inside it.
    win::InjectMouseMove({150, 115});
    for (int press = 0; press < 3; ++press) {  // a click, then a double click
        win::InjectMouseButton(win::MouseButton::Left, true);
        win::InjectMouseButton(win::MouseButton::Left, false);
        tavlin::test::PumpMessages();
    }
    // Each of the three presses counts, including the one that arrives as a double click.
    EXPECT_EQ(runs, 3);
    tavlin::IntroStatic intro;
    ASSERT_TRUE(intro.Create("intro", ui::SS_NOTIFY | win::WS_VISIBLE, {10, 40, 110, 60}, &mParent));
    intro.SetCommand(std::make_unique<CountingCommand>(runs));
    // The same command on an IntroStatic does not run on a button press, so the count stays at 3.
    // SendMessage delivers at once, so no pumping is needed.
    intro.SendMessage(win::WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(runs, 3);
}

TEST(HyperStaticUrlCmd, OpensOnlyWebAddresses) {
    std::vector<std::string> opened;
    auto opener = [&](const std::string& address) {
        opened.push_back(address);
        return true;
    };
    // Only the http and https addresses reach the opener, in the order given. The file and
    // javascript schemes and the text that looks like a command-line option are dropped without a
    // call.
    for (const char* address : {"https://host/x", "file:///etc/passwd", "-x", "javascript:x", "http://a/b"}) {
        tavlin::HyperStaticUrlCmd(address, opener).Execute();
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://host/x", "http://a/b"}));
}

class ChatAnswerer : public tavlin::IEventHandler {
public:
    bool chatting = false;
    std::vector<std::string> events;
    void Handle(tavlin::Event* event) override {
        // The event carries pointers to the sender's variables: the first star opens the holder
        // that Get returns, the second follows the stored pointer. The handler answers "is
        // chatting" by writing through such a pointer, and the command reads that answer before it
        // decides what to do.
        const int32_t member = **event->GetUserData().Get<int32_t*>();
        if (event->GetCode() == tavlin::UEC::IsFriendChating) {
            **event->GetPayload3().Get<bool*>() = chatting;
            events.push_back("is " + std::to_string(member));
        } else if (event->GetCode() == tavlin::UEC::QueryChatReq) {
            events.push_back("query " + std::to_string(member) + " " + **event->GetPayload3().Get<std::string*>());
        }
    }
};

class LinkOwner : public tavlin::QueryChatLinkOwner {
public:
    int used = 0;
    void OnLinkUsed() override { ++used; }
};

TEST(HyperStaticQueryChatCmd, PromptsForAnOpenChatAndInvitesOtherwise) {
    tavlin::test::TestApplication app;
    ChatAnswerer answerer;
    app.dispatcher.Register(tavlin::EventType::UserInterface, &answerer);
    int prompts = 0;
    // Takes the place of the real prompt box. The lambda refers to locals of this test, so the
    // hook is cleared before they go out of scope.
    tavlin::Helper::Hooks().promptBox = [&](const std::string&, win::HWND, bool modal, uint32_t milliseconds) {
        EXPECT_TRUE(modal);
        EXPECT_EQ(milliseconds, 1000U);
        ++prompts;
    };
    LinkOwner owner;
    tavlin::HyperStaticQueryChatCmd command(42, "ann", &owner);
    answerer.chatting = true;
    command.Execute();
    EXPECT_EQ(prompts, 1);
    // With a chat already open the command asks and prompts, but sends no query.
    EXPECT_EQ(answerer.events, std::vector<std::string>{"is 42"});
    answerer.chatting = false;
    command.Execute();
    EXPECT_EQ(prompts, 1);
    // Without an open chat it asks again, then sends the query with the member's id and name and
    // shows no prompt.
    EXPECT_EQ(answerer.events, (std::vector<std::string>{"is 42", "is 42", "query 42 ann"}));
    // The owner is told in both cases, whether the link led to a prompt or to a query.
    EXPECT_EQ(owner.used, 2);
    tavlin::Helper::Hooks().promptBox = nullptr;
    app.dispatcher.UnregisterAll(&answerer);
}

}  // namespace
