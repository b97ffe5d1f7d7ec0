/*
 * Drives a ChatHandler through chat sessions by sending it network events, and checks what it asks
 * of the chat link, the room and the prompt box. A host notice leads to a connect request, a
 * successful connection to a login, and a successful login reply to a room that is made and
 * entered; a cleared room or a lost link ends the session. The link recorder keeps the requests as
 * text in order, so most tests compare whole lists. Sequence ids matter throughout: a login reply
 * counts only if it carries the id of the pending request.
 */
#include "library/client/chat/ChatHandler.h"

#include <fstream>
#include <string>
#include <vector>

#include "library/client/net/ChatRecords.h"
#include "library/client/net/Linkman.h"
#include "library/client/net/NetworkEvent.h"
#include "library/common/ClientOptions.h"
#include "library/common/EventType.h"
#include "library/common/IEventHandler.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "tests/library/client/chat/ChatTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

constexpr int32_t kMember = 1000;
const ChatHostInf kHost{"127.0.0.1", 7010, "key-1", 5};

// What the chat link was asked to do, in order: "connect host:port", "login seq room key",
// "logout room key", "disconnect", "survival".
struct LinkRecorder : IEventHandler {
    // The event type needs no check, as the fixture registers this handler for Logic events only.
    // Values are copied into text right away because the pointers lead to data of the sender.
    void Handle(Event* event) override {
        switch (event->GetCode()) {
            case LEC::ConnectChatServer:
                calls.push_back("connect " + *PointerParam<std::string>(event->GetPayload3()) + ":" +
                                std::to_string(*PointerParam<int32_t>(event->GetUserData())));
                return;
            case LEC::LoginChat: {
                const LoginChatReq* request = PointerParam<LoginChatReq>(event->GetUserData());
                // Kept so that a test can answer with the id the handler chose; LoginReply has to
                // carry it to be accepted.
                lastSeq = request->seqId;
                calls.push_back("login " + std::to_string(request->userId) + " " + std::to_string(request->roomId) +
                                " " + request->roomText);
                return;
            }
            case LEC::LogoutChat: {
                const LogoutInf* logout = PointerParam<LogoutInf>(event->GetUserData());
                calls.push_back("logout " + std::to_string(logout->roomId) + " " + logout->roomText);
                return;
            }
            case LEC::DisconnectChatServer: calls.push_back("disconnect"); return;
            case LEC::ChatSurvivalInf: calls.push_back("survival"); return;
            default: return;
        }
    }
    // The swap leaves the record empty, so each comparison covers only the requests since the last
    // Take, and an unexpected extra one shows up.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }
    std::vector<std::string> calls;
    int32_t lastSeq = 0;
};

struct FakeRoom : IChatRoom {
    explicit FakeRoom(std::vector<std::string>& log) : log(log) {}
    void EnterRoom() override { log.push_back("enter"); }
    void LeaveRoom() override { log.push_back("leave"); }
    int32_t GetRoomId() const override { return roomId; }
    // Refers to the fixture's list, so "leave" can still be read after the handler has destroyed
    // the room.
    std::vector<std::string>& log;
    // Tests set this directly to play the room learning its id.
    int32_t roomId = 0;
};

class ChatHandlerTest : public test::ChatFixture {
protected:
    void SetUp() override {
        ChatFixture::SetUp();
        ASSERT_TRUE(mApp.clock.Start());
        SignIn(kMember);
        // The two checks apply to every prompt in the tests below: it has to be modal and stay for
        // 1000 ms.
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool modal, uint32_t ms) {
            prompts.push_back(text);
            EXPECT_TRUE(modal);
            EXPECT_EQ(ms, 1000U);
        };
        mApp.dispatcher.Register(EventType::Logic, &link);
        mHandler.SetRoomFactory([this] {
            auto room = std::make_unique<FakeRoom>(roomLog);
            // The handler owns the room and this is only a borrowed pointer: it is valid while the
            // handler keeps that room and is replaced when the next one is made.
            mRoom = room.get();
            return room;
        });
        mHandler.Init();
    }
    void TearDown() override {
        // Fini runs while the recorder and the prompt hook are still in place, so whatever it
        // triggers reaches the test objects.
        mHandler.Fini();
        mApp.dispatcher.UnregisterAll(&link);
        Helper::Hooks().promptBox = nullptr;
        ChatFixture::TearDown();
    }
    // Dropping the instance makes the new options count from the next use of the configuration.
    // Call it before entering a room, since the keep-alive is set up on login.
    void WriteOptions(const std::string& debugOptions) {
        std::filesystem::create_directories(mHome + "common");
        std::ofstream(mHome + "common/system.ini") << "[DebugOption]\n" << debugOptions;
        ConfigInstance::DestroyInstance();
    }
    // Passing by value means the event points to a copy that ends with this call, so tests that
    // read GetChatHostInf later rely on the handler keeping its own.
    void Host(ChatHostInf host) { mApp.dispatcher.Send(MakeNetworkEvent(NEC::ChatHost, &host)); }
    void Connected(int32_t result) { mApp.dispatcher.Send(MakeNetworkEvent(NEC::ChatConnected, result)); }
    void LoginReply(int32_t seqId, int32_t result) {
        // The record takes the result first and the id second, the reverse of this helper's
        // parameters.
        LoginChatRsp reply{result, seqId};
        mApp.dispatcher.Send(MakeNetworkEvent(NEC::LoginChat, &reply, &reply.seqId, &reply.result));
    }
    void ClearRoom(int32_t roomId) {
        ClearRoomInf inf{roomId};
        mApp.dispatcher.Send(MakeNetworkEvent(NEC::ClearRoom, &inf));
    }
    // The tests use reason 0 for a lost link and 1 for a close that was asked for.
    void Disconnected(int32_t reason) {
        auto value = static_cast<LogoutReason::Enum>(reason);
        mApp.dispatcher.Send(MakeNetworkEvent(NEC::ChatDisconnected, &value));
    }
    // A host notice, the connection and a successful login.
    void EnterRoom(const ChatHostInf& host = kHost) {
        Host(host);
        Connected(1);
        LoginReply(link.lastSeq, 0);
        link.Take();
    }

    ChatHandler mHandler;
    LinkRecorder link;
    std::vector<std::string> prompts;
    std::vector<std::string> roomLog;
    FakeRoom* mRoom = nullptr;
};

TEST_F(ChatHandlerTest, AHostNoticeConnectsAndTheConnectionLogsIn) {
    Host(kHost);
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"connect 127.0.0.1:7010"}));
    // A failed connection must not lead to a login.
    Connected(0);
    EXPECT_TRUE(link.Take().empty());
    Connected(1);
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"login 1000 5 key-1"}));
    // Sending the login is not enough: the status turns to 1 only with the successful reply.
    EXPECT_EQ(mHandler.GetLoginStatus(), 0);
    LoginReply(link.lastSeq, 0);
    EXPECT_EQ(roomLog, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(mHandler.GetLoginStatus(), 1);
    EXPECT_TRUE(prompts.empty());
}

TEST_F(ChatHandlerTest, KeepAlivesRunEveryPeriodFromOnePeriodOn) {
    struct Case {
        std::string options;
        std::vector<std::string> afterFirstPeriod;
    } cases[] = {{"", {"survival"}}, {"ClientTest=1\n", {}}, {"ChatSurvivalInterval=4000\nClientTest=0\n", {"survival"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        WriteOptions(c.options);
        EnterRoom();
        // Without ChatSurvivalInterval the period is 10000 ms.
        const uint32_t period = c.options.find("4000") != std::string::npos ? 4000 : 10000;
        // Stopping 1 ms short pins the first keep-alive to one full period: nothing at 9999 ms,
        // one at 10000 ms.
        mApp.Tick(period - 1);
        EXPECT_TRUE(link.Take().empty());
        mApp.Tick(1);
        EXPECT_EQ(link.Take(), c.afterFirstPeriod);
        mApp.Tick(period);
        EXPECT_EQ(link.Take(), c.afterFirstPeriod);
        // A task id of 0 means that no keep-alive runs, which is the case with ClientTest=1.
        EXPECT_EQ(mHandler.GetSurvivalTaskId() != 0, !c.afterFirstPeriod.empty());
        ClearRoom(kHost.roomId);
        EXPECT_EQ(mHandler.GetSurvivalTaskId(), 0);
        // A whole period after the room is cleared brings only the disconnect, so the timer has
        // really stopped.
        mApp.Tick(period);
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"disconnect"}));
        prompts.clear();
    }
}

TEST_F(ChatHandlerTest, AFailedLoginDisconnectsShowsWhyAndKeepsTheRecord) {
    struct Case {
        int32_t result;
        std::string prompt;
    } cases[] = {{6, "你要进入的房间已经关闭了"}, {3, "登录聊天服务器失败"}, {1, "登录聊天服务器失败"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        prompts.clear();
        // The same host can be announced again for each case because a failed login leaves the
        // status at 0; inside a room an equal notice would be ignored.
        Host(kHost);
        Connected(1);
        link.Take();
        // Result 6 has a text of its own for a closed room, while the other failures share the
        // general one.
        LoginReply(link.lastSeq, c.result);
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"disconnect"}));
        EXPECT_EQ(prompts, (std::vector<std::string>{c.prompt}));
        EXPECT_EQ(mHandler.GetLoginStatus(), 0);
        EXPECT_EQ(mHandler.GetRoom(), nullptr);
        EXPECT_EQ(mHandler.GetChatHostInf().host, kHost.host);
        EXPECT_EQ(mHandler.GetChatHostInf().text, kHost.text);
        EXPECT_EQ(mHandler.GetChatHostInf().roomId, kHost.roomId);
        // The requested close that follows changes nothing.
        Disconnected(1);
        EXPECT_EQ(prompts.size(), 1U);
        EXPECT_EQ(mHandler.GetChatHostInf().roomId, kHost.roomId);
    }
}

TEST_F(ChatHandlerTest, RepliesWithoutAPendingIdAreIgnored) {
    Host(kHost);
    Connected(1);
    const int32_t seq = link.lastSeq;
    // An id that was never issued must have no effect, whether the reply reports success or a
    // closed room.
    LoginReply(seq + 50, 0);
    LoginReply(seq + 50, 6);
    EXPECT_EQ(mHandler.GetRoom(), nullptr);
    EXPECT_TRUE(prompts.empty());
    LoginReply(seq, 0);
    ASSERT_NE(mHandler.GetRoom(), nullptr);
    // The first answer uses up the pending id, so a repeated reply must not enter a second room.
    LoginReply(seq, 0);  // already answered
    EXPECT_EQ(roomLog, (std::vector<std::string>{"enter"}));
}

TEST_F(ChatHandlerTest, ANewHostWhileInARoomLogsOutAndTheOldRoomsClearingMovesOn) {
    // Each entry differs from the current host in one field only, which proves that host, port,
    // key and room id each count in the comparison.
    ChatHostInf hosts[4] = {kHost, kHost, kHost, kHost};
    hosts[0].host = "127.0.0.2";
    hosts[1].port = 7011;
    hosts[2].text = "key-2";
    hosts[3].roomId = 6;
    for (const ChatHostInf& next : hosts) {
        SCOPED_TRACE(next.host + " " + std::to_string(next.port) + " " + next.text + " " + std::to_string(next.roomId));
        roomLog.clear();
        EnterRoom();
        // An identical notice is no move and must cause no request.
        Host(kHost);
        EXPECT_TRUE(link.Take().empty());
        Host(next);
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"logout 5 key-1"}));
        // The old room stays logged in until the server clears it; the new host is only remembered
        // until then.
        EXPECT_EQ(mHandler.GetLoginStatus(), 1);
        // The server clears the old room: the session moves to the new host and logs in there.
        ClearRoom(kHost.roomId);
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"disconnect", "connect " + next.host + ":" + std::to_string(next.port)}));
        // The old room is left, but no prompt appears, since the chat moves on instead of ending.
        EXPECT_EQ(roomLog, (std::vector<std::string>{"enter", "leave"}));
        EXPECT_TRUE(prompts.empty());
        Connected(1);
        EXPECT_EQ(link.Take(), (std::vector<std::string>{"login 1000 " + std::to_string(next.roomId) + " " + next.text}));
        LoginReply(link.lastSeq, 0);
        EXPECT_EQ(mHandler.GetLoginStatus(), 1);
        // Back to the first host for the next case.
        Helper::SendEvent(EventType::UserInterface, UEC::LogoutChat);
        ClearRoom(next.roomId);
        link.Take();
        prompts.clear();
    }
}

TEST_F(ChatHandlerTest, ClearingTheRoomEndsTheChat) {
    EnterRoom();
    Helper::SendEvent(EventType::UserInterface, UEC::LogoutChat);
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"logout 5 key-1"}));
    // Asking to log out does not close the room; that waits for the server's clearing notice.
    EXPECT_NE(mHandler.GetRoom(), nullptr);
    ClearRoom(kHost.roomId);
    EXPECT_EQ(link.Take(), (std::vector<std::string>{"disconnect"}));
    EXPECT_EQ(prompts, (std::vector<std::string>{"聊天结束了。"}));
    EXPECT_EQ(mHandler.GetRoom(), nullptr);
    EXPECT_EQ(mHandler.GetLoginStatus(), 0);
    // An ordinary end empties the host record, unlike a failed login, which keeps it.
    EXPECT_TRUE(mHandler.GetChatHostInf().host.empty());
    EXPECT_EQ(mHandler.GetChatHostInf().port, 0);
    EXPECT_TRUE(mHandler.GetChatHostInf().text.empty());
    EXPECT_EQ(mHandler.GetChatHostInf().roomId, 0);
    // A null record only logs.
    test::LogCapture log;
    // The cast gives the null the record's pointer type, so the event is built as for a real
    // notice.
    mApp.dispatcher.Send(MakeNetworkEvent(NEC::ClearRoom, static_cast<ClearRoomInf*>(nullptr)));
    EXPECT_TRUE(log.Has(1, "inf is null"));
}

TEST_F(ChatHandlerTest, ALostLinkEndsTheRoomWithoutReconnecting) {
    EnterRoom();
    Disconnected(0);
    EXPECT_EQ(roomLog, (std::vector<std::string>{"enter", "leave"}));
    EXPECT_EQ(prompts, (std::vector<std::string>{"网络故障,退出聊天"}));
    EXPECT_EQ(mHandler.GetRoom(), nullptr);
    EXPECT_EQ(mHandler.GetSurvivalTaskId(), 0);
    EXPECT_EQ(mHandler.GetChatHostInf().roomId, 0);
    // Three default keep-alive periods pass without a survival or a connect request.
    mApp.Tick(30000);
    EXPECT_TRUE(link.Take().empty());
    // A requested close only stops the keep-alive.
    EnterRoom();
    Disconnected(1);
    EXPECT_NE(mHandler.GetRoom(), nullptr);
    EXPECT_EQ(mHandler.GetSurvivalTaskId(), 0);
}

TEST_F(ChatHandlerTest, TheRoomIdFollowsTheSession) {
    EXPECT_EQ(mHandler.GetRoomId(), 0);
    Host(kHost);
    Connected(1);
    LoginReply(link.lastSeq, 0);
    // The room exists by now but still reports 0, and the handler passes that on without using the
    // host record's id 5.
    EXPECT_EQ(mHandler.GetRoomId(), 0);  // before the room's notice
    mRoom->roomId = 5;
    // The handler asks the room on each call, so the change shows at once.
    EXPECT_EQ(mHandler.GetRoomId(), 5);
    ClearRoom(5);
    EXPECT_EQ(mHandler.GetRoomId(), gClientConst.INVALID_ROOM_ID);
}

}  // namespace
}  // namespace tavlin
