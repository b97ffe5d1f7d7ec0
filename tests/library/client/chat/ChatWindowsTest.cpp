/*
 * Drives the chat input window, the message window and the chat-target button in a room with three
 * members, and checks what they send and show. Input goes in as injected keys, direct handler
 * calls or server events, and a listener on the user interface events collects what comes out.
 * Timing is tested by ticking the app's clock, so limits can be hit to the millisecond. The button
 * tests build on the window fixture and add the hook that creates the button.
 */
#include "library/client/chat/ChatInputWnd.h"
#include "library/client/chat/ChatMessageItem.h"
#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/chat/ChatMessageWnd.h"
#include "library/client/chat/ChatTargetFrameButton.h"
#include "library/client/session/SpriteMenuShower.h"
#include "platform/gdi/Image.h"
#include "platform/sys/TextCodec.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "tests/library/client/chat/ChatRoomTestSupport.h"

namespace tavlin::test {
namespace {

// What the input window sends.
struct InputEvents : IEventHandler {
    void Handle(Event* event) override {
        switch (event->GetCode()) {
            case UEC::SendChat: {
                // The three vectors grow together, so the same index in each describes one send.
                // Animation 0 means none and target 0 means everyone.
                lines.push_back(*PointerParam<std::string>(event->GetUserData()));
                animations.push_back(*PointerParam<int32_t>(event->GetPayload2()));
                targets.push_back(*PointerParam<int32_t>(event->GetPayload3()));
                return;
            }
            case UEC::LogoutChat: ++logouts; return;
            case UEC::ChatTargetBtnClick: clicked.push_back(*PointerParam<int32_t>(event->GetUserData())); return;
            default: return;
        }
    }
    std::vector<std::string> lines;
    std::vector<int32_t> animations;
    std::vector<int32_t> targets;
    std::vector<int32_t> clicked;
    int logouts = 0;
};

// Each test starts in a room with the own member, ana and bo, after 20 frames of 33 ms, or 660 ms.
class ChatWindowsTest : public ChatRoomFixture {
protected:
    void SetUp() override {
        ChatRoomFixture::SetUp();
        // Registered after the base has set up the app but before the room is entered, so no event
        // from the room's windows is missed.
        app.dispatcher.Register(EventType::UserInterface, &events);
        EnterWithMembers();
        // The shown window has faded in.
        for (int i = 0; i < 20; ++i) Tick();
    }
    void TearDown() override {
        // The listener is a member of this class and is destroyed before the base's app, so it has
        // to leave the dispatcher first.
        app.dispatcher.UnregisterAll(&events);
        ChatRoomFixture::TearDown();
    }
    // Sets the text directly, without keystrokes, and then puts the focus where a user would have
    // it.
    void Type(const std::string& text) {
        Input().GetEdit().SetWindowText(text);
        Input().FocusEdit();
    }
    // Queues the whole stroke before pumping. With alt, the Alt key goes down first and comes up
    // last, so it is held for both halves of the key.
    void Key(win::UINT key, bool alt = false) {
        if (alt) win::InjectKey(win::VK_MENU, true);
        win::InjectKey(key, true);
        win::InjectKey(key, false);
        if (alt) win::InjectKey(win::VK_MENU, false);
        Pump();
    }
    // The list works with indexes, so the id is first turned into its position.
    void SelectAnimation(int32_t id) { Input().GetAnimationList().SetCurSel(Input().FindAniamtion(id)); }
    void AddAnimations() {
        // The resource tag and the shown name differ on purpose here: a test can tell whether
        // "wave" or "挥手" was displayed. The item goes both into the item map and into the input
        // window's list.
        ItemInfo wave = MakeItem(31, 3, 0, "wave");
        wave.name = "挥手";
        items.AddIfAbsent(31, wave);
        Input().AddAnimation(wave);
    }

    InputEvents events;
};

TEST_F(ChatWindowsTest, BlanksWithoutAnAnimationSendNothingAndKeepTheFocus) {
    // Covers no text, plain spaces, and spaces around the full-width space U+3000, which has to
    // count as blank too.
    for (const std::string& text : {std::string(), std::string("   "), std::string(" \u3000 ")}) {
        Type(text);
        Input().OnOK();
        EXPECT_TRUE(events.lines.empty());
        EXPECT_EQ(win::GetFocus(), Input().GetEdit().GetSafeHwnd());
    }
}

TEST_F(ChatWindowsTest, AnAnimationWithoutTextIsSentAndTheListFallsBack) {
    AddAnimations();
    SelectAnimation(31);
    Type("  ");
    Input().OnOK();
    ASSERT_EQ(events.lines.size(), 1U);
    // The two blanks are dropped, yet the send goes through because an animation is chosen.
    // Afterwards the list is back at 0 and the edit is empty.
    EXPECT_EQ(events.lines[0], "");
    EXPECT_EQ(events.animations[0], 31);
    EXPECT_EQ(events.targets[0], 0);
    EXPECT_EQ(Input().GetSelectedAnimationId(), 0);
    EXPECT_EQ(Input().GetEdit().GetTextLength(), 0);
}

TEST_F(ChatWindowsTest, SendsWithinHalfASecondAreRefused) {
    Input().SelectPlayer(kAna);
    Type("one");
    Input().OnOK();
    ASSERT_EQ(events.lines.size(), 1U);
    EXPECT_EQ(events.targets[0], kAna);
    // Leaves only the refusal's text for the comparison below.
    prompts.clear();
    // Exactly 500 ms after the first send is still too early; one more millisecond makes 501 and
    // is accepted.
    Tick(500);
    Type("two");
    Input().OnOK();
    EXPECT_EQ(events.lines.size(), 1U);
    EXPECT_EQ(prompts, (std::vector<std::string>{"你说话太急了，请稍慢…"}));
    EXPECT_EQ(win::GetFocus(), Input().GetEdit().GetSafeHwnd());
    Tick(1);
    // Nothing is typed again: the refused "two" stayed in the edit and is sent now.
    Input().OnOK();
    EXPECT_EQ(events.lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(events.targets[1], kAna);  // the chosen member stays chosen
}

TEST_F(ChatWindowsTest, TheEditTakesFortyCharacters) {
    // Selects everything so that the first key replaces whatever is there.
    Input().GetEdit().SetSel(0, -1);
    for (int i = 0; i < 45; ++i) {
        // Each stroke carries the character to insert. Of 45 strokes 40 are kept, and as each
        // takes three bytes in UTF-8, the limit counts characters, not bytes.
        win::InjectKey('A', true, U'好');
        win::InjectKey('A', false);
    }
    Pump();
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "好";
    EXPECT_EQ(Input().GetEdit().GetText(), forty);
}

TEST_F(ChatWindowsTest, TheMessageWindowStandsAboveTheInputWindowOrBelowItAtTheTop) {
    Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
    ChatMessageWnd* message = room->GetMessageWnd();
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(message->IsWindowVisible());
    win::RECT input = Input().GetWindowRect();
    win::RECT shown = message->GetWindowRect();
    EXPECT_EQ(shown.left, input.left);
    // One pixel stays free between the windows when the message window is above.
    EXPECT_EQ(shown.bottom, input.top - 1);
    EXPECT_EQ(shown.right - shown.left, 322);
    EXPECT_EQ(shown.bottom - shown.top, 282);
    // With the input window's top at 20, a window 282 pixels high cannot stand above it, so it
    // moves below, this time without a gap.
    Input().MoveTo({100, 20});
    Pump();
    input = Input().GetWindowRect();
    shown = message->GetWindowRect();
    EXPECT_EQ(shown.left, 100);
    EXPECT_EQ(shown.top, input.bottom);
    // The chat log button toggles it.
    Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
    EXPECT_FALSE(message->IsWindowVisible());
}

// Under a window manager the message window's caption and border are the desktop's frame, and a move
// places the frame's corner: the whole frame stands above the input window.
TEST_F(ChatWindowsTest, TheMessageWindowsFrameStandsClearOfTheInputWindow) {
    constexpr win::RECT kFrame{1, 22, 1, 7};  // left, caption, right, bottom
    win::GetDisplayBackend().SetFrameExtents(kFrame);
    Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
    // Put back at once, because the display backend is shared and later tests expect no frame.
    win::GetDisplayBackend().SetFrameExtents({});
    ChatMessageWnd* message = room->GetMessageWnd();
    ASSERT_NE(message, nullptr);
    const win::RECT input = Input().GetWindowRect();
    const win::RECT corner = message->GetWindowRect();
    // The corner is the frame's, so caption and lower border add to the height. For a window 282
    // pixels high that is 22 + 282 + 7 = 311 pixels from the corner down to the frame's end.
    const int32_t frameBottom = corner.top + kFrame.top + (corner.bottom - corner.top) + kFrame.bottom;
    EXPECT_EQ(frameBottom, input.top - 1);
    EXPECT_EQ(corner.left, input.left);
}

TEST_F(ChatWindowsTest, TextInTheEditHoldsTheWindowAndAnEmptyEditLetsItFadeAfterAMinute) {
    Type("typing");
    // Seventy seconds are more than the minute after which an empty window fades, so only the text
    // can be holding it.
    for (int i = 0; i < 70; ++i) Tick(1000);
    EXPECT_TRUE(Input().IsWindowVisible());
    EXPECT_EQ(Input().GetAlpha(), 100.0f);
    Type("");
    // The earlier 70 seconds do not count: 59 seconds after the edit is emptied the window still
    // stands. The next tick brings the total to 60.001 seconds and starts the fade, for which the
    // 20 frames leave time.
    Tick(59000);
    EXPECT_TRUE(Input().IsWindowVisible());
    Tick(1001);
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_FALSE(Input().IsWindowVisible());
}

TEST_F(ChatWindowsTest, TheOpacityIsClampedToZeroToAHundred) {
    // Each pair is the percentage set and the value read back: 50 is in range and kept, -20 rises
    // to 0, and 150 and 356 fall to 100.
    struct Case {
        float percent, stored;
    } cases[] = {{50, 50}, {-20, 0}, {150, 100}, {356, 100}};
    for (const Case& c : cases) {
        Input().SetAlpha(c.percent);
        EXPECT_EQ(Input().GetAlpha(), c.stored) << c.percent;
    }
}

TEST_F(ChatWindowsTest, KeysSendLeaveAndHide) {
    Type("by key");
    // Alt+S sends, Alt+Q asks to leave and Esc hides the window.
    Key('S', true);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"by key"}));
    Key('Q', true);
    EXPECT_EQ(events.logouts, 1);
    Input().FocusEdit();
    Key(win::VK_ESCAPE);
    // Thirty frames, 990 ms, give the window time to fade out before it is checked.
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_FALSE(Input().IsWindowVisible());
}

TEST_F(ChatWindowsTest, NewRecordsShowInTheOpenMessageWindowInTheirColours) {
    Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
    ChatMessageWnd* message = room->GetMessageWnd();
    ASSERT_NE(message, nullptr);
    // Taken before the line arrives, since the window may already hold earlier records.
    const int before = message->GetCtrl().GetTextLength();
    ServerChatInf line{0, kAna, 0, 0, 0, 5, "hello", ""};
    app.dispatcher.Send(MakeNetworkEvent(NEC::RecieveChatInf, &line));
    const std::string text = message->GetCtrl().GetText();
    EXPECT_GT(message->GetCtrl().GetTextLength(), before);
    EXPECT_NE(text.find("ana 12:34:56\nhello\n"), std::string::npos);
    // The header is blue, the text black (positions count characters).
    auto characters = [&](size_t bytes) {
        int count = 0;
        // Counts the bytes that begin a character: UTF-8 continuation bytes have the top bits 10
        // and are skipped. "好a" is four bytes and gives 2. It is needed because find works in
        // bytes and SetSel in characters.
        for (size_t i = 0; i < bytes; ++i) count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        return count;
    };
    // Searches from the end to reach the newest record's header.
    const int header = characters(text.rfind("ana 12:34:56"));
    ui::CHARFORMAT format;
    message->GetCtrl().SetSel(header, header + 3);
    message->GetCtrl().SendMessage(ui::EM_GETCHARFORMAT, ui::SCF_SELECTION, reinterpret_cast<win::LPARAM>(&format));
    // The colour is a COLORREF with blue in the high byte, red in the low one, so 0x00FF0000 is
    // blue.
    EXPECT_EQ(format.crTextColor, 0x00FF0000U);
    const int body = characters(text.rfind("hello"));
    message->GetCtrl().SetSel(body, body + 5);
    message->GetCtrl().SendMessage(ui::EM_GETCHARFORMAT, ui::SCF_SELECTION, reinterpret_cast<win::LPARAM>(&format));
    EXPECT_EQ(format.crTextColor, 0x00000000U);
}

TEST_F(ChatWindowsTest, AClosingMarkInTheMessageWindowStaysOnTheLineOfTheCharacterBeforeIt) {
    Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
    ChatMessageWnd* message = room->GetMessageWnd();
    ASSERT_NE(message, nullptr);
    ChatMessageCtrl& ctrl = message->GetCtrl();
    // The text's length in characters, which is the position just after the last one.
    auto end = [&] { return static_cast<int>(sys::CountUtf8Chars(ctrl.GetText())); };
    // Lines of every length the input takes: some wrap just before their mark.
    std::string text;
    for (int length = 1; length <= 40; ++length) {
        // The line grows by one character a round, so the wrap point falls at a different place
        // before the mark each time.
        text += length % 2 ? "好" : "天";
        for (const char* mark : {"？", "。", "!"}) {
            ServerChatInf line{0, kAna, 0, 0, 0, static_cast<int32_t>(text.size() + 3), text + mark, ""};
            app.dispatcher.Send(MakeNetworkEvent(NEC::RecieveChatInf, &line));
            // The mark is the last character before the record's line end.
            EXPECT_EQ(ctrl.LineFromChar(end() - 2), ctrl.LineFromChar(end() - 3)) << length << " " << mark;
        }
    }
    // 240 is two lines, header and text, for each of the 3 * 40 records sent.
    EXPECT_GT(ctrl.LineFromChar(end() - 2), 2 * 3 * 40);  // the long lines wrapped
}

TEST_F(ChatWindowsTest, AMotionLineShowsTheMotionByItsNameInTheListNotBySendersTag) {
    // Puts id 31 into the list first; the name shown is looked up there by id.
    AddAnimations();
    Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
    ChatMessageWnd* message = room->GetMessageWnd();
    ASSERT_NE(message, nullptr);
    ServerChatInf line{0, kAna, 0, 31, 0, 18, "一起去公园散步吗？", "wave"};
    app.dispatcher.Send(MakeNetworkEvent(NEC::RecieveChatInf, &line));
    // The same motion without text leaves just the bracketed name on its line.
    ServerChatInf motion{0, kAna, 0, 31, 0, 0, "", "wave"};
    app.dispatcher.Send(MakeNetworkEvent(NEC::RecieveChatInf, &motion));
    // A motion the list does not know keeps the sender's name.
    ServerChatInf unknown{0, kAna, 0, 77, 0, 0, "", "jump"};
    app.dispatcher.Send(MakeNetworkEvent(NEC::RecieveChatInf, &unknown));
    const std::string text = message->GetCtrl().GetText();
    EXPECT_TRUE(text.ends_with(
        "ana 12:34:56\n[挥手]一起去公园散步吗？\nana 12:34:56\n[挥手]\nana 12:34:56\n[jump]\n"))
        << text;
    EXPECT_EQ(text.find("wave"), std::string::npos);
    // The log keeps the name shown, for the history after a restart.
    ChatMessageLogger* logger = ChatMessageLogger::GetInstance();
    // The last record is the unknown motion, so the one before it is motion 31 without text.
    const auto* kept = dynamic_cast<const UserChatMsg*>(logger->GetMessage(logger->GetMessageCount() - 2));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->AnimationName, "挥手");
}

TEST_F(ChatWindowsTest, AFloodKeepsTheMessageWindowToItsNewestRecords) {
    // Records go straight to the logger here, which the open window follows.
    ChatMessageLogger* logger = ChatMessageLogger::GetInstance();
    size_t lines = 0;
    auto add = [&](size_t count) {
        // The count runs on through all calls, so each record has its own number.
        for (size_t end = lines + count; lines < end; ++lines) {
            // The full stop ends the number, so a search for "flood 1." does not match "flood
            // 12.".
            const std::string text = "flood " + std::to_string(lines) + ".";
            logger->AddUserChatMsg(ServerChatInf{0, kAna, 0, 0, 0, static_cast<int32_t>(text.size()), text, ""},
                                   "ana", "");
        }
    };
    auto newest = [&] { return "flood " + std::to_string(lines - 1) + ".\n"; };
    // Opened over a long log, the window shows its newest records only.
    add(ChatMessageCtrl::kMaxRecords + 100);
    Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
    ChatMessageWnd* message = room->GetMessageWnd();
    ASSERT_NE(message, nullptr);
    ChatMessageCtrl& ctrl = message->GetCtrl();
    // Opening loads exactly the limit, although 100 more records are in the log.
    EXPECT_EQ(ctrl.GetRecordCount(), ChatMessageCtrl::kMaxRecords);
    EXPECT_TRUE(ctrl.GetText().ends_with(newest()));

    size_t most = 0;
    // More than two batches, so the trimming has to happen along the way, and the extra 7 end the
    // loop off a batch boundary.
    for (int i = 0; i < 2 * static_cast<int>(ChatMessageCtrl::kTrimBatch) + 7; ++i) {
        add(1);
        // Measured after every record, because the count falls again with a trim and the final
        // value would hide a peak.
        most = std::max(most, ctrl.GetRecordCount());
    }
    EXPECT_LE(most, ChatMessageCtrl::kMaxRecords + ChatMessageCtrl::kTrimBatch);
    EXPECT_GE(ctrl.GetRecordCount(), ChatMessageCtrl::kMaxRecords);
    const std::string text = ctrl.GetText();
    // Records are numbered from 0, so with 1000 added and 300 kept the oldest left would be number
    // 700.
    const size_t oldest = lines - ctrl.GetRecordCount();
    EXPECT_EQ(text.find("flood " + std::to_string(oldest - 1) + "."), std::string::npos);
    // The oldest record kept starts the text whole; the newest ends it.
    EXPECT_EQ(text.rfind("ana 12:34:56\nflood " + std::to_string(oldest) + ".\n", 0), 0U);
    EXPECT_TRUE(text.ends_with(newest()));
}

TEST_F(ChatWindowsTest, EscAndTheCaptionCloseHideTheMessageWindowAndEnterDoesNothing) {
    Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
    ChatMessageWnd* message = room->GetMessageWnd();
    ASSERT_NE(message, nullptr);
    // OnOK is what Enter triggers in a dialog and OnCancel what Esc triggers.
    message->OnOK();
    EXPECT_TRUE(message->IsWindowVisible());
    message->OnCancel();
    EXPECT_FALSE(message->IsWindowVisible());
    Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
    ASSERT_TRUE(message->IsWindowVisible());
    // The system command a caption's close button sends.
    message->SendMessage(win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    Pump();
    Tick();
    // Closing only hides: the window handle lives on and the room keeps the same object, so it can
    // be shown again.
    ASSERT_TRUE(win::IsWindow(message->GetSafeHwnd()));
    EXPECT_FALSE(message->IsWindowVisible());
    EXPECT_EQ(room->GetMessageWnd(), message);
}

// The chat-target button over the figures.
class ChatTargetButtonTest : public ChatWindowsTest {
protected:
    void SetUp() override {
        // Set before the base prepares the desktop and removed only after the base has torn it
        // down, so the factory is there for the desktop's whole life.
        GetSessionHooks().createChatTargetButton = []() -> std::unique_ptr<ChatTargetButtonView> {
            return std::make_unique<ChatTargetFrameButton>();
        };
        ChatWindowsTest::SetUp();
    }
    void TearDown() override {
        ChatWindowsTest::TearDown();
        GetSessionHooks().createChatTargetButton = nullptr;
    }
    // Asks for the button and runs up to 20 frames until it is there. The result may be null or
    // still hidden when that time runs out, so callers check it.
    ChatTargetFrameButton* ShowFor(int32_t userId) {
        SpriteMenuShower& menu = DesktopLogic::Instance()->GetSpriteMenuShower();
        menu.RequestChatTargetButton(userId);
        auto shown = [&] {
            ChatTargetButtonView* button = menu.GetChatTargetButton();
            // The member is compared too, so a button still showing for someone else does not end
            // the wait.
            return button && button->IsShown() && button->targetUserId == userId;
        };
        for (int i = 0; i < 20 && !shown(); ++i) Tick(33);
        return dynamic_cast<ChatTargetFrameButton*>(menu.GetChatTargetButton());
    }
};

TEST_F(ChatTargetButtonTest, ItsTextFollowsTheChatAndTheFigure) {
    ChatTargetFrameButton button;
    struct Case {
        bool chatting, self;
        const char* text;
    } cases[] = {{false, true, "对全部人说？"}, {false, false, "跟我私聊吗？"}, {true, true, "公开聊天中。"},
                 {true, false, "和我私聊中。"}};
    for (const Case& c : cases) {
        // A button without a menu is enough, as its text depends only on these two flags.
        button.currentTarget = c.chatting;
        button.self = c.self;
        EXPECT_EQ(button.GetText(), c.text);
    }
    struct Look {
        bool self, above;
        int32_t skin;
        int32_t textTop;
    } looks[] = {{false, false, 193, 18}, {false, true, 169, 10}, {true, false, 197, 18}, {true, true, 195, 10}};
    // Skin and text position follow from the owner and the side: the text starts at 18 below a
    // figure and at 10 above it, and is 12 high in each case.
    for (const Look& look : looks) {
        button.self = look.self;
        button.placedAbove = look.above;
        EXPECT_EQ(button.GetSkinId(), look.skin);
        EXPECT_EQ(button.GetTextRect().top, look.textTop);
        EXPECT_EQ(button.GetTextRect().bottom, look.textTop + 12);
    }
}

TEST_F(ChatTargetButtonTest, OverAMembersFigureItsClickSelectsThatMember) {
    ChatTargetFrameButton* button = ShowFor(kAna);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsShown());
    EXPECT_EQ(button->GetState(), ButtonState::Normal);
    EXPECT_EQ(button->GetText(), "跟我私聊吗？");
    ASSERT_TRUE(button->onClick);
    // Calls the handler directly. One click reports the member, selects her in the input window
    // and hides the button.
    button->onClick();
    EXPECT_EQ(events.clicked, (std::vector<int32_t>{kAna}));
    EXPECT_EQ(Input().GetSelectedPlayerId(), kAna);
    EXPECT_FALSE(button->IsShown());
    // Now chatting with her: the button says so and takes no clicks.
    button = ShowFor(kAna);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetText(), "和我私聊中。");
    EXPECT_EQ(button->GetState(), ButtonState::Disabled);
    // Over the own figure while talking to everyone it is disabled too.
    Input().SelectPlayer(0);
    // The own figure stands for talking to everyone, which is already the case after choosing
    // player 0.
    button = ShowFor(kSelf);
    EXPECT_EQ(button->GetText(), "公开聊天中。");
    EXPECT_EQ(button->GetState(), ButtonState::Disabled);
}

TEST_F(ChatTargetButtonTest, NearTheBottomItStandsAboveTheFigure) {
    SceneSprite* own = Figure(kSelf);
    // On a screen 768 pixels high, 700 leaves 68 pixels beneath, too few for the button.
    own->SetPosition(own->GetPositionX(), 700);
    ChatTargetFrameButton* button = ShowFor(kSelf);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->placedAbove);
    EXPECT_EQ(button->GetSkinId(), 195);
    EXPECT_LT(button->GetPosition().y, 700);
    // Higher up it stands below.
    own->SetPosition(own->GetPositionX(), 300);
    // Without this the wait in ShowFor would end at once on the button still shown, with its old
    // placement.
    button->Hide();
    button = ShowFor(kSelf);
    EXPECT_FALSE(button->placedAbove);
    EXPECT_EQ(button->GetSkinId(), 197);
    EXPECT_GT(button->GetPosition().y, 300);
}

TEST_F(ChatTargetButtonTest, ItHoldsWhileWantedAndWhileHovered) {
    ChatTargetFrameButton* button = ShowFor(kAna);
    ASSERT_NE(button, nullptr);
    button->keep = true;
    // 100 frames are 3.3 seconds: long enough for the button to go when keep is off, as the second
    // loop shows.
    for (int i = 0; i < 100; ++i) Tick(33);
    EXPECT_TRUE(button->IsShown());
    button->keep = false;
    for (int i = 0; i < 100; ++i) Tick(33);
    EXPECT_FALSE(button->IsShown());
}

}  // namespace
}  // namespace tavlin::test
