/*
 * Checks how the studio window's logic switches tabs and answers the window and logic events sent
 * to it. Fake tab logics and a fake panel owner append a line of text to one shared step list, so
 * a test can compare the whole order of creation, entry, panel change, activation and deletion.
 * Requests travel through the dispatcher as they would from a window, and answers come back
 * through pointers in the payloads. The step list must be in place before a tab is selected and
 * until the logic is deleted.
 */
#include "library/client/studio/logic/TavlinWndLogic.h"

#include <gtest/gtest.h>

#include "library/client/items/BuyItemProcessor.h"
#include "library/client/studio/logic/TabLogicFactory.h"
#include "library/common/Assert.h"
#include "library/common/LoginStatus.h"
#include "tests/library/client/studio/logic/StudioTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

// Points at the running fixture's mSteps. The fakes write through it without a null check, so it
// has to be set while any of them can still be called.
std::vector<std::string>* gSteps = nullptr;
std::vector<std::string> gAsserts;

class RecordingOwner : public ITavlinWndPanels {
public:
    void DestroyActivePanel() override { gSteps->push_back("destroy panel"); }
    void ShowMainPanel(int32_t usingType) override { gSteps->push_back("show panel " + std::to_string(usingType)); }
};

// The constructor and destructor record steps as well, which makes a tab's lifetime visible among
// its calls. The kind is kept as text: kind 2 gives "create 2", "enter 2" and "delete 2".
class FakeTabLogic : public TabLogicBase {
public:
    explicit FakeTabLogic(int32_t kind) : mKind(std::to_string(kind)) { gSteps->push_back("create " + mKind); }
    ~FakeTabLogic() override { gSteps->push_back("delete " + mKind); }
    void Enter() override { gSteps->push_back("enter " + mKind); }
    void Activate() override { gSteps->push_back("activate " + mKind); }
    void Detach() override { gSteps->push_back("detach " + mKind); }

private:
    std::string mKind;
};

class TavlinWndLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSteps = &mSteps;
        gAsserts.clear();
        Assertion::SetEnabled(true);
        Assertion::SetPromptHook([](const std::string& text) { gAsserts.push_back(text); });
        // Two kinds get a fake. The others stay unregistered, which the test of the empty logic
        // relies on.
        for (int32_t kind : {UsingType::Cast, UsingType::Pack}) {
            TabLogicFactory::Register(kind, [kind] { return std::make_unique<FakeTabLogic>(kind); });
        }
    }
    void TearDown() override {
        // Deleting the logic still records "destroy panel" and the tab's "delete" step, so this
        // must come before gSteps becomes null.
        mLogic.reset();
        TabLogicFactory::Clear();
        Assertion::SetPromptHook(nullptr);
        Assertion::SetEnabled(false);
        gSteps = nullptr;
    }
    void SelectTab(int32_t kind) { SendUi(mApp.dispatcher, UEC::SelectTab, &kind); }
    bool NeedChange(int32_t kind) {
        // Starts as true, so a false result can only have been written by the logic during the
        // send.
        bool answer = true;
        SendUi(mApp.dispatcher, UEC::NeedChangeUsingTab, &kind, {}, &answer);
        return answer;
    }

    LogCapture mLog{LogLevel::Debug};
    TestApplication mApp;
    std::vector<std::string> mSteps;
    RecordingOwner mOwner;
    // Member initialisers run before SetUp, when gSteps is still null, so the logic's constructor
    // must not cause a recorded step. Being declared last, it is also built after the application
    // and the owner it needs.
    std::unique_ptr<TavlinWndLogic> mLogic = std::make_unique<TavlinWndLogic>(&mOwner);
};

TEST_F(TavlinWndLogicTest, ASwitchLeavesTheOldTabBeforeTheNewOneEntersAndActivatesAfterItsPanel) {
    SelectTab(UsingType::Cast);
    // Forgets the steps of opening the first tab, so the comparison below covers the switch alone.
    mSteps.clear();
    SelectTab(UsingType::Pack);
    EXPECT_EQ(mSteps, (std::vector<std::string>{"destroy panel", "delete 2", "create 4", "enter 4", "show panel 4",
                                                "activate 4"}));
    EXPECT_EQ(mLogic->GetUsingType(), UsingType::Pack);
}

TEST_F(TavlinWndLogicTest, TheOpenTabAgainIsASameSelectAndChangesNothing) {
    SelectTab(UsingType::Cast);
    mSteps.clear();
    // Comparing the pointer afterwards shows that the tab was kept, not deleted and built again.
    TabLogicBase* logic = mLogic->GetTabLogic();
    SelectTab(UsingType::Cast);
    EXPECT_TRUE(mSteps.empty());
    EXPECT_EQ(mLogic->GetTabLogic(), logic);
    EXPECT_TRUE(mLog.Has(LogLevel::Debug, "same select"));
}

TEST_F(TavlinWndLogicTest, KindsWithoutALogicGetTheEmptyOneAndOnlyAKindOutsideTheTabsFailsTheCheck) {
    SelectTab(UsingType::Friend);
    EXPECT_NE(dynamic_cast<NULLTabLogicBase*>(mLogic->GetTabLogic()), nullptr);
    EXPECT_TRUE(gAsserts.empty());
    // Friend is a known tab without a registered logic and raises no assertion. 9 is no tab kind:
    // it gets the same empty logic, but the check reports it and the panel is still requested.
    SelectTab(9);
    EXPECT_NE(dynamic_cast<NULLTabLogicBase*>(mLogic->GetTabLogic()), nullptr);
    ASSERT_EQ(gAsserts.size(), 1u);
    EXPECT_NE(gAsserts[0].find("error select tab"), std::string::npos);
    EXPECT_EQ(mSteps.back(), "show panel 9");
}

TEST_F(TavlinWndLogicTest, ATabChangeIsNeededOnlyForAnotherKind) {
    SelectTab(UsingType::Cast);
    EXPECT_FALSE(NeedChange(UsingType::Cast));
    EXPECT_TRUE(NeedChange(UsingType::Pack));
}

TEST_F(TavlinWndLogicTest, TheDragBrokerIsOneForTheLifeOfTheLogicAndLetsEveryDragGo) {
    ItemDragManager* first = nullptr;
    SendUi(mApp.dispatcher, UEC::GetItemDragManager, &first);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, mLogic->GetItemDragManager());
    SelectTab(UsingType::Cast);
    SelectTab(UsingType::Pack);
    ItemDragManager* second = nullptr;
    SendUi(mApp.dispatcher, UEC::GetItemDragManager, &second);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(first->BeginDrag(nullptr, 0));
    EXPECT_TRUE(first->DragMove(nullptr, 5, 5, 1));
}

TEST_F(TavlinWndLogicTest, TheKindIsZeroBeforeTheFirstTab) {
    // Preset to a kind that is not expected, so reading 0 proves that the logic answered.
    UsingType::Enum kind = UsingType::Pet;
    SendLogic(mApp.dispatcher, LEC::GetUsingType, &kind);
    EXPECT_EQ(kind, 0);
    SelectTab(UsingType::Pack);
    SendLogic(mApp.dispatcher, LEC::GetUsingType, &kind);
    EXPECT_EQ(kind, UsingType::Pack);
}

TEST_F(TavlinWndLogicTest, DeletingTheLogicLeavesTheTabAndFreesTheFinishedPurchases) {
    Event* purchase = Event::Acquire();
    purchase->SetType(EventType::UserInterface);
    purchase->SetCode(UEC::SaveCast);
    // Starting the purchase and then losing the link leaves one finished processor waiting to be
    // freed, which is the state the deletion below has to clear.
    ASSERT_TRUE(BuyItemProcessor::Start(purchase));
    LoginStatus::Enum lost = LoginStatus::LinkLost;
    SendLogic(mApp.dispatcher, LEC::LoginStatusChange, lost);  // ends the step without a reply
    ASSERT_EQ(BuyItemProcessor::FinishedCount(), 1u);
    SelectTab(UsingType::Cast);
    mSteps.clear();
    mLogic.reset();
    EXPECT_EQ(BuyItemProcessor::FinishedCount(), 0u);
    EXPECT_EQ(mSteps, (std::vector<std::string>{"destroy panel", "delete 2"}));
}

TEST_F(TavlinWndLogicTest, ARefreshAsksForTheBalanceWithSequenceIdZero) {
    std::vector<int32_t> seqIds;
    EventProbe probe(mApp.dispatcher, EventType::Logic, [&](Event* e) {
        // The request is read during delivery and just its number is kept, so nothing depends on
        // how long the request lives.
        if (e->GetCode() == LEC::GetToken) seqIds.push_back(PointerParam<TokenReq>(e->GetUserData())->seqId);
    });
    SendUi(mApp.dispatcher, UEC::RefreshToken);
    SendLogic(mApp.dispatcher, LEC::RefreshToken);
    // One zero comes from the window event and one from the logic event, so both routes lead to
    // the same request.
    EXPECT_EQ(seqIds, (std::vector<int32_t>{0, 0}));
}

}  // namespace
}  // namespace tavlin::test
