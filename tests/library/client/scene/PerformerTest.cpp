/*
 * Runs a PerformerChain built from journalling steps and compares the exact order of their hooks.
 * Starting the chain performs a step, and its finish calls OnDone and moves on to the next step
 * within the same call. A finished or aborted step stays allocated until the following application
 * tick, which deletes the waiting steps last one first. The tests clear the journal between phases
 * so that a comparison covers one phase.
 */
#include "library/client/scene/Performer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library/common/TestApplication.h"

namespace tavlin {
namespace {

using Journal = std::vector<std::string>;

// A step that notes its hooks and its deletion, and finishes or aborts as told.
class Step : public Performer {
public:
    enum Outcome { Wait, FinishNow, AbortNow };
    Step(Journal& journal, int number, Outcome outcome = FinishNow)
        : mJournal(journal), mNumber(number), mOutcome(outcome) {}
    ~Step() override { Note("delete"); }

    // With Wait neither branch runs, so the step stays current until the test itself calls Finish
    // or Abort, which the using declarations below make public.
    void Perform() override {
        Note("Perform");
        if (mOutcome == FinishNow) Finish();
        if (mOutcome == AbortNow) Abort();
    }
    void OnAbort() override { Note("OnAbort"); }
    void OnDone() override { Note("OnDone"); }
    using Performer::Abort;
    using Performer::Finish;

private:
    void Note(const char* what) { mJournal.push_back(std::string(what) + " " + std::to_string(mNumber)); }
    Journal& mJournal;
    int mNumber;
    Outcome mOutcome;
};

class PerformerTest : public ::testing::Test {
protected:
    void SetUp() override { app.clock.Start(); }

    Journal journal;  // outlives the steps the scheduler still holds
    test::TestApplication app;
};

TEST_F(PerformerTest, StepsFinishingAtOnceRunInOrderAndAreDeletedBackwardsOnTheNextTick) {
    PerformerChain chain;
    for (int number = 1; number <= 3; ++number) chain.Append(new Step(journal, number));
    chain.Start();
    EXPECT_EQ(journal, (Journal{"Perform 1", "OnDone 1", "Perform 2", "OnDone 2", "Perform 3", "OnDone 3"}));
    journal.clear();
    app.Tick(33);
    EXPECT_EQ(journal, (Journal{"delete 3", "delete 2", "delete 1"}));
}

TEST_F(PerformerTest, AbortingTheSecondCancelsItAndTheStepsAfterIt) {
    PerformerChain chain;
    chain.Append(new Step(journal, 1));
    // Append hands back the step as its base type, so the cast is needed to reach the public
    // Abort.
    auto* second = static_cast<Step*>(chain.Append(new Step(journal, 2, Step::Wait)));
    chain.Append(new Step(journal, 3));
    chain.Start();
    app.Tick(33);
    journal.clear();
    // Step 1 finished during Start and was deleted by the tick above, so it hears nothing. Step 3
    // was not yet performed but still gets OnAbort.
    second->Abort();
    EXPECT_EQ(journal, (Journal{"OnAbort 2", "OnAbort 3"}));
    journal.clear();
    app.Tick(33);
    EXPECT_EQ(journal, (Journal{"delete 3", "delete 2"}));
}

TEST_F(PerformerTest, AStepIsAliveUntilTheTickAfterItFinished) {
    PerformerChain chain;
    auto* step = static_cast<Step*>(chain.Append(new Step(journal, 1, Step::Wait)));
    chain.Start();
    app.Tick(33);
    step->Finish();
    EXPECT_EQ(journal.back(), "OnDone 1");
    app.Tick(33);
    EXPECT_EQ(journal.back(), "delete 1");
}

TEST_F(PerformerTest, AnEmptyChainDoesNothing) {
    PerformerChain chain;
    chain.Start();
    app.Tick(33);
    EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace tavlin
