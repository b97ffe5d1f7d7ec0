/*
 * Plays whole chat conversations over loopback and compares them as text. The probe turns each
 * network event into one line, its name followed by the values worth checking, and appends it to
 * mSeen. A test sends a logic event or has the server push something, ticks the link once the data
 * has been delivered, and then compares the list or its last line. Each test connects first and
 * logs in next, and the disconnection notices are dispatched before they are compared.
 */
#include "tools/testservice/ChatServer.h"

#include <functional>

#include "library/client/net/ChatLinkman.h"
#include "library/client/net/NetworkEvent.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "tests/library/client/net/LinkTestSupport.h"

namespace tavlin {
namespace {

// The chat link against the stand-in chat server: login, room, players, a line sent, logout
// answered by the clearing of the room.
class ChatServerTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test tries to connect
        // to a server that did not start.
        ASSERT_TRUE(mServer.Start());
    }
    void TearDown() override {
        // The link is finished while its peer is still running; the server then stops before the
        // base teardown, the reverse of SetUp.
        mLink.Fini();
        mServer.Stop();
        LoopbackTest::TearDown();
    }

    // The expected lines rest on this script: room 9 with its text and two members. One name lies
    // outside ASCII, so the player list also shows that multibyte names survive the wire.
    testservice::ChatServer mServer{{9, "room nine", {{1, "amy"}, {2, "小明"}}}};
    EventDispatcher mDispatcher;
    ChatLinkman mLink{mDispatcher};
    std::vector<std::string> mSeen;
    EventProbe mProbe{
        mDispatcher, EventType::Network, [this](Event* e) {
            std::string seen = NEC::Name(e->GetCode());
            // A code without a case still adds its bare name, so an unexpected event shows up in
            // the list too.
            switch (e->GetCode()) {
                case NEC::ChatConnected:
                    seen += " " + std::to_string(*e->GetUserData().Get<int32_t>());
                    break;
                case NEC::LoginChat:
                    seen += " seq " + std::to_string(*PointerParam<int32_t>(e->GetPayload2())) + " result " +
                            std::to_string(*PointerParam<int32_t>(e->GetPayload3()));
                    break;
                case NEC::RoomInfo: {
                    const RoomInf* room = PointerParam<RoomInf>(e->GetUserData());
                    seen += " " + std::to_string(room->roomId) + " " + room->roomText;
                    break;
                }
                case NEC::PlayerList:
                    for (const ChatPlayer& player : PointerParam<PlayerListInf>(e->GetUserData())->players) {
                        seen += " " + player.userName;
                    }
                    break;
                case NEC::RecieveChatInf: {
                    const ServerChatInf* line = PointerParam<ServerChatInf>(e->GetUserData());
                    seen += " from " + std::to_string(line->fromUserId) + " to " + std::to_string(line->toUserId) +
                            " " + line->text + " " + std::to_string(line->textLength);
                    // Left out when 0, so the lines expected without an animation need no suffix.
                    if (line->animationId != 0) seen += " animation " + std::to_string(line->animationId);
                    break;
                }
                case NEC::ClearRoom:
                    seen += " " + std::to_string(PointerParam<ClearRoomInf>(e->GetUserData())->roomId);
                    break;
                case NEC::PlayerLeave:
                    seen += " " + std::to_string(PointerParam<PlayerLeaveInf>(e->GetUserData())->userId);
                    break;
                case NEC::PlayerChangeApperance:
                    seen += " " + std::to_string(PointerParam<PlayerChangeAppearanceInf>(e->GetUserData())->userId);
                    break;
                case NEC::ChatDisconnected:
                    seen += " " + std::to_string(*PointerParam<LogoutReason::Enum>(e->GetUserData()));
                    break;
            }
            mSeen.push_back(seen);
        }};
};

TEST_F(ChatServerTest, LoginRoomPlayersChatAndLogout) {
    int32_t port = mServer.Port();
    std::string host = "127.0.0.1";
    SendLogic(mDispatcher, LEC::ConnectChatServer, &port, {}, &host);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));

    LoginChatReq login{5, 2, 9, "room nine"};
    SendLogic(mDispatcher, LEC::LoginChat, &login);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));

    ClientChatInf line{0, 0, 0, 0, "你好", ""};
    SendLogic(mDispatcher, LEC::SendChatInf, &line);
    // Nothing comes back to the client for a line it sends, so the wait is on the server's side.
    // Its two bodies are the login and this line.
    ASSERT_TRUE(mServer.WaitForBodies(2, kWaitMs));
    const auto lines = mServer.Received<ClientChatInf>(ChatProtocol::C_INF_CHAT);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].text, "你好");

    LogoutInf logout{9, "room nine"};
    SendLogic(mDispatcher, LEC::LogoutChat, &logout);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));

    SendLogic(mDispatcher, LEC::DisconnectChatServer);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    mDispatcher.DispatchAll();

    // The whole list is compared, so an extra event, such as an echo of the line sent, fails the
    // test just as a missing one does.
    EXPECT_EQ(mSeen,
              (std::vector<std::string>{"ChatConnected 1", "LoginChat seq 5 result 0", "RoomInfo 9 room nine",
                                        "PlayerList amy 小明",
                                        "ClearRoom 9", "ChatDisconnected 1"}));
}

TEST_F(ChatServerTest, ScriptedMembersJoinSpeakChangeTheirLookAndLeave) {
    int32_t port = mServer.Port();
    std::string host = "127.0.0.1";
    SendLogic(mDispatcher, LEC::ConnectChatServer, &port, {}, &host);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    LoginChatReq login{5, 2, 9, "room nine"};
    SendLogic(mDispatcher, LEC::LoginChat, &login);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    ASSERT_TRUE(mServer.IsLoggedIn());
    // Forgets the connection and login lines, so that an empty list at the first step means that
    // nothing arrived.
    mSeen.clear();
    // Each step pairs a push with the line it must produce. The order counts: member 3 joins
    // before it speaks and leaves. The number after a chat text is its length: 大家好 gives 6, two
    // for each character, although its UTF-8 form has 9 bytes, and the line of 25 ASCII characters
    // gives 25.
    struct Step {
        std::function<bool()> push;
        std::string seen;
    } steps[] = {
        {[&] { return mServer.PushJoin({3, "bo"}); }, "PlayerList bo"},
        {[&] { return mServer.Say(1, 0, "大家好", 31); }, "RecieveChatInf from 1 to 0 大家好 6 animation 31"},
        {[&] { return mServer.Say(3, 1, "a secret of twenty-five b"); }, "RecieveChatInf from 3 to 1 a secret of twenty-five b 25"},
        {[&] { return mServer.PushAppearance({1, {}}); }, "PlayerChangeApperance 1"},
        {[&] { return mServer.PushLeave(3); }, "PlayerLeave 3"},
        {[&] { return mServer.PushClearRoom(9); }, "ClearRoom 9"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.push());
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs)) << step.seen;
        // Fatal on purpose, because back() on an empty vector is undefined.
        ASSERT_FALSE(mSeen.empty());
        EXPECT_EQ(mSeen.back(), step.seen);
    }
    // Once the room is cleared the server no longer counts the client as logged in, though the
    // client sent no logout. The connection itself is still up.
    EXPECT_FALSE(mServer.IsLoggedIn());
    // A dropped link is a lost one.
    mServer.DropLink();
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    mDispatcher.DispatchAll();
    // The 0 sets a link dropped by the server apart from the 1 that follows the client's own
    // request to disconnect.
    EXPECT_EQ(mSeen.back(), "ChatDisconnected 0");
}

TEST_F(ChatServerTest, LoginToAnotherRoomFails) {
    int32_t port = mServer.Port();
    std::string host = "127.0.0.1";
    SendLogic(mDispatcher, LEC::ConnectChatServer, &port, {}, &host);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    // Differs from the accepted login in the room number, 8 against the server's 9, and in its
    // empty text.
    LoginChatReq login{5, 2, 8, ""};
    SendLogic(mDispatcher, LEC::LoginChat, &login);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    // The refusal still carries the request's sequence number 5, and no RoomInfo or PlayerList
    // comes with it as after result 0.
    EXPECT_EQ(mSeen, (std::vector<std::string>{"ChatConnected 1", "LoginChat seq 5 result 6"}));
}

}  // namespace
}  // namespace tavlin
