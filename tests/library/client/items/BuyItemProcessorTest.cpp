/*
 * Runs BuyItemProcessor's purchase step over a real loopback connection and watches it from
 * outside. A purchase event handed to Start is held while the token balance is asked for; a good
 * reply stores the balance in UserInfo and releases the event to the dispatcher, where mProbe
 * records it. A failed reply, a time-out or a lost link ends the step with a prompt instead, which
 * the promptBox hook records. The pending step, the finished steps, the event pool, UserInfo and
 * the hooks are shared by the whole process, so SetUp and TearDown have to bring them back to a
 * known state.
 */
#include "library/client/items/BuyItemProcessor.h"

#include <gtest/gtest.h>

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/net/PresenceTestSupport.h"
#include "tests/library/common/TestApplication.h"
#include "tools/testservice/PresenceServer.h"

namespace tavlin {
namespace {

struct Delivered {
    int32_t code = 0;
    int32_t tokens = 0;  // the balance in the user record at delivery
    std::string itemName;
};

struct Prompt {
    std::string text;
    bool modal = false;
    uint32_t milliseconds = 0;
};

// The purchase step against the stand-in presence server; the time-out runs on the test's clock.
class BuyItemProcessorTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        ASSERT_TRUE(mApp.clock.Start());
        // UserInfo outlives a single test, and the failure checks rely on the balance still being
        // zero.
        UserInfo::GetInstance().mTokens = 0;
        // Turning the id into the text lets a test tell which string was shown: id 238 appears as
        // "string 238".
        Helper::SetStringResourceSource([](int32_t id) { return "string " + std::to_string(id); });
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool modal, uint32_t ms) {
            mPrompts.push_back({text, modal, ms});
        };
    }
    void TearDown() override {
        // Ending the step comes first: it may still show a prompt, which needs the hook below, and
        // only a finished step can be released by FreeFinished.
        mApp.Tick(gClientConst.BUY_TOKEN_TIMEOUT);  // ends a step still waiting
        BuyItemProcessor::FreeFinished();
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        Helper::Hooks().promptBox = nullptr;
        Helper::SetStringResourceSource(nullptr);
        mLink.Fini();
        if (mServer) mServer->Stop();
        LoopbackTest::TearDown();
    }

    // The server has to listen before the link signs in. A failed assertion here returns from
    // Connect only, not from the test that called it.
    void Connect(const testservice::PresenceScript& script) {
        mServer = std::make_unique<testservice::PresenceServer>(script);
        ASSERT_TRUE(mServer->Start());
        ASSERT_NO_FATAL_FAILURE(ConnectSignedIn(mApp.dispatcher, mLink, *mServer, script, kWaitMs));
    }

    // Start takes over the event on success and on refusal alike, so a test must not touch or
    // release it afterwards. The item is passed by pointer and has to be alive when Start is
    // called.
    static Event* Purchase(int32_t code, ItemInfo* item = nullptr) {
        Event* event = Event::Acquire();
        event->SetType(EventType::UserInterface);
        event->SetCode(code);
        if (item) event->SetUserData(item);
        return event;
    }

    // One prompt 238, nothing delivered, the held event back in the pool, the next purchase taken.
    void ExpectEndedWithThePrompt(int32_t freeBefore) {
        ASSERT_EQ(mPrompts.size(), 1u);
        EXPECT_EQ(mPrompts[0].text, "string 238");
        EXPECT_TRUE(mPrompts[0].modal);
        EXPECT_EQ(mPrompts[0].milliseconds, 1000u);
        EXPECT_TRUE(mDelivered.empty());
        EXPECT_EQ(Event::FreeCount(), freeBefore);
        EXPECT_EQ(UserInfo::GetInstance().mTokens, 0);
        EXPECT_TRUE(BuyItemProcessor::Start(Purchase(UEC::SaveCast)));
    }

    // A non-zero result makes the reply a failure; with answers false the server stays silent, and
    // the test sends its own reply or lets the time run out.
    static testservice::PresenceScript Script(int32_t token, int32_t result = 0, bool answers = true) {
        testservice::PresenceScript script;
        script.accountId = 1000;
        script.sessionId = "ab";
        script.token = token;
        script.tokenResult = result;
        script.answersToken = answers;
        return script;
    }

    // The link and the probe are built from the dispatcher in mApp, so mApp is declared before
    // them and destroyed after them.
    test::TestApplication mApp;
    PresenceLinkman mLink{mApp.dispatcher};
    std::unique_ptr<testservice::PresenceServer> mServer;
    std::vector<Delivered> mDelivered;
    std::vector<Prompt> mPrompts;
    // The balance and the item name are copied during delivery, as neither the event nor the item
    // can be relied on later. An event without an item gives an empty name.
    EventProbe mProbe{mApp.dispatcher, EventType::UserInterface, [this](Event* e) {
                          const ItemInfo* item = PointerParam<ItemInfo>(e->GetUserData());
                          mDelivered.push_back(
                              {e->GetCode(), UserInfo::GetInstance().mTokens, item ? item->GetName() : ""});
                      }};
};

TEST_F(BuyItemProcessorTest, TheBalanceIsInTheUserRecordBeforeTheHeldEventIsDelivered) {
    Connect(Script(420));
    EXPECT_TRUE(BuyItemProcessor::Start(Purchase(UEC::SaveCast)));
    // Start delivers nothing itself; the event waits until the link's messages are handled below.
    EXPECT_TRUE(mDelivered.empty());
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    ASSERT_EQ(mDelivered.size(), 1u);
    EXPECT_EQ(mDelivered[0].code, UEC::SaveCast);
    EXPECT_EQ(mDelivered[0].tokens, 420);
    EXPECT_TRUE(mPrompts.empty());
}

TEST_F(BuyItemProcessorTest, ASecondStartBeforeTheReplyIsRefusedAndItsEventGoesBackToThePool) {
    Connect(Script(420));
    ItemInfo hat;
    hat.name = "hat";
    ASSERT_TRUE(BuyItemProcessor::Start(Purchase(UEC::BuyAspectItem, &hat)));
    Event* second = Purchase(UEC::BuyBodyCardItem, &hat);
    // The second event is already out of the pool when the count is taken, so its return shows as
    // exactly one more.
    const int32_t freeBefore = Event::FreeCount();
    EXPECT_FALSE(BuyItemProcessor::Start(second));
    EXPECT_EQ(Event::FreeCount(), freeBefore + 1);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    ASSERT_EQ(mDelivered.size(), 1u);
    EXPECT_EQ(mDelivered[0].code, UEC::BuyAspectItem);
}

TEST_F(BuyItemProcessorTest, AReplyWithAnotherSequenceIdIsIgnored) {
    Connect(Script(420, 0, false));
    // Fixing the next sequence id at 7 lets the test send one reply that does not belong to the
    // request, with 8, and then one that does.
    mApp.nextSeqId = 7;
    ASSERT_TRUE(BuyItemProcessor::Start(Purchase(UEC::SaveCast)));
    ASSERT_TRUE(mServer->Notify(PresenceProtocol::S_RSP_TOKEN, TokenRsp{8, 0, 99}));
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    EXPECT_TRUE(mDelivered.empty());
    EXPECT_EQ(UserInfo::GetInstance().mTokens, 0);
    // Being refused proves that the stray reply did not end the step, which an empty mDelivered
    // alone would not show.
    EXPECT_FALSE(BuyItemProcessor::Start(Purchase(UEC::SaveCast)));  // still waiting for its own
    ASSERT_TRUE(mServer->Notify(PresenceProtocol::S_RSP_TOKEN, TokenRsp{7, 0, 99}));
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    ASSERT_EQ(mDelivered.size(), 1u);
    EXPECT_EQ(mDelivered[0].tokens, 99);
}

TEST_F(BuyItemProcessorTest, AFailedReplyShowsThePromptAndLetsTheNextPurchaseThrough) {
    Connect(Script(420, 1));
    const int32_t freeBefore = Event::FreeCount();
    ASSERT_TRUE(BuyItemProcessor::Start(Purchase(UEC::SaveCast)));
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    ExpectEndedWithThePrompt(freeBefore);
}

TEST_F(BuyItemProcessorTest, AMissingReplyTimesOutWithThePromptAndLetsTheNextPurchaseThrough) {
    Connect(Script(420, 0, false));
    const int32_t freeBefore = Event::FreeCount();
    ASSERT_TRUE(BuyItemProcessor::Start(Purchase(UEC::SaveCast)));
    // Stopping one short of the limit pins the time-out to its exact tick: no prompt here, and the
    // prompt with the single tick that follows.
    mApp.Tick(static_cast<uint32_t>(gClientConst.BUY_TOKEN_TIMEOUT) - 1);
    EXPECT_TRUE(mPrompts.empty());
    mApp.Tick(1);
    ExpectEndedWithThePrompt(freeBefore);
}

TEST_F(BuyItemProcessorTest, ALostLinkEndsThePendingStep) {
    Connect(Script(420, 0, false));
    ASSERT_TRUE(BuyItemProcessor::Start(Purchase(UEC::SaveCast)));
    // A status change to Login must leave the step waiting; only the change to LinkLost below ends
    // it.
    SendLogic(mApp.dispatcher, LEC::LoginStatusChange, LoginStatus::Login);
    EXPECT_TRUE(mPrompts.empty());
    SendLogic(mApp.dispatcher, LEC::LoginStatusChange, LoginStatus::LinkLost);
    EXPECT_EQ(mPrompts.size(), 1u);
    EXPECT_TRUE(BuyItemProcessor::Start(Purchase(UEC::SaveCast)));
}

TEST_F(BuyItemProcessorTest, TheNextStartFreesTheFinishedStep) {
    Connect(Script(420));
    ASSERT_TRUE(BuyItemProcessor::Start(Purchase(UEC::SaveCast)));
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    // A finished step stays in the list until the next Start or FreeFinished. The count then drops
    // to 0 because the second step is still waiting and so not finished.
    EXPECT_EQ(BuyItemProcessor::FinishedCount(), 1u);
    ASSERT_TRUE(BuyItemProcessor::Start(Purchase(UEC::SaveCast)));
    EXPECT_EQ(BuyItemProcessor::FinishedCount(), 0u);
}

TEST_F(BuyItemProcessorTest, TheHeldItemRecordOutlivesThePageItCameFrom) {
    Connect(Script(420));
    auto page = std::make_unique<std::vector<ItemInfo>>(2);
    (*page)[1].name = "scarf";
    ASSERT_TRUE(BuyItemProcessor::Start(Purchase(UEC::BuyAspectItem, &(*page)[1])));
    // The record's memory is gone before the reply comes, so the name can only arrive if Start
    // made its own copy of the item.
    page.reset();
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    ASSERT_EQ(mDelivered.size(), 1u);
    EXPECT_EQ(mDelivered[0].itemName, "scarf");
}

}  // namespace
}  // namespace tavlin
