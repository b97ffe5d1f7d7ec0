#include <cstdint>

#include <gtest/gtest.h>

#include "library/client/studio/logic/CategoryLogic.h"
#include "library/common/LoginStatus.h"
#include "library/common/NEC.h"
#include "tests/library/client/studio/logic/StudioTestSupport.h"

namespace tavlin::test {
namespace {

using P = PresenceProtocol;

// The list road of the category logic against the stand-in presence server and its test catalogue.
class CategoryListsTest : public StudioLinkTest {
protected:
    void SetUp() override {
        StudioLinkTest::SetUp();
        mLogic.Register();
    }
    void TearDown() override {
        mLogic.Unregister();
        StudioLinkTest::TearDown();
    }

    // The queue is emptied before returning, so whatever the change of kind has queued is handled
    // before a test selects an item.
    void SelectKind(CategoryType::Enum kind) {
        SendUi(mApp.dispatcher, UEC::SelectCategoryType, static_cast<int32_t>(kind));
        mApp.dispatcher.DispatchAll();
    }
    // The event carries a pointer to a local item, which is valid only while the send runs.
    // SelectPage does the same with its parameter.
    void SelectItem(const CategoryData& category) {
        TreeItemInfo item(category);
        SendUi(mApp.dispatcher, UEC::SelectCategoryItem, &item, {}, int32_t{3});
    }
    void SelectPage(int32_t page) { SendUi(mApp.dispatcher, UEC::SelectPage, &page); }
    // The T-shirts: 30 tops for body type 1, three pages of 12.
    void ShowTShirts() {
        SelectKind(CategoryType::Aspect);
        // Sub-category 11 under parent 10, so the request names category 10 first and 11 second.
        SelectItem(Category(11, 10, "T恤"));
        Reply();
    }
    std::vector<int32_t> Pages(int32_t code) const {
        std::vector<int32_t> pages;
        // These two request events keep the page in value, while the update events keep it in
        // page. Another request code passed here would need the same treatment as these two.
        for (const Seen& s : mRecorder.Of(code)) pages.push_back(code == LEC::GetAspectList || code == LEC::GetAnimationList ? s.value : s.page);
        return pages;
    }

    CategoryLogic mLogic;
};

TEST_F(CategoryListsTest, TheFirstSelectionOfAnAspectCategoryAsksForPageZeroAndShowsTheReply) {
    ShowTShirts();
    const auto requests = mRecorder.Of(LEC::GetAspectList);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].ids, (std::vector<int32_t>{10, 11, 1, 0, 12}));  // category, sub, body, page, size
    const auto received = mServer->Received<AspectListReq>(P::C_REQ_ASPECT_LIST);
    ASSERT_EQ(received.size(), 1u);
    // The request took the next sequence id and moved the counter on, so the id in use is one less
    // than the counter.
    EXPECT_EQ(received[0].seqId, mApp.nextSeqId - 1);
    const auto lists = mRecorder.Of(LEC::UpdateAspectList);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].page, 0);
    EXPECT_EQ(lists[0].pageCount, 3);
    ASSERT_EQ(lists[0].ids.size(), 12u);
    EXPECT_EQ(lists[0].ids.front(), 2000);
    EXPECT_EQ(mRecorder.Of(LEC::SelectCategoryItem).back().value3, 10);  // the category in p3
}

TEST_F(CategoryListsTest, PagingBackToACachedPageAsksNothing) {
    ShowTShirts();
    SelectPage(2);
    Reply();
    SelectPage(0);
    // Three pages are shown for two requests: the return to page 0 is answered from the cache.
    EXPECT_EQ(Pages(LEC::GetAspectList), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(Pages(LEC::UpdateAspectList), (std::vector<int32_t>{0, 2, 0}));
    EXPECT_EQ(mRecorder.Of(LEC::UpdateAspectList).back().ids.front(), 2000);
}

TEST_F(CategoryListsTest, AReplyForAPageLeftBehindIsCachedNotShownAndShownLaterWithoutARequest) {
    ShowTShirts();
    mServer->HoldReplies(P::C_REQ_ASPECT_LIST);
    SelectPage(1);
    // The request for page 1 must have reached the server before holding is switched off, or it
    // could be answered at once and never be late.
    ASSERT_TRUE(WaitUntil([&] { return mServer->HeldCount() == 1; }, kWaitMs));
    mServer->HoldReplies(P::C_REQ_ASPECT_LIST, false);
    SelectPage(2);
    Reply();
    // Page 2 is already on show when the reply for page 1 arrives. The reply must not replace it,
    // but its records are kept.
    ASSERT_TRUE(mServer->ReleaseHeld());
    Reply();
    EXPECT_EQ(Pages(LEC::UpdateAspectList), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(mLogic.GetCurrPage(), 2);
    // Page 1 now shows without a fourth request. It starts at 2012, twelve records after the 2000
    // of page 0.
    SelectPage(1);
    EXPECT_EQ(Pages(LEC::GetAspectList), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Pages(LEC::UpdateAspectList), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(mRecorder.Of(LEC::UpdateAspectList).back().ids.front(), 2012);
}

TEST_F(CategoryListsTest, ABodyTypeChangeEmptiesTheMotionCacheAndAsksAgain) {
    SelectKind(CategoryType::Animation);
    SelectItem(Category(20, 0, "舞蹈"));
    Reply();
    // Leaving for another category makes the return to 20 a real change of selection.
    SelectItem(Category(21, 0, "运动"));
    Reply();
    // The motions of category 20 were cached for the earlier body type. Without emptying the
    // cache, the next selection would find them and show motions for the old body.
    mRecorder.bodyType = 2;
    SelectItem(Category(20, 0, "舞蹈"));
    Reply();
    const auto requests = mRecorder.Of(LEC::GetAnimationList);
    ASSERT_EQ(requests.size(), 3u);
    // Category, sub-category, body type, page and size: the request carries the new body type 2,
    // and a motion page holds 9 where an aspect page holds 12.
    EXPECT_EQ(requests[2].ids, (std::vector<int32_t>{20, 0, 2, 0, 9}));
    EXPECT_EQ(mRecorder.Of(LEC::UpdateAnimationList).back().ids, (std::vector<int32_t>{3100, 3101, 3102, 3103}));
}

TEST_F(CategoryListsTest, TheBackpackHalvesAskWithTheirOwnRequests) {
    // The pack categories are set before the pack kind is selected. After that, category 5 asks
    // for body cards and category 4 for aspects, yet both answers arrive as the same
    // UpdatePackList event.
    mLogic.SetPackCategories();
    SelectKind(CategoryType::Pack);
    SelectItem(Category(5, 0, "变身"));
    ASSERT_EQ(mRecorder.Count(LEC::GetPackBodyCardList), 1u);
    Reply();
    EXPECT_EQ(mRecorder.Of(LEC::UpdatePackList).back().ids, (std::vector<int32_t>{5000}));
    SelectItem(Category(4, 0, "换装"));
    const auto aspects = mRecorder.Of(LEC::GetPackAspectList);
    ASSERT_EQ(aspects.size(), 1u);
    EXPECT_EQ(aspects[0].ids, (std::vector<int32_t>{0, 12, 1, 1}));  // page, size, body type, filter
    Reply();
    EXPECT_EQ(mRecorder.Of(LEC::UpdatePackList).back().ids, (std::vector<int32_t>{2000}));  // filter 1: usable only
    EXPECT_EQ(mRecorder.Of(LEC::DisableThumbnail).back().ids, (std::vector<int32_t>{1}));
}

TEST_F(CategoryListsTest, ABackpackReplyForTheHalfLeftIsDropped) {
    mLogic.SetPackCategories();
    SelectKind(CategoryType::Pack);
    mServer->HoldReplies(P::C_REQ_ASPECT_PACK);
    SelectItem(Category(4, 0, "换装"));
    ASSERT_TRUE(WaitUntil([&] { return mServer->HeldCount() == 1; }, kWaitMs));
    // The other half is selected while the reply for category 4 is still held. Because both halves
    // share one update event, a late reply that was let through would put aspects under category
    // 5.
    SelectItem(Category(5, 0, "变身"));
    Reply();
    ASSERT_TRUE(mServer->ReleaseHeld());
    Reply();
    const auto lists = mRecorder.Of(LEC::UpdatePackList);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].ids, (std::vector<int32_t>{5000}));
    EXPECT_EQ(mLogic.GetCurrCategoryId(), 5);
    // The late reply is dropped whole: it sends no thumbnail event either.
    EXPECT_EQ(mRecorder.Count(LEC::DisableThumbnail), 0u);
}

TEST_F(CategoryListsTest, TheShownBackpackPageStaysThroughAClearedCacheAndASignInBeforeTheReply) {
    std::vector<const ItemInfo*> shown;
    // Keeps the raw pointers from the event, as cells on screen would, without copying the
    // records.
    EventProbe cells(mApp.dispatcher, EventType::Logic, [&](Event* e) {
        if (e->GetCode() != LEC::UpdatePackList) return;
        if (const auto* items = PointerParam<std::vector<ItemInfo*>>(e->GetUserData())) {
            shown.assign(items->begin(), items->end());
        }
    });
    mLogic.SetPackCategories();
    SelectKind(CategoryType::Pack);
    // With the replies held, no answer from the server can replace the shown page before its
    // records are checked.
    mServer->HoldReplies(P::C_REQ_BODYCARD_PACK);
    SelectItem(Category(5, 0, "变身"));
    ASSERT_TRUE(WaitUntil([&] { return mServer->HeldCount() == 1; }, kWaitMs));
    // A name longer than a string keeps in place: its bytes go with the record.
    const std::string name = "会飞的大眼睛小熊猫变身卡";
    // Takes the sequence id of the held request, so the logic accepts it as the answer to that
    // request.
    BodycardPackRsp rsp{mApp.nextSeqId - 1, 0, 0, 1, {}};
    rsp.itemInfos.resize(1);
    rsp.itemInfos[0].templateId = 5000;
    rsp.itemInfos[0].name = name;
    int32_t seqId = rsp.seqId;
    int32_t result = 0;
    mApp.dispatcher.Send(MakeNetworkEvent(NEC::PackBodyCardList, &rsp, &seqId, &result));
    ASSERT_EQ(shown.size(), 1u);
    // Clearing the cache and signing in add two requests to the first one, hence the three counted
    // below. In between, the records on show must outlive the cache they were shown from, or the
    // pointers in shown would dangle.
    SendLogic(mApp.dispatcher, LEC::ClearCategoryCache);
    LoginStatus::Enum login = LoginStatus::Login;
    SendLogic(mApp.dispatcher, LEC::LoginStatusChange, login);
    EXPECT_EQ(mRecorder.Count(LEC::GetPackBodyCardList), 3u);
    EXPECT_EQ(shown[0]->GetName(), name);  // the cells' records, before the reply comes
    EXPECT_EQ(shown[0]->templateId, 5000);
    ASSERT_TRUE(WaitUntil([&] { return mServer->HeldCount() == 3; }, kWaitMs));
}

TEST_F(CategoryListsTest, AReplyLongerThanItsPageShowsOnePageAndWildPageNumbersAreClamped) {
    struct Case {
        int32_t page;
        int32_t pageCount;
        int32_t shownPage;
        int32_t shownCount;
    };
    // The server's own replies are held for the whole test, so the lists shown come from the
    // replies made below.
    mServer->HoldReplies(P::C_REQ_ASPECT_LIST);
    SelectKind(CategoryType::Aspect);
    size_t held = 0;
    // Each case takes a fresh sub-category, 11 and then 12. Repeating 11 could be answered from
    // the page cached by the first case, with no request to reply to.
    int32_t subCategory = 11;
    for (const Case c : {Case{0, INT32_MIN, 0, 0}, Case{0, 3, 0, 3}}) {
        SCOPED_TRACE(c.pageCount);
        SelectItem(Category(subCategory, 10, "T恤"));
        ASSERT_TRUE(WaitUntil([&] { return mServer->HeldCount() == held + 1; }, kWaitMs));
        ++held;
        // Repeats the category, sub-category and body type of the request just made, and the
        // counter moves on here for the next case.
        AspectListRsp rsp{mApp.nextSeqId - 1, 0, 10, subCategory++, 1, c.page, c.pageCount, {}};
        for (int32_t i = 0; i < 5000; ++i) {
            ItemInfo item;
            item.templateId = 7000 + i;
            rsp.itemInfos.push_back(item);
        }
        int32_t seqId = rsp.seqId;
        int32_t result = 0;
        mApp.dispatcher.Send(MakeNetworkEvent(NEC::AspectList, &rsp, &seqId, &result));
        const Seen shown = mRecorder.Of(LEC::UpdateAspectList).back();
        // Of 5000 records only the 12 of one page are shown. A page count of INT32_MIN is raised
        // to 0, while an ordinary count of 3 passes unchanged.
        EXPECT_EQ(shown.ids.size(), 12u);
        EXPECT_EQ(shown.page, c.shownPage);
        EXPECT_EQ(shown.pageCount, c.shownCount);
    }
}

TEST_F(CategoryListsTest, SigningInEmptiesEveryCacheAndAsksForPageZeroAgain) {
    ShowTShirts();
    SelectPage(2);
    Reply();
    LoginStatus::Enum login = LoginStatus::Login;
    SendLogic(mApp.dispatcher, LEC::LoginStatusChange, login);
    // Page 2 was on show, yet signing in asks for page 0 and not for the page last seen.
    EXPECT_EQ(Pages(LEC::GetAspectList), (std::vector<int32_t>{0, 2, 0}));
    Reply();
    EXPECT_EQ(Pages(LEC::UpdateAspectList), (std::vector<int32_t>{0, 2, 0}));
    SelectPage(2);
    EXPECT_EQ(Pages(LEC::GetAspectList), (std::vector<int32_t>{0, 2, 0, 2}));  // page 2 went with the cache
    // Takes in the reply to the last request, so none is left on its way when the fixture is torn
    // down.
    Reply();
}

TEST_F(CategoryListsTest, SelectingTheCurrentPageDoesNothing) {
    ShowTShirts();
    // Counts every recorded event, so the selection must cause neither a request nor a repeated
    // update.
    const size_t before = mRecorder.seen.size();
    SelectPage(0);
    EXPECT_EQ(mRecorder.seen.size(), before);
}

TEST_F(CategoryListsTest, AFailedResultShowsNothing) {
    // Any result other than 0 stands for failure here. The log check below matters because a
    // missing update alone would also fit a reply that never arrived.
    mServer->SetResult(P::C_REQ_ASPECT_LIST, 3);
    ShowTShirts();
    EXPECT_EQ(mRecorder.Count(LEC::UpdateAspectList), 0u);
    EXPECT_TRUE(mLog->Contains("result fail"));
}

}  // namespace
}  // namespace tavlin::test
