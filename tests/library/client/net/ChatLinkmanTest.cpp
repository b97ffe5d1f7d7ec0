/*
 * Drives the chat link from both ends: logic events sent to the dispatcher must leave as exact
 * bytes at a loopback service, and bodies handed to the link must come back as network events. The
 * fixture's probe stores the code of each network event in mCodes and then runs mCheck, if one is
 * set, on that event. Tests of outgoing requests and of disconnection call Connect first, while
 * the tests of incoming commands feed bodies straight to the link and open no connection.
 */
#include "library/client/net/ChatLinkman.h"

#include "library/client/net/ChatRecords.h"
#include "library/client/net/NetworkEvent.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/net/WireBytes.h"

namespace tavlin {
namespace {

class ChatLinkmanTest : public LoopbackTest {
protected:
    // connections: how many the service has accepted once this one is in.
    void Connect(size_t connections = 1) {
        // The port goes in the first payload slot and the host in the third, both as pointers to
        // these locals; the second slot stays empty.
        int32_t port = mService.Port();
        std::string host = "127.0.0.1";
        SendLogic(mDispatcher, LEC::ConnectChatServer, &port, {}, &host);
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
        // With the default of 1 a reconnect would be satisfied by the earlier connection, which is
        // why a second Connect in the same test passes 2.
        ASSERT_TRUE(mService.WaitForConnections(connections, kWaitMs));
    }
    // The body skips the socket and runs in the caller, so the probe has seen its events by the
    // time Feed returns.
    void Feed(const std::string& body) {
        ACE_Message_Block* block = BodyBlock(body);
        mLink.ExecuteCommand(block);
    }
    void TearDown() override {
        mLink.Fini();
        LoopbackTest::TearDown();
    }

    // Declaration order matters: the link and the probe use the dispatcher, and the probe's lambda
    // uses mCodes and mCheck, so all of these are built before the probe and destroyed after it.
    EventDispatcher mDispatcher;
    ChatLinkman mLink{mDispatcher};
    std::vector<int32_t> mCodes;
    std::function<void(Event*)> mCheck;
    EventProbe mProbe{mDispatcher, EventType::Network, [this](Event* event) {
                          mCodes.push_back(event->GetCode());
                          if (mCheck) mCheck(event);
                      }};
};

TEST_F(ChatLinkmanTest, RequestsGoOutAsChatCommands) {
    Connect();
    EXPECT_EQ(mCodes, std::vector<int32_t>{NEC::ChatConnected});
    LoginChatReq login{1, 2, 3, "ab"};
    LogoutInf logout{7, "ab"};
    ClientChatInf privateLine{1, 5, 3, 4, "hi", "wave"};
    ClientChatInf roomLine{0, 0, 0, 0, "yo", ""};
    SendLogic(mDispatcher, LEC::LoginChat, &login);
    SendLogic(mDispatcher, LEC::LogoutChat, &logout);
    SendLogic(mDispatcher, LEC::SendChatInf, &privateLine);
    SendLogic(mDispatcher, LEC::SendChatInf, &roomLine);
    SendLogic(mDispatcher, LEC::PlayerChangeAppearance);
    SendLogic(mDispatcher, LEC::ChatSurvivalInf);
    SendLogic(mDispatcher, LEC::LoginChat);  // no record: nothing
    SendLogic(mDispatcher, LEC::GetToken);   // a presence request: nothing
    ASSERT_TRUE(mService.WaitForBodies(6, kWaitMs));
    // Numbers are little-endian: 25 4E is 0x4E25, or 20005, the logout code. Bodies with a record
    // have two zero bytes after the code, bare ones are the two code bytes alone. A string is a
    // two-byte length and its characters, so 02 00 61 62 is "ab".
    const std::vector<std::string> expected = {
        Hex("21 4E 00 00" + I(1) + I(2) + I(3) + "02 00 61 62"),
        Hex("25 4E 00 00 07 00 00 00 02 00 61 62"),
        Hex("28 4E 00 00" + I(1) + I(5) + "02 00 68 69" + I(3) + I(4) + "04 00 77 61 76 65"),
        Hex("28 4E 00 00" + I(0) + I(0) + "02 00 79 6F" + I(0) + I(0) + "00 00"),
        Hex("2A 4E"),
        Hex("04 00"),
    };
    EXPECT_EQ(mService.Bodies(), expected);
    // The login without a record leaves its trace in the log instead of on the wire.
    EXPECT_TRUE(mLog->Contains("req is null "));
}

struct ChatCase {
    std::string body;
    int32_t nec;
    std::function<void(Event*)> check;
};

TEST_F(ChatLinkmanTest, EveryChatCommandDeliversItsEvent) {
    using C = ChatProtocol;
    const ChatCase cases[] = {
        {WireBuilder().U16(C::S_RSP_LOGIN_CHAT).I32(6).I32(9).Bytes(), NEC::LoginChat,
         [](Event* e) {
             const auto* r = PointerParam<LoginChatRsp>(e->GetUserData());
             // ASSERT_NE returns from this lambda only, so the remaining rows of the table still
             // run.
             ASSERT_NE(r, nullptr);
             // The wire holds 6 and then 9, but the second number arrives in payload 2 and the
             // first in payload 3. Two different values make a swap visible.
             EXPECT_EQ(*PointerParam<int32_t>(e->GetPayload2()), 9);
             EXPECT_EQ(*PointerParam<int32_t>(e->GetPayload3()), 6);
         }},
        {WireBuilder().U16(C::S_INF_ROOM).I32(4).Str("r").Bytes(), NEC::RoomInfo,
         [](Event* e) { EXPECT_EQ(PointerParam<RoomInf>(e->GetUserData())->roomText, "r"); }},
        {WireBuilder().U16(C::S_INF_PLAY_LIST).Count(0).Bytes(), NEC::PlayerList,
         [](Event* e) { EXPECT_TRUE(PointerParam<PlayerListInf>(e->GetUserData())->players.empty()); }},
        {WireBuilder().U16(C::S_INF_PLAY_LIST).Count(2).I32(1).Str("a").I32(2).Str("bb").Bytes(),
         NEC::PlayerList,
         [](Event* e) {
             // at() throws if the second player was not decoded, so a short list fails the test
             // instead of being read past its end.
             EXPECT_EQ(PointerParam<PlayerListInf>(e->GetUserData())->players.at(1).userName, "bb");
         }},
        {WireBuilder().U16(C::S_INF_PLAYER_LEAVE).I32(5).Bytes(), NEC::PlayerLeave,
         [](Event* e) { EXPECT_EQ(PointerParam<PlayerLeaveInf>(e->GetUserData())->userId, 5); }},
        {WireBuilder().U16(C::S_INF_CLEAR_ROOM).I32(4).Bytes(), NEC::ClearRoom,
         [](Event* e) { EXPECT_EQ(PointerParam<ClearRoomInf>(e->GetUserData())->roomId, 4); }},
        {WireBuilder()
             .U16(C::S_INF_CHAT)
             .I32(1)
             .I32(2)
             .I32(3)
             .I32(4)
             .I32(5)
             .I32(2)
             .Str("hi")
             .Str("w")
             .Bytes(),
         NEC::RecieveChatInf,
         [](Event* e) {
             const auto* r = PointerParam<ServerChatInf>(e->GetUserData());
             ASSERT_NE(r, nullptr);
             EXPECT_EQ(r->fromUserId, 2);
             EXPECT_EQ(r->textLength, 2);
             EXPECT_EQ(r->text, "hi");
             EXPECT_EQ(r->animationName, "w");
         }},
        {WireBuilder().U16(C::S_INF_PLAYER_CHANGE_APPEARANCE).I32(5).Count(1).Item(0, 8).Bytes(),
         NEC::PlayerChangeApperance,
         [](Event* e) {
             EXPECT_EQ(PointerParam<PlayerChangeAppearanceInf>(e->GetUserData())->items.at(0).templateId, 8);
         }},
    };
    for (const ChatCase& c : cases) {
        // Cleared for each row, so that the comparison below catches a row that raises no event or
        // two.
        mCodes.clear();
        mCheck = c.check;
        Feed(c.body);
        EXPECT_EQ(mCodes, std::vector<int32_t>{c.nec}) << "NEC " << c.nec;
    }
}

TEST_F(ChatLinkmanTest, CodeThreeIsIgnoredAndUnknownCodesEndTheBody) {
    // Code 3 takes up just its own two bytes, so reading goes on at the next code and the command
    // behind it still arrives.
    Feed(WireBuilder().U16(3).U16(ChatProtocol::S_INF_CLEAR_ROOM).I32(4).Bytes());
    EXPECT_EQ(mCodes, std::vector<int32_t>{NEC::ClearRoom});
    EXPECT_FALSE(mLog->Contains("there some thing no due"));
    Feed(WireBuilder()
             .U16(ChatProtocol::C_INF_LOGOUT_CHAT)
             .U16(ChatProtocol::S_INF_CLEAR_ROOM)
             .I32(4)
             .Bytes());
    // The single entry is the one from the first Feed: the room clearing behind the unknown code
    // is not delivered.
    EXPECT_EQ(mCodes, std::vector<int32_t>{NEC::ClearRoom});
    EXPECT_TRUE(mLog->Contains("there some thing no due cmd=20005 "));
}

TEST_F(ChatLinkmanTest, DisconnectionCarriesWhoEndedIt) {
    std::vector<int32_t> reasons;
    mCheck = [&](Event* e) {
        if (e->GetCode() == NEC::ChatDisconnected)
            reasons.push_back(*PointerParam<LogoutReason::Enum>(e->GetUserData()));
        // Connection values are shifted by 100 to keep them apart from logout reasons in the same
        // list: a value of 1 is stored as 101, while a reason stays 0 or 1.
        if (e->GetCode() == NEC::ChatConnected) reasons.push_back(100 + *e->GetUserData().Get<int32_t>());
    };
    Connect();
    SendLogic(mDispatcher, LEC::DisconnectChatServer);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    // Dispatched before connecting again, so that the reason is recorded ahead of the second 101.
    mDispatcher.DispatchAll();
    Connect(2);
    mService.CloseClient();
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    mDispatcher.DispatchAll();
    EXPECT_EQ(reasons, (std::vector<int32_t>{101, 1, 101, 0}));
}

}  // namespace
}  // namespace tavlin
