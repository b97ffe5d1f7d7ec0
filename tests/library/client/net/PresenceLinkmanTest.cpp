/*
 * Drives a PresenceLinkman through its dispatcher and checks the exact bytes that reach a loopback
 * service. After Connect has brought up both ends, a test raises request codes with pointers to
 * local records, and the link turns them into bodies that the service keeps in arrival order.
 * Comparing those bodies with hex text pins command numbers, field order and padding. Other tests
 * cover requests that lack their data, a connect without a host, and a reconnect while the old
 * peer holds its side open.
 */
#include "library/client/net/PresenceLinkman.h"

#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/net/WireBytes.h"

namespace tavlin {
namespace {

class PresenceLinkmanTest : public LoopbackTest {
protected:
    // Port goes as the first payload and host as the third, both by address, so the two locals
    // stay in scope until the link has ticked and the service has seen one connection. Waiting on
    // both ends means the first request of a test finds the connection up. A failed ASSERT returns
    // from the function it stands in, so it ends this helper and not the calling test.
    void Connect() {
        int32_t port = mService.Port();
        std::string host = "127.0.0.1";
        SendLogic(mDispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
        ASSERT_TRUE(mService.WaitForConnections(1, kWaitMs));
    }
    void TearDown() override {
        mLink.Fini();
        LoopbackTest::TearDown();
    }

    EventDispatcher mDispatcher;
    // Built from mDispatcher, so it must stay declared after it: members are constructed in
    // declaration order and destroyed in reverse.
    PresenceLinkman mLink{mDispatcher};
};

// One request and the bytes it must put on the wire. The payloads hold addresses, so the records
// behind them must outlive the loop that sends the rows. There is room for the first and second
// payload only, which is why GetUpdateList, with its version in the third, is sent outside the
// table.
struct RequestCase {
    int32_t lec;
    UserData p1;
    UserData p2;
    std::string body;  // hex
};

TEST_F(PresenceLinkmanTest, EveryRequestRowSendsItsCommand) {
    CLogoutInf logout{5, "abc"};
    LoginPresenceReq login{1000, "ab"};
    DomainReq domain{1, 0};
    DefaultBodyReq defaultBody{4};
    TokenReq token{4};
    IdleAnimationReq idle{9};
    PlayerIdleAnimationReq playerIdle{1, 2, 0};
    std::string clientVer = "1.0";
    std::string serverVer = "1.1";
    // Shared by the six category rows, whose bodies differ in the command alone, so a row sent
    // with a neighbour's command shows up.
    CategoriesReq categories{4};
    // The list rows for scripts, animations, expressions, backgrounds, aspects, body cards and
    // faces end in a 9, 12 or 6 that is not among the values set here; the expected bytes pin it
    // all the same.
    ScriptListReq scripts{1, 2, 0, 3};
    AnimationListReq animations{1, 2, 3, 4, 5};
    ExpressionListReq expressions{1, 2, 3, 4};
    BackgroundListReq backgrounds{1, 2, 3};
    AspectListReq aspects{1, 2, 3, 4, 5};
    BodycardListReq bodycards{1, 2, 3, 4};
    FaceListReq faces{7, 2, 0};
    AspectPackReq aspectPack{1, 2, 12, 3, 1};
    BodycardPackReq bodycardPack{1, 2};
    ScriptItemInfo script{77, 1, 2, 3, "t1", "title", "t3"};
    ItemInfo owned;
    owned.id = 17;
    owned.templateId = 6;
    ItemInfo unowned;
    unowned.templateId = 5;
    // The entry with id 17 must drop out while the repeated one is kept twice: three pointers go
    // in, and the body carries count 2 followed by template 5 and 5. The sequence number 41
    // travels as the second payload.
    std::vector<ItemInfo*> toBuy{&unowned, &owned, &unowned};
    int32_t buySeqId = 41;
    // An empty list followed by a list of one. The counts 00 00 and 01 00 fill four bytes
    // together, so the 8 after them needs no padding.
    UserItemsReq userItems{1, {}, {8}};
    GetBodycardContentReq bodycardContent{1, 300};
    UseAspectReq useAspect{1, {4, 5, 6}, {}};
    UseBodycardReq useBodycard{3, 250};
    GetPurchaseCarReq purchaseCar{1, {7}};
    int32_t restoreSeqId = 9;
    // Passed as the first payload of RestoreBodyCardReq to show that it has no effect: the body
    // holds the 9 from the second payload and no 99.
    int32_t ignored = 99;
    ChatAnimationsReq chatAnimations{0, 12};
    ItemInfoListReq itemInfoList{1, {5, 9}};
    IntroReq intro{1, 2};
    ClientQueryChatReq queryChat{1, 2, 3};
    ClientQueryChatRsp queryChatRsp{1, 2, 3, 4, 5, 6};
    CancelQueryChatReq cancelQuery{1, 2};
    PlayerInfoListReq playerInfo{1, {}};
    PlayerUsingItemReq playerUsing{1, {2}};
    // With an empty text the last two bytes of 69 27 00 00 are the string's length, not padding.
    UpdateSignatureInf signature{""};
    PetMessageItemInf petMessage{1, 2, "abc", 3, 4, 5, 6, "", 7};
    // Strings in the middle of a record show the padding rule. The length 3 and the text abc take
    // five bytes, so three zeros follow before the next number; the empty string is a two-byte
    // length plus two zeros.
    const std::string pet =
        I(1) + I(2) + "03 00 61 62 63 00 00 00" + I(3) + I(4) + I(5) + I(6) + "00 00 00 00" + I(7);

    // Numbers are little-endian. In the LoginPresence row, 10 27 is the two-byte command, 00 00
    // pads to the next multiple of four, E8 03 00 00 is 1000, and 02 00 61 62 is a two-byte length
    // with the text ab. A string or count at the end gets no padding after it, as the LoginOut and
    // UseAspectReq rows show.
    const RequestCase cases[] = {
        {LEC::LoginOut, &logout, {}, "01 00 00 00" + I(5) + "03 00 61 62 63"},
        {LEC::LoginPresence, &login, {}, "10 27 00 00 E8 03 00 00 02 00 61 62"},
        {LEC::DomainReq, &domain, {}, "5C 27 00 00 01 00 00 00 00 00 00 00"},
        {LEC::RoleInfoReq, {}, {}, "13 27"},
        {LEC::GetDefaultBody, &defaultBody, {}, "3D 27 00 00" + I(4)},
        {LEC::GetToken, &token, {}, "20 27 00 00" + I(4)},
        {LEC::PresenceSurvivalInf, {}, {}, "04 00"},
        {LEC::ReqUsingItems, {}, {}, "50 27"},
        {LEC::ReqIdleAnimation, &idle, {}, "1C 27 00 00" + I(9)},
        {LEC::ReqPlayIdleAnimation, &playerIdle, {}, "1E 27 00 00" + I(1) + I(2) + I(0)},
        {LEC::GetScriptCategories, &categories, {}, "25 27 00 00" + I(4)},
        {LEC::GetAnimationCategories, &categories, {}, "27 27 00 00" + I(4)},
        {LEC::GetExpressionCategories, &categories, {}, "79 27 00 00" + I(4)},
        {LEC::GetBackgroundCategories, &categories, {}, "2D 27 00 00" + I(4)},
        {LEC::GetAspectCategories, &categories, {}, "29 27 00 00" + I(4)},
        {LEC::GetBodycardCategories, &categories, {}, "2B 27 00 00" + I(4)},
        {LEC::GetScriptList, &scripts, {}, "2F 27 00 00" + I(1) + I(2) + I(0) + I(3) + I(9)},
        {LEC::GetAnimationList, &animations, {}, "31 27 00 00" + I(1) + I(2) + I(3) + I(4) + I(5) + I(9)},
        {LEC::GetExpressionList, &expressions, {}, "7B 27 00 00" + I(1) + I(2) + I(3) + I(4) + I(12)},
        {LEC::GetBackgroundList, &backgrounds, {}, "37 27 00 00" + I(1) + I(2) + I(3) + I(9)},
        {LEC::GetAspectList, &aspects, {}, "33 27 00 00" + I(1) + I(2) + I(3) + I(4) + I(5) + I(12)},
        {LEC::GetBodyCardList, &bodycards, {}, "35 27 00 00" + I(1) + I(2) + I(3) + I(4) + I(12)},
        {LEC::GetFaceList, &faces, {}, "39 27 00 00 07 00 00 00 02 00 00 00 00 00 00 00 06 00 00 00"},
        {LEC::GetPackAspectList, &aspectPack, {}, "55 27 00 00" + I(1) + I(2) + I(12) + I(3) + I(1)},
        {LEC::GetPackBodyCardList, &bodycardPack, {}, "57 27 00 00" + I(1) + I(2) + I(12)},
        {LEC::UseScriptReq, &script, {}, "45 27 00 00" + I(0) + I(77)},
        {LEC::BuyItemReq, &toBuy, &buySeqId, "3F 27 00 00" + I(41) + "02 00 00 00" + I(5) + I(5)},
        {LEC::GetUserItem, &userItems, {}, "77 27 00 00" + I(1) + "00 00 01 00" + I(8)},
        {LEC::GetBodycardContent, &bodycardContent, {}, "49 27 00 00" + I(1) + I(300)},
        {LEC::UseAspectReq,
         &useAspect,
         {},
         "43 27 00 00" + I(1) + "03 00 00 00" + I(4) + I(5) + I(6) + "00 00"},
        {LEC::UseSuitReq,
         &useAspect,
         {},
         "75 27 00 00" + I(1) + "03 00 00 00" + I(4) + I(5) + I(6) + "00 00"},
        {LEC::UseBodyCardReq, &useBodycard, {}, "47 27 00 00 03 00 00 00 FA 00 00 00"},
        {LEC::GetPurchaseCar, &purchaseCar, {}, "41 27 00 00" + I(1) + "01 00 00 00" + I(7)},
        {LEC::RestoreAspectInf, {}, {}, "4D 27"},
        {LEC::RestoreBodyCardReq, &ignored, &restoreSeqId, "4B 27 00 00" + I(9)},
        {LEC::RestoreFaceReq, {}, &restoreSeqId, "4E 27 00 00" + I(9)},
        {LEC::GetChatAnimation, &chatAnimations, {}, "63 27 00 00 00 00 00 00 0C 00 00 00"},
        {LEC::GetItemInfoList, &itemInfoList, {}, "3B 27 00 00" + I(1) + "02 00 00 00" + I(5) + I(9)},
        {LEC::GetIntroInfo, &intro, {}, "59 27 00 00" + I(1) + I(2)},
        {LEC::QueryChatReq, &queryChat, {}, "5E 27 00 00" + I(1) + I(2) + I(3)},
        {LEC::QueryChatRsp, &queryChatRsp, {}, "60 27 00 00" + I(1) + I(2) + I(3) + I(4) + I(5) + I(6)},
        {LEC::CancelQueryChat, &cancelQuery, {}, "65 27 00 00" + I(1) + I(2)},
        {LEC::GetPlayerInfoList, &playerInfo, {}, "23 27 00 00" + I(1) + "00 00"},
        {LEC::GetPlayerUsingItem, &playerUsing, {}, "53 27 00 00" + I(1) + "01 00 00 00" + I(2)},
        {LEC::PlayerChangeAppearance, {}, {}, "73 27"},
        {LEC::ClientModifySignature, &signature, {}, "69 27 00 00"},
        {LEC::PetMessageRead, &petMessage, {}, "6C 27 00 00" + pet},
        {LEC::PetMessageReply, &petMessage, {}, "6D 27 00 00" + pet},
    };
    Connect();
    // Here the strings follow the command directly: length 3 and 1.0 end at offset 7, so one zero
    // byte brings the second length to an even offset.
    std::string updateList = "18 27 03 00 31 2E 30 00 03 00 31 2E 31";
    SendLogic(mDispatcher, LEC::GetUpdateList, {}, &clientVer, &serverVer);
    for (const RequestCase& c : cases) {
        SendLogic(mDispatcher, c.lec, c.p1, c.p2);
    }
    // One more than the table, for the GetUpdateList body sent first; the same shift makes row i
    // match body i + 1.
    ASSERT_TRUE(mService.WaitForBodies(std::size(cases) + 1, kWaitMs));
    const std::vector<std::string> bodies = mService.Bodies();
    EXPECT_EQ(bodies[0], Hex(updateList));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(bodies[i + 1], Hex(cases[i].body)) << "LEC " << cases[i].lec;
    }
}

TEST_F(PresenceLinkmanTest, MissingRequestsAndForeignCodesSendNothing) {
    Connect();
    int32_t seqId = 3;
    SendLogic(mDispatcher, LEC::GetToken);                    // record row without its record
    SendLogic(mDispatcher, LEC::BuyItemReq, {}, &seqId);      // no item list
    SendLogic(mDispatcher, LEC::RestoreFaceReq);              // no sequence id
    SendLogic(mDispatcher, LEC::UseScriptReq);                // no script
    SendLogic(mDispatcher, LEC::GetUpdateList);               // no versions
    SendLogic(mDispatcher, LEC::GetToken, std::string("x"));  // a payload of another type
    for (int32_t foreign : {0, 3, 24, 177}) {
        SendLogic(mDispatcher, foreign);
    }
    // An empty list is still a valid request and gives a body with count 0. It also acts as a
    // marker: TCP keeps the order, so had an earlier call sent something, that body would come
    // first and the comparison below would fail.
    std::vector<ItemInfo*> owned;
    SendLogic(mDispatcher, LEC::BuyItemReq, &owned, &seqId);
    ASSERT_TRUE(mService.WaitForBodies(1, kWaitMs));
    EXPECT_EQ(mService.Bodies(), std::vector<std::string>{Hex("3F 27 00 00" + I(3) + "00 00")});
    EXPECT_TRUE(mLog->Contains("req is null "));
    EXPECT_TRUE(mLog->Contains("itemInfos is null "));
    EXPECT_TRUE(mLog->Contains("seqId is null "));
    EXPECT_TRUE(mLog->Contains("scriptItemInfo is null "));
}

TEST_F(PresenceLinkmanTest, ConnectWithoutAddressIsRefused) {
    int32_t port = mService.Port();
    SendLogic(mDispatcher, LEC::ConnectPresenceServer, &port);
    EXPECT_TRUE(mLog->Contains("req is null "));
    EXPECT_FALSE(mLink.GetWorker().IsConnected());
}

// The member signs out while the old server ignores the close, and signs in to another one.
TEST_F(PresenceLinkmanTest, AConnectWhileTheOldServerIgnoresTheCloseReachesTheNewServer) {
    // Used both as the link's limit and as the base of the waits below. Each wait adds 1000 ms, so
    // a link that spends the whole limit on the old connection still has time to reach the new
    // one.
    constexpr uint32_t kCloseWaitMs = 10000;
    NetLimits limits;
    limits.closeWaitMs = kCloseWaitMs;
    mLink.GetWorker().SetLimits(limits);
    mService.SetCloseOnClientClose(false);
    Connect();
    int connected = 0;
    // Registered after Connect, so the first connection's notice is not counted. The lambda refers
    // to connected, which therefore has to be declared earlier and live longer.
    EventProbe probe(mDispatcher, EventType::Network, [&connected](Event* event) {
        if (event->GetCode() == NEC::PresenceConnected) ++connected;
    });
    // No tick comes between the disconnect and the next connect, so the new start is requested
    // while the old close may still be pending.
    SendLogic(mDispatcher, LEC::DisconnectPresenceServer);
    testservice::TcpService live;
    ASSERT_TRUE(live.Start());
    int32_t port = live.Port();
    std::string host = "127.0.0.1";
    SendLogic(mDispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
    EXPECT_TRUE(live.WaitForConnections(1, kCloseWaitMs + 1000));
    for (int notice = 0; notice < 2 && connected == 0; ++notice) {
        ASSERT_TRUE(TickWhenDelivered(mLink, kCloseWaitMs + 1000));  // the old channel's break, then the start
    }
    EXPECT_EQ(connected, 1);
    // The link is finished while the second server is still running. TearDown calls Fini again, so
    // it has to accept a repeated call.
    mLink.Fini();
    live.Stop();
}

}  // namespace
}  // namespace tavlin
