/*
 * Tests the aspect item logic step by step, with the test itself playing the server. A typical
 * test sends a user-interface event, checks which request went out, and feeds back a hand-made
 * reply with that request's sequence id. A purchase runs from cart request to confirmation box to
 * buy request; a shop save goes on to the outfit request and, once that is granted, to a rebuild
 * of the desktop figure. With mBuying off, a save skips the cart and opens the box directly. Other
 * tests break this chain with refusals, a time-out, a lost login or a save that comes too early.
 */
#include "library/client/studio/itemuse/UseAspectItemLogic.h"

#include <gtest/gtest.h>

#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/itemuse/ItemUseStrings.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/common/LoginStatus.h"
#include "tests/library/client/studio/itemuse/ItemUseTestSupport.h"

namespace tavlin::test {
namespace {

// Template ids. Cap and coat are the pieces of the suit. The coat's 32 lies below the hat's 40,
// which decides their order in the saved outfit's id list.
constexpr int32_t kSuit = 300, kCap = 31, kCoat = 32, kHat = 40, kShoe = 41;

// The reply helpers look up the last recorded sequence id, so each has to be called after its
// request has gone out; before that they would send -1.
class UseAspectItemLogicTest : public ItemUseTest {
protected:
    void SetUp() override {
        ItemUseTest::SetUp();
        // The logic gets its scene before it starts to listen, so the first event already finds a
        // figure to work on.
        logic.SetSceneLogic(&scene);
        logic.Attach();
    }
    void TearDown() override {
        // The box goes while the logic is still attached, and the logic is detached before the
        // base class takes the session down.
        ConfirmBox::DestroyInstance();
        logic.Detach();
        ItemUseTest::TearDown();
    }
    // partsText lists the templates of the pieces, 31 and 32, which match kCap and kCoat. The
    // default id of 0 makes a suit that is not owned.
    ItemInfo Suit(int32_t id = 0) {
        ItemInfo suit = Item(kSuit, 2, 33, "水手套装", id, 50);
        suit.partsText = "31,32";
        return suit;
    }
    static std::vector<ItemInfo> Pieces() { return {Item(kCap, 2, 30, "帽"), Item(kCoat, 2, 32, "衣")}; }
    // The cart reply for what the figure wears: owned (template, item id) and priced (template, price).
    void CartReply(std::vector<IdMapping> owned, std::vector<PriceEntry> prices, int32_t result = 0) {
        // A template missing from owned counts as not owned, and the price given here is the one
        // the box shows, even if the worn record has another.
        GetPurchaseCarRsp rsp;
        rsp.seqId = SeqOf(LEC::GetPurchaseCar);
        rsp.idMappings = std::move(owned);
        rsp.prices = std::move(prices);
        Reply(NEC::GetPurchaseCar, rsp, result);
    }
    // Each mapping gives the item id under which a bought template now belongs to the member.
    void BuyReply(std::vector<ItemMapping> mapping, int32_t result = 0) {
        BuyItemRsp rsp;
        rsp.seqId = SeqOf(LEC::BuyItemReq);
        rsp.itemsMapping = std::move(mapping);
        Reply(NEC::BuyItemRsp, rsp, result);
    }
    void UseReply(int32_t result = 0) {
        UseAspectRsp rsp;
        rsp.seqId = SeqOf(LEC::UseAspectReq);
        Reply(NEC::UseAspect, rsp, result);
    }

    UseAspectItemLogic logic;
};

TEST_F(UseAspectItemLogicTest, ASuitNotOwnedAsksForItsPiecesThenGoesOnAndComesOffWhenTriedAgain) {
    ItemInfo suit = Suit();
    Ui(UEC::AddAspectItem, &suit);
    ASSERT_EQ(Count(LEC::GetItemInfoList), 1);
    // The suit cannot go on yet: it names its pieces by template id alone, and the reply brings
    // their records.
    EXPECT_FALSE(Edited()->HasItem(kSuit));
    ItemInfoListRsp rsp{SeqOf(LEC::GetItemInfoList), Pieces()};
    Helper::DispatchEvent(MakeNetworkEvent(NEC::ItemInfoList, &rsp, &rsp.seqId));
    Settle();
    EXPECT_TRUE(Edited()->HasItem(kSuit));
    EXPECT_TRUE(Edited()->HasItem(kCap));
    Ui(UEC::AddAspectItem, &suit);
    // The reused reply takes the sequence id of the latest request, since the first one has been
    // answered.
    rsp.seqId = SeqOf(LEC::GetItemInfoList);
    Helper::DispatchEvent(MakeNetworkEvent(NEC::ItemInfoList, &rsp, &rsp.seqId));
    Settle();
    EXPECT_FALSE(Edited()->HasItem(kSuit));
}

TEST_F(UseAspectItemLogicTest, OneItemBoughtShowsTheConfirmationThenTheBoughtPromptAndLeavesTheFigure) {
    ItemInfo hat = Item(kHat, 2, 30, "礼帽", 0, 30);
    Ui(UEC::BuyAspectItem, &hat);
    ASSERT_EQ(Count(LEC::GetPurchaseCar), 1);  // the cart says whether the member owns it
    EXPECT_FALSE(BoxShown());
    CartReply({}, {{kHat, 30, 0}});
    ASSERT_TRUE(BoxShown());
    EXPECT_NE(Box()->GetText().find("礼帽"), std::string::npos);
    EXPECT_NE(Box()->GetText().find("30"), std::string::npos);
    PressOk();
    ASSERT_EQ(lists, (std::vector<std::vector<int32_t>>{{kHat}}));
    BuyReply({{kHat, 900}});
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].text.find("你买了【礼帽】"), std::string::npos);
    EXPECT_FALSE(prompts[0].modal);
    EXPECT_EQ(prompts[0].milliseconds, Helper::NoteMilliseconds(prompts[0].text));  // long enough to read
    EXPECT_GE(prompts[0].milliseconds, 3000u);
    // Buying from a cell changes what the member owns; neither the edited nor the desktop figure
    // is dressed.
    EXPECT_FALSE(Edited()->HasItem(kHat));
    EXPECT_TRUE(self.rebuilds.empty());
}

// The clicked record is freed before the cart answers, so the logic has to hold its own copy. The
// store offers the same template under another name at 10 points; the confirmation must still show
// the clicked name and 30.
TEST_F(UseAspectItemLogicTest, TheConfirmedNameAndPriceAreThoseClickedEvenWhenThePageGoesAway) {
    auto page = std::make_unique<ItemInfo>(Item(kHat, 2, 30, "礼帽", 0, 30));
    ItemInfoMap store;
    store.AddIfAbsent(kHat, Item(kHat, 2, 30, "旧礼帽", 0, 10));
    Helper::Hooks().itemInfoMap = [&store] { return &store; };
    Ui(UEC::BuyAspectItem, page.get());
    page.reset();
    CartReply({}, {{kHat, 30, 0}});
    // Cleared before the first ASSERT, which could leave the test early with the hook pointing at
    // a dead local store.
    Helper::Hooks().itemInfoMap = nullptr;
    ASSERT_EQ(logic.GetPayItems().size(), 1u);
    EXPECT_EQ(logic.GetPayItems()[0]->GetName(), "礼帽");
    EXPECT_EQ(logic.GetPayItems()[0]->price, 30);
    EXPECT_NE(Box()->GetText().find("30"), std::string::npos);
    // Keeping the clicked record must not write through to the shared store.
    EXPECT_EQ(store.Find(kHat)->GetName(), "旧礼帽");
}

TEST_F(UseAspectItemLogicTest, ASaveInTheShopGoesThroughCartPurchaseAndOutfitToTheDesktop) {
    logic.mBuying = true;
    WearOnBoth(Item(kShoe, 2, 31, "鞋", 501));
    // The shoe is now worn on the desktop alone, so its id 501 is what the save reports in
    // currentItemIds.
    Edited()->TakeOff(kShoe);
    Edited()->Wear(Item(kHat, 2, 30, "礼帽", 0, 30));
    Edited()->Wear(Item(kCoat, 2, 32, "衣", 0, 20));
    Ui(UEC::SaveCast);
    ASSERT_EQ(Count(LEC::GetPurchaseCar), 1);
    // The coat is owned as item 702, so the hat alone has to be paid for; the cart's price of 35
    // takes the place of the 30 on the worn record.
    CartReply({{kCoat, 702}}, {{kHat, 35, 0}});
    ASSERT_TRUE(BoxShown());
    EXPECT_NE(Box()->GetText().find("礼帽，"), std::string::npos);
    EXPECT_NE(Box()->GetText().find("衣（背包），"), std::string::npos);
    EXPECT_NE(Box()->GetText().find("35"), std::string::npos);
    PressOk();
    ASSERT_EQ(lists, (std::vector<std::vector<int32_t>>{{kHat}}));
    BuyReply({{kHat, 701}});
    ASSERT_EQ(Count(LEC::UseAspectReq), 1);
    // The hat has id 701 from the purchase and the coat 702 from the cart. The hat was put on
    // first, yet the coat leads, because the list follows the template ids.
    EXPECT_EQ(lastUseAspect.itemIds, (std::vector<int32_t>{702, 701}));  // coat 32, hat 40
    EXPECT_EQ(lastUseAspect.currentItemIds, (std::vector<int32_t>{501}));
    UseReply();
    ASSERT_EQ(self.rebuilds.size(), 1u);
    EXPECT_TRUE(self.rebuilds[0].Contains(kHat));
    EXPECT_EQ(Count(LEC::ClearCategoryCache), 1);
    EXPECT_EQ(Count(LEC::RevertUserAction), 1);
    // The change of appearance is queued rather than sent at once, so it shows up after the queue
    // is delivered.
    EXPECT_EQ(Count(LEC::PlayerChangeAppearance), 0);
    DeliverQueued();
    EXPECT_EQ(Count(LEC::PlayerChangeAppearance), 1);
    EXPECT_FALSE(logic.IsWaiting());
}

TEST_F(UseAspectItemLogicTest, EverythingOwnedStillConfirmsAndSavesWithoutAPurchase) {
    logic.mBuying = true;
    Edited()->Wear(Item(kHat, 2, 30, "礼帽", 0, 30));
    Ui(UEC::SaveCast);
    // The figure's own record has id 0; the cart's 801 is what must reach the outfit request.
    CartReply({{kHat, 801}}, {});
    ASSERT_TRUE(BoxShown());
    ASSERT_NE(Box()->GetHeldEvent(), nullptr);
    // With nothing to pay for, the box holds the event that leads straight to the outfit request
    // instead of to a purchase.
    EXPECT_EQ(Box()->GetHeldEvent()->GetCode(), UEC::ConfirmUseAspect);
    PressOk();
    EXPECT_TRUE(lists.empty());
    ASSERT_EQ(Count(LEC::UseAspectReq), 1);
    EXPECT_EQ(lastUseAspect.itemIds, (std::vector<int32_t>{801}));
}

TEST_F(UseAspectItemLogicTest, AnOutfitLikeTheDesktopOneSendsTwoEmptyLists) {
    // Both figures wear item 601. The shared id falls out of both lists, but the request is still
    // sent.
    WearOnBoth(Item(kHat, 2, 30, "礼帽", 601));
    Ui(UEC::SaveCast);
    ASSERT_TRUE(BoxShown());
    EXPECT_NE(Box()->GetText().find("确认穿上以下服饰"), std::string::npos);  // the backpack's 252
    PressOk();
    ASSERT_EQ(Count(LEC::UseAspectReq), 1);
    EXPECT_TRUE(lastUseAspect.itemIds.empty());
    EXPECT_TRUE(lastUseAspect.currentItemIds.empty());
}

TEST_F(UseAspectItemLogicTest, RemoveCommonIdsDropsSharedIdsAndZeros) {
    // 5 and 9 occur in both lists and go, although their positions differ. A 0 marks an item
    // without an owned id and goes as well, which leaves 7 and 3.
    std::vector<int32_t> a{5, 0, 7, 9}, b{9, 3, 0, 5};
    UseAspectItemLogic::RemoveCommonIds(a, b);
    EXPECT_EQ(a, (std::vector<int32_t>{7}));
    EXPECT_EQ(b, (std::vector<int32_t>{3}));
}

TEST_F(UseAspectItemLogicTest, FiveItemsRestoredAreFiveTakeOffsAndOneSaveAfterTheLast) {
    // Items 50 to 54 go to parts 30 to 34, one each, so none shares a part with another.
    for (int32_t id = 50; id < 55; ++id) Edited()->Wear(Item(id, 2, id - 20, "i", id));
    Settle();
    Ui(UEC::RestoreCast);
    ASSERT_TRUE(BoxShown());
    // Earlier requests are cleared so that the counts below cover the restore alone.
    sent.clear();
    PressOk();
    Settle();
    // Each take-off reports its own loading, while the save waits for the last one: five loads,
    // one rebuild.
    EXPECT_EQ(Count(LEC::SceneLoading), 5);
    EXPECT_EQ(Count(LEC::RestoreAspectInf), 1);
    std::vector<int32_t> ids;
    Edited()->GetAspectIds(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(self.rebuilds.size(), 1u);
}

// Result 4 gives string 303 and result 7 gives string 238. The logic has to be idle after the
// first refusal, or the second round could not start its purchase.
TEST_F(UseAspectItemLogicTest, APurchaseRefusedShowsItsPrompt) {
    const struct {
        int32_t result;
        int32_t stringId;
    } cases[] = {{4, 303}, {7, 238}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        prompts.clear();
        ItemInfo hat = Item(kHat, 2, 30, "礼帽", 0, 30);
        Ui(UEC::BuyAspectItem, &hat);
        CartReply({}, {{kHat, 30, 0}});
        PressOk();
        BuyReply({}, c.result);
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(c.stringId)}));
        EXPECT_FALSE(logic.IsWaiting());
    }
}

// The bag holds the item already: the member is told so, asked for no points, and nothing is bought.
TEST_F(UseAspectItemLogicTest, BuyingAnItemTheMemberOwnsIsRefusedWithANote) {
    // The shop record has id 0 although the member owns the template; ownership comes from the
    // cart's mapping to 702.
    ItemInfo trousers = Item(kCoat, 2, 32, "蓝色长裤", 0, 20);
    Ui(UEC::BuyAspectItem, &trousers);
    CartReply({{kCoat, 702}}, {});
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(Count(LEC::BuyItemReq), 0);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, FormatResourceString(ItemUseStrings::kOwnedAlready, std::string("蓝色长裤")));
    // The literal pins the resource string itself, whose wording the comparison above would not
    // notice changing.
    EXPECT_EQ(prompts[0].text, "你已经有【蓝色长裤】了，请在背包中使用它。");
    EXPECT_FALSE(logic.IsWaiting());
}

TEST_F(UseAspectItemLogicTest, ARefusedCartOrOutfitIsTold) {
    logic.mBuying = true;
    Edited()->Wear(Item(kHat, 2, 30, "礼帽", 0, 30));
    Ui(UEC::SaveCast);
    // Result 1 stops the save before the box is shown.
    CartReply({}, {}, 1);
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(238)}));
    EXPECT_FALSE(BoxShown());
    // From here the save is one from the backpack: the box is up without a cart request, and the
    // refusal comes from the outfit request. The desktop figure must then stay as it was.
    logic.mBuying = false;
    prompts.clear();
    Ui(UEC::SaveCast);
    PressOk();
    UseReply(1);
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(910)}));
    EXPECT_TRUE(self.rebuilds.empty());
}

TEST_F(UseAspectItemLogicTest, ASecondSaveWhileTheCartReplyIsOutIsIgnored) {
    logic.mBuying = true;
    Edited()->Wear(Item(kHat, 2, 30, "礼帽", 0, 30));
    Ui(UEC::SaveCast);
    // The logic is still waiting for the cart, so this save must send nothing.
    Ui(UEC::SaveCast);
    EXPECT_EQ(Count(LEC::GetPurchaseCar), 1);
}

TEST_F(UseAspectItemLogicTest, ASaveWithoutChangeShowsPrompt285) {
    // The logic asks through UEC::IsUserAction, and the probe answers with this value.
    userChanged = false;
    Ui(UEC::SaveCast);
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(285)}));
    EXPECT_FALSE(BoxShown());
}

TEST_F(UseAspectItemLogicTest, ASaveWhileTheFigureLoadsShowsTheLoadingPromptOnly) {
    Edited()->Wear(Item(kHat, 2, 30, "礼帽", 601));
    ItemInfo shoe = Item(kShoe, 2, 31, "鞋", 602);
    // No Settle follows, so the figure is left in the middle of loading.
    Ui(UEC::AddPackItem, &shoe);
    ASSERT_TRUE(scene.GetSprite()->GetFirstRoleSprite()->IsLoading());
    sent.clear();
    Ui(UEC::SaveCast);
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(172)}));
    EXPECT_FALSE(BoxShown());
    EXPECT_TRUE(sent.empty());
}

// The pieces of a suit are not listed beside it in the box, so the cap's name is absent there.
// Leaving it out must not touch the figure's own record, which is checked last.
TEST_F(UseAspectItemLogicTest, TheSuitPiecesOfTheFigureKeepTheirNamesAfterAConfirmation) {
    logic.mBuying = true;
    ItemInfo suit = Suit(0);
    Edited()->Wear(suit);
    Edited()->Wear(Item(kCap, 2, 30, "帽", 0, 5));
    Ui(UEC::SaveCast);
    CartReply({}, {{kSuit, 50, 0}, {kCap, 5, 0}});
    ASSERT_TRUE(BoxShown());
    EXPECT_EQ(Box()->GetText().find("帽，"), std::string::npos);
    EXPECT_EQ(Edited()->FindItemInfo(kCap)->GetName(), "帽");
}

TEST_F(UseAspectItemLogicTest, ACancelledIdThatIsNotPendingOnlyWritesTheDebugLine) {
    // The id belongs to no request of this test, so the event must raise no prompt.
    int32_t stranger = 4242;
    Helper::SendEvent(EventType::UserInterface, UEC::CancelConfirmBox, {}, {}, &stranger);
    EXPECT_TRUE(log.Has(LogLevel::Debug, "no seqId=4242"));
    EXPECT_TRUE(prompts.empty());
}

TEST_F(UseAspectItemLogicTest, ASilentServerFreesTheLogicAfterTheTimeOutAndALostLinkAtOnce) {
    logic.mBuying = true;
    Edited()->Wear(Item(kHat, 2, 30, "礼帽", 0, 30));
    Ui(UEC::SaveCast);
    ASSERT_TRUE(logic.IsWaiting());
    // At 100 short of the limit the logic still waits; the next tick of 200 carries the clock 100
    // past it.
    mApp.Tick(static_cast<uint32_t>(gClientConst.ITEM_USE_TIMEOUT) - 100);
    EXPECT_TRUE(logic.IsWaiting());
    mApp.Tick(200);
    EXPECT_FALSE(logic.IsWaiting());
    // A second cart request proves that the logic takes saves again, and it starts the wait that
    // the lost login is to end.
    Ui(UEC::SaveCast);
    EXPECT_EQ(Count(LEC::GetPurchaseCar), 2);
    LoginStatus::Enum lost = LoginStatus::UnLogin;
    // The status change ends this wait by itself, with no tick in between.
    Helper::SendEvent(EventType::Logic, LEC::LoginStatusChange, lost);
    EXPECT_FALSE(logic.IsWaiting());
}

}  // namespace
}  // namespace tavlin::test
