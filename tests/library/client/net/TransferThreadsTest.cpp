/*
 * Exercises the transfer threads from the pipeline up: commands, producers that run them on a
 * worker, the pool that shares producers out by key, and the results handed back per frame.
 * Commands write what happens to them into a shared Journal, from the worker or from the test's
 * thread. A test waits until the journal holds a known number of entries and then compares the
 * whole order. Where timing matters, a gate keeps the worker inside one command while the test
 * sets up what is queued behind it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "library/client/net/ProducerKey.h"
#include "library/client/net/ThreadCommand.h"
#include "library/client/net/ThreadProducer.h"
#include "library/client/net/ThreadProducerPool.h"
#include "library/client/net/ThreadSafePipeLine.h"
#include "library/client/net/TransferResults.h"

namespace tavlin::test {
namespace {

// What the commands of one test did, in order, with a way to wait for a count of entries.
class Journal {
public:
    // Notifies after the lock is dropped, so a woken waiter does not run straight into the held
    // mutex.
    void Add(const std::string& entry) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mEntries.push_back(entry);
        }
        mChanged.notify_all();
    }
    // The count is the total since the journal began, not the number of new entries: after
    // WaitFor(2), WaitFor(4) waits for two more. Returns false when the bound passes first.
    bool WaitFor(size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, bound, [&] { return mEntries.size() >= count; });
    }
    // Returns a copy made under the lock, because a worker may still be adding entries.
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mEntries;
};

// Leaves two entries when it is run and destroyed, "ran x" and "released x", and only the second
// when it is dropped unrun. The destructor entry shows when a producer lets go of the command.
class JournalCommand : public ThreadCommand {
public:
    JournalCommand(Journal& journal, std::string name, std::promise<void>* onRelease = nullptr)
        : mJournal(journal), mName(std::move(name)), mOnRelease(onRelease) {}
    ~JournalCommand() override {
        // The entry is written before the promise is set, so a thread woken by the promise finds
        // it already in the journal.
        mJournal.Add("released " + mName);
        if (mOnRelease) {
            mOnRelease->set_value();
        }
    }
    void Execute() override { mJournal.Add("ran " + mName); }

private:
    Journal& mJournal;
    std::string mName;
    std::promise<void>* mOnRelease;
};

// Holds the worker inside Execute until the gate opens.
class GateCommand : public ThreadCommand {
public:
    GateCommand(Journal& journal, std::shared_future<void> gate)
        : mJournal(journal), mGate(std::move(gate)) {}
    ~GateCommand() override { mJournal.Add("released gate"); }
    // The "gate" entry tells the test that the worker is inside Execute, so that commands pushed
    // afterwards stay queued behind this one.
    void Execute() override {
        mJournal.Add("gate");
        mGate.wait();
    }

private:
    Journal& mJournal;
    std::shared_future<void> mGate;
};

TEST(TransferPipeLineTest, PollingPopsInOrderAndClosedRefusesPushes) {
    // With 0 as the second argument Pop does not wait: on an empty pipeline it returns false at
    // once.
    ThreadSafePipeLine<int, 0> pipeline;
    int value = 0;
    EXPECT_FALSE(pipeline.Pop(value));
    EXPECT_TRUE(pipeline.Push(1));
    EXPECT_TRUE(pipeline.Push(2));
    EXPECT_TRUE(pipeline.Pop(value));
    EXPECT_EQ(value, 1);
    pipeline.Close();
    EXPECT_FALSE(pipeline.Push(3));
    // The value 2 was never popped, yet Pop fails: closing ends the handing out of queued values
    // as well as the taking in of new ones.
    EXPECT_FALSE(pipeline.Pop(value));
}

TEST(TransferPipeLineTest, TakeAllCopiesAndClearEmpties) {
    ThreadSafePipeLine<int, 0> pipeline;
    EXPECT_TRUE(pipeline.IsEmpty());
    pipeline.Push(1);
    pipeline.Push(2);
    // The vector starts with a 0 to show that TakeAll appends to what is there: the result is 0,
    // 1, 2. The pipeline keeps its own values until Clear.
    std::vector<int> taken{0};
    pipeline.TakeAll(taken);
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(pipeline.IsEmpty());
    pipeline.Clear();
    EXPECT_TRUE(pipeline.IsEmpty());
}

TEST(TransferPipeLineTest, CloseWakesABlockedPop) {
    ThreadSafePipeLine<int, 1> pipeline;
    // The thread may reach Pop before or after Close. Both orders must give false, so no waiting
    // is needed between them; a Pop that missed the close would block get() for good.
    auto popped = std::async(std::launch::async, [&] {
        int value = 0;
        return pipeline.Pop(value);
    });
    pipeline.Close();
    EXPECT_FALSE(popped.get());
}

TEST(TransferCommandTest, ReleaseDeletesAtZeroAndCountsDownAbove) {
    Journal journal;
    auto* command = new JournalCommand(journal, "a");
    // The count is set by hand. Release at 2 lowers it to 1 and keeps the command; Release at 0
    // deletes it, after which the pointer is dead and only the journal can be checked.
    command->mRef = 2;
    command->Release();
    EXPECT_EQ(command->mRef, 1);
    EXPECT_TRUE(journal.Entries().empty());
    command->mRef = 0;
    command->Release();
    EXPECT_EQ(journal.Entries(), std::vector<std::string>{"released a"});
}

TEST(TransferKeyTest, KeysAreDistinctAndOrderedByCreation) {
    ProducerKey first;
    ProducerKey second;
    // Ids go up by one for each new key, while a copy keeps the id of its source and compares
    // equal to it.
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
    EXPECT_TRUE(first < second);
    ProducerKey copy = first;
    EXPECT_TRUE(copy == first);
}

TEST(TransferProducerTest, RunsCommandsOneAtATimeInQueueOrder) {
    Journal journal;
    ThreadProducer producer;
    producer.Initialize();
    for (const char* name : {"1", "2", "3"}) {
        producer.Push(new JournalCommand(journal, name));
    }
    // Three commands leave two entries each, hence six. The wait must come before Finalize, which
    // drops queued commands without running them.
    ASSERT_TRUE(journal.WaitFor(6));
    producer.Finalize();
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"ran 1", "released 1", "ran 2", "released 2",
                                                           "ran 3", "released 3"}));
}

TEST(TransferProducerTest, StoppingReleasesQueuedCommandsWithoutRunningThem) {
    Journal journal;
    std::promise<void> gate;
    ThreadProducer producer;
    producer.Initialize();
    producer.Push(new GateCommand(journal, gate.get_future().share()));
    ASSERT_TRUE(journal.WaitFor(1));
    producer.Push(new JournalCommand(journal, "1"));
    producer.Push(new JournalCommand(journal, "2"));
    producer.Push(new JournalCommand(journal, "3", &gate));  // its release lets the gate command end
    // The gate opens only when command 3 is released, so Finalize must empty the queue before it
    // waits for the worker. In the other order the worker would stay in the gate command and
    // Finalize would never return.
    producer.Finalize();
    EXPECT_EQ(journal.Entries(),
              (std::vector<std::string>{"gate", "released 1", "released 2", "released 3", "released gate"}));
    EXPECT_FALSE(producer.IsRunning());
}

TEST(TransferProducerTest, InterruptedWorkerTakesNothingUntilResumed) {
    Journal journal;
    std::promise<void> gate;
    ThreadProducer producer;
    producer.Initialize();
    producer.Push(new GateCommand(journal, gate.get_future().share()));
    ASSERT_TRUE(journal.WaitFor(1));
    // The gate command is already running, so the interrupt does not cut it short; it takes effect
    // when the worker would pick up the next command.
    producer.Interrupt();
    producer.Push(new JournalCommand(journal, "queued"));
    gate.set_value();
    // The gate command is released by the worker, which then holds the queued one until the resume.
    ASSERT_TRUE(journal.WaitFor(2));
    // Here the time-out is the expected result: the queued command must leave no third entry
    // within 100 ms.
    EXPECT_FALSE(journal.WaitFor(3, std::chrono::milliseconds(100)));
    // Written before Resume, so "ran queued" cannot get ahead of it. It also counts as an entry:
    // two from the gate, this one and two from the queued command make the five awaited below.
    journal.Add("resumed");
    producer.Resume();
    ASSERT_TRUE(journal.WaitFor(5));
    producer.Finalize();
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"gate", "released gate", "resumed", "ran queued",
                                                           "released queued"}));
}

// Throws what Execute is given to throw; its failure is journaled.
class ThrowingCommand : public ThreadCommand {
public:
    ThrowingCommand(Journal& journal, std::function<void()> thrower)
        : mJournal(journal), mThrow(std::move(thrower)) {}
    void Execute() override { mThrow(); }
    void OnFailed(const std::string& reason) override { mJournal.Add("failed: " + reason); }

private:
    Journal& mJournal;
    std::function<void()> mThrow;
};

TEST(TransferProducerTest, ACommandThatThrowsAnythingFailsAndTheWorkerGoesOn) {
    Journal journal;
    ThreadProducer producer;
    producer.Initialize();
    producer.Push(new ThrowingCommand(journal, [] { throw std::runtime_error("disk full"); }));
    // A thrown int has no message to pass on, so it is reported as "unknown exception", while the
    // runtime_error above is reported with its own text.
    producer.Push(new ThrowingCommand(journal, [] { throw 42; }));
    producer.Push(new JournalCommand(journal, "after"));
    // Two failures plus the "ran" and "released" of the last command. ThrowingCommand does not
    // journal its release.
    ASSERT_TRUE(journal.WaitFor(4));
    producer.Finalize();
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"failed: disk full", "failed: unknown exception",
                                                           "ran after", "released after"}));
}

TEST(TransferPoolTest, AKindKeepsItsProducerAndThePoolGrowsByFive) {
    Journal journal;
    ThreadProducerPool pool;
    // One key more than the five producers the pool starts with, so the last key forces it to
    // grow.
    std::vector<ProducerKey> keys(6);
    EXPECT_EQ(pool.GetTotal(), 5u);
    ThreadProducer& first = pool.GetProducer(keys[0]);
    EXPECT_EQ(&pool.GetProducer(keys[0]), &first);
    EXPECT_TRUE(first.IsRunning());
    for (size_t i = 1; i < keys.size(); ++i) {
        pool.Push(keys[i], new JournalCommand(journal, std::to_string(i)));
    }
    // Keys 0 to 4 take the first five producers and key 5 makes the pool add five more. Six of ten
    // are then taken, which leaves four free.
    EXPECT_EQ(pool.GetTotal(), 10u);
    EXPECT_EQ(pool.GetFreeCount(), 4u);
    ASSERT_TRUE(journal.WaitFor(10));
}

TEST(TransferPoolTest, AssignNewServesAFreshKeyAndReapedProducersServeAgain) {
    Journal journal;
    ThreadProducerPool pool;
    const ProducerKey first = pool.AssignNew(new JournalCommand(journal, "1"));
    ASSERT_TRUE(journal.WaitFor(2));
    // A finished command does not give its producer back: it stays with its key until ReapIdle,
    // which brings the free count from 4 to 5.
    EXPECT_EQ(pool.GetFreeCount(), 4u);
    pool.ReapIdle();
    EXPECT_EQ(pool.GetFreeCount(), 5u);
    EXPECT_TRUE(pool.GetProducer(first).IsIdle());
    pool.Push(first, new JournalCommand(journal, "2"));  // a reaped producer, started again
    EXPECT_EQ(pool.GetFreeCount(), 4u);
    ASSERT_TRUE(journal.WaitFor(4));
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"ran 1", "released 1", "ran 2", "released 2"}));
}

TEST(TransferPoolTest, ReapIdleLeavesAProducerWhoseCommandIsStillRunning) {
    Journal journal;
    std::promise<void> gate;
    ThreadProducerPool pool;
    const ProducerKey key = pool.AssignNew(new GateCommand(journal, gate.get_future().share()));
    ASSERT_TRUE(journal.WaitFor(1));  // running, nothing queued
    ThreadProducer& producer = pool.GetProducer(key);
    std::atomic<bool> reaped{false};
    // Tells how the wait below ended: true means that the reap interrupted the running command.
    std::atomic<bool> interrupted{false};
    // Opens the gate once the reap is over, or at once when the reap stops the running command.
    std::thread opener([&] {
        // If the reap stopped the producer it would wait for a command that is itself waiting for
        // the gate. This thread opens the gate in that case, so the test fails on its expectations
        // instead of hanging. The ten seconds bound the wait if neither flag is ever seen.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!reaped && !producer.IsInterrupted() && std::chrono::steady_clock::now() < bound) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        interrupted = producer.IsInterrupted();
        gate.set_value();
    });
    pool.ReapIdle();
    reaped = true;
    opener.join();
    EXPECT_FALSE(interrupted);
    EXPECT_EQ(pool.GetFreeCount(), 4u);
    EXPECT_TRUE(producer.IsRunning());
    ASSERT_TRUE(journal.WaitFor(2));
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"gate", "released gate"}));
}

// Has no content because only its address matters: it tells which requester a record belongs to.
struct Listener {};

TEST(TransferResultsTest, SumsProgressOfOneRequesterThenHandsOutOneOtherRecordPerFrame) {
    TransferRequesters<Listener> requesters;
    Listener first;
    Listener second;
    auto a = requesters.Add(&first);
    auto b = requesters.Add(&second);
    // The second argument limits each frame to one record that is not progress. In this test the
    // records of state 1 are the progress ones.
    TransferResults<Listener, 1> results;
    results.Push({a, 0, 300, {}});
    results.Push({a, 1, 100, {}});
    results.Push({a, 1, 200, {}});
    results.Push({a, 2, 0, "a done"});
    results.Push({b, 2, 0, "b done"});
    std::vector<std::string> seen;
    const auto frame = [&] {
        results.DeliverFrame([&](Listener& listener, const auto& record) {
            // The text follows the value without a space, so "a 2 0a done" reads as state 2, value
            // 0, text "a done".
            seen.push_back((&listener == &first ? "a " : "b ") + std::to_string(record.state) + " " +
                           std::to_string(record.value) + record.text);
        });
        seen.push_back("|");
    };
    // Frame one hands out the state 0 record. Frame two hands out the progress of a as one sum,
    // 100 + 200 = 300, and still its final record, because progress does not use up the limit.
    // Frame three reaches b, and frame four has nothing left.
    frame();
    frame();
    frame();
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"a 0 300", "|", "a 1 300", "a 2 0a done", "|", "b 2 0b done",
                                              "|", "|"}));
}

}  // namespace
}  // namespace tavlin::test
