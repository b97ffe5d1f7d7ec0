#include <gtest/gtest.h>

#include <algorithm>

#include "library/client/studio/logic/CategoryKinds.h"
#include "library/client/studio/logic/CategoryLogic.h"
#include "library/common/NEC.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/studio/logic/StudioTestSupport.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/testservice/DemoCatalogue.h"

namespace tavlin::test {
namespace {

// The demo member signs in to the stand-in presence server scripted with the committed sample
// catalogue and browses every material kind through the category logics of the studio's tabs.
class SampleCatalogueTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        const IniConfig items(AssetsFolder() + "sample/items.ini");
        testservice::PresenceScript script;
        script.accountId = 1000;
        script.sessionId = "demo-session";
        script.catalogue =
            testservice::ReadDemoCatalogue(IniConfig(AssetsFolder() + "sample/catalogue.ini"), samplegen::ReadSampleItems(items));
        mServer = std::make_unique<testservice::PresenceServer>(script);
        ASSERT_TRUE(mServer->Start());
        int32_t port = mServer->Port();
        std::string host = "127.0.0.1";
        // Port and host are locals passed by pointer, valid only during this call. The port is the
        // one the server reports after starting.
        SendLogic(mApp.dispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
        // Account and session must match those in the server's script, or the sign-in that the
        // test asserts first would not succeed.
        LoginPresenceReq login{1000, "demo-session"};
        SendLogic(mApp.dispatcher, LEC::LoginPresence, &login);
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    }
    void TearDown() override {
        // The link is shut down while the server still runs. The server pointer is empty if set-up
        // ended before creating it.
        mLink.Fini();
        if (mServer) mServer->Stop();
        LoopbackTest::TearDown();
    }

    // Categories of the kinds a tab asks for, as the logic announces them.
    std::map<int32_t, std::vector<CategoryData>> mCategories;
    bool mSignedIn = false;
    // Counts over the whole test and is not reset between tabs, so the waiting loop works with a
    // target relative to it.
    int mCategoryReplies = 0;
    TestApplication mApp;
    PresenceLinkman mLink{mApp.dispatcher};
    std::unique_ptr<testservice::PresenceServer> mServer;
    LogicRecorder mRecorder{mApp.dispatcher};
    EventProbe mNetwork{mApp.dispatcher, EventType::Network, [this](Event* e) {
                            if (e->GetCode() == NEC::LoginPresence) e->GetUserData().Get(mSignedIn);
                            if (e->GetCode() >= NEC::ScriptCategories && e->GetCode() <= NEC::BodycardCategories) {
                                ++mCategoryReplies;
                            }
                        }};
    EventProbe mLists{mApp.dispatcher, EventType::Logic, [this](Event* e) {
                          const int32_t code = e->GetCode();
                          // Takes in a whole range of update codes, which relies on their being
                          // consecutive and on all of them carrying a list of categories.
                          if (code < LEC::UpdateScriptCategories || code > LEC::UpdataFaceCategories) return;
                          for (const CategoryData& c : *PointerParam<std::vector<CategoryData>>(e->GetUserData())) {
                              // Id 0 is the All entry the logic adds by itself. Leaving it out
                              // means a list that is not empty has come from the catalogue.
                              if (c.id != 0) mCategories[code].push_back(c);
                          }
                      }};
};

TEST_F(SampleCatalogueTest, EveryKindListsItsCategoriesAndAFirstPage) {
    ASSERT_TRUE(mSignedIn);
    // Each row pairs a tab's request method with the number of category replies it brings. The
    // second tab has three kinds but two replies, because Face has no categories to fetch.
    const struct {
        void (CategoryLogic::*setUp)();
        int replies;
        std::vector<CategoryType::Enum> kinds;
    } tabs[] = {
        {&CategoryLogic::RequestMovieCategories, 3,
         {CategoryType::Script, CategoryType::Animation, CategoryType::Background}},
        {&CategoryLogic::RequestCastCategories, 2, {CategoryType::Aspect, CategoryType::BodyCard, CategoryType::Face}},
        {&CategoryLogic::RequestExpressionCategories, 1, {CategoryType::Expression}},
    };
    // Face is absent here, so the lookup with at() below must be skipped for it or it would throw.
    const std::map<int32_t, int32_t> updates = {
        {CategoryType::Script, LEC::UpdateScriptCategories},       {CategoryType::Animation, LEC::UpdateAnimationCategories},
        {CategoryType::Background, LEC::UpdateBackgroundCategories}, {CategoryType::Aspect, LEC::UpdateAspectCategories},
        {CategoryType::BodyCard, LEC::UpdateBodyCardCategories},   {CategoryType::Expression, LEC::UpdateExpressionCategories}};
    const std::map<int32_t, int32_t> lists = {
        {CategoryType::Script, LEC::UpdateScriptList},     {CategoryType::Animation, LEC::UpdateAnimationList},
        {CategoryType::Background, LEC::UpdateBackgroundList}, {CategoryType::Aspect, LEC::UpdateAspectList},
        {CategoryType::BodyCard, LEC::UpdateBodyCardList}, {CategoryType::Face, LEC::UpdateFaceList},
        {CategoryType::Expression, LEC::UpdateExpressionList}};
    for (const auto& tab : tabs) {
        // A new logic for each tab, unregistered at the end of the round, keeps an earlier tab's
        // logic from answering the next one's events.
        CategoryLogic logic;
        logic.Register();
        (logic.*tab.setUp)();
        // Replies are counted only during ticks, so the count has not moved since the requests
        // were made. With one reply to each request the targets are 3, 5 and 6.
        const int expected = mCategoryReplies + tab.replies;
        while (mCategoryReplies < expected) ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
        for (CategoryType::Enum kind : tab.kinds) {
            SendUi(mApp.dispatcher, UEC::SelectCategoryType, static_cast<int32_t>(kind));
            // Selecting a kind may queue a tree item; running the queue now keeps it from mixing
            // with the selection made below.
            mApp.dispatcher.DispatchAll();
            // Face is browsed with the All category, the other kinds with the first category the
            // server sent.
            CategoryData first = MakeAllCategory();
            if (kind != CategoryType::Face) {
                const auto& categories = mCategories[updates.at(kind)];
                ASSERT_FALSE(categories.empty()) << kind;
                first = categories.front();
            }
            TreeItemInfo item(first);
            SendUi(mApp.dispatcher, UEC::SelectCategoryItem, &item, {}, int32_t{1});
            ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs)) << kind;
            const auto shown = mRecorder.Of(lists.at(kind));
            // The recorder covers the whole test, but each kind is visited once, so exactly one
            // list event is expected for it.
            ASSERT_EQ(shown.size(), 1u) << kind;
            EXPECT_EQ(shown[0].page, 0);
            // Background and BodyCard must answer with a first page too, but whether that page
            // holds items is not checked.
            if (kind == CategoryType::Script || kind == CategoryType::Animation || kind == CategoryType::Aspect ||
                kind == CategoryType::Face || kind == CategoryType::Expression) {
                EXPECT_FALSE(shown[0].ids.empty()) << kind;
            }
            // An expression cell adds its item as the expression's motion: every one is a motion.
            if (kind == CategoryType::Expression) {
                const auto items = samplegen::ReadSampleItems(IniConfig(AssetsFolder() + "sample/items.ini"));
                for (int32_t templateId : shown[0].ids) {
                    // A list entry gives only a template id, so the sample items are searched for
                    // one that has that id and is also of item type 3.
                    const auto motion = std::find_if(items.begin(), items.end(), [&](const auto& entry) {
                        return entry.second.templateId == templateId && entry.second.itemType == 3;
                    });
                    EXPECT_NE(motion, items.end()) << templateId;
                }
            }
        }
        logic.Unregister();
    }
}

}  // namespace
}  // namespace tavlin::test
