/*
 * Checks what a chat room does with lines from and to its members. A received line goes in as a
 * network event, and its effects are read in three places: the speaker's newest bubble, the last
 * record of the message logger and the number of animation preloads. Lines the user sends start
 * from the SendChat event and end as a recorded request plus a bubble over the own figure. The
 * fixture has already entered the room with its members, so the first animation request is pending
 * when a test begins.
 */
#include "library/client/chat/BubbleFrameWnd.h"
#include "library/client/chat/ChatBubbleWndLogic.h"
#include "library/client/chat/ChatMessageItem.h"
#include "library/client/scene/PlayerAnimationLogic.h"
#include "tests/library/client/chat/ChatRoomTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

// Chat lines of the room's members: bubbles, log records and chat animations.
class ChatLinesTest : public ChatRoomFixture {
protected:
    void SetUp() override {
        ChatRoomFixture::SetUp();
        EnterWithMembers();
    }
    void Receive(const ServerChatInf& line) {
        // The event takes a pointer to a changeable record, so the constant argument is copied
        // first; the copy lasts until Send returns.
        ServerChatInf copy = line;
        app.dispatcher.Send(MakeNetworkEvent(NEC::RecieveChatInf, &copy));
    }
    // Gives null both for an unknown user and for one whose list is empty, so tests can check "no
    // bubble" in one way.
    BubbleFrameWnd* Bubble(int32_t userId) {
        const auto* bubbles = room->GetBubbles().GetUserBubbles(userId);
        return bubbles && !bubbles->empty() ? bubbles->back() : nullptr;
    }
    // The cast gives null if the newest record is not a user's chat line.
    const UserChatMsg* LastLine() {
        ChatMessageLogger* logger = ChatMessageLogger::GetInstance();
        return dynamic_cast<const UserChatMsg*>(logger->GetMessage(logger->GetMessageCount() - 1));
    }
    size_t Preloads() { return DesktopLogic::Instance()->GetPreloadCount(); }
    // The chat animations of a reply: ids 31, 32, 33 paired with 41, 42 (a shorter second list).
    void AnswerAnimations(int32_t result = 0) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_FALSE(requests.animations.empty());
        ChatAnimationsRsp rsp;
        // Answers the latest request, since a reply is matched by its sequence id.
        rsp.seqId = requests.animations.back().seqId;
        rsp.result = result;
        for (int32_t id : {31, 32, 33}) {
            ItemInfo item = MakeItem(id, 3, 0, "anim" + std::to_string(id));
            item.name = "动作" + std::to_string(id);
            rsp.animationItems.push_back(item);
        }
        for (int32_t id : {41, 42}) rsp.pairedItems.push_back(MakeItem(id, 3, 0, "pair" + std::to_string(id)));
        app.dispatcher.Send(MakeNetworkEvent(NEC::ChatAnimation, &rsp, &rsp.seqId, &rsp.result));
    }
};

TEST_F(ChatLinesTest, AMegabyteLineIsCutBeforeItIsShownOrLogged) {
    // The length field claims 5 while the text has 1048576 bytes, so the bound must hold whatever
    // that field says.
    Receive({0, kAna, 0, 0, 0, 5, std::string(1 << 20, 'x'), ""});
    ASSERT_NE(Bubble(kAna), nullptr);
    EXPECT_LE(Bubble(kAna)->GetText().size(), static_cast<size_t>(ChatBubbleWndLogic::kMostTextBytes) + 3);
    ASSERT_NE(LastLine(), nullptr);
    EXPECT_LE(LastLine()->GetDisplayText().size(), static_cast<size_t>(ChatBubbleWndLogic::kMostTextBytes) + 3);
}

TEST_F(ChatLinesTest, LinesShowAsBubblesByKind) {
    struct Case {
        const char* name;
        ServerChatInf line;
        int32_t speaker;
        bool bubble;
        uint8_t shape;         // 0 public, 1 private
        bool glyphs;           // unreadable: glyphs by length
        std::string text;      // of a readable bubble
        int32_t glyphLength;   // of an unreadable one
        std::string logged;    // the log record's text
    } cases[] = {
        {"public", {0, kAna, 0, 0, 0, 5, "hello", ""}, kAna, true, 0, false, "hello", 0, "hello"},
        {"private to me", {1, kAna, kSelf, 0, 0, 6, "psst!!", ""}, kAna, true, 1, false, "psst!!", 0, "psst!!"},
        {"private from me", {1, kSelf, kAna, 0, 0, 3, "hey", ""}, kSelf, true, 1, false, "hey", 0, "hey"},
        {"private between others", {1, kBo, kAna, 0, 0, 25, "a secret of twenty-five b", ""}, kBo, true, 1, true,
         "", 10, std::string(10, ' ')},
        {"short private between others", {1, kBo, kAna, 0, 0, 4, "abcd", ""}, kBo, true, 1, true, "", 10,
         std::string(10, ' ')},
        {"no length", {0, kAna, 0, 0, 0, 0, "hello", ""}, kAna, false, 0, false, "", 0, "hello"},
        {"negative length", {1, kBo, kAna, 0, 0, -3, "xyz", ""}, kBo, false, 0, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bubbles from earlier cases have to go, or a case that expects none would find an old
        // one.
        room->GetBubbles().RemoveUserBubbles(c.speaker);
        Receive(c.line);
        BubbleFrameWnd* bubble = Bubble(c.speaker);
        ASSERT_EQ(bubble != nullptr, c.bubble);
        if (bubble) {
            EXPECT_EQ(bubble->GetIndex().shapeId, c.shape);
            // Only a private line between two other members is shown as glyphs. Their number is
            // the configured 10 for lengths 25 and 4 alike, so the real length does not show.
            EXPECT_EQ(bubble->IsPrivate(), c.glyphs);
            if (c.glyphs) {
                EXPECT_EQ(bubble->GetPrivateLength(), c.glyphLength);
            } else {
                EXPECT_EQ(bubble->GetText(), c.text);
            }
        }
        ASSERT_NE(LastLine(), nullptr);
        // The record is made even without a bubble: length 0 still logs "hello". For a line
        // between others it holds ten spaces in place of the text, or nothing if the length is
        // negative.
        EXPECT_EQ(LastLine()->Message, c.logged);
        EXPECT_EQ(LastLine()->FromUserId, c.line.fromUserId);
    }
}

TEST_F(ChatLinesTest, WithoutAPrivateLengthAnotherPairsLineIsLoggedAndAnimatedButNotShown) {
    // At 0 there are no glyphs to show, so the bubble is dropped, yet animation 31 is still
    // preloaded.
    gSysCfg->SetString("DebugOption", "PRIVATE_CONTENT_LENGTH", "0");
    Receive({1, kBo, kAna, 31, 0, 25, "a secret of twenty-five b", ""});
    EXPECT_EQ(Bubble(kBo), nullptr);
    EXPECT_EQ(LastLine()->Message, "");
    EXPECT_EQ(Preloads(), 1U);
    // The configuration is shared, so the usual 10 is put back for the tests that follow.
    gSysCfg->SetString("DebugOption", "PRIVATE_CONTENT_LENGTH", "10");
}

TEST_F(ChatLinesTest, ChatAnimationsArePreloadedAndThenPlayed) {
    Receive({0, kAna, 0, 0, 0, 2, "hi", ""});
    EXPECT_EQ(Preloads(), 0U);
    items.AddIfAbsent(42, MakeItem(42, 3, 0, "pair42"));
    // Read before the line arrives, because the preload takes the next id and its completion must
    // carry the same one.
    const int32_t seqId = app.nextSeqId;
    // The first animation id is 0 and the second is 42, so the preload comes from the second field
    // alone.
    Receive({0, kAna, 0, 0, 42, 2, "hi", ""});
    ASSERT_EQ(Preloads(), 1U);
    // Another module's completion is not ours.
    Event* other = Event::Acquire();
    other->SetType(EventType::Logic);
    other->SetCode(LEC::PlayerPreloadDone);
    // Only the id differs from the real completion below; items and player are equal, so ignoring
    // this one must rest on the id.
    other->SetUserData(seqId + 100);
    other->SetPayload2(std::vector<int32_t>{42});
    other->SetPayload3(kAna);
    app.dispatcher.Send(other);
    EXPECT_EQ(DesktopLogic::Instance()->GetPlayerAnimation(kAna), nullptr);
    Event* done = Event::Acquire();
    done->SetType(EventType::Logic);
    done->SetCode(LEC::PlayerPreloadDone);
    done->SetUserData(seqId);
    done->SetPayload2(std::vector<int32_t>{42});
    done->SetPayload3(kAna);
    app.dispatcher.Send(done);
    PlayerAnimationLogic* player = DesktopLogic::Instance()->GetPlayerAnimation(kAna);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetAnmationId(), 42);
}

TEST_F(ChatLinesTest, TheChatAnimationListComesFromTheReplyPairedWithZeroWhereTheSecondListEnds) {
    // Entering the room has already asked for the animations, so a request is waiting for its
    // reply.
    ASSERT_FALSE(requests.animations.empty());
    EXPECT_EQ(AnimationNames(), (std::vector<std::string>{"聊天动作"}));
    AnswerAnimations();
    // The lists are joined by position: 31 with 41, 32 with 42, and 33 with 0 because the second
    // list has only two items.
    EXPECT_EQ(room->GetChatAnimations(), (ChatLogic::AnimationPairs{{31, 41}, {32, 42}, {33, 0}}));
    EXPECT_EQ(AnimationNames(), (std::vector<std::string>{"聊天动作", "动作31", "动作32", "动作33"}));
    // Items of the second list are stored as well, so they can be found by id later.
    ASSERT_NE(items.Find(42), nullptr);
    // A failed reply keeps the list; one that is not pending is ignored.
    PlayerChangeAppearanceInf change{kSelf, {}};
    app.dispatcher.Send(MakeNetworkEvent(NEC::PlayerChangeApperance, &change));
    AnswerAnimations(3);
    EXPECT_EQ(room->GetChatAnimations().size(), 3U);
    // Still the heading and the three animations of the first reply.
    EXPECT_EQ(AnimationNames().size(), 4U);
}

TEST_F(ChatLinesTest, TheSentRequestNamesTheTargetAndTheAnimation) {
    // The pairs must be known before sending: 32 then brings its partner 42, while 33 goes out
    // with 0.
    AnswerAnimations();
    struct Case {
        int32_t target;
        int32_t animation;
        int32_t chatType;
        int32_t paired;
        std::string name;
    } cases[] = {{0, 0, 0, 0, ""}, {kAna, 32, 1, 42, "动作32"}, {0, 33, 0, 0, "动作33"}};
    for (const Case& c : cases) {
        requests.sent.clear();
        std::string text = "hello";
        int32_t target = c.target;
        int32_t animation = c.animation;
        // Target and animation travel as pointers to locals, which works because the event is
        // handled before SendEvent returns. A target other than 0 makes the line private, type 1.
        Helper::SendEvent(EventType::UserInterface, UEC::SendChat, &text, &target, &animation);
        ASSERT_EQ(requests.sent.size(), 1U);
        const ClientChatInf& sent = requests.sent[0];
        EXPECT_EQ(sent.chatType, c.chatType);
        EXPECT_EQ(sent.toUserId, c.target);
        EXPECT_EQ(sent.text, "hello");
        EXPECT_EQ(sent.animationId, c.animation);
        EXPECT_EQ(sent.secondAnimationId, c.paired);
        EXPECT_EQ(sent.animationName, c.name);
        // The own line shows over the own figure at once.
        ASSERT_NE(Bubble(kSelf), nullptr);
        EXPECT_EQ(Bubble(kSelf)->GetText(), "hello");
        // Removed so that the next case cannot pass on this bubble.
        room->GetBubbles().RemoveUserBubbles(kSelf);
    }
    LogCapture log;
    std::string text = "x";
    Helper::SendEvent(EventType::UserInterface, UEC::SendChat, &text, static_cast<int32_t*>(nullptr));
    EXPECT_TRUE(log.Has(LogLevel::Error, "friendId is null"));
}

TEST_F(ChatLinesTest, LinesOfSomebodyNotInTheRoomAreDropped) {
    LogCapture log;
    const int32_t count = ChatMessageLogger::GetInstance()->GetMessageCount();
    // User 4000 is not in the room. The line names animation 31, so a preload count of 0 shows it
    // was dropped before the animation step as well.
    Receive({0, 4000, 0, 31, 0, 5, "hello", ""});
    EXPECT_TRUE(log.Has(LogLevel::Error, "fromPlayer is null"));
    EXPECT_EQ(ChatMessageLogger::GetInstance()->GetMessageCount(), count);
    EXPECT_EQ(Preloads(), 0U);
}

}  // namespace
}  // namespace tavlin::test
