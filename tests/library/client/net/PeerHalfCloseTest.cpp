#include <ace/INET_Addr.h>
#include <ace/Message_Block.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "library/client/net/Actor.h"
#include "library/client/net/AioConnector.h"
#include "tests/library/client/net/LoopbackFixture.h"

namespace tavlin {
namespace {

using testservice::TcpService;

// More than the loopback socket buffers hold while the server does not read.
constexpr size_t kFloodBody = 16u << 20;
// Bound of the waits for the whole flood: 16 MiB through a sanitized loopback on a loaded machine.
constexpr uint32_t kFloodWaitMs = 120000;

// Answers the first body, on the network thread, with one frame too large to be written at once.
class FloodingActor : public Actor {
public:
    FloodingActor() : mFlood(TcpService::Frame(std::string(kFloodBody, 'f'))) {}

    void OnRead(ACE_Message_Block*) override {
        if (mSendResult == kNotSent) {
            ACE_Message_Block frame(mFlood.data(), mFlood.size());
            frame.wr_ptr(mFlood.size());
            mSendResult = Send(&frame);
        }
        Count(mReads);
    }
    void OnOpen() override { Count(mOpens); }
    void OnClose() override { Count(mCloses); }

    bool WaitFor(const int& count, int atLeast, uint32_t milliseconds) {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&] { return count >= atLeast; });
    }
    int Closes() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCloses;
    }

    static constexpr int32_t kNotSent = 1;
    const std::string mFlood;
    int mOpens = 0;
    int mReads = 0;
    int mCloses = 0;
    int32_t mSendResult = kNotSent;

private:
    void Count(int& count) {
        std::lock_guard<std::mutex> lock(mMutex);
        ++count;
        mChanged.notify_all();
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
};

class OneActor : public ActorFactory {
public:
    explicit OneActor(Actor* actor) : mActor(actor) {}
    Actor* Create() override { return mActor; }

private:
    Actor* mActor;
};

// How the half-closed server ends: it reads everything the client wrote, or resets.
enum class PeerEnd { Drains, Resets };

class PeerHalfCloseTest : public LoopbackTest, public ::testing::WithParamInterface<PeerEnd> {};

// The server's last frame and its half-close are read in one go while the answer to that frame
// still waits to be written: the channel stays until the write ends, then closes once.
TEST_P(PeerHalfCloseTest, PendingWriteAtPeerHalfCloseEndsWithOneCloseNotice) {
    FloodingActor actor;
    OneActor factory(&actor);
    AioConnector connector(&factory);
    mService.SetReading(false);
    ASSERT_TRUE(connector.Connect("127.0.0.1", mService.Port()));
    ASSERT_TRUE(actor.WaitFor(actor.mOpens, 1, kWaitMs));
    ASSERT_TRUE(mService.WaitForConnections(1, kWaitMs));

    // The network thread is held while the frame and the half-close arrive.
    auto held = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    std::future<void> holding = held->get_future();
    ASSERT_TRUE(ProactorTask::Instance()->Post([held, released = release->get_future().share()] {
        held->set_value();
        released.wait_for(std::chrono::milliseconds(kWaitMs));
    }));
    ASSERT_EQ(holding.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    ASSERT_TRUE(mService.SendFrame("last"));
    mService.HalfCloseClient();
    release->set_value();
    ASSERT_TRUE(actor.WaitFor(actor.mReads, 1, kWaitMs));
    Flush();
    EXPECT_EQ(actor.mSendResult, 0);
    EXPECT_EQ(actor.Closes(), 0);  // the answer is still being written

    if (GetParam() == PeerEnd::Drains) {
        mService.SetReading(true);
        EXPECT_TRUE(mService.WaitForClientCloses(1, kFloodWaitMs));
        EXPECT_TRUE(mService.ReceivedBytes() == actor.mFlood);
    } else {
        mService.ResetClient();
    }
    EXPECT_TRUE(actor.WaitFor(actor.mCloses, 1, kFloodWaitMs));
    Flush();
    EXPECT_EQ(actor.Closes(), 1);
    ACE_Message_Block late(8);
    late.wr_ptr(8);
    EXPECT_EQ(actor.Send(&late), -1);  // the closed channel is forgotten
}

INSTANTIATE_TEST_SUITE_P(DrainOrReset, PeerHalfCloseTest,
                         ::testing::Values(PeerEnd::Drains, PeerEnd::Resets));

}  // namespace
}  // namespace tavlin
