/*
 * Drives a Linkman subclass by hand and compares the calls it makes with an expected list.
 * Incoming blocks are put into the worker's queue by the test or by the network thread, and they
 * have no effect until Execute runs a tick on the test's own thread. Outgoing traffic starts as a
 * logic event sent through the dispatcher and is checked as raw bytes at the server. A test that
 * connects has to wait for the network thread's notice before it ticks.
 */
#include "library/client/net/Linkman.h"

#include <ace/CDR_Stream.h>

#include "library/client/net/CdrStreams.h"
#include "library/common/EventDispatcher.h"
#include "tests/library/client/net/LoopbackFixture.h"

namespace tavlin {

// A record as the links code them: an integer and a string.
struct LinkTestRecord {
    int32_t id = 0;
    std::string name;
};

bool CdrWrite(ACE_OutputCDR& out, const LinkTestRecord& record) {
    CdrWriteInt(out, record.id);
    return CdrWriteString(out, record.name);
}

bool CdrRead(ACE_InputCDR& in, LinkTestRecord& record) {
    CdrReadInt(in, record.id);
    return CdrReadString(in, record.name);
}

namespace {

constexpr uint16_t kRecordCode = 20005;

// Writes down every call the base makes.
class RecordingLink : public Linkman {
public:
    explicit RecordingLink(EventDispatcher& dispatcher) : Linkman(dispatcher) {}

    std::vector<std::string> mCalls;

protected:
    void OnConnectError() override { mCalls.push_back("connect error"); }
    void OnDisconnected() override { mCalls.push_back("disconnected"); }
    void OnConnected() override { mCalls.push_back("connected"); }
    void DoExecuteCommand(uint16_t code, ACE_InputCDR& in) override {
        std::string call = "cmd " + std::to_string(code);
        if (code == kRecordCode) {
            LinkTestRecord record;
            // Id and name are joined without a separator, so {7, "ab"} is recorded as "cmd 20005
            // 7ab".
            call += Archive(record, in) ? " " + std::to_string(record.id) + record.name : " unreadable";
        }
        mCalls.push_back(call);
    }
    void HandleLogicEvent(Event* event) override {
        if (event->GetCode() == 1) {
            DirectSendMessage<LinkTestRecord>(kRecordCode, event);
        } else {
            OnSurvivalInf(event);
        }
    }
};

class LinkmanTest : public LoopbackTest {
protected:
    static ACE_Message_Block* Notice(ACE_Message_Block::ACE_Message_Type type) {
        return new ACE_Message_Block(0, type);
    }
    static ACE_Message_Block* Body(const std::string& bytes) {
        // The extra byte gives an empty body a buffer too. It is not part of the length, because
        // copy moves the write pointer by bytes.size().
        auto* block = new ACE_Message_Block(bytes.size() + 1);
        block->copy(bytes.data(), bytes.size());
        return block;
    }
    // Commands back to back in one body, alignment counted from its start.
    static std::string Commands(const std::vector<std::pair<uint16_t, const LinkTestRecord*>>& commands) {
        CdrOutput out;
        for (const auto& [code, record] : commands) {
            CdrWriteShort(out, code);
            if (record != nullptr) CdrWrite(out, *record);
        }
        return CdrBytes(out);
    }
    static std::string Command(uint16_t code, const LinkTestRecord* record) { return Commands({{code, record}}); }
    void Queue(ACE_Message_Block* block) { mLink.GetWorker().GetQueue()->Enqueue(block); }
    // Waits for the network thread's notice without taking it out of the queue's order.
    void AwaitBlock() {
        ACE_Message_Block* block = nullptr;
        // Putting the block back restores the queue as it was, provided this notice is the sole
        // block in it. On a timeout the assertion leaves this helper and nothing is queued.
        ASSERT_EQ(mLink.GetWorker().GetQueue()->Dequeue(block, kWaitMs), 0);
        Queue(block);
    }
    void SendLogicEvent(int32_t code, LinkTestRecord* record) {
        Event* event = Event::Acquire();
        event->SetType(EventType::Logic);
        event->SetCode(code);
        // The record is passed by address, so it must live until Send returns.
        event->SetUserData(UserData(record));
        mDispatcher.Send(event);
    }
    void TearDown() override {
        // The link closes first, while the network thread that takes part in the close is still
        // running.
        mLink.Fini();
        LoopbackTest::TearDown();
    }

    EventDispatcher mDispatcher;
    RecordingLink mLink{mDispatcher};
};

TEST_F(LinkmanTest, TickDrainsUpToTheFirstCloseInQueueOrder) {
    const LinkTestRecord first{7, "ab"};
    const LinkTestRecord second{9, "xyz"};
    // Three commands in one body: the second code follows an odd-length string after padding.
    Queue(Notice(ACE_Message_Block::MB_START));
    // The first command takes 13 bytes: code 0-1, padding 2-3, id 4-7, length 8-9, "xyz" 10-12.
    // The next code is aligned to offset 14, its id lands on 16 without padding, and code 11
    // follows at 24.
    Queue(Body(Commands({{kRecordCode, &second}, {kRecordCode, &first}, {11, nullptr}})));
    Queue(Body(Command(12, nullptr)));
    Queue(Notice(ACE_Message_Block::MB_BREAK));
    Queue(Notice(ACE_Message_Block::MB_START));
    Queue(Body(Command(13, nullptr)));

    // This tick ends at MB_BREAK, so the second connection and command 13 stay queued for the next
    // one.
    mLink.Execute();
    EXPECT_EQ(mLink.mCalls, (std::vector<std::string>{"connected", "cmd 20005 9xyz", "cmd 20005 7ab", "cmd 11",
                                                       "cmd 12", "disconnected"}));
    mLink.mCalls.clear();
    mLink.Execute();
    EXPECT_EQ(mLink.mCalls, (std::vector<std::string>{"connected", "cmd 13"}));
}

TEST_F(LinkmanTest, ShortBodiesAndShortRecords) {
    Queue(Body(std::string("\x0B\x00", 2)));
    // One byte cannot hold a 16-bit code, so this body adds no call and the tick moves on.
    Queue(Body(std::string("\x0B", 1)));
    // The two extra bytes sit at offsets 2 and 3, which alignment skips, so nothing is left for
    // the id at offset 4.
    Queue(Body(Command(kRecordCode, nullptr) + std::string("\x07\x00", 2)));
    Queue(Body(Command(14, nullptr)));
    mLink.Execute();
    EXPECT_EQ(mLink.mCalls, (std::vector<std::string>{"cmd 11", "cmd 20005 unreadable", "cmd 14"}));
    EXPECT_TRUE(mLog->Contains("extract data error cmd=0 "));
    EXPECT_TRUE(mLog->Contains("struct tavlin::LinkTestRecord"));
}

TEST_F(LinkmanTest, DeadPortGivesConnectErrorOnTheNextTick) {
    testservice::TcpService gone;
    ASSERT_TRUE(gone.Start());
    const uint16_t port = gone.Port();
    gone.Stop();
    mLink.ConnectServer("127.0.0.1", port);
    EXPECT_TRUE(mLink.mCalls.empty());
    AwaitBlock();
    mLink.Execute();
    EXPECT_EQ(mLink.mCalls, std::vector<std::string>{"connect error"});
}

TEST_F(LinkmanTest, KeepAliveAndRecordGoOutAsFramesAndALostLinkIsReported) {
    SendLogicEvent(2, nullptr);
    EXPECT_EQ(mLink.mCalls, std::vector<std::string>{"disconnected"});
    EXPECT_TRUE(mLog->Contains("lost connection"));

    mLink.ConnectServer("127.0.0.1", mService.Port());
    AwaitBlock();
    mLink.Execute();
    ASSERT_TRUE(mService.WaitForConnections(1, kWaitMs));

    SendLogicEvent(2, nullptr);
    SendLogicEvent(1, nullptr);  // no record: nothing is sent
    EXPECT_TRUE(mLog->Contains("req is null "));
    LinkTestRecord logout{7, "ab"};
    SendLogicEvent(1, &logout);
    ASSERT_TRUE(mService.WaitForBodies(2, kWaitMs));
    // In the second frame 0x4E25 is 20005, and the length 12 is 2 for the code, 2 padding, 4 for
    // the id, 2 for the string length and 2 letters. The exact match also shows that the null
    // record left no bytes.
    EXPECT_EQ(mService.ReceivedBytes(),
              std::string("\x02\x00\x00\x00\x04\x00"
                          "\x0C\x00\x00\x00\x25\x4E\x00\x00\x07\x00\x00\x00\x02\x00\x61\x62",
                          22));
}

TEST_F(LinkmanTest, RecordTooLongForItsLengthFieldIsNotSent) {
    mLink.ConnectServer("127.0.0.1", mService.Port());
    AwaitBlock();
    mLink.Execute();
    LinkTestRecord huge{1, std::string(kCdrMaxCount + 1, 'h')};
    SendLogicEvent(1, &huge);
    // Sent after the record on the same connection, so any bytes of the record would stand before
    // it in the comparison.
    SendLogicEvent(2, nullptr);
    ASSERT_TRUE(mService.WaitForBodies(1, kWaitMs));
    EXPECT_EQ(mService.ReceivedBytes(), std::string("\x02\x00\x00\x00\x04\x00", 6));
}

}  // namespace
}  // namespace tavlin
