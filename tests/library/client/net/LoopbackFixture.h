#pragma once

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "library/client/net/MessageQueue.h"
#include "library/client/net/NetWorker.h"
#include "library/client/net/ProactorTask.h"
#include "library/common/Logger.h"
#include "tests/support/TempFolder.h"
#include "tools/testservice/TcpService.h"

namespace tavlin {

// Keeps the log texts a test looks for.
class CapturingAppender : public Appender {
public:
    void Write(std::string_view text) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mText.append(text);
    }
    bool Contains(const std::string& part) {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText.find(part) != std::string::npos;
    }

private:
    std::mutex mMutex;
    std::string mText;
};

// A running network thread and a stand-in server on a free loopback port.
class LoopbackTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWaitMs = 5000;  // bound of every wait; normally met at once

    struct Received {
        int type = -1;
        std::string body;
    };

    void SetUp() override {
        Logger::Create(mTemp.File("net_loopback.log"), true);
        mLog = new CapturingAppender();
        Logger::GetInstance()->AddAppender(mLog);
        Logger::GetInstance()->SetLevel(getenv("NET_DEBUG") ? LogLevel::Debug : LogLevel::Error);
        ASSERT_EQ(ProactorTask::Instance()->Start(1), 0);
        ProactorTask::Instance()->ReleaseThreads();
        ASSERT_TRUE(mService.Start());
    }

    void TearDown() override {
        mService.Stop();
        ProactorTask::Instance()->Stop();
        ProactorTask::Instance()->Wait(kWaitMs);
        ProactorTask::DeleteInstance();
        Logger::Destroy();
    }

    // The next block the network thread queued for worker (type -1 when none came in time).
    static Received Next(NetWorker& worker) {
        Received received;
        ACE_Message_Block* block = nullptr;
        if (worker.GetQueue()->Dequeue(block, kWaitMs) == 0) {
            received.type = block->msg_type();
            received.body.assign(block->rd_ptr(), block->length());
            block->release();
        }
        return received;
    }

    // Lets the network thread finish whatever it is doing now.
    static void Flush() { ProactorTask::Instance()->RunAndWait([] {}, kWaitMs); }

    void Connect(NetWorker& worker) {
        ASSERT_TRUE(worker.Init(nullptr));
        ASSERT_TRUE(worker.OpenConnection("127.0.0.1", mService.Port()));
        ASSERT_EQ(Next(worker).type, ACE_Message_Block::MB_START);
        ASSERT_TRUE(mService.WaitForConnections(1, kWaitMs));
    }

    test::TempFolder mTemp{"tavlin-net-loopback"};
    testservice::TcpService mService;
    CapturingAppender* mLog = nullptr;
};

}  // namespace tavlin
