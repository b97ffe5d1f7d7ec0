/*
 * Drives a registered CategoryLogic from both sides, with user interface events for what the
 * studio window would send and hand-built network events for the server's replies, and reads the
 * outcome from the logic events it sends. A kind has to be selected before an item means anything,
 * and what a kind selection queues reaches listeners only when the dispatcher is run. Category
 * replies are matched to requests by sequence id, so the fixture notes the id of each outgoing
 * category request and puts it into the reply.
 */
#include <gtest/gtest.h>

#include "library/client/studio/logic/CategoryKinds.h"
#include "library/client/studio/logic/CategoryLogic.h"
#include "library/common/NEC.h"
#include "tests/library/client/studio/logic/StudioTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

// The kinds, trees and queries of the category logic, with the replies handed in as the link would.
class CategorySelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Text 226 gets a real caption because the caption test expects it as the name of the
        // Aspect kind; other ids give a text that shows their number.
        Helper::SetStringResourceSource([](int32_t id) { return id == 226 ? std::string("换装") : "string " + std::to_string(id); });
        mLogic.Register();
    }
    void TearDown() override {
        mLogic.Unregister();
        Helper::SetStringResourceSource(nullptr);
    }

    void SelectKind(CategoryType::Enum kind) {
        SendUi(mApp.dispatcher, UEC::SelectCategoryType, static_cast<int32_t>(kind));
    }
    // The item is a local passed by pointer, so it is valid only while SendUi runs; a listener
    // that needs it later has to copy it.
    void SelectItem(int32_t id, int32_t parentId) {
        TreeItemInfo item(Category(id, parentId, "x"));
        SendUi(mApp.dispatcher, UEC::SelectCategoryItem, &item, {}, int32_t{3});
    }
    // The tree items queued since the last call, as (kind, id).
    std::vector<std::pair<int32_t, int32_t>> QueuedTreeItems() {
        // The mark is taken before the queue runs, so tree items recorded earlier are left out.
        // Calling this and ignoring the result is how the tests empty the queue between steps.
        const size_t before = mRecorder.seen.size();
        mApp.dispatcher.DispatchAll();
        std::vector<std::pair<int32_t, int32_t>> items;
        for (size_t i = before; i < mRecorder.seen.size(); ++i) {
            if (mRecorder.seen[i].code == LEC::SelectCategoryTreeItem) {
                items.emplace_back(mRecorder.seen[i].value, mRecorder.seen[i].value3);
            }
        }
        return items;
    }
    // A category reply to the logic's request of that code, as the presence link turns it into an event.
    void AnswerCategories(int32_t requestCode, int32_t necCode, std::vector<CategoryData> categories) {
        // Without this check the map lookup below would insert sequence id 0 for a request that
        // was not made. The assertion leaves only this helper, not the calling test.
        ASSERT_NE(mRequests.count(requestCode), 0u);
        CategoriesRsp rsp{0, mRequests[requestCode], std::move(categories)};
        mApp.dispatcher.Send(MakeNetworkEvent(necCode, &rsp, &rsp.seqId, &rsp.result));
    }

    LogCapture mLog{LogLevel::Debug};
    TestApplication mApp;
    LogicRecorder mRecorder{mApp.dispatcher};
    std::map<int32_t, int32_t> mRequests;  // category request code -> sequence id
    EventProbe mRequestProbe{mApp.dispatcher, EventType::Logic, [this](Event* e) {
                                 // The range test relies on the category request codes being
                                 // consecutive and on all of them carrying a CategoriesReq. A
                                 // repeated request overwrites the id noted before.
                                 if (e->GetCode() >= LEC::GetScriptCategories && e->GetCode() <= LEC::GetBodycardCategories) {
                                     mRequests[e->GetCode()] = PointerParam<CategoriesReq>(e->GetUserData())->seqId;
                                 }
                             }};
    CategoryLogic mLogic;
};

TEST_F(CategorySelectionTest, TheFirstBackpackSelectionQueuesItsDressUpHalf) {
    mLogic.SetPackCategories();
    SelectKind(CategoryType::Pack);
    ASSERT_EQ(mRecorder.Of(LEC::SelectCategoryType).size(), 1u);
    EXPECT_EQ(mRecorder.Of(LEC::SelectCategoryType)[0].value, 7);
    EXPECT_EQ(mRecorder.Count(LEC::SelectCategoryTreeItem), 0u);  // queued, not sent
    // Kind 7 is Pack, and the queued id 4 has the same number as the Aspect kind.
    EXPECT_EQ(QueuedTreeItems(), (std::vector<std::pair<int32_t, int32_t>>{{7, 4}}));
}

TEST_F(CategorySelectionTest, FacesQueueNoTreeItemEvenWhenSelectedBefore) {
    SelectKind(CategoryType::Face);
    EXPECT_EQ(mRecorder.Of(LEC::SelectCategoryType).back().value, 6);
    EXPECT_TRUE(QueuedTreeItems().empty());
    // An item chosen under Face must not be brought back on return, unlike the remembered
    // selection of Aspect in the next test.
    SelectItem(0, 0);
    SelectKind(CategoryType::Aspect);
    QueuedTreeItems();
    SelectKind(CategoryType::Face);
    EXPECT_TRUE(QueuedTreeItems().empty());
}

TEST_F(CategorySelectionTest, ReturningToAKindQueuesItsLastSelection) {
    const struct {
        int32_t category;
        int32_t sub;
        int32_t queued;
    } cases[] = {{12, 30, 30}, {12, 0, 12}};
    for (const auto& c : cases) {
        SelectKind(CategoryType::Aspect);
        // Whatever this first selection queued is thrown away, so the comparison below sees only
        // what the return to Aspect queues.
        QueuedTreeItems();
        SelectItem(c.sub != 0 ? c.sub : c.category, c.sub != 0 ? c.category : 0);
        SelectKind(CategoryType::BodyCard);
        QueuedTreeItems();
        SelectKind(CategoryType::Aspect);
        EXPECT_EQ(QueuedTreeItems(), (std::vector<std::pair<int32_t, int32_t>>{{4, c.queued}})) << c.category << "/" << c.sub;
    }
}

TEST_F(CategorySelectionTest, TheSameIdsTwiceAreASameSelectUnlessAKindSelectionCameBetween) {
    SelectKind(CategoryType::Aspect);
    SelectItem(30, 12);
    // The first selection may have logged too; clearing here ties the message to the repeated one.
    mLog.Clear();
    SelectItem(30, 12);
    EXPECT_TRUE(mLog.Has(LogLevel::Debug, "same select"));
    // Going to another kind and back makes the logic forget which ids it handled last, so the same
    // pair is announced again instead of being dropped.
    SelectKind(CategoryType::BodyCard);
    SelectKind(CategoryType::Aspect);
    mLog.Clear();
    const size_t selections = mRecorder.Count(LEC::SelectCategoryItem);
    SelectItem(30, 12);
    EXPECT_FALSE(mLog.Has(LogLevel::Debug, "same select"));
    EXPECT_EQ(mRecorder.Count(LEC::SelectCategoryItem), selections + 1);
}

// Item 5 is selected three times but the list is requested twice: the first selection asks, the
// second is dropped as a repeat, and the third asks again because a list arrived in between.
TEST_F(CategorySelectionTest, ABackpackListForcesTheNextSelection) {
    mLogic.SetPackCategories();
    SelectKind(CategoryType::Pack);
    SelectItem(5, 0);
    SelectItem(5, 0);
    EXPECT_TRUE(mLog.Has(LogLevel::Debug, "same select"));
    // The reply must carry the id of the request it answers; the last id given out is one below
    // the application's next one.
    BodycardPackRsp rsp{mApp.nextSeqId - 1, 0, 0, 1, {CatalogueRecord(5000, "cat")}};
    mApp.dispatcher.Send(MakeNetworkEvent(NEC::PackBodyCardList, &rsp, &rsp.seqId, &rsp.result));
    ASSERT_EQ(mRecorder.Count(LEC::UpdatePackList), 1u);
    mLog.Clear();
    SelectItem(5, 0);
    EXPECT_FALSE(mLog.Has(LogLevel::Debug, "same select"));
    EXPECT_EQ(mRecorder.Count(LEC::GetPackBodyCardList), 2u);
}

// Aspect ids repeat under different parents, so id 3 has to be found as "a" under parent 1 and as
// "b" under parent 2.
TEST_F(CategorySelectionTest, AspectCategoriesAreKeptByIdAndParent) {
    mLogic.RequestCastCategories();
    AnswerCategories(LEC::GetAspectCategories, NEC::AspectCategories,
                     {Category(3, 1, "a"), Category(3, 2, "b"), Category(1, 0, "c"), Category(1, 4, "d")});
    // The same repeated id in a kind that is kept by id alone leaves only the later entry, so "f"
    // replaces "e" and is found even with parent 0.
    AnswerCategories(LEC::GetBodycardCategories, NEC::BodycardCategories, {Category(3, 1, "e"), Category(3, 2, "f")});
    for (const auto& [id, parent, name] : {std::tuple{3, 1, "a"}, {3, 2, "b"}, {1, 0, "c"}, {1, 4, "d"}}) {
        const CategoryData* found = mLogic.FindCategoryData(CategoryType::Aspect, id, parent);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->name, name);
    }
    EXPECT_EQ(mLogic.FindCategoryData(CategoryType::BodyCard, 3, 0)->name, "f");  // other kinds: by id
    // No reply contained id 0; this entry comes from the logic itself.
    EXPECT_EQ(mLogic.FindCategoryData(CategoryType::Aspect, 0, 0)->name, "全部");
}

TEST_F(CategorySelectionTest, AReplyToAnotherLogicsRequestIsDropped) {
    mLogic.RequestCastCategories();
    // The result is 0, as in a good reply, so the unknown sequence id is the only reason to drop
    // it.
    CategoriesRsp rsp{0, 999, {Category(3, 0, "a")}};
    mApp.dispatcher.Send(MakeNetworkEvent(NEC::AspectCategories, &rsp, &rsp.seqId, &rsp.result));
    EXPECT_EQ(mRecorder.Count(LEC::UpdateAspectCategories), 1u);  // only the All list of the set-up
    EXPECT_EQ(mLogic.FindCategoryData(CategoryType::Aspect, 3, 0), nullptr);
}

TEST_F(CategorySelectionTest, TheScriptCategoriesNeverHoldTheAllEntry) {
    mLogic.RequestMovieCategories();
    AnswerCategories(LEC::GetScriptCategories, NEC::ScriptCategories, {Category(2, 0, "b"), Category(1, 0, "a")});
    // The query appends to the caller's list, so the entry already there stays first. The
    // categories follow in id order, 1 before 2, although the reply had them the other way round.
    std::vector<std::pair<int32_t, std::string>> scripts{{9, "kept"}};
    SendUi(mApp.dispatcher, UEC::GetScriptCategories, &scripts);
    EXPECT_EQ(scripts, (std::vector<std::pair<int32_t, std::string>>{{9, "kept"}, {1, "a"}, {2, "b"}}));
}

TEST_F(CategorySelectionTest, TheCaptionNamesKindCategoryAndSubCategory) {
    mLogic.RequestCastCategories();
    AnswerCategories(LEC::GetAspectCategories, NEC::AspectCategories, {Category(12, 0, "a"), Category(30, 12, "b")});
    SelectKind(CategoryType::Aspect);
    SelectItem(30, 12);
    std::string caption = "unchanged";
    SendUi(mApp.dispatcher, UEC::GetCurrCategoryName, &caption);
    EXPECT_EQ(caption, "换装 | a >>> b");
    // With a top-level category selected the part after the arrows goes away, and the caption is
    // written anew rather than extended.
    SelectItem(12, 0);
    SendUi(mApp.dispatcher, UEC::GetCurrCategoryName, &caption);
    EXPECT_EQ(caption, "换装 | a");
}

TEST_F(CategorySelectionTest, TheQueriesAnswerTheCurrentSelection) {
    SelectKind(CategoryType::Aspect);
    SelectItem(30, 12);
    int32_t kind = 0;
    int32_t category = 0;
    int32_t sub = 0;
    // The event takes kind, sub-category, category in this order, while the comparison below lists
    // the category before the sub-category.
    SendUi(mApp.dispatcher, UEC::GetCurrCategoryProproies, &kind, &sub, &category);
    EXPECT_EQ(std::tuple(kind, category, sub), std::tuple(4, 12, 30));
    bool change = false;
    // Aspect is kind 4, so asking for 4 needs no change and asking for 5 does.
    SendUi(mApp.dispatcher, UEC::NeedChangeCategoryType, int32_t{4}, {}, &change);
    EXPECT_FALSE(change);
    SendUi(mApp.dispatcher, UEC::NeedChangeCategoryType, int32_t{5}, {}, &change);
    EXPECT_TRUE(change);
    // Starting from -1 shows that the logic wrote the 1.
    int32_t filter = -1;
    SendUi(mApp.dispatcher, UEC::GetCurrCategoryFilter, &filter);
    EXPECT_EQ(filter, 1);
}

// With no kind selected the item is reported in the error log and no selection goes out.
TEST_F(CategorySelectionTest, ACategoryBeforeAnyKindShowsNothing) {
    SelectItem(12, 0);
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "没有默认选择"));
    EXPECT_EQ(mRecorder.Count(LEC::SelectCategoryItem), 0u);
}

}  // namespace
}  // namespace tavlin::test
