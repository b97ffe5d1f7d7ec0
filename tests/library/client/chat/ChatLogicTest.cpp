/*
 * Runs a chat room through network events, user-interface events and timer ticks, and checks what
 * it leaves in its windows, its log, the desktop figures and the requests it sends. Enter makes
 * the room, RoomInfo and Players feed it the server's answers, AnswerItems brings the other
 * members' figures, Leaves takes one member out and Leave ends the room. The order counts: a test
 * that needs other members' figures goes through EnterWithMembers or answers the items request
 * first. Requests, prompts and name tags are recorded by the fixture, so a test can read them back
 * after the event that caused them.
 */
#include "library/client/chat/ChatLogic.h"

#include <chrono>
#include <thread>

#include "library/client/chat/BubbleFrameWnd.h"
#include "library/client/chat/ChatBubbleWndLogic.h"
#include "library/client/chat/ChatMessageItem.h"
#include "library/client/chat/ChatMessageWnd.h"
#include "library/client/chat/ChatSceneOverlays.h"
#include "library/client/chat/Room.h"
#include "library/client/desktop/PetNotifyMsgWnd.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/ui/UserSetting.h"
#include "library/common/ConfigInstance.h"
#include "tests/library/client/chat/ChatRoomTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

using Kind = ChatMessageItem::Kind;

class ChatLogicTest : public ChatRoomFixture {};

TEST_F(ChatLogicTest, TheOwnMemberIsTaggedShownAndAsksForChatAnimationsButNotForItems) {
    UserSetting::GetCurrent()->SetShowSelf(false);
    // With the setting off and the figure hidden beforehand, a visible figure at the end can only
    // come from the room.
    Figure(kSelf)->Show(false);
    Enter();
    Players({{kSelf, "me"}});
    EXPECT_EQ(overlays.tags[kSelf].name, "me");
    EXPECT_TRUE(overlays.tags[kSelf].iconOnly);
    EXPECT_FALSE(overlays.tags[kSelf].iconAndText);
    EXPECT_TRUE(Figure(kSelf)->IsWndVisible());
    ASSERT_EQ(requests.animations.size(), 1U);
    EXPECT_TRUE(requests.items.empty());
    // The own member is no chat target, so the list keeps just the entry for everybody, and no
    // enter line is logged for it.
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"全部"}));
    EXPECT_TRUE(LogKinds().empty());
}

// The identity window: made by its own thread on entering, flashed and minimised by the room, gone
// with the room (the thread is joined before LeaveRoom returns).
TEST_F(ChatLogicTest, TheIdentityWindowLivesWithTheRoom) {
    // Finds the window by its title among the top-level ones, independently of the handle the room
    // gives out, and answers null when there is none.
    const auto identity = [] {
        for (win::HWND hwnd : win::GetTopLevelWindows()) {
            if (win::GetWindowText(hwnd) == "桌面聊天") return hwnd;
        }
        return static_cast<win::HWND>(nullptr);
    };
    Enter();
    // Its title can be read while its thread still shows it (answering what the main thread sends);
    // the room flashes and minimises it only once the thread has published it.
    win::HWND hwnd = nullptr;
    // Pump lets this thread answer what the window's thread sends to it; with sleeping alone that
    // thread could stay blocked in a send. At 5 ms a turn the loop gives up after roughly five
    // seconds.
    for (int i = 0; i < 1000 && !(hwnd = room->GetIdentityWindow()); ++i) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(identity(), hwnd);
    Helper::SendEvent(EventType::Logic, LEC::FlashMessage);
    EXPECT_TRUE(win::IsWindowFlashing(hwnd));
    Helper::SendEvent(EventType::UserInterface, UEC::ClickHideDesktop);
    // The window belongs to another thread, so the minimised state may come after SendEvent has
    // returned and is waited for with the same limit.
    for (int i = 0; i < 1000 && !win::IsIconic(hwnd); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(win::IsIconic(hwnd));
    Leave();
    EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_EQ(identity(), nullptr);
}

TEST_F(ChatLogicTest, AMemberListedTwiceGivesTwoEntriesAndTheRoomKeepsTheFirstName) {
    Enter();
    // RoomInfo brings the room id and the room-create line; the first test leaves it out and
    // therefore expects an empty log.
    RoomInfo(1);
    Players({{kAna, "ana"}, {kAna, "anna"}, {kSelf, "me"}, {kBo, "bo"}});
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"全部", "ana", "anna", "bo"}));
    // Four entries give three enter lines: both of kAna's and kBo's, but none for the own member.
    EXPECT_EQ(LogKinds(), (std::vector<int32_t>{Kind::KindRoomCreate, Kind::KindUserEnter, Kind::KindUserEnter,
                                                 Kind::KindUserEnter}));
    EXPECT_EQ(room->GetRoom().GetPlayerInfo(kAna)->name, "ana");
    ASSERT_EQ(requests.items.size(), 1U);
    // The doubled id is passed on as it came, while the own id is left out of the request.
    EXPECT_EQ(requests.items[0].userIds, (std::vector<int32_t>{kAna, kAna, kBo}));
    EXPECT_EQ(room->GetRoomId(), 1);
    // Leaving takes every entry of the member out: none stays selectable.
    Input().SelectPlayer(kAna);
    Leaves(kAna);
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"全部", "bo"}));
    EXPECT_EQ(Input().GetSelectedPlayerId(), 0);
}

TEST_F(ChatLogicTest, AMemberOfIdZeroIsNoTargetAndLeavesNothingInTheList) {
    Enter();
    RoomInfo(1);
    // 0 is what GetSelectedPlayerId answers when no member is selected, so a member with that id
    // could not be told apart from no selection.
    Players({{0, "zero"}, {kBo, "bo"}});
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"全部", "bo"}));
    Leaves(0);
    Leaves(kBo);
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"全部"}));
    EXPECT_EQ(Input().GetSelectedPlayerId(), 0);
}

TEST_F(ChatLogicTest, TheItemsReplyBringsTheMembersFiguresWithIconAndNameTags) {
    EnterWithMembers();
    for (int32_t userId : {kAna, kBo}) {
        ASSERT_NE(Figure(userId), nullptr) << userId;
        EXPECT_TRUE(overlays.tags[userId].iconAndText) << userId;
        EXPECT_TRUE(Figure(userId)->IsWndVisible()) << userId;
        EXPECT_TRUE(room->IsAttachedTo(Figure(userId))) << userId;
    }
    EXPECT_EQ(overlays.tags[kAna].name, "ana");
    // A reply that is not pending any more loads nothing.
    const size_t asked = requests.items.size();
    AnswerItems();
    EXPECT_EQ(requests.items.size(), asked);
}

TEST_F(ChatLogicTest, TheDesktopShowsAtMostTheCapOfMembersAndTheRestStayInTheRoomAndTheLog) {
    Enter();
    RoomInfo(1);
    std::vector<ChatPlayer> players{{kSelf, "me"}};
    // Ten members more than the cap, not counting the own one, whose figure takes no place under
    // the cap: the count below reaches kMostFigures without it.
    const int32_t count = static_cast<int32_t>(ChatLogic::kMostFigures) + 10;
    for (int32_t i = 0; i < count; ++i) players.push_back({5000 + i, "m" + std::to_string(i)});
    Players(players);
    AnswerItems();
    int32_t figures = 0;
    for (int32_t i = 0; i < count; ++i) figures += Figure(5000 + i) ? 1 : 0;
    EXPECT_EQ(figures, static_cast<int32_t>(ChatLogic::kMostFigures));
    // One entry for each of the other members, figure or not, plus the entry for everybody.
    EXPECT_EQ(PlayerNames().size(), static_cast<size_t>(count) + 1);
    // Figures go to the members in list order until the cap is reached, so the last id is one of
    // the ten without a figure.
    const int32_t last = 5000 + count - 1;
    ASSERT_EQ(Figure(last), nullptr);
    const size_t logged = LogKinds().size();
    // The second value is the sender and the sixth matches the text's length: 5 here, 11 for
    // "hello world" further down.
    ServerChatInf line{0, last, 0, 0, 0, 5, "hello", ""};
    app.dispatcher.Send(MakeNetworkEvent(NEC::RecieveChatInf, &line));
    EXPECT_EQ(LogKinds().size(), logged + 1);
    // A bubble needs a figure to stand at. A member who has none gets no bubble list at all, which
    // is why the answer is null and not an empty list.
    EXPECT_EQ(room->GetBubbles().GetUserBubbles(last), nullptr);
}

TEST_F(ChatLogicTest, ALeaveShowsWhoLeftLogsItAndTakesTheFigureAndBubblesAway) {
    // kBo is also shown as a pet, so the figure has a use besides the room; kAna's figure has
    // none.
    requests.petShown.insert(kBo);
    EnterWithMembers();
    ServerChatInf line{0, kAna, 0, 0, 0, 5, "hello", ""};
    app.dispatcher.Send(MakeNetworkEvent(NEC::RecieveChatInf, &line));
    ASSERT_NE(room->GetBubbles().GetUserBubbles(kAna), nullptr);
    ASSERT_EQ(room->GetBubbles().GetUserBubbles(kAna)->size(), 1U);
    // Dropped here so that the comparison below sees the leave prompt alone and nothing that
    // entering may have shown.
    prompts.clear();
    EXPECT_TRUE(Asks(LEC::IsChatPlayer, kAna));
    Leaves(kAna);
    EXPECT_EQ(prompts, (std::vector<std::string>{"ana离开了"}));
    EXPECT_EQ(LogKinds().back(), Kind::KindUserLeave);
    EXPECT_EQ(Figure(kAna), nullptr);
    // The member's bubble list itself remains and is empty, so it can still be dereferenced after
    // the leave.
    EXPECT_TRUE(room->GetBubbles().GetUserBubbles(kAna)->empty());
    EXPECT_FALSE(Asks(LEC::IsChatPlayer, kAna));
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"全部", "bo"}));
    // A member still shown as a pet keeps the figure.
    Leaves(kBo);
    EXPECT_NE(Figure(kBo), nullptr);
    EXPECT_FALSE(Asks(LEC::IsChatPlayer, kBo));
}

TEST_F(ChatLogicTest, ALeaveOfSomebodyNotInTheRoomOnlyLogs) {
    EnterWithMembers();
    // The ghost is put into the input window's list only, not into the room. The last check shows
    // that a leave clears that list even when the room does not know the id.
    Input().AddPlayer(4000, "ghost");
    const std::vector<int32_t> kinds = LogKinds();
    prompts.clear();
    LogCapture log;
    Leaves(4000);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(LogKinds(), kinds);
    EXPECT_TRUE(log.Has(LogLevel::Notice, "no player"));
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"全部", "ana", "bo"}));
}

TEST_F(ChatLogicTest, TheInputWindowStandsCentredUnderTheFigureAndOnTheScreen) {
    struct Case {
        float x, y;
        int32_t left, top;
    } cases[] = {{400, 300, 303, 428}, {0, 300, 0, 428}, {60, 0, 0, 128}, {990, 300, 702, 428},
                 {400, 700, 303, 670}, {-200, -300, 0, 0}};
    for (const Case& c : cases) {
        const win::POINT at = ChatLogic::PlaceUnderFigure({128, 128}, c.x, c.y, {322, 98}, {1024, 768});
        EXPECT_EQ(at.x, c.left) << c.x << "," << c.y;
        EXPECT_EQ(at.y, c.top) << c.x << "," << c.y;
    }
    Enter();
    // The own figure stands at (824, 468): the window is kept on the screen's right.
    ASSERT_EQ(Figure(kSelf)->GetPositionX(), 824.0f);
    const win::RECT rect = Input().GetWindowRect();
    // Centred it would be 824 - 97 = 727, past the limit of 702; the top, 468 + 128 = 596, still
    // fits.
    EXPECT_EQ(rect.left, 702);
    EXPECT_EQ(rect.top, 596);
    EXPECT_EQ(rect.right - rect.left, 322);
    EXPECT_EQ(rect.bottom - rect.top, 98);
    EXPECT_TRUE(Input().IsWindowVisible());
}

TEST_F(ChatLogicTest, WithoutTheOwnFigureTheInputWindowStandsAtTheBottomCentre) {
    // The figure has to go before Enter, because the window is placed while the room is entered.
    DesktopLogic::Instance()->RemovePlayerIfUnused(kSelf);
    ASSERT_EQ(Figure(kSelf), nullptr);
    Enter();
    const win::RECT rect = Input().GetWindowRect();
    EXPECT_EQ(rect.left, (1024 - 322) / 2);
    EXPECT_EQ(rect.top, 768 - 98);
    EXPECT_TRUE(Input().IsWindowVisible());
}

TEST_F(ChatLogicTest, ASecondClickOnAFigureOnlyFocusesTheInputWindow) {
    EnterWithMembers();
    // A place that the placement under a figure would not give here, so a click that placed the
    // window anew would show in the position.
    Input().MoveTo({10, 20});
    room->OnSpriteNotify(Figure(kAna), SpriteEvent::LeftBtnDown, nullptr);
    EXPECT_EQ(Input().GetPosition().x, 10);
    EXPECT_EQ(Input().GetPosition().y, 20);
    EXPECT_EQ(win::GetFocus(), Input().GetEdit().GetSafeHwnd());
    // The chat-target button's click selects its member.
    int32_t bo = kBo;
    Helper::SendEvent(EventType::UserInterface, UEC::ChatTargetBtnClick, &bo);
    EXPECT_EQ(Input().GetSelectedPlayerId(), kBo);
    // Starts at a value that is no member's id, so an event nobody answers cannot pass for a
    // selection.
    int32_t current = -1;
    Helper::SendEvent(EventType::UserInterface, UEC::GetCurrChatPlayerId, &current);
    EXPECT_EQ(current, kBo);
}

TEST_F(ChatLogicTest, LeavingRestoresTheOwnFigureAndRemovesTheOthersAndTheWindows) {
    // Entering shows the own figure in spite of this setting; leaving has to bring the setting
    // back into force.
    UserSetting::GetCurrent()->SetShowSelf(false);
    requests.petShown.insert(kBo);
    EnterWithMembers();
    Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
    ASSERT_NE(room->GetMessageWnd(), nullptr);
    // Both handles are taken while the room lives, since its window objects cannot be asked after
    // Leave.
    const win::HWND input = Input().GetSafeHwnd();
    const win::HWND message = room->GetMessageWnd()->GetSafeHwnd();
    EXPECT_TRUE(Figure(kSelf)->IsWndVisible());
    Leave();
    EXPECT_EQ(requests.clears, 1);
    EXPECT_FALSE(Figure(kSelf)->IsWndVisible());
    EXPECT_EQ(overlays.tags.count(kSelf), 1U);
    EXPECT_EQ(Figure(kAna), nullptr);
    EXPECT_NE(Figure(kBo), nullptr);
    EXPECT_FALSE(win::IsWindow(input));
    EXPECT_FALSE(win::IsWindow(message));
}

TEST_F(ChatLogicTest, TheFirstTimerRunOfANewDayAddsOneDayMarker) {
    gRoomWallTime = 1797206390;  // 2026-12-13 23:59:50 UTC
    Enter();
    const size_t before = LogKinds().size();
    // The timer runs five times at ten seconds to midnight: the day is still the same and nothing
    // may be added.
    for (int i = 0; i < 5; ++i) Tick(1000);
    EXPECT_EQ(LogKinds().size(), before);
    // 23:59:50 plus 20 seconds is 00:00:10. The first run after that adds the marker; the second
    // run and the one five seconds later find the day already marked.
    gRoomWallTime += 20;  // the 14th
    Tick(1000);
    Tick(1000);
    gRoomWallTime += 5;
    Tick(1000);
    EXPECT_EQ(LogKinds().size(), before + 1);
    EXPECT_EQ(LogKinds().back(), Kind::KindDailyAlarm);
    // The wall time outlives this test, so it is put back for the tests that follow. The checks
    // above do not return early, so this line is reached even when one of them fails.
    gRoomWallTime = 1797165296;
}

TEST_F(ChatLogicTest, SwitchingTheDesktopHidesAndShowsTheChat) {
    EnterWithMembers();
    ServerChatInf line{0, kAna, 0, 0, 0, 5, "hello", ""};
    app.dispatcher.Send(MakeNetworkEvent(NEC::RecieveChatInf, &line));
    // Taken before the switch, so the same bubble window can be checked once the chat is hidden.
    BubbleFrameWnd* bubble = room->GetBubbles().GetUserBubbles(kAna)->back();
    auto visible = [] {
        bool answer = false;
        Helper::SendEvent(EventType::Logic, LEC::IsChatIsVisible, &answer);
        return answer;
    };
    EXPECT_TRUE(visible());
    Helper::SendEvent(EventType::UserInterface, UEC::SwitchDesktop);
    EXPECT_FALSE(visible());
    EXPECT_FALSE(Input().IsWindowVisible());
    EXPECT_FALSE(Figure(kAna)->IsWndVisible());
    EXPECT_FALSE(bubble->IsWindowVisible());
    Helper::SendEvent(EventType::UserInterface, UEC::SwitchDesktop);
    EXPECT_TRUE(visible());
    EXPECT_TRUE(Input().IsWindowVisible());
    EXPECT_TRUE(Figure(kAna)->IsWndVisible());
}

// The own figure's notice of a waiting pet message and its speech bubble both show whole: the notice
// stands beside the head, the bubble above it.
TEST_F(ChatLogicTest, TheOwnBubbleAndThePetNoticeDoNotOverlap) {
    EnterWithMembers();
    SceneSprite* own = Figure(kSelf);
    ASSERT_NE(own, nullptr);
    // Hides the fixture's member of the same name, which records tags, so that a real notice
    // window is made here.
    ChatSceneOverlayFactory overlays;
    std::unique_ptr<PetNotice> notice = overlays.MakePetNotice(*own);
    ASSERT_NE(notice, nullptr);
    notice->Start();
    ServerChatInf line{0, kSelf, 0, 0, 0, 11, "hello world", ""};
    app.dispatcher.Send(MakeNetworkEvent(NEC::RecieveChatInf, &line));
    ASSERT_NE(room->GetBubbles().GetUserBubbles(kSelf), nullptr);
    const win::RECT bubble = room->GetBubbles().GetUserBubbles(kSelf)->back()->GetWindowRect();
    win::RECT shown{};
    // The notice does not hand out its window, so it is found by its type among the visible
    // top-level windows.
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (dynamic_cast<PetNotifyMsgWnd*>(ui::Wnd::FromHandlePermanent(hwnd)) && win::IsWindowVisible(hwnd))
            win::GetWindowRect(hwnd, &shown);
    }
    // With no notice on the screen the rectangle stays empty and the overlap test would pass
    // without having compared anything.
    ASSERT_GT(shown.right - shown.left, 0);
    // The comparisons are strict, so two rectangles that only share an edge do not count as
    // overlapping.
    const bool overlap = shown.left < bubble.right && bubble.left < shown.right && shown.top < bubble.bottom &&
                         bubble.top < shown.bottom;
    EXPECT_FALSE(overlap) << "notice (" << shown.left << "," << shown.top << ")-(" << shown.right << "," << shown.bottom
                          << ") bubble (" << bubble.left << "," << bubble.top << ")-(" << bubble.right << ","
                          << bubble.bottom << ")";
}

TEST_F(ChatLogicTest, QueriesAboutMembersAreAnswered) {
    EnterWithMembers();
    EXPECT_TRUE(Asks(LEC::IsChatPlayer, kAna));
    EXPECT_TRUE(Asks(LEC::IsChatPlayer, kSelf));
    EXPECT_FALSE(Asks(LEC::IsChatPlayer, 4000));
    int32_t bo = kBo;
    bool chatting = false;
    Helper::SendEvent(EventType::UserInterface, UEC::IsFriendChating, &bo, &chatting);
    EXPECT_TRUE(chatting);
    ui::Wnd* window = nullptr;
    Helper::SendEvent(EventType::Logic, LEC::GetChatInputWnd, &window);
    EXPECT_EQ(window, room->GetInputWnd());
    window = nullptr;
    // No message window has been opened in this test, so the pointer stays null.
    Helper::SendEvent(EventType::Logic, LEC::GetChatMessageWnd, &window);
    EXPECT_EQ(window, nullptr);
    LogCapture log;
    // The cast gives the null the pointer type the handler expects; a bare nullptr would travel as
    // another type. The event is answered with a logged error instead of a read through the
    // pointer.
    Helper::SendEvent(EventType::UserInterface, UEC::IsFriendChating, static_cast<int32_t*>(nullptr), &chatting);
    EXPECT_TRUE(log.Has(LogLevel::Error, "friendId is null"));
}

}  // namespace
}  // namespace tavlin::test
