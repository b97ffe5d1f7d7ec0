#include "library/client/studio/logic/IntroLogic.h"

#include <gtest/gtest.h>

#include "library/common/NEC.h"
#include "tests/library/client/studio/logic/StudioTestSupport.h"

namespace tavlin::test {
namespace {

using P = PresenceProtocol;

// The introductions against the stand-in presence server's catalogue (introductions 5 and 6).
class IntroLogicTest : public StudioLinkTest {
protected:
    // The event code is a parameter because adding a face, pack, aspect or body card item must all
    // lead to the same lookup by introduction id.
    void TryOn(int32_t introId, int32_t code = UEC::AddAspectItem) {
        ItemInfo item = CatalogueRecord(2000, "top", introId);
        SendUi(mApp.dispatcher, code, &item);
    }
    void SelectCategory(CategoryType::Enum kind) {
        SendLogic(mApp.dispatcher, LEC::SelectCategoryItem, kind, int32_t{0}, int32_t{10});
    }

    std::vector<int32_t> mShown;
    std::vector<std::string> mShownNames;
    std::vector<int32_t> mRequestSeqIds;
    // The logic gets a pointer to this record, so it has to live as long as the fixture. Its name
    // is the one expected when an Aspect category is selected.
    CategoryData mCurrent{10, 0, 5, "上衣"};
    int32_t mCategoryQueries = 0;
    EventProbe mProbe{mApp.dispatcher, EventType::Logic, [this](Event* e) {
                          if (e->GetCode() == LEC::UpdataIntroInfo) {
                              const IntroInfo* intro = PointerParam<IntroInfo>(e->GetUserData());
                              mShown.push_back(intro->id);
                              mShownNames.push_back(intro->name);
                          } else if (e->GetCode() == LEC::GetIntroInfo) {
                              mRequestSeqIds.push_back(PointerParam<IntroReq>(e->GetUserData())->seqId);
                          } else if (e->GetCode() == LEC::GetCurrCategoryData) {
                              ++mCategoryQueries;
                              *PointerParam<const CategoryData*>(e->GetUserData()) = &mCurrent;
                          }
                      }};
    IntroLogic mIntro;
};

TEST_F(IntroLogicTest, IntroductionZeroIsTheEmptyRecordAtOnce) {
    TryOn(0, UEC::AddFaceItem);
    EXPECT_EQ(mShown, (std::vector<int32_t>{0}));
    EXPECT_TRUE(mRequestSeqIds.empty());
}

TEST_F(IntroLogicTest, AReplyForAnIntroductionNoLongerWantedIsCachedNotShown) {
    TryOn(6);
    Reply();
    ASSERT_EQ(mShown, (std::vector<int32_t>{6}));
    mServer->HoldReplies(P::C_REQ_INTRO);
    TryOn(5);
    // The request for 5 must have reached the server before 6 is wanted again, or there would be
    // no held reply to release.
    ASSERT_TRUE(WaitUntil([&] { return mServer->HeldCount() == 1; }, kWaitMs));
    TryOn(6, UEC::AddPackItem);
    EXPECT_EQ(mShown, (std::vector<int32_t>{6, 6}));
    ASSERT_TRUE(mServer->ReleaseHeld());
    Reply();
    EXPECT_EQ(mShown, (std::vector<int32_t>{6, 6}));
    ASSERT_NE(mIntro.FindCached(5), nullptr);
    EXPECT_EQ(mIntro.FindCached(5)->description, "tops");
    TryOn(5, UEC::AddBodycardItem);
    EXPECT_EQ(mShown, (std::vector<int32_t>{6, 6, 5}));
    // Four items tried on cost two requests: 6 and 5 are fetched once each, and their second
    // showings come from the cache.
    EXPECT_EQ(mRequestSeqIds.size(), 2u);
}

TEST_F(IntroLogicTest, ACategoryOfTheShopShowsItsIntroductionAndAFaceCategoryNone) {
    SelectCategory(CategoryType::Face);
    // A Face selection ends before the current category is even asked for.
    EXPECT_EQ(mCategoryQueries, 0);
    EXPECT_TRUE(mShown.empty());
    SelectCategory(CategoryType::Aspect);
    EXPECT_EQ(mCategoryQueries, 1);
    Reply();
    EXPECT_EQ(mShownNames, (std::vector<std::string>{"上衣"}));
}

TEST_F(IntroLogicTest, ASecondReplyForACachedIdDoesNotReplaceIt) {
    // The server's own answers are held back, so nothing is cached in between and the three items
    // make three requests. The hand-made replies then answer the first and the third, both for 7.
    mServer->HoldReplies(P::C_REQ_INTRO);
    TryOn(7);
    TryOn(8);
    TryOn(7);
    ASSERT_EQ(mRequestSeqIds.size(), 3u);
    for (const auto& [seqId, name] : {std::pair{mRequestSeqIds[0], "first"}, {mRequestSeqIds[2], "second"}}) {
        IntroRsp rsp{seqId, 0, IntroInfo{7, name, "", "", "", ""}};
        mApp.dispatcher.Send(MakeNetworkEvent(NEC::IntroInfo, &rsp, &rsp.seqId, &rsp.result));
    }
    EXPECT_EQ(mIntro.FindCached(7)->name, "first");
    // Introduction 7 is wanted at both replies, so it is shown twice, the second time with the
    // cached name and not the one that arrived.
    EXPECT_EQ(mShownNames, (std::vector<std::string>{"first", "first"}));
}

TEST_F(IntroLogicTest, AFailedOrForeignReplyIsIgnored) {
    mServer->SetResult(P::C_REQ_INTRO, 2);
    TryOn(5);
    Reply();
    EXPECT_TRUE(mShown.empty());
    EXPECT_EQ(mIntro.FindCached(5), nullptr);
    // This reply reports success, so only its unknown sequence id keeps it out of the cache.
    IntroRsp foreign{999, 0, IntroInfo{5, "x", "", "", "", ""}};
    mApp.dispatcher.Send(MakeNetworkEvent(NEC::IntroInfo, &foreign, &foreign.seqId, &foreign.result));
    EXPECT_EQ(mIntro.FindCached(5), nullptr);
}

}  // namespace
}  // namespace tavlin::test
