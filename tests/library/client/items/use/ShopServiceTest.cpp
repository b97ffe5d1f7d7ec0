/*
 * Drives the item logics through whole purchases, from the user interface event over the presence
 * link to the test server and back. A test attaches a logic, sends it interface events, presses OK
 * in the confirm box and delivers link messages until the result shows in the figure or in a
 * prompt. The outcome is checked on both sides: in the local figure and in the server's shop
 * record of points and outfit. SetUp gives both sides the same starting outfit, since the logics
 * work out a change from what is worn.
 */
#include <gtest/gtest.h>

#include <functional>

#include "library/client/items/use/UseAspectItemLogic.h"
#include "library/client/items/use/UseCastingItemLogic.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/ProactorTask.h"
#include "tests/library/client/items/use/ItemUseTestSupport.h"
#include "tests/library/client/net/PresenceTestSupport.h"
#include "tools/testservice/PresenceServer.h"

namespace tavlin::test {
namespace {

constexpr uint32_t kWaitMs = 5000;
constexpr int32_t kHat = 40, kCoat = 41, kPirate = 2001;

// The item logics against the stand-in presence server through the presence link: the member owns
// the coat (item 702) and wears the shoes (item 501) on the desktop, and has 100 points.
class ShopServiceTest : public ItemUseTest {
protected:
    void SetUp() override {
        ItemUseTest::SetUp();
        // The proactor has to run before the link connects, and it is stopped last in TearDown,
        // after the link and the server have finished with it.
        ASSERT_EQ(ProactorTask::Instance()->Start(1), 0);
        ProactorTask::Instance()->ReleaseThreads();
        script.accountId = 1000;
        script.sessionId = "ab";
        // The last number is the price: 30 points for the hat, 20 for the coat and 40 for the
        // card.
        script.items = {Item(kHat, 2, 30, "礼帽", 0, 30), Item(kCoat, 2, 32, "衣", 0, 20),
                        Item(kPirate, 6, 0, "海盗", 0, 40)};
        script.shop.owned = {Item(kCoat, 2, 32, "衣", 702), Item(43, 2, 35, "鞋", 501)};
        script.shop.outfit = {Item(kDefaultBody, 6, 0, "body", 1), Item(43, 2, 35, "鞋", 501)};
        script.shop.cardContents[kPirate] = {Item(11, 1, 1, "头"), Item(13, 2, 30, "帽")};
        script.shop.points = 100;
        server = std::make_unique<testservice::PresenceServer>(script);
        ASSERT_TRUE(server->Start());
        ASSERT_NO_FATAL_FAILURE(ConnectSignedIn(mApp.dispatcher, link, *server, script, kWaitMs));
        // Mirrors the outfit in the script, so that client and server agree on the shoes from the
        // start.
        self.role.Wear(Item(43, 2, 35, "鞋", 501));
    }
    void TearDown() override {
        ConfirmBox::DestroyInstance();
        // The link closes before its server stops, so TearDown does not look like a lost
        // connection to the client.
        link.Fini();
        server->Stop();
        ProactorTask::Instance()->Stop();
        ProactorTask::Instance()->Wait(kWaitMs);
        ProactorTask::DeleteInstance();
        ItemUseTest::TearDown();
    }
    // Delivers the link's messages until the condition holds (bounded); a reply may come within the
    // delivery of the one before.
    bool DeliverUntil(const std::function<bool()>& done) {
        // At 20 ms a round this makes at most 250 rounds. The condition is asked once more at the
        // end, so a reply handled in the last round still counts.
        for (uint32_t waited = 0; waited < kWaitMs && !done(); waited += 20) TickWhenDelivered(link, 20);
        return done();
    }

    testservice::PresenceScript script;
    std::unique_ptr<testservice::PresenceServer> server;
    PresenceLinkman link{mApp.dispatcher};
};

TEST_F(ShopServiceTest, ASaveInTheShopBuysWhatIsNotOwnedAndWearsTheOutfit) {
    UseAspectItemLogic logic;
    logic.SetSceneLogic(&scene);
    logic.mBuying = true;
    logic.Attach();
    Edited()->Wear(Item(kHat, 2, 30, "礼帽", 0, 30));
    Edited()->Wear(Item(kCoat, 2, 32, "衣", 0, 20));
    Ui(UEC::SaveCast);
    ASSERT_TRUE(DeliverUntil([] { return BoxShown(); }));
    EXPECT_NE(Box()->GetText().find("礼帽，"), std::string::npos);
    // The coat is marked as lying in the backpack, since the member already owns it; the hat
    // carries no such mark.
    EXPECT_NE(Box()->GetText().find("衣（背包），"), std::string::npos);
    PressOk();
    ASSERT_TRUE(DeliverUntil([&] { return !self.rebuilds.empty(); }));
    EXPECT_EQ(Count(LEC::UseAspectReq), 1);
    ASSERT_EQ(self.rebuilds.size(), 1u);
    const testservice::ShopScript shop = server->Shop().Get();
    // Only the hat is paid for: 100 - 30 = 70. Charging the owned coat as well would leave 50.
    EXPECT_EQ(shop.points, 70);
    std::vector<int32_t> worn;
    for (const ItemInfo& item : shop.outfit) worn.push_back(item.templateId);
    EXPECT_EQ(worn, (std::vector<int32_t>{kDefaultBody, kHat, kCoat}));
    logic.Detach();
}

TEST_F(ShopServiceTest, APurchaseBeyondThePointsIsRefusedWith303) {
    // The points are lowered on the server alone, so the refusal has to come from its reply and
    // not from a check in the client.
    server->Shop().With([](testservice::ShopScript& shop) { shop.points = 10; });
    UseAspectItemLogic logic;
    logic.Attach();
    ItemInfo hat = Item(kHat, 2, 30, "礼帽", 0, 30);
    Ui(UEC::BuyAspectItem, &hat);
    PressOk();
    ASSERT_TRUE(DeliverUntil([&] { return !prompts.empty(); }));
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(303)}));
    // A refused purchase takes no points.
    EXPECT_EQ(server->Shop().Get().points, 10);
    logic.Detach();
}

TEST_F(ShopServiceTest, ACardBoughtAndUsedInTheShopDressesTheDesktopFigure) {
    UseCastingItemLogic logic;
    logic.SetSceneLogic(&scene);
    logic.mBuying = true;
    logic.Attach();
    ItemInfo pirate = Item(kPirate, 6, 0, "海盗", 0, 40);
    Ui(UEC::AddBodycardItem, &pirate);
    // The card is tried on first, which needs its contents from the server; saving before they
    // arrive would have nothing to buy.
    ASSERT_TRUE(DeliverUntil([&] { return !tried.empty(); }));
    Settle();
    Ui(UEC::SaveCast);
    ASSERT_TRUE(BoxShown());
    PressOk();
    ASSERT_TRUE(DeliverUntil([&] { return !self.rebuilds.empty(); }));
    ASSERT_EQ(self.rebuilds.size(), 1u);
    EXPECT_TRUE(self.rebuilds[0].Contains(kPirate));
    // The card costs 40 of the 100 points, and its single pieces are not charged.
    EXPECT_EQ(server->Shop().Get().points, 60);
    logic.Detach();
}

TEST_F(ShopServiceTest, ASilentServerFreesTheLogicAfterTheTimeOut) {
    // Only the request for a card's contents goes unanswered, so the sign-in and the link stay
    // intact and the time-out alone can end the wait.
    server->HoldReplies(PresenceProtocol::C_REQ_GET_BODYCARD_CONTENT);
    UseCastingItemLogic logic;
    logic.Attach();
    ItemInfo pirate = Item(kPirate, 6, 0, "海盗", 0, 40);
    Ui(UEC::AddBodycardItem, &pirate);
    ASSERT_TRUE(logic.IsWaiting());
    // The wait runs on the test's clock, so moving it just past the limit takes no real time.
    mApp.Tick(static_cast<uint32_t>(gClientConst.ITEM_USE_TIMEOUT) + 1);
    EXPECT_FALSE(logic.IsWaiting());
    logic.Detach();
}

}  // namespace
}  // namespace tavlin::test
