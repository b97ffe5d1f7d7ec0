/*
 * Runs the presence link against a scripted server and compares the events it raises with an
 * expected list. The fixture starts the server from Script(), and a probe on the dispatcher turns
 * each network event into a line of text in mSeen. A test raises a request, or has the server push
 * a notice, then ticks the link so that the answer is dispatched. Since the whole list is
 * compared, a missing, extra or reordered event fails the test, and the lines from connecting and
 * signing in are part of every expectation.
 */
#include "tools/testservice/PresenceServer.h"

#include "library/client/net/NetworkEvent.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "tests/library/client/net/LinkTestSupport.h"

namespace tavlin {
namespace {

// The presence link against the stand-in presence server: connect, sign in, domain and version.
class PresenceServerTest : public LoopbackTest {
protected:
    // The server has to be running before Connect asks for its port. A fatal failure here skips
    // the test body but TearDown still runs, so the calls there must also cope with a server that
    // did not start.
    void SetUp() override {
        LoopbackTest::SetUp();
        ASSERT_TRUE(mServer.Start());
    }
    void TearDown() override {
        // The client side ends first, so the link is not left working against a stopped server.
        mLink.Fini();
        mServer.Stop();
        LoopbackTest::TearDown();
    }
    void Connect() {
        int32_t port = mServer.Port();
        std::string host = "127.0.0.1";
        SendLogic(mDispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    }

    // The account 1000 and session ab must match the values in Script(), or the server refuses.
    // The answer is not judged here: it shows up as LoginPresence true in the list that the
    // calling test compares.
    void SignIn() {
        Connect();
        LoginPresenceReq login{1000, "ab"};
        SendLogic(mDispatcher, LEC::LoginPresence, &login);
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    }
    // Puts a space before each id, so callers append the result directly: ids 1001 and 1002 give "
    // 1001 1002", and an empty list adds nothing.
    static std::string Ids(const std::vector<ItemInfo>& items) {
        std::string ids;
        for (const ItemInfo& item : items) ids += " " + std::to_string(item.templateId);
        return ids;
    }

    // Static, so it can initialise mServer before the other members exist and can be called again
    // by a test that needs the same items.
    static testservice::PresenceScript Script() {
        using testservice::MemberIdleScript;
        testservice::PresenceScript script;
        script.accountId = 1000;
        script.sessionId = "ab";
        script.domain = DomainRsp{2, "skin/blue", "0123"};
        script.usingItems.resize(2);
        script.usingItems[0].templateId = 1001;
        script.usingItems[1].templateId = 1002;
        script.idleAnimations.basic.templateId = 20;
        script.idleAnimations.extras.resize(2);
        script.idleAnimations.extras[0].templateId = 21;
        script.idleAnimations.extras[1].templateId = 22;
        // Member idles are looked up by user id and body card id. The pair 3000 and 9 is answered
        // with result 3 and no animation, while 4000 and 0 gets no answer. A member without an
        // entry, such as 2000, receives the idleAnimations set above.
        MemberIdleScript failing{3, false, {}};
        script.memberIdles[{3000, 9}] = failing;
        MemberIdleScript silent{0, true, {}};
        script.memberIdles[{4000, 0}] = silent;
        script.memberOutfits[2000] = script.usingItems;
        script.scriptFile = "sample/movie01.tvs";
        return script;
    }

    testservice::PresenceServer mServer{Script()};
    EventDispatcher mDispatcher;
    PresenceLinkman mLink{mDispatcher};
    std::vector<std::string> mSeen;
    // Declared last because the lambda writes to mSeen, which must already be constructed.
    // Payloads become text during the call, so no pointer into an event is kept. The connect and
    // login results are read as plain values, the others through pointers; a code without a
    // branch, such as CheckVersion, is recorded by name alone.
    EventProbe mProbe{mDispatcher, EventType::Network, [this](Event* e) {
                          std::string seen = NEC::Name(e->GetCode());
                          if (e->GetCode() == NEC::PresenceConnected) {
                              seen += " " + std::to_string(*e->GetUserData().Get<int32_t>());
                          } else if (e->GetCode() == NEC::LoginPresence) {
                              seen += *e->GetUserData().Get<bool>() ? " true" : " false";
                          } else if (e->GetCode() == NEC::DomainInf) {
                              const DomainRsp* domain = PointerParam<DomainRsp>(e->GetUserData());
                              seen += " " + std::to_string(domain->domainId) + " " + domain->skinPath;
                          } else if (e->GetCode() == NEC::UsingItemInf) {
                              seen += Ids(*PointerParam<std::vector<ItemInfo>>(e->GetUserData()));
                          } else if (e->GetCode() == NEC::IdleAnimation) {
                              const auto* rsp = PointerParam<IdleAnimationRsp>(e->GetUserData());
                              seen += " " + std::to_string(rsp->animation.templateId) + Ids(rsp->itemInfos);
                          } else if (e->GetCode() == NEC::PlayIdleAnimation) {
                              const auto* rsp = PointerParam<PlayerIdleAnimationRsp>(e->GetUserData());
                              seen += " " + std::to_string(rsp->seqId) + " " + std::to_string(rsp->result) + " " +
                                      std::to_string(rsp->userId) + " " + std::to_string(rsp->bodyCardId) + " " +
                                      std::to_string(rsp->animation.templateId) + Ids(rsp->itemInfos);
                          } else if (e->GetCode() == NEC::SetPlayerUsingItem) {
                              // Gives the sequence number and then one group for each member in
                              // the answer, for example "8 2000: 1001 1002".
                              const auto* rsp = PointerParam<PlayerUsingItemRsp>(e->GetUserData());
                              seen += " " + std::to_string(rsp->seqId);
                              for (const PlayerItems& player : rsp->players) {
                                  seen += " " + std::to_string(player.userId) + ":" + Ids(player.itemInfos);
                              }
                          } else if (e->GetCode() == NEC::NotifyUser) {
                              seen += " " + *PointerParam<std::string>(e->GetUserData());
                          } else if (e->GetCode() == NEC::UseScript) {
                              // The result comes from the third payload and the file name from the
                              // first. The brackets keep an empty name visible, as in "UseScript 4
                              // []".
                              seen += " " + std::to_string(*PointerParam<int32_t>(e->GetPayload3())) + " [" +
                                      *PointerParam<std::string>(e->GetUserData()) + "]";
                          } else if (e->GetCode() == NEC::PetChangeAppearance) {
                              const auto* inf = PointerParam<PetChangeAppearanceInf>(e->GetUserData());
                              seen += " " + std::to_string(inf->userId) + Ids(inf->itemInfos);
                          }
                          mSeen.push_back(seen);
                      }};
};

TEST_F(PresenceServerTest, ConnectSignInAndDomain) {
    SignIn();
    DomainReq domain{1, 0};
    // One answer raises two events in a single tick: DomainInf with the scripted id 2, not the 1
    // from the request, and then CheckVersion.
    SendLogic(mDispatcher, LEC::DomainReq, &domain);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    EXPECT_EQ(mSeen, (std::vector<std::string>{"PresenceConnected 1", "LoginPresence true",
                                               "DomainInf 2 skin/blue", "CheckVersion"}));
}

TEST_F(PresenceServerTest, UnknownSessionIsRefused) {
    Connect();
    // The account is the scripted one and only the session differs, so the refusal comes from the
    // session. The connection itself still succeeds and is listed first.
    LoginPresenceReq login{1000, "zz"};
    SendLogic(mDispatcher, LEC::LoginPresence, &login);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    EXPECT_EQ(mSeen, (std::vector<std::string>{"PresenceConnected 1", "LoginPresence false"}));
}

TEST_F(PresenceServerTest, WornItemsAnswerTheirRequest) {
    SignIn();
    SendLogic(mDispatcher, LEC::ReqUsingItems);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    EXPECT_EQ(mSeen, (std::vector<std::string>{"PresenceConnected 1", "LoginPresence true", "UsingItemInf 1001 1002"}));
}

TEST_F(PresenceServerTest, IdleAnimationsAnswerTheirRequestsAsScripted) {
    SignIn();
    IdleAnimationReq own{7};
    SendLogic(mDispatcher, LEC::ReqIdleAnimation, &own);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    // The silent request gets no answer: only the answered ones arrive.
    PlayerIdleAnimationReq silent{4, 4000, 0};
    SendLogic(mDispatcher, LEC::ReqPlayIdleAnimation, &silent);
    // Each request is ticked before the next goes out, which fixes the order of the lines. Request
    // 5 yields "5 0 2000 0 20 21 22": sequence, result, member, body card, animation, extras.
    // Request 6 yields "6 3 3000 9 0", where the last 0 is the template of an empty animation.
    for (PlayerIdleAnimationReq request : {PlayerIdleAnimationReq{5, 2000, 0}, PlayerIdleAnimationReq{6, 3000, 9}}) {
        SendLogic(mDispatcher, LEC::ReqPlayIdleAnimation, &request);
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    }
    EXPECT_EQ(mSeen, (std::vector<std::string>{"PresenceConnected 1", "LoginPresence true", "IdleAnimation 20 21 22",
                                               "PlayIdleAnimation 5 0 2000 0 20 21 22",
                                               "PlayIdleAnimation 6 3 3000 9 0"}));
    // The IdleAnimation line shows no request number, so the number is checked on the server side.
    // Requests 4, 5 and 6 ask about other members and are not in this list.
    EXPECT_EQ(mServer.IdleRequestNumbers(), std::vector<int32_t>{7});
}

TEST_F(PresenceServerTest, OtherMembersOutfitsAndPushedNotices) {
    SignIn();
    // Only 2000 has a scripted outfit; 2001 is left out of the answer and does not appear as an
    // empty group.
    PlayerUsingItemReq request{8, {2000, 2001}};
    SendLogic(mDispatcher, LEC::GetPlayerUsingItem, &request);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    // From here on the server speaks without a request. Each push is ticked before the next, so
    // the notices are recorded one at a time.
    ASSERT_TRUE(mServer.PushNotifyUser("hello"));
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    ASSERT_TRUE(mServer.PushPetChangeAppearance(PetChangeAppearanceInf{2000, Script().usingItems}));
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    EXPECT_EQ(mSeen, (std::vector<std::string>{"PresenceConnected 1", "LoginPresence true",
                                               "SetPlayerUsingItem 8 2000: 1001 1002", "NotifyUser hello",
                                               "PetChangeAppearance 2000 1001 1002"}));
}

TEST_F(PresenceServerTest, AScriptUseIsAnsweredWithTheSampleScriptOrARefusal) {
    SignIn();
    ScriptItemInfo script;
    script.mediaId = 501;
    SendLogic(mDispatcher, LEC::UseScriptReq, &script);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    // Changed after the first answer has been ticked, so only the second use is refused. The same
    // request then brings result 4 and an empty file name in place of 0 and the sample script.
    mServer.SetScriptResult(4);
    SendLogic(mDispatcher, LEC::UseScriptReq, &script);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    EXPECT_EQ(mSeen, (std::vector<std::string>{"PresenceConnected 1", "LoginPresence true",
                                               "UseScript 0 [sample/movie01.tvs]",
                                               "UseScript 4 []"}));
}

}  // namespace
}  // namespace tavlin
