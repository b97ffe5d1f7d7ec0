/*
 * Drives the load queue by hand-made ticks and checks what it passes on to a loader. Enqueue
 * stores a name with its arguments, and the next tick promises it to its loader or, when it has
 * none, reports the name through the queue's callback. Dequeue marks an item as ended, and a later
 * tick removes it and stops the task once the queue is empty. The recorder and the callback write
 * to fixture vectors, which the tests compare.
 */
#include <gtest/gtest.h>

#include "library/client/resource/LoadQueue.h"
#include "library/client/resource/ResourceLoader.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

// A loader that only records what it is promised.
class PromiseRecorder : public ResourceLoader {
public:
    PromiseRecorder(ResourceManager& manager, std::vector<std::string>& promised)
        : ResourceLoader(manager.GetPromisee(), manager), mPromised(promised) {}

    // Joins the three arguments with bars, so an empty one still shows: name "a" with checksum "1"
    // and no stamp gives "a|1|".
    void Promise(const std::string& name, const std::string& checksum,
                 const std::string& dateStamp) override {
        mPromised.push_back(name + "|" + checksum + "|" + dateStamp);
    }
    bool Promised(const std::string&, const std::string&, const std::string&) override { return true; }
    std::string GetLocalPath(const std::string& name) override { return name; }
    void GetWebPath(const std::string& path, std::string& web) override { web = path; }
    void GetNameOfPath(const std::string& path, std::string& name) override { name = path; }
    void Dup(const ResourceNode&, ResourceNode&) override {}
    void ReleaseResource(ResourceNode&) override {}
    ResourceNode* LoadResource(const std::string&) override { return nullptr; }

private:
    std::vector<std::string>& mPromised;
};

class LoadQueueTest : public ::testing::Test {
protected:
    // Members are built in this order and each uses earlier ones: services needs the folder,
    // manager needs services, loader needs manager and promised. The queue comes last, so it is
    // destroyed while all it refers to still exists.
    TempFolder folder;
    TestServices services{folder.Path()};
    std::shared_ptr<ResourceManager> manager = ResourceManager::Create(services, ResourceSettings{});
    std::vector<std::string> promised;
    std::vector<std::string> unloadable;
    PromiseRecorder loader{*manager, promised};
    LoadQueue queue{services, [this](const std::string& name) { unloadable.push_back(name); }};
};

TEST_F(LoadQueueTest, DispatchesOnTheNextTickInNameOrder) {
    queue.Enqueue("c", "3", "", &loader);
    queue.Enqueue("a", "1", "", &loader);
    queue.Enqueue("b", "2", "d", &loader);
    queue.Enqueue("none", "", "", nullptr);
    EXPECT_TRUE(promised.empty());
    // Four calls share one scheduled task.
    EXPECT_EQ(services.scheduled, 1);
    services.Tick();
    EXPECT_EQ(promised, (std::vector<std::string>{"a|1|", "b|2|d", "c|3|"}));
    EXPECT_EQ(unloadable, std::vector<std::string>{"none"});
    services.Tick();  // dispatched and still wanted: nothing more
    EXPECT_EQ(promised.size(), 3u);
    // Dispatched items stay until they are dequeued, so the size is still four.
    EXPECT_EQ(queue.GetSize(), 4u);
}

TEST_F(LoadQueueTest, EndedItemsLeaveAndTheTaskEndsWithTheLast) {
    queue.Enqueue("a", "", "", &loader);
    services.Tick();
    queue.Dequeue("a");
    // Dequeue alone neither removes the item nor ends the task; both wait for the tick.
    EXPECT_NE(queue.GetTaskId(), 0);
    services.Tick();
    EXPECT_EQ(queue.GetSize(), 0u);
    EXPECT_EQ(queue.GetTaskId(), 0);
    queue.Enqueue("b", "", "", &loader);
    // The first task has ended, so this item needs a second one.
    EXPECT_EQ(services.scheduled, 2);
    services.Tick();
    EXPECT_EQ(promised.back(), "b||");
}

TEST_F(LoadQueueTest, AnEndedItemEnqueuedAgainIsReArmedWithTheNewArguments) {
    LogCapture log;
    queue.Enqueue("a", "old", "", &loader);
    services.Tick();
    queue.Dequeue("a");
    // Comes before the tick that would have removed the ended item, so the same entry is taken up
    // again instead of a new one being added.
    queue.Enqueue("a", "new", "stamp", &loader);
    // The text has to match the logged message letter for letter, including its spelling.
    EXPECT_TRUE(log.Has(LogLevel::Info, "filename=a is in quene"));
    services.Tick();
    EXPECT_EQ(promised, (std::vector<std::string>{"a|old|", "a|new|stamp"}));
}

TEST_F(LoadQueueTest, DequeueOfAnUnknownNameOnlyLogs) {
    LogCapture log;
    queue.Dequeue("nothing");
    EXPECT_TRUE(log.Has(LogLevel::Debug, "not found in queue"));
    EXPECT_EQ(queue.GetSize(), 0u);
}

}  // namespace
}  // namespace tavlin::test
