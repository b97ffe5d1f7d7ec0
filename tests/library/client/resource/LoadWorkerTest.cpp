/*
 * Checks a worker that runs posted work on its own thread and hands the completions back to the
 * thread that ticks. WaitIdle lets the work finish without running completions, so a test can look
 * at the state in between before it calls Tick. A clock that steps by a fixed amount replaces real
 * time and makes the budget per tick exact. Promises hold the worker inside a job where a test
 * needs Forget to meet queued or running work.
 */
#include "library/client/resource/LoadWorker.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/library/client/resource/ResourceTestSupport.h"

namespace tavlin::test {
namespace {

// A worker whose attach clock moves on by `step` at every reading.
class LoadWorkerTest : public ::testing::Test {
protected:
    // Adds the step before returning, so two readings in a row differ by exactly one step whatever
    // the real time.
    LoadWorker::Clock SteppingClock() {
        return [this] { return now += step; };
    }
    // Posts a job whose work notes its thread and whose completion notes its tag.
    void PostNoted(const void* owner, const std::string& tag) {
        // Shared by both lambdas: the work fills it in on the worker thread and the completion
        // reads it later on the ticking thread.
        auto thread = std::make_shared<std::thread::id>();
        worker.Post(
            owner, [thread] { *thread = std::this_thread::get_id(); },
            [this, thread, tag] {
                workThreads.push_back(*thread);
                completions.push_back(tag);
                completionThreads.push_back(std::this_thread::get_id());
            });
    }

    // The clock reads now and step through this, so both stay declared before the worker that uses
    // it.
    std::chrono::steady_clock::time_point now;
    std::chrono::microseconds step{0};
    TestServices services{"/"};
    LoadWorker worker{services, SteppingClock()};
    std::vector<std::string> completions;
    std::vector<std::thread::id> workThreads;
    std::vector<std::thread::id> completionThreads;
    const int ownerA = 0;
    const int ownerB = 0;
};

TEST_F(LoadWorkerTest, WorkRunsOnTheWorkerAndCompletionsOnTheTickInPostingOrder) {
    for (const char* tag : {"one", "two", "three"}) PostNoted(&ownerA, tag);
    EXPECT_EQ(3u, worker.GetOutstanding());
    worker.WaitIdle();
    EXPECT_TRUE(completions.empty()) << "completions wait for a tick";

    services.Tick();
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), completions);
    for (size_t i = 0; i < completions.size(); ++i) {
        EXPECT_NE(std::this_thread::get_id(), workThreads[i]);
        EXPECT_EQ(std::this_thread::get_id(), completionThreads[i]);
    }
    EXPECT_EQ(0u, worker.GetOutstanding());
    // The tick that ran the last completion does not have to end the task, so one more is given
    // before the check.
    services.Tick();
    EXPECT_EQ(0, worker.GetTaskId()) << "the task ends with the last completion";
}

TEST_F(LoadWorkerTest, ATickRunsCompletionsUntilTheBudgetIsSpentAndAtLeastOne) {
    struct Case {
        std::chrono::microseconds step;
        std::vector<size_t> perTick;
    };
    const std::chrono::microseconds budget = LoadWorker::kAttachBudget;
    // The counts fit one reading at the start of a tick and one after each completion. With a step
    // of 2/5 of the budget, 0.4 and 0.8 allow another and 1.2 stops after three, leaving two. A
    // step equal to the budget stops after one, so reaching it counts as spent, yet each tick
    // still makes progress.
    for (const Case& c : {Case{std::chrono::microseconds(0), {5}}, Case{budget * 2 / 5, {3, 2}},
                          Case{budget * 3 / 5, {2, 2, 1}}, Case{budget, {1, 1, 1, 1, 1}}}) {
        step = c.step;
        completions.clear();
        for (int i = 0; i < 5; ++i) PostNoted(&ownerA, std::to_string(i));
        worker.WaitIdle();
        std::vector<size_t> perTick;
        // The limit of ten ticks turns a worker that makes no progress into a failure instead of
        // an endless loop.
        while (completions.size() < 5 && perTick.size() < 10) {
            const size_t before = completions.size();
            services.Tick();
            perTick.push_back(completions.size() - before);
        }
        EXPECT_EQ(c.perTick, perTick) << c.step.count() << " us a reading";
    }
}

TEST_F(LoadWorkerTest, ForgetDropsAnOwnersQueuedAndFinishedJobs) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Blocks the worker until release is set, so the jobs posted after it are certain to be still
    // queued at the first Forget.
    worker.Post(&ownerB, [released] { released.wait(); }, [this] { completions.push_back("held"); });
    PostNoted(&ownerA, "a1");
    PostNoted(&ownerB, "b1");
    PostNoted(&ownerA, "a2");
    worker.Forget(&ownerA);  // a1 and a2 still queued
    release.set_value();
    PostNoted(&ownerA, "a3");
    worker.WaitIdle();
    worker.Forget(&ownerA);  // a3 finished
    // Counts held and b1, whose work is done but whose completions have not run.
    EXPECT_EQ(2u, worker.GetOutstanding());
    services.Tick();
    EXPECT_EQ((std::vector<std::string>{"held", "b1"}), completions);
    EXPECT_EQ(0u, worker.GetOutstanding());
}

TEST_F(LoadWorkerTest, ForgetDropsTheCompletionOfTheRunningWork) {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    worker.Post(
        &ownerA,
        [&started, released] {
            started.set_value();
            released.wait();
        },
        [this] { completions.push_back("running"); });
    PostNoted(&ownerB, "b1");
    // Waits until the work is really running; otherwise Forget might find it still queued and test
    // the wrong case.
    started.get_future().wait();
    worker.Forget(&ownerA);
    // The forgotten job stops counting at once, although its work is still blocked.
    EXPECT_EQ(1u, worker.GetOutstanding());
    release.set_value();
    worker.WaitIdle();
    services.Tick();
    EXPECT_EQ((std::vector<std::string>{"b1"}), completions);
    EXPECT_EQ(0u, worker.GetOutstanding());
}

TEST_F(LoadWorkerTest, ACompletionMayEndTheWorker) {
    auto own = std::make_unique<LoadWorker>(services);
    // The completion destroys the worker that is calling it, so Tick must not touch the worker
    // after it returns. The second completion is dropped along with the worker.
    own->Post(&ownerA, [] {}, [&] { own.reset(); });
    own->Post(&ownerA, [] {}, [&] { completions.push_back("after the end"); });
    own->WaitIdle();
    services.Tick();
    EXPECT_EQ(nullptr, own);
    EXPECT_TRUE(completions.empty());
}

}  // namespace
}  // namespace tavlin::test
