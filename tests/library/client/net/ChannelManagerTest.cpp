/*
 * Checks how a manager keeps track of channels and lets go of them. Two tests use doubles that
 * write their calls into one journal, so the order of teardown can be compared as text. The other
 * two build real channels on an invalid handle, without any connection, and let either the channel
 * or the manager go first.
 */
#include "library/client/net/ChannelManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/client/net/Actor.h"
#include "library/client/net/AioChannel.h"

namespace tavlin {
namespace {

// Writes each call into a shared journal as "<name>.<call>".
class JournalChannel : public Channel {
public:
    JournalChannel(std::string name, std::vector<std::string>& journal)
        : mName(std::move(name)), mJournal(journal) {}
    int32_t Send(ACE_Message_Block*) override { return 0; }
    void Destroy() override { mJournal.push_back(mName + ".Destroy"); }
    void Reset() override { mJournal.push_back(mName + ".Reset"); }
    int32_t GetPendingWrites() override { return 0; }
    void Abort() override {}

private:
    std::string mName;
    // Held by reference, so the journal must outlive the channels. Sharing one vector is what
    // shows the order of calls across channels.
    std::vector<std::string>& mJournal;
};

TEST(ChannelManagerTest, ListsEachChannelOnceUntilRemoved) {
    std::vector<std::string> journal;
    JournalChannel a("a", journal);
    JournalChannel b("b", journal);
    ChannelManager manager;
    manager.Add(&a);
    manager.Add(&a);
    manager.Add(&b);
    EXPECT_EQ(manager.GetCount(), 2);
    manager.Remove(&a);
    // Removing a channel that is no longer listed must change nothing: two entries less one leave
    // 1, not 0.
    manager.Remove(&a);
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_TRUE(journal.empty());
}

TEST(ChannelManagerTest, DestroyAllResetsThenDestroysEachInOrder) {
    std::vector<std::string> journal;
    JournalChannel a("a", journal);
    JournalChannel b("b", journal);
    ChannelManager manager;
    manager.Add(&a);
    manager.Add(&b);
    manager.DestroyAll();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Reset", "a.Destroy", "b.Reset", "b.Destroy"}));
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST(ChannelManagerTest, ChannelRegistersAtCreationAndLeavesAtReset) {
    ChannelManager manager;
    auto* channel = new AioChannel(nullptr, nullptr, ACE_INVALID_HANDLE, {}, &manager);
    EXPECT_EQ(manager.GetCount(), 1);
    channel->Reset();
    EXPECT_EQ(manager.GetCount(), 0);
    channel->Reset();  // a second reset finds no manager
    channel->remove_reference();
}

TEST(ChannelManagerTest, AChannelThatOutlivesItsManagerLeavesSafely) {
    auto manager = std::make_unique<ChannelManager>();
    auto* channel = new AioChannel(nullptr, nullptr, ACE_INVALID_HANDLE, {}, manager.get());
    EXPECT_EQ(manager->GetCount(), 1);
    // The manager goes first here, so the Reset below must not reach for it through a stale
    // pointer.
    manager.reset();
    channel->Reset();
    channel->remove_reference();
}

}  // namespace
}  // namespace tavlin
