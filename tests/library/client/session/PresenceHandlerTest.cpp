/*
 * Feeds the presence handler with network, logic and interface events and checks the status, the
 * events it sends on and the message boxes it raises. The handler is registered with the
 * dispatcher for the length of each test, and its answers come back at once through pointers in
 * the events. Connection tests see only the request to connect, logged as an event, and no server
 * is needed. Shared objects such as the user info and the item map outlive a test, so tests clear
 * what they rely on.
 */
#include "library/client/session/PresenceHandler.h"

#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/Linkman.h"
#include "library/client/net/PresenceRequests.h"
#include "library/common/ClientOptions.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "tests/library/client/session/SessionTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {

// The updater is the program's; this test only sees that the presence handler asks for it.
class ClientUpdater {};

namespace {

using test::EventLog;

// Supplies an updater object, so that the handler has something to pass to the update hook; the
// hook ignores it and notes the two versions.
class UpdaterApplication : public test::SessionApplication {
public:
    ClientUpdater* GetClientUpdater() override { return &updater; }
    ClientUpdater updater;
};

class PresenceHandlerTest : public test::SessionTest<UpdaterApplication> {
protected:
    void SetUp() override {
        SessionTest<UpdaterApplication>::SetUp();
        mApp.presence = &mPresence;
        mPresence.RegisterEvents();
        // Writes client version first, then server version, as the table of version cases expects.
        Helper::Hooks().clientUpdate = [this](ClientUpdater&, const std::string& client, const std::string& server) {
            updates.push_back(client + " " + server);
        };
    }
    void TearDown() override {
        // The hook refers to this fixture and would be left dangling after the test.
        Helper::Hooks().clientUpdate = nullptr;
        mPresence.UnregisterEvents();
        SessionTest<UpdaterApplication>::TearDown();
    }
    // The value true is what makes this event a successful sign-in.
    void SignIn() { Send(EventType::Network, NEC::LoginPresence, true); }
    // The first two fields are the length of a reward step in minutes and the points for it. The
    // record is local, so the handler has to take its values during the call.
    void SetReward(int32_t minutes, int32_t points) {
        OnlineParamInf param{minutes, points, 0, 0};
        Send(EventType::Network, NEC::OnlineParamInf, &param);
    }
    // Takes a plain number so that tests can pass reasons without naming them; 0 is the ordinary
    // lost link.
    void Disconnect(int32_t reason) {
        auto value = static_cast<LogoutReason::Enum>(reason);
        Send(EventType::Network, NEC::PresenceDisconnected, &value);
    }

    PresenceHandler mPresence;
    std::vector<std::string> updates;
    // Adds the payload to the log entry for the events the tests compare by text. The status
    // travels by value, the others by pointer. The host is in the third payload when connecting
    // and in the second when disconnecting. Codes not listed are logged by number alone, so a
    // missing payload there does no harm.
    EventLog mLogic{mApp.dispatcher, {EventType::Logic}, [](Event* event) -> std::string {
                        switch (event->GetCode()) {
                            case LEC::LoginStatusChange:
                                return std::to_string(*event->GetUserData().Get<LoginStatus::Enum>());
                            case LEC::UpdateOnlineReward:
                                return std::to_string(*PointerParam<int32_t>(event->GetUserData()));
                            case LEC::ConnectPresenceServer:
                                return *PointerParam<std::string>(event->GetPayload3()) + ":" +
                                       std::to_string(*PointerParam<int32_t>(event->GetUserData()));
                            case LEC::DisconnectPresenceServer:
                                return *PointerParam<std::string>(event->GetPayload2()) + ":" +
                                       std::to_string(*PointerParam<int32_t>(event->GetUserData()));
                            default:
                                return {};
                        }
                    }};
};

// Any difference from the client's 1.1.8 raises the question, also an older server: 1.1.7 leads to
// an update just as 1.1.9 does. Answer 1 starts the update and answer 2 stops the client. With
// equal versions nobody is asked and the role is requested.
TEST_F(PresenceHandlerTest, ServerVersionsDecideBetweenRoleAndUpdate) {
    struct Case {
        const char* server;
        intptr_t answer;
        bool asksRole;
        const char* update;
        int stops;
    };
    const Case cases[] = {
        {"1.1.8", 1, true, nullptr, 0},
        {"1.1.9", 1, false, "1.1.8 1.1.9", 0},
        {"1.1.7", 1, false, "1.1.8 1.1.7", 0},
        {"1.1.9", 2, false, nullptr, 1},
    };
    for (const Case& c : cases) {
        // Counters and logs belong to the fixture, so each case starts them from zero.
        mLogic.Clear();
        updates.clear();
        boxes = 0;
        mApp.stops = 0;
        boxAnswer = c.answer;
        std::string version = c.server;
        Send(EventType::Network, NEC::CheckVersion, &version);
        EXPECT_EQ(mLogic.Count(EventType::Logic, LEC::RoleInfoReq), c.asksRole ? 1 : 0) << c.server;
        EXPECT_EQ(boxes, c.asksRole ? 0 : 1) << c.server;
        EXPECT_EQ(updates, c.update ? std::vector<std::string>{c.update} : std::vector<std::string>{}) << c.server;
        EXPECT_EQ(mApp.stops, c.stops) << c.server;
    }
}

TEST_F(PresenceHandlerTest, RewardPointsFollowTheOnlineTime) {
    // The loop below steps by this interval, so the test stops early if the constant changes.
    ASSERT_EQ(gClientConst.SURVIVAL_TASK_INTERVAL, 20000);
    SetReward(10, 5);
    SignIn();
    mApp.Tick(29 * 60 * 1000 - 5);
    // Only full steps count: 29 minutes hold two steps of 10, and two times 5 points make 10.
    EXPECT_EQ(mPresence.GetOnlineRewardPoints(29 * 60 * 1000), 10);
    EXPECT_EQ(mLogic.Count(EventType::Logic, LEC::UpdateOnlineReward), 1);  // the first keep-alive: 0 to 10
    mLogic.Clear();
    // Goes on one keep-alive interval at a time until the points change. The limit of 60 rounds,
    // 20 minutes, ends the loop if they never do.
    for (int i = 0; i < 60 && mLogic.Count(EventType::Logic, LEC::UpdateOnlineReward) == 0; ++i) {
        mApp.Tick(20000);
    }
    // The third step is complete at 30 minutes, so the reward goes from 10 to 15.
    EXPECT_TRUE(mLogic.Has("2/170 15"));
    EXPECT_GE(mLogic.Count(EventType::Logic, LEC::PresenceSurvivalInf), 1);
    int32_t points = -1;
    Send(EventType::UserInterface, UEC::GetOnlineToken, &points);
    EXPECT_EQ(points, 15);
    // The quit question also reads the minutes online and the reward step.
    uint32_t minutes = 0;
    OnlineParamInf step{};
    // The same question with more payloads fills the step and the minutes too; the shorter form
    // above shows that these are optional.
    Send(EventType::UserInterface, UEC::GetOnlineToken, &points, &step, &minutes);
    EXPECT_EQ(minutes, 30u);
    EXPECT_EQ(step.rewardMinutes, 10);
    EXPECT_EQ(step.rewardPoints, 5);
}

// A step of zero minutes must be caught before the division. With a step of 10, the same hour
// gives 6 times 5, so 30 points.
TEST_F(PresenceHandlerTest, ARewardStepOfZeroMinutesGivesNothing) {
    SetReward(0, 5);
    EXPECT_EQ(mPresence.GetOnlineRewardPoints(60 * 60 * 1000), 0);
    SetReward(10, 5);
    EXPECT_EQ(mPresence.GetOnlineRewardPoints(60 * 60 * 1000), 30);
}

TEST_F(PresenceHandlerTest, LogoutNoticesShowTheirTextAndStop) {
    // Each pair is a reason and the string shown for it. Reason 9 has no text of its own and falls
    // back to 141, the text of reason 0.
    const std::pair<int32_t, int32_t> cases[] = {{0, 141}, {2, 142}, {4, 143}, {9, 141}};
    for (const auto& [reason, stringId] : cases) {
        test::LogCapture log(LogLevel::Debug);
        mApp.stops = 0;
        boxes = 0;
        auto value = static_cast<LogoutReason::Enum>(reason);
        Send(EventType::Network, NEC::NetLogout, &value);
        // The box itself only counts calls here, so the text is checked through the debug log.
        EXPECT_TRUE(log.Has(LogLevel::Debug, Helper::LoadResourceString(stringId))) << reason;
        EXPECT_EQ(boxes, 1) << reason;
        EXPECT_EQ(mApp.stops, 1) << reason;
    }
}

TEST_F(PresenceHandlerTest, ALostLinkWithoutReasonSetsStatusTwo) {
    SignIn();
    // Reason 4 leaves the status at Login, so a disconnection that comes with a reason is not
    // treated as a lost link.
    Disconnect(4);
    EXPECT_EQ(mPresence.GetLoginStatus(), LoginStatus::Login);
    Disconnect(0);
    EXPECT_EQ(mPresence.GetLoginStatus(), LoginStatus::LinkLost);
    EXPECT_TRUE(mLogic.Has("2/154 2"));
    // Without a payload there is no reason to read, and the status simply stays at LinkLost.
    Send(EventType::Network, NEC::PresenceDisconnected);  // posted through 1125: no payload
    EXPECT_EQ(mPresence.GetLoginStatus(), LoginStatus::LinkLost);
}

TEST_F(PresenceHandlerTest, ASecondSessionDisconnectsTheFirst) {
    // The host is kept in the shared user info, so one left by an earlier test is removed before
    // connecting.
    UserInfo::GetInstance().mServerHost.clear();
    mPresence.ConnectPresenceServer(1000, "s1", "127.0.0.1", 4000, 3);
    SignIn();
    mLogic.Clear();
    mPresence.ConnectPresenceServer(1000, "s2", "localhost", 4001, 3);
    // The order is the point: the old connection is closed first, then the status drops to 0, and
    // only then is the new one requested. The name localhost has been resolved, so the event
    // carries 127.0.0.1.
    EXPECT_EQ(mLogic.Texts(),
              (std::vector<std::string>{"2/2 127.0.0.1:4000", "2/154 0", "2/1 127.0.0.1:4001"}));
    EXPECT_EQ(mPresence.GetLoginStatus(), LoginStatus::UnLogin);
    EXPECT_EQ(UserInfo::GetInstance().mSessionId, "s2");
    EXPECT_EQ(UserInfo::GetInstance().mLoginDomainId, 3);
}

TEST_F(PresenceHandlerTest, AHostThatDoesNotResolveIsAFailedConnection) {
    UserInfo::GetInstance().mServerHost.clear();
    test::LogCapture log(LogLevel::Error);
    // Names under invalid are reserved and never resolve, so this fails on every network.
    mPresence.ConnectPresenceServer(1000, "s1", "no-such-host.invalid", 4000, 1);
    EXPECT_EQ(mLogic.Count(EventType::Logic, LEC::ConnectPresenceServer), 0);
    EXPECT_EQ(mPresence.GetLoginStatus(), LoginStatus::LinkLost);
    // The host is not stored after the failure, so a name that led nowhere is not taken for the
    // current server.
    EXPECT_TRUE(UserInfo::GetInstance().mServerHost.empty());
}

// An inviter who arrives before the figure is loaded is remembered and asked once it is. The
// checks cover the same inviter named twice, a second load event, and a friend already in a chat.
TEST_F(PresenceHandlerTest, InvitersNamedByTheWeb) {
    bool figureLoaded = false;
    bool chatting = false;
    GetSessionHooks().isDefaultLoaded = [&figureLoaded] { return figureLoaded; };
    std::vector<int32_t> invited;
    EventLog ui(mApp.dispatcher, {EventType::UserInterface}, [&](Event* event) -> std::string {
        // Answers the handler's question whether this friend is chatting, through the third
        // payload; the variable is read at each question.
        if (event->GetCode() == UEC::IsFriendChating) *PointerParam<bool>(event->GetPayload3()) = chatting;
        if (event->GetCode() == UEC::QueryChatReq) invited.push_back(*PointerParam<int32_t>(event->GetUserData()));
        return {};
    });
    int32_t id = 5;
    std::string name = "a";
    Send(EventType::Logic, LEC::AddInviter, &id, {}, &name);
    // The same id again must not be remembered twice, or the load event would ask this inviter two
    // times.
    Send(EventType::Logic, LEC::AddInviter, &id, {}, &name);
    EXPECT_TRUE(invited.empty());
    Send(EventType::Logic, LEC::FirstUserLoaded);
    EXPECT_EQ(invited, std::vector<int32_t>{5});
    Send(EventType::Logic, LEC::FirstUserLoaded);
    EXPECT_EQ(invited, std::vector<int32_t>{5});  // remembered once, invited once

    figureLoaded = true;
    chatting = true;
    id = 6;
    Send(EventType::Logic, LEC::AddInviter, &id, {}, &name);
    // Inviter 6 is already chatting, so no request goes out although the figure is loaded.
    EXPECT_EQ(invited, std::vector<int32_t>{5});
    Send(EventType::Logic, LEC::AddInviter);  // no payload: nothing
}

TEST_F(PresenceHandlerTest, AnInviterNamedAfterTheFigureLoadedIsAskedOnceAndNotQueued) {
    GetSessionHooks().isDefaultLoaded = [] { return true; };
    std::vector<int32_t> invited;
    EventLog ui(mApp.dispatcher, {EventType::UserInterface}, [&](Event* event) -> std::string {
        if (event->GetCode() == UEC::QueryChatReq) invited.push_back(*PointerParam<int32_t>(event->GetUserData()));
        return {};
    });
    int32_t id = 7;
    std::string name = "ana";
    Send(EventType::Logic, LEC::AddInviter, &id, {}, &name);
    EXPECT_EQ(invited, std::vector<int32_t>{7});
    // The request was made at once, so the later load event must find nothing waiting.
    Send(EventType::Logic, LEC::FirstUserLoaded);
    EXPECT_EQ(invited, std::vector<int32_t>{7});
}

TEST_F(PresenceHandlerTest, AnItemListAddsOnlyUnknownTemplates) {
    ItemInfoMap& items = ItemInfoMap::Instance();
    // The map is shared by the whole process; it is emptied here and again at the end so that
    // neither side sees foreign templates.
    items.clear();
    ItemInfo held;
    held.templateId = 5;
    held.name = "held";
    // Template 5 is known beforehand. The reply brings it under another name, and the held entry
    // must win, while template 6 is added.
    items.AddIfAbsent(5, held);
    ItemInfoListRsp reply;
    reply.itemInfos.resize(2);
    reply.itemInfos[0].templateId = 5;
    reply.itemInfos[0].name = "newer";
    reply.itemInfos[1].templateId = 6;
    reply.itemInfos[1].name = "new";
    reply.seqId = 9;
    // Without this hook the handler would not be given the map that is checked below.
    Helper::Hooks().itemInfoMap = [] { return &ItemInfoMap::Instance(); };
    Send(EventType::Network, NEC::ItemInfoList, &reply, &reply.seqId);
    Helper::Hooks().itemInfoMap = nullptr;
    EXPECT_EQ(items.Find(5)->name, "held");
    EXPECT_EQ(items.Find(6)->name, "new");
    EXPECT_EQ(mLogic.Count(EventType::Logic, LEC::ItemInfoList), 1);
    items.clear();
}

TEST_F(PresenceHandlerTest, ASignatureIsStoredSentAndAnnounced) {
    std::string signature = "hello";
    EventLog sent(mApp.dispatcher, {EventType::Logic}, [](Event* event) -> std::string {
        if (event->GetCode() == LEC::ClientModifySignature) {
            return PointerParam<UpdateSignatureInf>(event->GetUserData())->signature;
        }
        return {};
    });
    Send(EventType::UserInterface, UEC::ModifySignature, &signature);
    EXPECT_EQ(UserInfo::GetInstance().mRoleText, "hello");
    // The request to the server, 171 with the text, comes before the announcement, 172 without
    // one. The stored text is checked separately above.
    EXPECT_EQ(sent.Texts(), (std::vector<std::string>{"2/171 hello", "2/172"}));
}

// Sends each of these codes with empty payloads. The handler must return before it reads through a
// missing pointer, and at least one of the refusals has to leave an error line.
TEST_F(PresenceHandlerTest, PayloadsMissingAreIgnored) {
    test::LogCapture log(LogLevel::Error);
    for (const int32_t code : {NEC::RoleInf, NEC::DomainInf, NEC::CheckVersion, NEC::UpdateCoinsToken, NEC::ItemInfoList,
                               NEC::TokenInfo, NEC::QueryChatReq, NEC::QueryChatRsp, NEC::CancelQueryChat,
                               NEC::OnlineParamInf, NEC::NotPlayPetMsg, NEC::NetLogout}) {
        Send(EventType::Network, code);
    }
    for (const int32_t code : {UEC::QueryChatReq, UEC::CancelQueryChat, UEC::GetOnlineToken, UEC::ModifySignature}) {
        Send(EventType::UserInterface, code);
    }
    EXPECT_TRUE(log.Has(LogLevel::Error, "is null"));
}

}  // namespace
}  // namespace tavlin
