#include "tests/tavlin_client/road/RoadSuite.h"

namespace tavlin::test {
namespace {

TEST_F(RoadTest, AMemberStartsFromTheLauncherAndOpensTheStudio) {
    StartFromTheLauncher();
    OpenTheStudio("studio");
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    // The launcher gave the client the member's session, which the service took.
    EXPECT_EQ(mLine, (std::vector<std::string>{"tavlin", "--host", "127.0.0.1", "--port",
                                               std::to_string(mPresence->Port()), "--account_id", "1000",
                                               "--session_id", "demo-session", "--action", "0", "--reserved", "0",
                                               "--params", "\"domain_id=1\""}));
    const auto logins = mPresence->Received<LoginPresenceReq>(PresenceProtocol::C_REQ_LOGIN_PRESENCE);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].accountId, testservice::kDemoAccount);
    EXPECT_EQ(logins[0].sessionId, testservice::kDemoSession);
}

// The stand-in drops the presence link while the master window is open; the client signs in again
// through the site with a fresh session and the member goes on to the same studio.
TEST_F(RoadTest, ThePresenceLinkDropsAndTheRoadGoesOn) {
    mWeb->SetReconnectReply(
        testservice::WebHost::ReconnectSuccess("demo", testservice::kDemoAccount, "127.0.0.1", mPresence->Port(), "fresh"));
    mPresence->AcceptSession("fresh");
    StartFromTheLauncher();
    mRoad.Add(
        "the dropped link", [] { return true; }, [this] { mPresence->CloseClient(); });
    mRoad.Add("the signed-out tray tip", [] { return SignedOut(); });
    mRoad.Add("signed in again", [] { return SignedIn(); });
    OpenTheStudio("studio");
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    const auto logins = mPresence->Received<LoginPresenceReq>(PresenceProtocol::C_REQ_LOGIN_PRESENCE);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].sessionId, "fresh");
}

// Started by a chat page of the site: ana invites the member, who accepts and enters the room with
// ana and bo.
TEST_F(RoadTest, AMemberAcceptsAnInvitationAndEntersTheRoom) {
    SignInFromTheLauncher(kChatAction);
    AcceptAnInvitation();
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    const auto answers = mPresence->Received<ClientQueryChatRsp>(PresenceProtocol::C_RSP_QUERY_CHAT);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].inviterId, testservice::kDemoOtherMember);
    EXPECT_EQ(answers[0].result, 0);
    EXPECT_EQ(mChat->Received<LoginChatReq>(ChatProtocol::C_REQ_LOGIN_CHAT).size(), 1u);
}

}  // namespace
}  // namespace tavlin::test
