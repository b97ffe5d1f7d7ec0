/*
 * Runs NetWorker against a server on a loopback port and checks the blocks it queues and the bytes
 * it sends. A worker is initialised and told to open a connection, then the network thread reports
 * through its queue: MB_START once connected, MB_STOP when the connect fails, MB_DATA for a whole
 * frame and MB_BREAK when the connection ends. The tests take these notices in order with Next,
 * and they call Fini while the network thread is still running.
 */
#include "library/client/net/NetWorker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "library/client/net/CdrCoding.h"
#include "library/client/net/CdrStreams.h"
#include "library/client/net/FrameReader.h"
#include "tests/library/client/net/LoopbackFixture.h"

namespace tavlin {
namespace {

using testservice::TcpService;

TEST_F(LoopbackTest, FramesSplitAtEveryByteAndSeveralInOneSegmentArriveWhole) {
    NetWorker worker;
    Connect(worker);
    // A frame is a four-byte length followed by the body, so these make 7 + 4 + 6 + 704 = 721
    // bytes. The empty body must still arrive as a block of its own.
    const std::vector<std::string> bodies{"one", "", std::string("\x04\x00", 2), std::string(700, 'x')};
    std::string stream;
    for (const auto& body : bodies) stream += TcpService::Frame(body);

    // The first pass cuts length fields and bodies apart at each byte. The second offers the whole
    // stream at once, so the reader must go on to the next frame without waiting for new input.
    for (bool bytePerSegment : {true, false}) {
        ASSERT_TRUE(mService.SendRaw(stream, bytePerSegment));
        for (const auto& body : bodies) {
            Received received = Next(worker);
            EXPECT_EQ(received.type, ACE_Message_Block::MB_DATA);
            EXPECT_EQ(received.body, body);
        }
    }
    worker.Fini();
}

TEST_F(LoopbackTest, LargestBodyIsReadAndOneByteMoreClosesTheConnection) {
    NetWorker worker;
    Connect(worker);
    ASSERT_TRUE(mService.SendFrame(std::string(kMaxFrameBody, 'b')));
    Received largest = Next(worker);
    EXPECT_EQ(largest.body.size(), kMaxFrameBody);

    // 01 00 10 00 is 0x00100001 in little-endian order, 1048577, one above the limit. Just two
    // body bytes follow, so the refusal has to come from the length alone.
    ASSERT_TRUE(mService.SendRaw(std::string("\x01\x00\x10\x00zz", 6)));
    EXPECT_EQ(Next(worker).type, ACE_Message_Block::MB_BREAK);
    EXPECT_TRUE(mLog->Contains("illegal msglen=1048577 "));
    EXPECT_TRUE(mService.WaitForClientCloses(1, kWaitMs));
    EXPECT_FALSE(worker.IsConnected());
    worker.Fini();
}

class PeerEndTest : public LoopbackTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PeerEndTest, PeerCloseOrResetGivesExactlyOneCloseNotice) {
    NetWorker worker;
    Connect(worker);
    ASSERT_TRUE(mService.SendFrame("last"));
    // True makes the server reset the connection, false makes it close in the normal way.
    if (GetParam()) {
        mService.ResetClient();
    } else {
        mService.CloseClient();
    }
    Received received = Next(worker);
    if (received.type == ACE_Message_Block::MB_DATA) {
        EXPECT_EQ(received.body, "last");  // a reset may overtake the frame
        received = Next(worker);
    }
    EXPECT_EQ(received.type, ACE_Message_Block::MB_BREAK);
    // Without this the size check could run before the network thread had queued a second notice.
    Flush();
    EXPECT_EQ(worker.GetQueue()->Size(), 0u);
    EXPECT_EQ(worker.Send(nullptr), -1);
    worker.Fini();
}

INSTANTIATE_TEST_SUITE_P(CloseAndReset, PeerEndTest, ::testing::Bool());

TEST_F(LoopbackTest, DeadPortGivesConnectFailedNotice) {
    TcpService gone;
    ASSERT_TRUE(gone.Start());
    const uint16_t port = gone.Port();
    gone.Stop();

    NetWorker worker;
    ASSERT_TRUE(worker.Init(nullptr));
    // Success here means that the connect was started; the refusal arrives later as MB_STOP.
    ASSERT_TRUE(worker.OpenConnection("127.0.0.1", port));
    EXPECT_EQ(Next(worker).type, ACE_Message_Block::MB_STOP);
    EXPECT_FALSE(worker.IsConnected());
    worker.Fini();
}

TEST_F(LoopbackTest, KeepAliveFrameIsSixBytes) {
    NetWorker worker;
    ASSERT_TRUE(worker.Init(nullptr));
    CdrOutput body;
    CdrWriteShort(body, 4);
    // The refused send leaves the body intact, since the same block goes out whole further down.
    EXPECT_EQ(worker.Send(body.begin()), -1);  // not connected yet
    ASSERT_TRUE(worker.OpenConnection("127.0.0.1", mService.Port()));
    ASSERT_EQ(Next(worker).type, ACE_Message_Block::MB_START);
    EXPECT_TRUE(worker.OpenConnection("127.0.0.1", mService.Port()));  // already open: nothing new

    EXPECT_EQ(worker.Send(body.begin()), 0);
    ASSERT_TRUE(mService.WaitForBodies(1, kWaitMs));
    EXPECT_EQ(mService.ReceivedBytes(), std::string("\x02\x00\x00\x00\x04\x00", 6));
    worker.Fini();
    EXPECT_TRUE(mService.WaitForClientCloses(1, kWaitMs));
    EXPECT_TRUE(mService.WaitForConnections(1, kWaitMs));
}

TEST_F(LoopbackTest, ScriptedServerAnswersACommand) {
    // One command gets two replies, each in its own frame. The handler has to be in place before
    // the command is sent.
    mService.Expect(20001, [](const std::string&) { return std::vector<std::string>{"r1", "r2"}; });
    NetWorker worker;
    Connect(worker);
    CdrOutput body;
    CdrWriteShort(body, 20001);
    ASSERT_EQ(worker.Send(body.begin()), 0);
    EXPECT_EQ(Next(worker).body, "r1");
    EXPECT_EQ(Next(worker).body, "r2");
    worker.Fini();
}

// Exit ends within its bound whatever the connection's state; the peer sees the client go.
class ExitTest : public LoopbackTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExitTest, ExitReturnsWithConnectionOpenOrHalfClosed) {
    const bool peerCloses = GetParam();
    mService.SetCloseOnClientClose(peerCloses);
    NetWorker worker;
    Connect(worker);
    // If the peer answers the close, Fini has to end before the full wait runs out. If it does
    // not, Fini must give up after 100 ms, and the limit of 1000 ms below leaves room for a slow
    // machine.
    worker.SetCloseWait(peerCloses ? kWaitMs : 100);
    const auto start = std::chrono::steady_clock::now();
    worker.Fini();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(peerCloses ? kWaitMs : 1000));
    EXPECT_TRUE(mService.WaitForClientCloses(1, kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(PeerClosesOrNot, ExitTest, ::testing::Bool());

TEST_F(LoopbackTest, ExitReturnsWithConnectPending) {
    TcpService full;
    ASSERT_TRUE(full.Start(0, false, 0));
    // One connection fills the accept queue; the next one's handshake is held back.
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(full.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    NetWorker worker;
    ASSERT_TRUE(worker.Init(nullptr));
    ASSERT_TRUE(worker.OpenConnection("127.0.0.1", full.Port()));
    // Gives the network thread time to take up the connect, so that Fini meets it while it is
    // pending.
    Flush();
    worker.SetCloseWait(100);
    const auto start = std::chrono::steady_clock::now();
    worker.Fini();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    ::close(filler);
    full.Stop();
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

TEST_F(LoopbackTest, ManyConnectionsEchoEveryFrameInOrder) {
    constexpr int kWorkers = 16;
    constexpr int kFrames = 50;
    mService.Expect(7, [](const std::string& body) { return std::vector<std::string>{body}; });
    std::vector<std::unique_ptr<NetWorker>> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.push_back(std::make_unique<NetWorker>());
        ASSERT_TRUE(workers.back()->Init(nullptr));
        ASSERT_TRUE(workers.back()->OpenConnection("127.0.0.1", mService.Port()));
    }
    // The connects were all started before this first wait, so their handshakes can overlap.
    for (auto& worker : workers) ASSERT_EQ(Next(*worker).type, ACE_Message_Block::MB_START);
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int i = 0; i < kWorkers; ++i) {
            CdrOutput body;
            CdrWriteShort(body, 7);
            // The frame number stays below 1000, so each value is unique: worker 3 sends 3049 as
            // its last one. A swapped connection or a changed order would show.
            CdrWriteInt(body, i * 1000 + frame);
            ASSERT_EQ(workers[i]->Send(body.begin()), 0);
        }
    }
    for (int i = 0; i < kWorkers; ++i) {
        for (int frame = 0; frame < kFrames; ++frame) {
            Received received = Next(*workers[i]);
            // Two bytes of code, two of padding and the four-byte value, which therefore starts at
            // offset 4.
            ASSERT_EQ(received.body.size(), 8u);
            int32_t value = 0;
            std::memcpy(&value, received.body.data() + 4, 4);
            EXPECT_EQ(value, i * 1000 + frame);
        }
    }
    for (auto& worker : workers) worker->Fini();
    EXPECT_TRUE(mService.WaitForClientCloses(kWorkers, kWaitMs));
}

}  // namespace
}  // namespace tavlin
