/*
 * Checks the order of the task's links, that a tick turns queued network notices into events, and
 * which events Handle logs. The fixture starts the logger and the server before Setup and takes
 * them down after Release, so the links have both while they work. A tick does not wait for the
 * network, so a test has to see the notice in the queue first.
 */
#include "library/client/net/NetworkTask.h"

#include "library/client/net/ChatLinkman.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

constexpr uint32_t kWaitMs = 5000;

class NetworkTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        Logger::Create(mTemp.File("net_task.log"), true);
        mLog = new CapturingAppender();
        Logger::GetInstance()->AddAppender(mLog);
        Logger::GetInstance()->SetLevel(LogLevel::Info);
        ASSERT_TRUE(mService.Start());
        mTask.Setup();
    }
    void TearDown() override {
        EXPECT_TRUE(mTask.Release());
        mService.Stop();
        Logger::Destroy();
    }

    test::TempFolder mTemp{"tavlin-net-task"};
    testservice::TcpService mService;
    EventDispatcher mDispatcher;
    NetworkTask mTask{mDispatcher};
    CapturingAppender* mLog = nullptr;
};

TEST_F(NetworkTaskTest, PresenceLinkFirstThenChatLink) {
    ASSERT_EQ(mTask.GetLinks().size(), 2u);
    EXPECT_NE(dynamic_cast<PresenceLinkman*>(mTask.GetLinks()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<ChatLinkman*>(mTask.GetLinks()[1].get()), nullptr);
    mTask.Execute(0, 0, 0, 0);  // nothing received: returns at once
}

TEST_F(NetworkTaskTest, TickTurnsWhatArrivedIntoEvents) {
    std::vector<int32_t> codes;
    EventProbe probe(mDispatcher, EventType::Network, [&](Event* e) { codes.push_back(e->GetCode()); });
    int32_t port = mService.Port();
    std::string host = "127.0.0.1";
    // The payloads point to the locals above, which must outlive this call. The port is parameter
    // 1 and the host parameter 3.
    SendLogic(mDispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
    ASSERT_TRUE(mService.WaitForConnections(1, kWaitMs));
    ACE_Message_Block* opened = nullptr;
    MessageQueue* queue = mTask.GetLinks()[0]->GetWorker().GetQueue();
    // Waits for the notice and puts it back below; an earlier tick would find an empty queue.
    ASSERT_EQ(queue->Dequeue(opened, kWaitMs), 0);
    queue->Enqueue(opened);
    mTask.Execute(0, 0, 0, 0);
    EXPECT_EQ(codes, std::vector<int32_t>{NEC::PresenceConnected});
}

TEST_F(NetworkTaskTest, OnlyInputEventsAreLogged) {
    for (int32_t channel : {1, 2, 3, 4, 5, 6}) {
        Event* event = Event::Acquire();
        event->SetType(channel);
        // Channel 3 gives code 43. The "=" and the space in the searches below keep them from
        // matching part of a longer number.
        event->SetCode(40 + channel);
        mTask.Handle(event);
        event->Release();
    }
    EXPECT_TRUE(mLog->Contains("=43 "));
    for (int32_t code : {41, 42, 44, 45, 46}) {
        EXPECT_FALSE(mLog->Contains("=" + std::to_string(code) + " ")) << code;
    }
}

}  // namespace
}  // namespace tavlin
