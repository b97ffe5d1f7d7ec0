/*
 * Checks that NetWorker keeps its bounds on time and memory when a peer misbehaves: it does not
 * answer a connect, ignores a close or never reads. Each test runs a worker against loopback
 * services and reads what happened from the blocks the worker queues: MB_START for an opened
 * connection, MB_STOP for a failed connect and MB_BREAK for a closed channel. Limits are set
 * before the worker is started, and several tests then open another connection to show that the
 * worker is still usable.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "library/client/net/CdrCoding.h"
#include "library/client/net/CdrStreams.h"
#include "tests/library/client/net/LoopbackFixture.h"

namespace tavlin {
namespace {

using testservice::TcpService;

// A listener whose accept queue is full: a connect to it gets no answer.
class SilentHost {
public:
    SilentHost() {
        mService.Start(0, false, 0);
        mFiller = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(mService.Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // This one connection takes up the queue. If it fails the host would not be silent, so
        // tests assert Filled() before they rely on it.
        mFilled = ::connect(mFiller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~SilentHost() {
        ::close(mFiller);
        mService.Stop();
    }
    bool Filled() const { return mFilled; }
    uint16_t Port() const { return mService.Port(); }

private:
    TcpService mService;
    int mFiller = -1;
    bool mFilled = false;
};

// The default bound of 32u << 20 is 33554432 bytes, far more than the tests about timing write, so
// it does not interfere with them.
NetLimits Limits(uint32_t connectTimeoutMs, uint32_t closeWaitMs, size_t maxPendingWriteBytes = 32u << 20) {
    NetLimits limits;
    limits.connectTimeoutMs = connectTimeoutMs;
    limits.closeWaitMs = closeWaitMs;
    limits.maxPendingWriteBytes = maxPendingWriteBytes;
    return limits;
}

TEST_F(LoopbackTest, AConnectWithoutAnswerFailsAfterItsTimeOut) {
    SilentHost silent;
    ASSERT_TRUE(silent.Filled());
    NetWorker worker;
    // The connect may take 200 ms, and that limit is what ends the attempt here, since the silent
    // host neither accepts nor refuses.
    worker.SetLimits(Limits(200, 100));
    ASSERT_TRUE(worker.Init(nullptr));
    ASSERT_TRUE(worker.OpenConnection("127.0.0.1", silent.Port()));
    EXPECT_EQ(Next(worker).type, ACE_Message_Block::MB_STOP);
    EXPECT_TRUE(mLog->Contains("connect timed out"));
    // A new connect may start at once.
    ASSERT_TRUE(worker.OpenConnection("127.0.0.1", mService.Port()));
    EXPECT_EQ(Next(worker).type, ACE_Message_Block::MB_START);
    worker.Fini();
}

// The name is looked up on the network side: the request returns at once, and a name that does not
// resolve ends as a failed connect within the time-out.
TEST_F(LoopbackTest, AHostNameIsResolvedOnTheNetworkSideWithinTheConnectTimeOut) {
    NetWorker worker;
    worker.SetLimits(Limits(1000, 100));
    ASSERT_TRUE(worker.Init(nullptr));
    // The top-level name "invalid" is reserved and never resolves in public DNS, so the test does
    // not depend on a real host.
    ASSERT_TRUE(worker.OpenConnection("no-such-host.invalid", mService.Port()));
    EXPECT_EQ(Next(worker).type, ACE_Message_Block::MB_STOP);
    // A resolver may answer quickly that the name is unknown or may take longer than the 1000 ms
    // allowed, so either message is accepted.
    EXPECT_TRUE(mLog->Contains("cannot resolve the host") || mLog->Contains("connect timed out"));
    ASSERT_TRUE(worker.OpenConnection("127.0.0.1", mService.Port()));
    EXPECT_EQ(Next(worker).type, ACE_Message_Block::MB_START);
    worker.Fini();
}

// A connect that hangs never holds back another host: closing first or not.
class PendingConnectTest : public LoopbackTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PendingConnectTest, AnotherHostIsReachedWhileAConnectHangs) {
    SilentHost silent;
    ASSERT_TRUE(silent.Filled());
    NetWorker worker;
    ASSERT_TRUE(worker.Init(nullptr));
    ASSERT_TRUE(worker.OpenConnection("127.0.0.1", silent.Port()));
    Flush();
    // With true the hanging connect is closed first. With false OpenConnection itself has to
    // replace the attempt that is still pending.
    if (GetParam()) {
        worker.CloseConnection();
    }
    ASSERT_TRUE(worker.OpenConnection("127.0.0.1", mService.Port()));
    EXPECT_EQ(Next(worker).type, ACE_Message_Block::MB_START);  // no notice of the dropped connect
    EXPECT_TRUE(worker.IsConnected());
    worker.Fini();
}

INSTANTIATE_TEST_SUITE_P(CloseFirstOrNot, PendingConnectTest, ::testing::Bool());

TEST_F(LoopbackTest, AHalfClosedChannelIsCutWhenThePeerStaysSilent) {
    // The peer keeps its side open after the worker closes, so no end of stream arrives and only
    // the close wait of 100 ms can end the channel.
    mService.SetCloseOnClientClose(false);
    NetWorker worker;
    worker.SetLimits(Limits(10000, 100));
    Connect(worker);
    worker.CloseConnection();
    EXPECT_EQ(Next(worker).type, ACE_Message_Block::MB_BREAK);
    EXPECT_TRUE(mLog->Contains("cutting the channel"));
    EXPECT_FALSE(worker.IsConnected());
    Flush();
    ACE_Message_Block* more = nullptr;
    EXPECT_EQ(worker.TryReceive(more), -1);  // one close notice
    // A second service starts with no connections, so waiting for one proves that the new connect
    // arrived there.
    TcpService live;
    ASSERT_TRUE(live.Start());
    ASSERT_TRUE(worker.OpenConnection("127.0.0.1", live.Port()));
    EXPECT_EQ(Next(worker).type, ACE_Message_Block::MB_START);
    EXPECT_TRUE(live.WaitForConnections(1, kWaitMs));
    worker.Fini();
    live.Stop();
}

// A connect asked for while the old peer ignores the close cuts the old channel at once.
TEST_F(LoopbackTest, AConnectDuringAHalfCloseReachesTheNewHostWithinTheCloseWait) {
    // Also used for the waits below, which allow one second more: 11000 ms in all.
    constexpr uint32_t kCloseWaitMs = 10000;
    mService.SetCloseOnClientClose(false);
    NetWorker worker;
    worker.SetLimits(Limits(10000, kCloseWaitMs));
    Connect(worker);
    worker.CloseConnection();
    Flush();
    TcpService live;
    ASSERT_TRUE(live.Start());
    ASSERT_TRUE(worker.OpenConnection("127.0.0.1", live.Port()));
    EXPECT_TRUE(live.WaitForConnections(1, kCloseWaitMs + 1000));
    ACE_Message_Block* block = nullptr;
    ASSERT_EQ(worker.GetQueue()->Dequeue(block, kCloseWaitMs + 1000), 0);
    // The end of the old channel must be queued before the start of the new one, so a reader never
    // takes the new connection for the one that broke.
    EXPECT_EQ(block->msg_type(), ACE_Message_Block::MB_BREAK);
    // A dequeued block belongs to the caller, who has to release it.
    block->release();
    EXPECT_EQ(Next(worker).type, ACE_Message_Block::MB_START);
    EXPECT_TRUE(worker.IsConnected());
    worker.Fini();
    live.Stop();
}

TEST_F(LoopbackTest, UnwrittenBytesAreBoundedWhenThePeerNeverReads) {
    // 256u << 10 is 262144 bytes. Once the socket buffers are full, four bodies of 60000 bytes
    // come to 240000 and a fifth would pass the bound.
    constexpr size_t kBound = 256u << 10;
    constexpr size_t kBody = 60000;
    constexpr int kTries = 1000;  // 60 MB: far past the bound and the socket buffers
    mService.SetReading(false);
    NetWorker worker;
    worker.SetLimits(Limits(10000, 100, kBound));
    Connect(worker);
    CdrOutput body;
    CdrWriteShort(body, 7);
    const std::string filler(kBody, 'x');
    body.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(filler.data()), filler.size());
    int accepted = 0;
    // Stops at the first send the worker refuses. Ending below kTries proves that the bound was
    // met; otherwise all 1000 sends would have been queued.
    while (accepted < kTries && worker.Send(body.begin()) == 0) {
        ++accepted;
    }
    EXPECT_LT(accepted, kTries);
    EXPECT_TRUE(mLog->Contains("unwritten bytes over the bound"));
    worker.SetCloseWait(100);
    worker.Fini();
}

}  // namespace
}  // namespace tavlin
