/*
 * Checks chat invitations from both sides: the dialogs asking the member, the box counting missed
 * requests, the box waiting for someone else's answer, and the result texts. Tests enter through
 * the session hooks, as the session would, then move the application's clock with ticks or inject
 * mouse and keyboard input. The manager finds windows by the other member's id, while an event
 * recorder and a prompt hook collect what the windows send and show. Boxes are placed on the
 * member's own figure frame by frame, so a tick has to pass before their position is read.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "library/client/chat/ChatHandler.h"
#include "library/client/chat/QueryChatBoxes.h"
#include "library/client/chat/QueryChatDlg.h"
#include "library/client/chat/QueryChatManager.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/gdi/WindowDc.h"
#include "platform/win/Display.h"
#include "tests/support/Pictures.h"
#include "tests/library/client/chat/ChatRoomTestSupport.h"

namespace tavlin::test {
namespace {

// The replies and withdrawals the invitation windows send.
class InvitationRequests : public IEventHandler {
public:
    // Payloads are pointers to the sender's data, so they are copied here while the event is being
    // handled. They are used without a null check, so a sender must fill both fields the code
    // reads.
    void Handle(Event* event) override {
        if (event->GetType() == EventType::Logic && event->GetCode() == LEC::QueryChatRsp) {
            replies.push_back(*PointerParam<ClientQueryChatRsp>(event->GetUserData()));
        }
        if (event->GetType() == EventType::UserInterface && event->GetCode() == UEC::QueryChatReq) {
            invited.emplace_back(*PointerParam<int32_t>(event->GetUserData()),
                                 *PointerParam<std::string>(event->GetPayload3()));
        }
        if (event->GetType() == EventType::UserInterface && event->GetCode() == UEC::CancelQueryChat) {
            withdrawn.emplace_back(*PointerParam<int32_t>(event->GetUserData()),
                                   *PointerParam<int32_t>(event->GetPayload3()));
        }
    }
    std::vector<ClientQueryChatRsp> replies;
    std::vector<std::pair<int32_t, int32_t>> withdrawn;  // invitee, sequence id
    std::vector<std::pair<int32_t, std::string>> invited;  // UEC::QueryChatReq: invitee and name
};

struct Prompt {
    std::string text;
    bool modal;
    uint32_t milliseconds;
};

class InvitationsTest : public ChatRoomFixture {
protected:
    // The manager is made known to the application before the invitation hooks are installed. The
    // recorder listens on both channels, since replies go out as logic events while invitations
    // and withdrawals are user-interface events.
    void SetUp() override {
        ChatRoomFixture::SetUp();
        app.chatHandler = &chat;
        // The hook reads the fixture's roomId when it is called, so a test changes the member's
        // own room by assigning the field. Zero means no room.
        Helper::Hooks().roomId = [this](ChatHandler&) { return roomId; };
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool modal, uint32_t ms) {
            shown.push_back({text, modal, ms});
        };
        manager = std::make_unique<QueryChatManager>();
        app.queryChat = manager.get();
        InstallInvitationHooks();
        app.dispatcher.Register(EventType::Logic, &sent);
        app.dispatcher.Register(EventType::UserInterface, &sent);
    }
    // The recorder leaves first, so refusals sent while the manager is cleared are not recorded.
    // The manager is cleared while the application still points to it, and destroyed only after
    // that pointer is gone.
    void TearDown() override {
        app.dispatcher.UnregisterAll(&sent);
        RemoveInvitationHooks();
        if (manager) manager->Clear();
        app.queryChat = nullptr;
        manager.reset();
        Helper::Hooks().roomId = nullptr;
        app.chatHandler = nullptr;
        ChatRoomFixture::TearDown();
    }
    // Enters as the server's request would. The inviter's room is 0 when they are in none, and
    // queryId is the number a reply has to carry back.
    void Invite(int32_t inviterId, const std::string& name, int32_t inviterRoom = 0, int32_t queryId = 77) {
        const ServerQueryChatReq request{inviterId, queryId, inviterRoom, name};
        GetSessionHooks().showInvitation(request, nullptr);
    }
    // Finds the dialog by inviter only while the invitation is open; after an answer the result is
    // null.
    QueryChatDlg* Dialog(int32_t inviterId) { return manager->FindQueryChatDlg(inviterId); }
    static std::string Text(const ui::Wnd& dialog, int id) { return win::GetWindowText(dialog.GetDlgItem(id)); }
    // Goes in steps of 1000 ms instead of one jump, so a countdown gets a tick for each second.
    void Seconds(int count) {
        for (int i = 0; i < count; ++i) Tick(1000);
    }

    ChatHandler chat;
    int32_t roomId = 0;
    std::unique_ptr<QueryChatManager> manager;
    InvitationRequests sent;
    std::vector<Prompt> shown;
};

TEST_F(InvitationsTest, TheQuestionSaysWhoIsInARoom) {
    struct Case {
        int32_t ownRoom;
        int32_t inviterRoom;
        const char* text;
    };
    const Case cases[] = {
        {5, 9, "想请你跳出来加入他们, 你同意吗?"},
        {5, 0, "想加入你们一起聊天, 你同意吗?"},
        {0, 9, "想请你加入一起聊天, 你同意吗?"},
        {0, 0, "想和你聊天, 你同意吗?"},
    };
    // The wording depends on whether each side has a room, not on the room's number: own 5 and
    // inviter's 9 ask the member to leave and join them, own 0 and inviter's 9 only to join.
    for (const Case& c : cases) {
        roomId = c.ownRoom;
        Invite(kAna, "ana", c.inviterRoom);
        QueryChatDlg* dialog = Dialog(kAna);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(*dialog, QueryChatDlg::kInfoId), c.text);
        EXPECT_EQ(Text(*dialog, QueryChatDlg::kNameId), "ana");
        EXPECT_EQ(Text(*dialog, QueryChatDlg::kCountdownId), "(180秒)");
        EXPECT_TRUE(dialog->IsWindowVisible());
        // The same inviter is used in all cases, so the invitation is answered to close it before
        // the next one arrives.
        dialog->OnOK();
    }
}

// The answers are worded in the program's language, as the question is.
TEST_F(InvitationsTest, TheAnswersFollowTheProgramsLanguage) {
    const struct {
        uint16_t language;
        int32_t inviter;
        const char* accept;
        const char* refuse;
    } cases[] = {{ui::kLanguageChinese, 501, "好啊", "不要啦"}, {ui::kLanguageEnglish, 502, "Sure", "No, thanks"}};
    for (const auto& c : cases) {
        // The language is switched before the invitation is shown. An answered dialog can be used
        // again for a later invitation, so the button texts have to be set on showing, not just
        // once at creation.
        ui::SetStringLanguage(c.language);
        Invite(c.inviter, "ana");
        QueryChatDlg* dialog = Dialog(c.inviter);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(*dialog, ui::IDOK), c.accept);
        EXPECT_EQ(Text(*dialog, ui::IDCANCEL), c.refuse);
        dialog->OnOK();
    }
    // The language is a global setting, so it is put back for the tests that follow.
    ui::SetStringLanguage(ui::kLanguageChinese);
}

TEST_F(InvitationsTest, AnInvitationLeftAloneIsCountedAsMissedWithoutAReply) {
    Invite(kAna, "ana");
    QueryChatDlg* dialog = Dialog(kAna);
    ASSERT_NE(dialog, nullptr);
    // The countdown starts at 180, so after 179 seconds one is left; the next second closes the
    // dialog.
    Seconds(179);
    EXPECT_EQ(Text(*dialog, QueryChatDlg::kCountdownId), "(1秒)");
    EXPECT_TRUE(dialog->IsWindowVisible());
    Seconds(1);
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_TRUE(sent.replies.empty());
    QueryChatHistory* missed = manager->FindHistory(kAna);
    ASSERT_NE(missed, nullptr);
    EXPECT_TRUE(missed->IsWindowVisible());
    EXPECT_EQ(missed->GetCountText(), "(1)");
    EXPECT_EQ(missed->GetNameLink().GetWindowText(), "ana");

    Invite(kAna, "ana");
    // The same box object goes on counting: a second invitation running out turns "(1)" into
    // "(2)".
    Seconds(180);
    EXPECT_EQ(missed->GetCountText(), "(2)");
    EXPECT_TRUE(sent.replies.empty());
    // A withdrawn invitation is counted the same way.
    Invite(kAna, "ana");
    GetSessionHooks().inviterCancelled(kAna);
    EXPECT_EQ(missed->GetCountText(), "(3)");
    EXPECT_TRUE(sent.replies.empty());
}

// The member clicks the inviter's name in the missed-request box: the box goes and an invitation to
// the inviter goes out; a click elsewhere on the box only closes it.
TEST_F(InvitationsTest, ClickingTheInvitersNameInTheMissedBoxInvitesTheInviter) {
    Invite(kAna, "ana");
    GetSessionHooks().inviterCancelled(kAna);
    // A frame has to pass so that the box is at its place on the figure; the click position below
    // is taken from there.
    Tick();
    QueryChatHistory* missed = manager->FindHistory(kAna);
    ASSERT_NE(missed, nullptr);
    ASSERT_TRUE(missed->IsWindowVisible());
    const win::RECT name = missed->GetNameLink().GetWindowRect();
    // The pointer moves to the middle of the name before the button goes down and up. The pump
    // then delivers the input to the window.
    win::InjectMouseMove({(name.left + name.right) / 2, (name.top + name.bottom) / 2});
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
    test::PumpMessages();
    EXPECT_EQ(sent.invited, (std::vector<std::pair<int32_t, std::string>>{{kAna, "ana"}}));
    EXPECT_FALSE(missed->IsWindowVisible());
}

// Already in a room with the inviter, the click on the name opens the inviter's card at the pointer
// instead of a note that they chat already.
TEST_F(InvitationsTest, ClickingTheNameOfAnInviterInTheRoomOpensTheirCard) {
    class Card : public PlayerInfoView {
    public:
        // This kind of card is not expected here, so the call is left without a record.
        void ShowPetPlayerInfo(int32_t, win::POINT) override {}
        void ShowChatPlayerInfo(int32_t userId, win::POINT at) override { shown.emplace_back(userId, at); }
        std::vector<std::pair<int32_t, win::POINT>> shown;
    } card;
    // The hook refers to the local card and is therefore taken out again before the card goes out
    // of scope.
    GetSessionHooks().playerInfo = [&card]() -> PlayerInfoView* { return &card; };
    EnterWithMembers();
    Invite(kAna, "ana");
    GetSessionHooks().inviterCancelled(kAna);
    Tick();
    QueryChatHistory* missed = manager->FindHistory(kAna);
    ASSERT_NE(missed, nullptr);
    const win::RECT name = missed->GetNameLink().GetWindowRect();
    const win::POINT at{(name.left + name.right) / 2, (name.top + name.bottom) / 2};
    win::InjectMouseMove(at);
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
    test::PumpMessages();
    GetSessionHooks().playerInfo = nullptr;
    ASSERT_EQ(card.shown.size(), 1u);
    EXPECT_EQ(card.shown[0].first, kAna);
    // The card has to open at the exact click point, which is why that point was kept.
    EXPECT_EQ(card.shown[0].second, at);
    EXPECT_TRUE(sent.invited.empty());
    EXPECT_TRUE(shown.empty());  // no note that they chat already
    EXPECT_FALSE(missed->IsWindowVisible());
}

TEST_F(InvitationsTest, AThousandInvitationsOpenAFewDialogsAndOneMissedBoxWithoutReplies) {
    const size_t windowsBefore = win::GetTopLevelWindows().size();
    // Only the first kMostInvitations requests get a dialog; those beyond the limit count as
    // missed on arrival.
    for (int32_t i = 0; i < 1000; ++i) Invite(10000 + i, "member " + std::to_string(i), 0, i);
    // Withdrawing closes the open dialogs and counts them. For inviters whose request was already
    // counted it changes nothing, so the total stays at 1000.
    for (int32_t i = 0; i < 1000; ++i) GetSessionHooks().inviterCancelled(10000 + i);
    // These ids never invited the member, so their withdrawals must not raise the count.
    for (int32_t i = 0; i < 1000; ++i) GetSessionHooks().inviterCancelled(20000 + i);
    // One more window than the dialogs, for the single missed-request box.
    const size_t most = QueryChatManager::kMostInvitations + 1;
    EXPECT_LE(win::GetTopLevelWindows().size(), windowsBefore + most);
    EXPECT_TRUE(sent.replies.empty());
    // The last missed one is the last open invitation withdrawn.
    const int32_t last = 10000 + static_cast<int32_t>(QueryChatManager::kMostInvitations) - 1;
    QueryChatHistory* missed = manager->FindHistory(last);
    ASSERT_NE(missed, nullptr);
    // With k as the limit, 1000 - k requests were missed on arrival and k on withdrawal, which
    // gives 1000.
    EXPECT_EQ(missed->GetCountText(), "(1000)");
    EXPECT_EQ(missed->GetNameLink().GetWindowText(), "member " + std::to_string(last - 10000));
    // The box belongs to the inviter missed last, so it is no longer found under an earlier one.
    EXPECT_EQ(manager->FindHistory(10000), nullptr);
    EXPECT_EQ(manager->GetPlacedWindows().size(), 1u);
    // The box closed, the next missed invitation opens it again.
    missed->Close();
    Invite(kAna, "ana");
    GetSessionHooks().inviterCancelled(kAna);
    ASSERT_NE(manager->FindHistory(kAna), nullptr);
    // Closing the box ended the old count, so the new one starts at 1 and not at 1001.
    EXPECT_EQ(manager->FindHistory(kAna)->GetCountText(), "(1)");
}

TEST_F(InvitationsTest, AnswersGoBackWithTheirCodes) {
    struct Case {
        const char* how;
        std::function<void(QueryChatDlg&)> answer;
        // Expected result field: 0 for an acceptance, 1 for a refusal. The code beside it is 3
        // when the member refuses, by button, by key or by closing the window.
        int32_t failed;
        int32_t code;
    };
    const Case cases[] = {
        {"accept", [](QueryChatDlg& d) { d.SendMessage(win::WM_COMMAND, ui::IDOK); }, 0, 0},
        {"enter", [this](QueryChatDlg& d) {
             // Injected keys go to the window with the focus, so the dialog needs it first.
             win::SetFocus(d.GetSafeHwnd());
             win::InjectKey(win::VK_RETURN, true);
             win::InjectKey(win::VK_RETURN, false);
             Pump();
         }, 0, 0},
        {"refuse", [](QueryChatDlg& d) { d.SendMessage(win::WM_COMMAND, ui::IDCANCEL); }, 1, 3},
        {"escape", [this](QueryChatDlg& d) {
             win::SetFocus(d.GetSafeHwnd());
             win::InjectKey(win::VK_ESCAPE, true);
             win::InjectKey(win::VK_ESCAPE, false);
             Pump();
         }, 1, 3},
        {"close", [this](QueryChatDlg& d) {
             // Posted, not sent, so the close runs from the message queue and needs the pump.
             d.PostMessage(win::WM_SYSCOMMAND, win::SC_CLOSE);
             Pump();
         }, 1, 3},
    };
    // The member's own room is 4 and the inviter's is 9, so a reply with the two fields swapped
    // would be caught.
    roomId = 4;
    for (const Case& c : cases) {
        sent.replies.clear();
        Invite(kAna, "ana", 9, 77);
        QueryChatDlg* dialog = Dialog(kAna);
        ASSERT_NE(dialog, nullptr);
        c.answer(*dialog);
        ASSERT_EQ(sent.replies.size(), 1U) << c.how;
        const ClientQueryChatRsp& reply = sent.replies[0];
        EXPECT_EQ(reply.inviterId, kAna) << c.how;
        EXPECT_EQ(reply.result, c.failed) << c.how;
        EXPECT_EQ(reply.reason, c.code) << c.how;
        EXPECT_EQ(reply.queryId, 77) << c.how;
        EXPECT_EQ(reply.roomId, 9) << c.how;
        EXPECT_EQ(reply.inviteeRoomId, 4) << c.how;
        EXPECT_FALSE(dialog->IsWindowVisible()) << c.how;
        // The manager no longer finds the answered dialog by its inviter, but the object lives on:
        // its visibility has just been read through the old pointer.
        EXPECT_EQ(Dialog(kAna), nullptr) << c.how;
    }
}

TEST_F(InvitationsTest, AnOpenInvitationIsRefusedAtExitAlsoOnADialogThatAcceptedBefore) {
    Invite(kAna, "ana");
    // Accepting leaves the dialog in an answered state. When it is taken for the next invitation
    // that state must be reset, or the refusal at exit would be missing.
    Dialog(kAna)->OnOK();
    Invite(kBo, "bo");  // the same dialog again
    Invite(3001, "cy");
    // Drops the acceptance sent to the first inviter, so that only what Clear sends is counted.
    sent.replies.clear();
    manager->Clear();
    ASSERT_EQ(sent.replies.size(), 2U);
    for (const ClientQueryChatRsp& reply : sent.replies) {
        EXPECT_EQ(reply.result, 1);
        EXPECT_EQ(reply.reason, 3);
    }
    // The refusals go out in the order in which the invitations were opened.
    EXPECT_EQ(sent.replies[0].inviterId, kBo);
    EXPECT_EQ(sent.replies[1].inviterId, 3001);
}

TEST_F(InvitationsTest, TheAnswerToAnOwnInvitationShowsItsText) {
    struct Case {
        int32_t failed;
        int32_t code;
        int32_t gender;
        int32_t userId;
        const char* text;
    };
    // The reason counts only when the request failed: reason 7 with result 0 is an acceptance,
    // with result 1 a failed setup. Reason 5 names the first person if the id is the member's own
    // and the second otherwise. For reason 10 the gender picks the pronoun, 0 for he and 1 for
    // she. Reason 13 gets the same general failure text as 7.
    const Case cases[] = {
        {0, 7, 0, kAna, "bob同意你的聊天请求"},
        {1, 1, 0, kAna, "服务器拒绝了你的请求, 请将你这次操作报告给我的们客服, 好吗?"},
        {1, 2, 0, kAna, "bob不在线哦。"},
        {1, 3, 0, kAna, "bob不想跟你聊天啊。"},
        {1, 4, 0, kAna, "RPWT, 房间分配失败。"},
        {1, 5, 0, kSelf, "al已经在这里和你聊天。"},
        {1, 5, 0, kAna, "bob已经在这里和你聊天。"},
        {1, 6, 0, kAna, "房间都10个人啦，挤不下啦。"},
        {1, 7, 0, kAna, "建立聊天失败"},
        {1, 8, 0, kAna, "al已经下线啦"},
        {1, 9, 0, kAna, "你来晚啦, al现在没空!"},
        {1, 10, 0, kAna, "在你找bob聊天的时候, 他离开了, 你可以偿试再次邀请他"},
        {1, 10, 1, kAna, "在你找bob聊天的时候, 她离开了, 你可以偿试再次邀请她"},
        {1, 11, 0, kAna, "正在进入房间, 进了之后再邀请好吗?"},
        {1, 12, 0, kAna, "al等得不耐烦, 已经挂断了"},
        {1, 13, 0, kAna, "建立聊天失败"},
    };
    for (const Case& c : cases) {
        ServerQueryChatRsp answer;
        answer.userId = c.userId;
        answer.result = c.failed;
        answer.reason = c.code;
        answer.gender = c.gender;
        answer.firstName = "al";
        answer.secondName = "bob";
        EXPECT_EQ(QueryChatPromptBox::ResultText(answer), c.text) << c.code;
    }
    ServerQueryChatRsp answer;
    answer.userId = kAna;
    answer.reason = 10;
    answer.result = 1;
    answer.secondName = "ana";
    // Goes the whole way through the hook to the prompt, where the text is shown in a modal box
    // for 1000 ms.
    GetSessionHooks().showInvitationResult(answer);  // the gender is not on the wire: 0
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].text, "在你找ana聊天的时候, 他离开了, 你可以偿试再次邀请他");
    EXPECT_TRUE(shown[0].modal);
    EXPECT_EQ(shown[0].milliseconds, 1000U);
}

TEST_F(InvitationsTest, BoxesStackOnTheOwnFigureAndDropWhenTheLowerGoes) {
    SceneSprite* own = Figure(kSelf);
    ASSERT_NE(own, nullptr);
    // The waiting box is opened before the missed-request box, so it is the lower one of the
    // stack.
    GetSessionHooks().showWaiting(kBo, 41, "bo");
    Invite(kAna, "ana");
    GetSessionHooks().inviterCancelled(kAna);
    Tick();
    QueryChatPromptBox* waiting = manager->FindPromptBox(kBo);
    QueryChatHistory* missed = manager->FindHistory(kAna);
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(missed, nullptr);
    const win::SIZE figure = own->GetRenderSize();
    // The horizontal middle of the figure is its left edge plus half its width. The top of the
    // head is taken as 64 pixels above its vertical middle, and fractions are cut off.
    const int32_t centreX = static_cast<int32_t>(own->GetPositionX() + figure.cx / 2.0f);
    const int32_t figureTop = static_cast<int32_t>(own->GetPositionY() + figure.cy / 2.0f) - 64;
    const win::RECT lower = waiting->GetWindowRect();
    const win::RECT upper = missed->GetWindowRect();
    EXPECT_EQ(lower.bottom, figureTop);
    // The box is 400 wide, so its left edge is at most 1024 - 400 = 624. A middle at 700 gives
    // 500, while a middle at 900 would give 700 and is held at 624.
    EXPECT_EQ(lower.left, std::min(centreX - 400 / 2, 1024 - 400));  // centred, kept on the screen
    EXPECT_EQ(upper.bottom, lower.top);
    // With a width of 260 the limit is 1024 - 260 = 764, so near the right edge the two boxes need
    // not share one middle.
    EXPECT_EQ(upper.left, std::min(centreX - 260 / 2, 1024 - 260));

    waiting->Close();
    EXPECT_EQ(missed->GetWindowRect().top, upper.top);  // until the next frame
    Tick();
    // With the lower box gone, the upper one takes its place directly on the head.
    EXPECT_EQ(missed->GetWindowRect().bottom, figureTop);
}

// Panels along the top and the bottom; the own figure walks to each edge and corner with the waiting
// box and the missed-request box on its head.
TEST_F(InvitationsTest, TheBoxesOnTheWalkingFigureStayInTheWorkAreaInTheirOrder) {
    // The top panel takes 24 pixels and the bottom one 768 - 738 = 30.
    constexpr win::RECT kArea{0, 24, 1024, 738};
    gdi::InstallWindowDcHooks();  // the boxes draw their skin backgrounds, as in the program
    SceneSprite* own = Figure(kSelf);
    ASSERT_NE(own, nullptr);
    GetSessionHooks().showWaiting(kBo, 41, "bo");
    Invite(kAna, "ana");
    GetSessionHooks().inviterCancelled(kAna);
    QueryChatPromptBox* waiting = manager->FindPromptBox(kBo);
    QueryChatHistory* missed = manager->FindHistory(kAna);
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(missed, nullptr);
    // The work area shrinks after the boxes were opened, so they have to follow the new limits on
    // the next frame.
    win::GetDisplayBackend().SetWorkArea(kArea);
    const win::SIZE figure = own->GetRenderSize();
    struct Walk {
        const char* where;
        float x, y;
    } walks[] = {
        {"top left", -60, -90},   {"top", 450, -90},      {"top right", 980, -90}, {"right", 980, 300},
        {"bottom right", 980, 700}, {"bottom", 450, 700}, {"bottom left", -60, 700}, {"left", -60, 300},
        {"under the bottom panel", 450, 760}, {"middle", 450, 300},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.where);
        // Some positions put the figure partly off the screen. The boxes must stay inside the work
        // area even where the head does not.
        own->SetPosition(walk.x, walk.y);
        Tick();
        const win::RECT lower = waiting->GetWindowRect();
        const win::RECT upper = missed->GetWindowRect();
        for (const win::RECT& box : {lower, upper}) {
            EXPECT_GE(box.left, kArea.left);
            EXPECT_GE(box.top, kArea.top);
            EXPECT_LE(box.right, kArea.right);
            EXPECT_LE(box.bottom, kArea.bottom);
        }
        EXPECT_EQ(upper.bottom, lower.top);  // still stacked
        // The missed-request box shows whole on the screen.
        const std::vector<uint32_t> screen = win::ComposeScreen({1024, 768});
        // Counts the box's pixels that are not black, leaving out the top byte. More than nine
        // tenths have to be drawn, which fails if the box is covered by black or cut off.
        int drawn = 0;
        for (int32_t y = upper.top; y < upper.bottom; ++y)
            for (int32_t x = upper.left; x < upper.right; ++x) drawn += (screen[static_cast<size_t>(y) * 1024 + x] & 0xFFFFFF) != 0;
        EXPECT_GT(drawn, (upper.right - upper.left) * (upper.bottom - upper.top) * 9 / 10);
        std::string corner = walk.where;
        if (corner == "top left" || corner == "top right" || corner == "bottom left" || corner == "bottom right") {
            // Spaces become underscores for the file name: "top left" is written as
            // invitation_boxes_top_left.png.
            std::replace(corner.begin(), corner.end(), ' ', '_');
            EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("invitation_boxes_" + corner + ".png")));
        }
        const int32_t centreX = static_cast<int32_t>(walk.x + figure.cx / 2.0f);
        const int32_t head = static_cast<int32_t>(walk.y + figure.cy / 2.0f) - 64;
        // A box 400 wide fits in the middle only for a centre between 200 and 824; outside that
        // range only the limits above are checked.
        if (centreX - 400 / 2 >= kArea.left && centreX + 400 / 2 <= kArea.right)
            EXPECT_EQ(lower.left, centreX - 400 / 2);  // centred on the head where it fits
        // Both heights are added, since the missed-request box stands on the waiting box. If the
        // stack would reach above 24, or the head is below 738, the exact position is left
        // unchecked.
        if (head - (lower.bottom - lower.top) - (upper.bottom - upper.top) >= kArea.top && head <= kArea.bottom)
            EXPECT_EQ(lower.bottom, head);  // on the head where the stack fits above it
    }
    // Gives the whole screen back as work area, as it is without panels.
    win::GetDisplayBackend().SetWorkArea({0, 0, 1024, 768});
}

TEST_F(InvitationsTest, TheWaitingBoxClosesSilentlyOnAChatLoginOrLogoutAndRunsOutWithANotice) {
    // Both events end the wait, and a new waiting box is opened for each of them.
    for (int32_t code : {LEC::LoginChat, LEC::LogoutChat}) {
        GetSessionHooks().showWaiting(kBo, 41, "bo");
        QueryChatPromptBox* box = manager->FindPromptBox(kBo);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->IsWindowVisible());
        // After the event the manager has forgotten the box, yet the box object can still be asked
        // whether it is visible.
        Helper::SendEvent(EventType::Logic, code);
        EXPECT_EQ(manager->FindPromptBox(kBo), nullptr);
        EXPECT_FALSE(box->IsWindowVisible());
    }
    EXPECT_TRUE(shown.empty());
    // Closing on these events neither tells the member anything nor withdraws the invitation.
    EXPECT_TRUE(sent.withdrawn.empty());

    GetSessionHooks().showWaiting(kBo, 42, "bo");
    // The wait lasts 180 seconds, like an incoming invitation: still open after 179, and ended
    // with a notice by the next one.
    Seconds(179);
    ASSERT_NE(manager->FindPromptBox(kBo), nullptr);
    EXPECT_TRUE(shown.empty());
    Seconds(1);
    EXPECT_EQ(manager->FindPromptBox(kBo), nullptr);
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].text, "Ta可能暂时离开了, 我们已经通知Ta你的聊天邀请了.");
    EXPECT_EQ(shown[0].milliseconds, 3000U);
    // This notice stays for 3000 ms without blocking the member, unlike the modal one for an
    // answer.
    EXPECT_FALSE(shown[0].modal);
}

TEST_F(InvitationsTest, TheWaitingBoxsCancelWithdrawsTheInvitation) {
    GetSessionHooks().showWaiting(kBo, 42, "bo");
    QueryChatPromptBox* box = manager->FindPromptBox(kBo);
    ASSERT_NE(box, nullptr);
    // Sends the command a click on the cancel button produces: the control's id in the low word,
    // the notification in the high word.
    box->SendMessage(win::WM_COMMAND, ui::MAKEWPARAM(QueryChatPromptBox::kCancelId, ui::BN_CLICKED));
    ASSERT_EQ(sent.withdrawn.size(), 1U);
    // The withdrawal names the invitee and the sequence id 42 given when the box was shown, so the
    // right request can be cancelled.
    EXPECT_EQ(sent.withdrawn[0], std::make_pair(kBo, 42));
    EXPECT_EQ(manager->FindPromptBox(kBo), nullptr);
}

}  // namespace
}  // namespace tavlin::test
