#include <gtest/gtest.h>

#include <functional>

#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/ProactorTask.h"
#include "library/client/studio/itemuse/PurchasesOut.h"
#include "library/client/studio/itemuse/UseAspectItemLogic.h"
#include "library/client/studio/itemuse/UseCastingItemLogic.h"
#include "library/client/ui/ResourceFormat.h"
#include "tests/library/client/net/PresenceTestSupport.h"
#include "tests/library/client/studio/itemuse/ItemUseTestSupport.h"
#include "tests/support/Wait.h"
#include "tools/testservice/PresenceServer.h"

namespace tavlin::test {
namespace {

constexpr uint32_t kWaitMs = 5000;
constexpr int32_t kHat = 40, kCoat = 41, kPirate = 2001;
constexpr int32_t kSuit = 50, kTop = 51, kPants = 52, kScarf = 53;  // the suit's garments are sold alone too

ItemInfo Suit() {
    ItemInfo suit = Item(kSuit, 2, 33, "套装", 0, 40);
    suit.partsText = "51,52";
    return suit;
}

// The item logics against the stand-in presence server through the presence link: the member owns
// the coat (item 702) and wears the shoes (item 501) on the desktop, and has 100 points.
class ShopServiceTest : public ItemUseTest {
protected:
    void SetUp() override {
        ItemUseTest::SetUp();
        ASSERT_EQ(ProactorTask::Instance()->Start(1), 0);
        ProactorTask::Instance()->ReleaseThreads();
        script.accountId = 1000;
        script.sessionId = "ab";
        script.items = {Item(kHat, 2, 30, "礼帽", 0, 30), Item(kCoat, 2, 32, "衣", 0, 20),
                        Item(kPirate, 6, 0, "海盗", 0, 40)};
        for (const ItemInfo& sold : {Suit(), Item(kTop, 2, 30, "上衣", 0, 15),
                                     Item(kPants, 2, 32, "长裤", 0, 35), Item(kScarf, 2, 34, "围巾", 0, 25)})
            script.items.push_back(sold);
        script.shop.owned = {Item(kCoat, 2, 32, "衣", 702), Item(43, 2, 35, "鞋", 501)};
        script.shop.outfit = {Item(kDefaultBody, 6, 0, "body", 1), Item(43, 2, 35, "鞋", 501)};
        script.shop.cardContents[kPirate] = {Item(11, 1, 1, "头"), Item(13, 2, 30, "帽")};
        script.shop.points = 100;
        server = std::make_unique<testservice::PresenceServer>(script);
        ASSERT_TRUE(server->Start());
        ASSERT_NO_FATAL_FAILURE(ConnectSignedIn(mApp.dispatcher, link, *server, script, kWaitMs));
        self.role.Wear(Item(43, 2, 35, "鞋", 501));
    }
    void TearDown() override {
        ConfirmBox::DestroyInstance();
        link.Fini();
        server->Stop();
        ProactorTask::Instance()->Stop();
        ProactorTask::Instance()->Wait(kWaitMs);
        ProactorTask::DeleteInstance();
        ItemUseTest::TearDown();
    }
    // Delivers the link's messages until the condition holds (bounded); a reply may come within the
    // delivery of the one before.
    ::testing::AssertionResult DeliverUntil(const std::function<bool()>& done) {
        return tavlin::test::WaitUntil(
            done, [&] { TickWhenDelivered(link, 20); }, tavlin::test::kWaitLimit,
            std::chrono::milliseconds(0));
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
    EXPECT_NE(Box()->GetText().find("衣（背包），"), std::string::npos);
    PressOk();
    ASSERT_TRUE(DeliverUntil([&] { return !self.rebuilds.empty(); }));
    EXPECT_EQ(Count(LEC::UseAspectReq), 1);
    ASSERT_EQ(self.rebuilds.size(), 1u);
    const testservice::ShopScript shop = server->Shop().Get();
    EXPECT_EQ(shop.points, 70);
    // The member is told what was bought, and the shown points are asked for again.
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{FormatResourceString(783, "礼帽")}));
    EXPECT_EQ(Count(LEC::RefreshToken), 1);
    std::vector<int32_t> worn;
    for (const ItemInfo& item : shop.outfit) worn.push_back(item.templateId);
    EXPECT_EQ(worn, (std::vector<int32_t>{kDefaultBody, kHat, kCoat}));
    logic.Detach();
}

// The confirmation's total is what the service takes, also for a suit whose garments come with it
// and for worn records that carry an item id the member does not own (as the suit's garment records do).
TEST_F(ShopServiceTest, TheTotalOfASaveIsWhatThePurchaseCosts) {
    const ItemInfo suit = Suit();
    const struct {
        std::vector<ItemInfo> worn;
        int32_t total;
        std::string bought;
    } kCases[] = {
        {{suit, Item(kTop, 2, 30, "上衣", 9051, 15), Item(kPants, 2, 32, "长裤", 0, 35)}, 40, "套装"},
        {{Item(kScarf, 2, 34, "围巾", 9053, 25)}, 25, "围巾"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bought);
        const int32_t points = server->Shop().Get().points;
        prompts.clear();
        self.rebuilds.clear();
        UseAspectItemLogic logic;
        logic.SetSceneLogic(&scene);
        logic.mBuying = true;
        logic.Attach();
        for (const ItemInfo& item : c.worn) Edited()->Wear(item);
        Ui(UEC::SaveCast);
        ASSERT_TRUE(DeliverUntil([] { return BoxShown(); }));
        EXPECT_NE(Box()->GetText().find("一共需要支付" + std::to_string(c.total) + "积分"), std::string::npos)
            << Box()->GetText();
        PressOk();
        ASSERT_TRUE(DeliverUntil([&] { return !self.rebuilds.empty(); }));
        const testservice::ShopScript shop = server->Shop().Get();
        EXPECT_EQ(shop.points, points - c.total);
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{FormatResourceString(783, c.bought)}));
        // Every worn garment is the member's now and on the saved outfit.
        for (const ItemInfo& item : c.worn) {
            EXPECT_TRUE(testservice::shop::FindTemplate(shop.owned, item.templateId)) << item.templateId;
            EXPECT_TRUE(testservice::shop::FindTemplate(shop.outfit, item.templateId)) << item.templateId;
        }
        logic.Detach();
        ConfirmBox::DestroyInstance();
        for (const ItemInfo& item : c.worn) Edited()->TakeOff(item.templateId);
    }
}

// A suit bought from its cell's buy button comes with its garments, which are sold alone too: the
// confirmation asks for the suit's price, and that is what the service takes.
TEST_F(ShopServiceTest, ASuitBoughtFromItsCellCostsTheTotalShown) {
    UseAspectItemLogic logic;
    logic.Attach();
    ItemInfo suit = Suit();
    Ui(UEC::BuyAspectItem, &suit);
    ASSERT_TRUE(DeliverUntil([] { return BoxShown(); }));
    EXPECT_EQ(Box()->GetText(), "确认购买一件【套装】，\n需要支付40积分\n你可以在背包中使用它。");
    PressOk();
    ASSERT_TRUE(DeliverUntil([&] { return !prompts.empty(); }));
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{FormatResourceString(239, "套装")}));
    const testservice::ShopScript shop = server->Shop().Get();
    EXPECT_EQ(shop.points, 100 - 40);
    for (int32_t templateId : {kSuit, kTop, kPants})
        EXPECT_TRUE(testservice::shop::FindTemplate(shop.owned, templateId)) << templateId;
    logic.Detach();
}

// The shop's record of a garment carries no item id, also when the member owns it: bought from its
// cell, the owned coat is refused with a note, neither charged nor given again, and never "bought".
TEST_F(ShopServiceTest, AGarmentTheMemberOwnsIsRefusedWithANote) {
    UseAspectItemLogic logic;
    logic.Attach();
    ItemInfo coat = Item(kCoat, 2, 32, "衣", 0, 20);
    Ui(UEC::BuyAspectItem, &coat);
    ASSERT_TRUE(DeliverUntil([&] { return !prompts.empty(); }));
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{FormatResourceString(915, "衣")}));
    EXPECT_EQ(Count(LEC::BuyItemReq), 0);
    const testservice::ShopScript shop = server->Shop().Get();
    EXPECT_EQ(shop.points, 100);
    std::vector<int32_t> coats;
    for (const ItemInfo& item : shop.owned)
        if (item.templateId == kCoat) coats.push_back(item.id);
    EXPECT_EQ(coats, (std::vector<int32_t>{702}));
    logic.Detach();
}

TEST_F(ShopServiceTest, APurchaseBeyondThePointsIsRefusedWith303) {
    server->Shop().With([](testservice::ShopScript& shop) { shop.points = 10; });
    UseAspectItemLogic logic;
    logic.Attach();
    ItemInfo hat = Item(kHat, 2, 30, "礼帽", 0, 30);
    Ui(UEC::BuyAspectItem, &hat);
    ASSERT_TRUE(DeliverUntil([] { return BoxShown(); }));
    PressOk();
    ASSERT_TRUE(DeliverUntil([&] { return !prompts.empty(); }));
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(303)}));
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
    ASSERT_TRUE(DeliverUntil([&] { return !tried.empty(); }));
    Settle();
    Ui(UEC::SaveCast);
    ASSERT_TRUE(BoxShown());
    PressOk();
    ASSERT_TRUE(DeliverUntil([&] { return !self.rebuilds.empty(); }));
    ASSERT_EQ(self.rebuilds.size(), 1u);
    EXPECT_TRUE(self.rebuilds[0].Contains(kPirate));
    EXPECT_EQ(server->Shop().Get().points, 60);
    logic.Detach();
}

TEST_F(ShopServiceTest, ASilentServerFreesTheLogicAfterTheTimeOut) {
    server->HoldReplies(PresenceProtocol::C_REQ_GET_BODYCARD_CONTENT);
    UseCastingItemLogic logic;
    logic.Attach();
    ItemInfo pirate = Item(kPirate, 6, 0, "海盗", 0, 40);
    Ui(UEC::AddBodycardItem, &pirate);
    ASSERT_TRUE(logic.IsWaiting());
    mApp.Tick(static_cast<uint32_t>(gClientConst.ITEM_USE_TIMEOUT) + 1);
    EXPECT_FALSE(logic.IsWaiting());
    logic.Detach();
}

// A purchase whose reply the stand-in holds past the time-out: the member is told the result is not
// known, a second buy is refused with a prompt and sends nothing, and the late reply is applied and
// told once; the points drop once.
TEST_F(ShopServiceTest, APurchaseRepliedAfterTheTimeOutChargesOnceAndIsToldOnce) {
    struct Case {
        const char* name;
        std::function<void(UseItemLogic&)> start;  // up to the confirmation box
        std::function<void()> again;               // the member buys again
        int32_t points;
        std::string note;
    };
    ItemInfo hat = Item(kHat, 2, 30, "礼帽", 0, 30);
    ItemInfo pirate = Item(kPirate, 6, 0, "海盗", 0, 40);
    const Case cases[] = {
        {"hat",
         [&](UseItemLogic&) {
             Ui(UEC::BuyAspectItem, &hat);
             ASSERT_TRUE(DeliverUntil([] { return BoxShown(); }));
         },
         [&] { Ui(UEC::BuyAspectItem, &hat); },
         70, FormatResourceString(239, "礼帽")},
        {"card",
         [&](UseItemLogic&) {
             Ui(UEC::AddBodycardItem, &pirate);
             ASSERT_TRUE(DeliverUntil([&] { return !tried.empty(); }));
             Settle();
             Ui(UEC::SaveCast);
         },
         [&] { Ui(UEC::SaveCast); }, 60, FormatResourceString(783, "海盗")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->Shop().With([](testservice::ShopScript& shop) { shop.points = 100; });
        prompts.clear();
        sent.clear();
        tried.clear();
        std::unique_ptr<UseItemLogic> logic;
        if (std::string(c.name) == "hat") {
            logic = std::make_unique<UseAspectItemLogic>();
        } else {
            logic = std::make_unique<UseCastingItemLogic>();
        }
        logic->SetSceneLogic(&scene);
        logic->mBuying = true;
        logic->Attach();
        server->HoldReplies(PresenceProtocol::C_REQ_BUY_ITEM);
        c.start(*logic);
        ASSERT_TRUE(BoxShown());
        PressOk();
        ASSERT_TRUE(DeliverUntil([&] { return server->HeldCount() == 1; }));
        mApp.Tick(static_cast<uint32_t>(gClientConst.ITEM_USE_TIMEOUT) + 1);
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(782)}));
        EXPECT_TRUE(logic->IsPurchaseOut());
        c.again();
        EXPECT_FALSE(BoxShown());
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(782), Text(781)}));
        EXPECT_EQ(Count(LEC::BuyItemReq), 1);
        server->HoldReplies(PresenceProtocol::C_REQ_BUY_ITEM, false);
        ASSERT_TRUE(server->ReleaseHeld());
        ASSERT_TRUE(DeliverUntil([&] { return prompts.size() == 3; }));
        EXPECT_EQ(prompts.back().text, c.note);
        EXPECT_FALSE(logic->IsPurchaseOut());
        EXPECT_EQ(server->Shop().Get().points, c.points);
        // The shown balance is asked for anew.
        EXPECT_GE(Count(LEC::RefreshToken), 1);
        ASSERT_TRUE(DeliverUntil([&] { return !logic->IsWaiting(); }));
        mApp.Tick(static_cast<uint32_t>(gClientConst.ITEM_USE_TIMEOUT) + 1);
        EXPECT_EQ(prompts.size(), 3u);
        logic->Detach();
        ConfirmBox::DestroyInstance();
    }
}

// A purchase that went out keeps its reply when the member changes the category meanwhile.
TEST_F(ShopServiceTest, ADetachedLogicStillTakesTheReplyOfItsPurchase) {
    UseAspectItemLogic logic;
    logic.SetSceneLogic(&scene);
    logic.Attach();
    server->HoldReplies(PresenceProtocol::C_REQ_BUY_ITEM);
    ItemInfo hat = Item(kHat, 2, 30, "礼帽", 0, 30);
    Ui(UEC::BuyAspectItem, &hat);
    ASSERT_TRUE(DeliverUntil([] { return BoxShown(); }));
    PressOk();
    ASSERT_TRUE(DeliverUntil([&] { return server->HeldCount() == 1; }));
    logic.Detach();
    EXPECT_TRUE(logic.IsPurchaseOut());
    logic.Attach();
    Ui(UEC::BuyAspectItem, &hat);
    EXPECT_FALSE(BoxShown());
    logic.Detach();
    server->HoldReplies(PresenceProtocol::C_REQ_BUY_ITEM, false);
    ASSERT_TRUE(server->ReleaseHeld());
    ASSERT_TRUE(DeliverUntil([&] { return !logic.IsWaiting(); }));
    EXPECT_EQ(prompts.back().text, FormatResourceString(239, "礼帽"));
    EXPECT_EQ(server->Shop().Get().points, 70);
}

// The logic that made a purchase goes with its tab (a tab switch, a closed studio) while the reply
// is held: a new logic refuses the same item with 781 and sends nothing, and the late reply is told
// once without the logic that made it; the points drop once.
TEST_F(ShopServiceTest, APurchaseOutlivesTheLogicThatMadeIt) {
    ItemInfo hat = Item(kHat, 2, 30, "礼帽", 0, 30);
    ItemInfo pirate = Item(kPirate, 6, 0, "海盗", 0, 40);
    const struct {
        const char* name;
        std::function<std::unique_ptr<UseItemLogic>()> make;
        int32_t buyCode;
        ItemInfo* item;
        int32_t points;
        std::string note;
    } kCases[] = {
        {"hat", [] { return std::make_unique<UseAspectItemLogic>(); }, UEC::BuyAspectItem, &hat, 70,
         FormatResourceString(239, "礼帽")},
        {"card", [] { return std::make_unique<UseCastingItemLogic>(); }, UEC::BuyBodyCardItem, &pirate, 60,
         FormatResourceString(275, "海盗")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        server->Shop().With([](testservice::ShopScript& shop) { shop.points = 100; });
        prompts.clear();
        sent.clear();
        server->HoldReplies(PresenceProtocol::C_REQ_BUY_ITEM);
        std::unique_ptr<UseItemLogic> logic = c.make();
        logic->SetSceneLogic(&scene);
        logic->Attach();
        Ui(c.buyCode, c.item);
        ASSERT_TRUE(DeliverUntil([] { return BoxShown(); }));  // once the cart says it is not owned
        PressOk();
        ASSERT_TRUE(DeliverUntil([&] { return server->HeldCount() == 1; }));
        // As the tab logic goes.
        logic->Detach();
        logic.reset();
        ConfirmBox::DestroyInstance();
        EXPECT_EQ(PurchasesOut::Get().Count(), 1u);

        std::unique_ptr<UseItemLogic> again = c.make();
        again->SetSceneLogic(&scene);
        again->Attach();
        Ui(c.buyCode, c.item);
        ASSERT_TRUE(DeliverUntil([&] { return !prompts.empty(); }));
        EXPECT_FALSE(BoxShown());
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(781)}));
        EXPECT_EQ(Count(LEC::BuyItemReq), 1);
        server->HoldReplies(PresenceProtocol::C_REQ_BUY_ITEM, false);
        ASSERT_TRUE(server->ReleaseHeld());
        ASSERT_TRUE(DeliverUntil([&] { return prompts.size() == 2; }));
        EXPECT_EQ(prompts.back().text, c.note);
        EXPECT_GE(Count(LEC::RefreshToken), 1);
        EXPECT_EQ(PurchasesOut::Get().Count(), 0u);
        EXPECT_EQ(server->Shop().Get().points, c.points);
        mApp.Tick(static_cast<uint32_t>(gClientConst.ITEM_USE_TIMEOUT) + 1);
        EXPECT_EQ(prompts.size(), 2u);
        // Bought, the guard is gone: a new attempt is no longer refused as one still out (an owned
        // garment is refused as owned instead).
        Ui(c.buyCode, c.item);
        ASSERT_TRUE(DeliverUntil([&] { return BoxShown() || prompts.size() > 2; }));
        if (prompts.size() > 2) EXPECT_NE(prompts.back().text, Text(781));
        again->Detach();
        ConfirmBox::DestroyInstance();
    }
}

}  // namespace
}  // namespace tavlin::test
