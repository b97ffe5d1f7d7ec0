/*
 * Feeds the body card logic UI codes and hand-built server replies, then checks the requests,
 * prompts and figure rebuilds that come out. A test sends a code, presses the confirm box where
 * one opens, and answers under the sequence id of the recorded request, so each reply helper needs
 * its request to have been sent first. Trying a card, buying it, using it and restoring the old
 * body are separate exchanges, and the tests chain them. Announcements to the rest of the client
 * are queued, so they are counted only after DeliverQueued.
 */
#include "library/client/studio/itemuse/UseCastingItemLogic.h"

#include <gtest/gtest.h>

#include "library/client/net/PresenceResponses.h"
#include "tests/library/client/studio/itemuse/ItemUseTestSupport.h"

namespace tavlin::test {
namespace {

constexpr int32_t kPirate = 2001, kAngel = 2002;

class UseCastingItemLogicTest : public ItemUseTest {
protected:
    // The scene is handed over before Attach, so no event can reach the logic while it has none.
    void SetUp() override {
        ItemUseTest::SetUp();
        logic.SetSceneLogic(&scene);
        logic.Attach();
    }
    // Runs against the order of SetUp: the box and the logic go while the base fixture still
    // stands.
    void TearDown() override {
        ConfirmBox::DestroyInstance();
        logic.Detach();
        ItemUseTest::TearDown();
    }
    static std::vector<ItemInfo> Content() {
        return {Item(11, 1, 1, "头"), Item(12, 1, 2, "身"), Item(13, 2, 30, "帽")};
    }
    // Tries the card and answers its content.
    void Try(ItemInfo card, int32_t code = UEC::AddBodycardItem) {
        // The card is a local copy that lives until Settle is done, so the pointer given to the
        // logic stays valid for the whole exchange.
        Ui(code, &card);
        GetBodycardContentRsp rsp;
        rsp.seqId = SeqOf(LEC::GetBodycardContent);
        rsp.itemInfos = Content();
        Reply(NEC::BodycardContent, rsp);
        Settle();
    }
    // The mapping pairs a card's template id with the item id it got when bought, such as 2001
    // with 901. A result other than 0 is a refusal.
    void BuyReply(std::vector<ItemMapping> mapping, int32_t result = 0) {
        BuyItemRsp rsp;
        rsp.seqId = SeqOf(LEC::BuyItemReq);
        rsp.itemsMapping = std::move(mapping);
        Reply(NEC::BuyItemRsp, rsp, result);
    }
    void UseReply(int32_t result = 0) {
        UseBodycardRsp rsp;
        rsp.seqId = SeqOf(LEC::UseBodyCardReq);
        rsp.itemInfos = Content();
        rsp.itemInfos.push_back(Item(kPirate, 6, 0, "海盗", 901));
        Reply(NEC::UseBodyCard, rsp, result);
    }

    // Item id 0 stands for a card not yet owned; the backpack tests set it to 901.
    ItemInfo pirate = Item(kPirate, 6, 0, "海盗", 0, 40);
    UseCastingItemLogic logic;
};

TEST_F(UseCastingItemLogicTest, ACardOfThreeItemsTriedGivesFourRecordsAndASecondCardMeanwhileIsIgnored) {
    Ui(UEC::AddBodycardItem, &pirate);
    // The first card's content is still unanswered here, so this one must not send a second
    // request.
    ItemInfo angel = Item(kAngel, 6, 0, "天使");
    Ui(UEC::AddBodycardItem, &angel);
    EXPECT_EQ(Count(LEC::GetBodycardContent), 1);
    GetBodycardContentRsp rsp;
    rsp.seqId = SeqOf(LEC::GetBodycardContent);
    rsp.itemInfos = Content();
    Reply(NEC::BodycardContent, rsp);
    ASSERT_EQ(tried.size(), 1u);
    // Three content items plus the card itself.
    EXPECT_EQ(tried[0].Size(), 4u);
    EXPECT_TRUE(tried[0].Contains(kPirate));
    EXPECT_EQ(triedBody[0], kPirate);
    Settle();
    EXPECT_EQ(Edited()->mBodycardId, kPirate);
}

TEST_F(UseCastingItemLogicTest, ARefusedContentIsTold) {
    Ui(UEC::AddBodycardItem, &pirate);
    GetBodycardContentRsp rsp;
    rsp.seqId = SeqOf(LEC::GetBodycardContent);
    Reply(NEC::BodycardContent, rsp, 2);
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(911)}));
    EXPECT_TRUE(tried.empty());
}

TEST_F(UseCastingItemLogicTest, ACardBoughtIntoTheBackpackShowsPrompt275) {
    Ui(UEC::BuyBodyCardItem, &pirate);
    ASSERT_TRUE(BoxShown());
    PressOk();
    EXPECT_EQ(lists, (std::vector<std::vector<int32_t>>{{kPirate}}));
    BuyReply({{kPirate, 901}});
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].text.find("你买了【海盗】变身卡"), std::string::npos);
    EXPECT_FALSE(prompts[0].modal);
    EXPECT_EQ(Count(LEC::UseBodyCardReq), 0);
}

TEST_F(UseCastingItemLogicTest, BoughtAndUsedInTheShopSendsTheUseAtOnceWithTheMappedItemId) {
    // In this state SaveCast buys the card first; the use request has to follow from the buy reply
    // alone, without a second box.
    logic.mBuying = true;
    Try(pirate);
    Ui(UEC::SaveCast);
    ASSERT_TRUE(BoxShown());
    PressOk();
    BuyReply({{kPirate, 901}});
    ASSERT_EQ(Count(LEC::UseBodyCardReq), 1);
    EXPECT_FALSE(BoxShown());
    UseReply();
    ASSERT_EQ(self.rebuilds.size(), 1u);
    EXPECT_TRUE(self.rebuilds[0].Contains(kPirate));
    EXPECT_EQ(Count(LEC::RevertUserAction), 1);
    EXPECT_EQ(Count(LEC::ClearCategoryCache), 0);
    DeliverQueued();
    EXPECT_EQ(Count(LEC::PlayerChangeAppearance), 1);
}

TEST_F(UseCastingItemLogicTest, UsedFromTheBackpackClearsTheCategoryCache) {
    // With an item id the card is already owned, so SaveCast goes straight to the use request and
    // no purchase comes before it.
    pirate.id = 901;
    Try(pirate, UEC::AddPackItem);
    Ui(UEC::SaveCast);
    ASSERT_TRUE(BoxShown());
    PressOk();
    ASSERT_EQ(Count(LEC::UseBodyCardReq), 1);
    UseReply();
    EXPECT_EQ(Count(LEC::ClearCategoryCache), 1);
}

TEST_F(UseCastingItemLogicTest, ARefusedUseShowsPrompt258) {
    pirate.id = 901;
    Try(pirate, UEC::AddPackItem);
    Ui(UEC::SaveCast);
    PressOk();
    UseReply(3);
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(258)}));
    EXPECT_TRUE(self.rebuilds.empty());
}

TEST_F(UseCastingItemLogicTest, ASaveWhileThePreviewShowsAnotherFigureSendsNothing) {
    logic.mBuying = true;
    Try(pirate);
    // The tried card is 2001 but the figure now shows 2002, so saving must open no box and ask for
    // no purchase.
    Edited()->mBodycardId = kAngel;
    sent.clear();
    Ui(UEC::SaveCast);
    EXPECT_FALSE(BoxShown());
    EXPECT_TRUE(lists.empty());
}

TEST_F(UseCastingItemLogicTest, RestoredAnnouncesTheAppearanceOnlyAfterTheReloadUnderItsId) {
    Ui(UEC::RestoreCast);
    ASSERT_TRUE(BoxShown());
    PressOk();
    RestoreBodycardRsp rsp;
    rsp.seqId = SeqOf(LEC::RestoreBodyCardReq);
    rsp.itemInfos = {Item(kDefaultBody, 6, 0, "body"), Item(11, 1, 1, "头")};
    Reply(NEC::RestoreBodyCard, rsp);
    EXPECT_EQ(self.rebuilds.size(), 1u);
    // A load that finishes under another figure's id must not release the announcement; only the
    // restored figure's own load, which Settle brings, may do so.
    int32_t other = 9999;
    Helper::SendEvent(EventType::Logic, LEC::SpriteLoaded, other);
    DeliverQueued();
    EXPECT_EQ(Count(LEC::PlayerChangeAppearance), 0);
    Settle();
    DeliverQueued();
    EXPECT_EQ(Count(LEC::PlayerChangeAppearance), 1);
}

TEST_F(UseCastingItemLogicTest, ARefusedRestoreIsTold) {
    Ui(UEC::RestoreCast);
    PressOk();
    RestoreBodycardRsp rsp;
    rsp.seqId = SeqOf(LEC::RestoreBodyCardReq);
    Reply(NEC::RestoreBodyCard, rsp, 1);
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(912)}));
    EXPECT_TRUE(self.rebuilds.empty());
}

TEST_F(UseCastingItemLogicTest, APurchaseRefusedShowsItsPrompt) {
    const struct {
        int32_t result;
        int32_t stringId;
    } cases[] = {{4, 303}, {9, 238}};
    // Both rounds run on one logic, so the first refusal must leave it ready to buy again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        prompts.clear();
        Ui(UEC::BuyBodyCardItem, &pirate);
        PressOk();
        BuyReply({}, c.result);
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(c.stringId)}));
    }
}

}  // namespace
}  // namespace tavlin::test
