/*
 * Checks how the movie and expression tabs build their figure, load scripts, track unsaved changes
 * and leave the kept movie behind or remove it. Most tests open one tab directly, send it events
 * and compare what the journals recorded. Two tests go through the studio window logic instead,
 * which creates the tabs from the factory when a tab is selected. Loads finish only when Settle
 * runs, so a check placed before it sees the state in between.
 */
#include "library/client/studio/tabs/MovieLogic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/client/export/RenderFormat.h"
#include "library/client/studio/tabs/CastLogic.h"
#include "library/client/studio/tabs/StudioTabs.h"
#include "library/common/ClientOptions.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/tabs/MovieLogicFixture.h"

namespace tavlin::test {
namespace {

// The studio window as its logic sees it.
class NoPanels : public ITavlinWndPanels {
public:
    // Empty bodies are enough, because the tests look at the tab logic and not at a panel.
    void DestroyActivePanel() override {}
    void ShowMainPanel(int32_t) override {}
};

// One tab with the category it is expected to preselect and the subtitle background it is expected
// to set.
struct TabCase {
    bool expression;
    CategoryType::Enum preselected;
    std::string subtitleBg;
};

class MovieTabKindTest : public MovieLogicTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(MovieTabKindTest, EnterBuildsTheFigureWithoutAnimationsAndActivateSetsTheTabsLook) {
    const TabCase c = GetParam();
    if (c.expression) {
        Open<ExpressionLogic>();
    } else {
        Open<MovieLogic>();
    }
    ASSERT_TRUE(logic->GetSceneLogic()->GetSprite());
    EXPECT_EQ(logic->GetSceneLogic()->GetSprite()->GetName(), "Movie");
    Scene* scene = logic->GetSceneLogic()->GetScene();
    // Just the shirt and the body: an animation taken over from the desktop figure would show up
    // as a further id.
    EXPECT_EQ(Ids(scene->GetFirstRole()), (std::vector<int32_t>{kShirt, kDefaultBody}));
    EXPECT_EQ(logic->GetSceneLogic()->GetOutputStatus(), 0);
    EXPECT_EQ(journal.preselected, (std::vector<int32_t>{c.preselected}));
    EXPECT_EQ(SubtitleBg(), c.subtitleBg);
    EXPECT_EQ(logic->GetSubtitleBgImage(), c.subtitleBg);
    // The id has to differ after the rebuild, which tells a newly built scene from the old one
    // left in place.
    const int32_t built = logic->GetSceneSeqId();
    Logic2(LEC::RebuildScene);
    Settle();
    EXPECT_NE(logic->GetSceneSeqId(), built);
    EXPECT_TRUE(logic->GetSceneLogic()->GetSprite());
    // The new scene has its own subtitle sprite to dress, so the background is checked a second
    // time.
    EXPECT_EQ(SubtitleBg(), c.subtitleBg);
}

// The expected images are read from the options and not written out, so changing an option does
// not break the test.
INSTANTIATE_TEST_SUITE_P(Tabs, MovieTabKindTest,
                         ::testing::Values(TabCase{false, CategoryType::Animation,
                                                   ClientOptions::Get().SUBTITLE_BACKGROUND_IMG},
                                           TabCase{true, CategoryType::Expression,
                                                   ClientOptions::Get().EXPRESSION_SUBTITLE_BACKGROUND_IMG}));

// Both sources of a script are present, a kept file and the pending id 42. The id must still be 42
// at the end, so it was not consumed either.
TEST_F(MovieLogicTest, OnTheExpressionTabNeitherTheKeptMovieNorAWebScriptIsLoaded) {
    KeepMovie();
    MainWnd::SetPendingMediaId(42);
    // Set before Open, because the journal answers Movie by default and the tab may ask while it
    // loads.
    movie.tab = UsingType::Expression;
    Open<ExpressionLogic>();
    Logic2(LEC::WebScriptLoad);
    EXPECT_TRUE(movie.downloaded.empty());
    EXPECT_TRUE(movie.scripts.empty());
    EXPECT_EQ(MainWnd::GetPendingMediaId(), 42);
}

// The kept movie wins over the pending web script: id 42 is dropped to 0 without a script request
// being sent.
TEST_F(MovieLogicTest, OnceTheFigureHasLoadedTheKeptMovieIsLoaded) {
    KeepMovie();
    MainWnd::SetPendingMediaId(42);
    Open();
    EXPECT_EQ(movie.downloaded, (std::vector<std::string>{kept}));
    EXPECT_EQ(journal.Count(LEC::StartLoadingScript), 1);
    EXPECT_TRUE(movie.scripts.empty());
    EXPECT_EQ(MainWnd::GetPendingMediaId(), 0);
}

TEST_F(MovieLogicTest, AfterAChangeTheKeptFileIsNotLoadedAndThePendingWebScriptIsAdded) {
    Open();
    // Written after Open, so the first load found no file. Only the rebuild below could pick it
    // up, and the user action sent before it prevents that.
    KeepMovie();
    MainWnd::SetPendingMediaId(42);
    Logic2(LEC::UserAction);
    Logic2(LEC::RebuildScene);
    Settle();
    EXPECT_TRUE(movie.downloaded.empty());
    EXPECT_EQ(movie.scripts, (std::vector<int32_t>{42}));
    EXPECT_EQ(MainWnd::GetPendingMediaId(), 0);
    // No reply to the request is sent in this test, so script 42 still counts as loading.
    EXPECT_FALSE(logic->CanAddScript());
}

TEST_F(MovieLogicTest, AWebScriptIdOfZeroDoesNothing) {
    Open();
    // Opening the tab has already filled the journal. Clearing it makes the count below cover the
    // web script event alone.
    journal.codes.clear();
    Logic2(LEC::WebScriptLoad);
    EXPECT_TRUE(movie.scripts.empty());
    EXPECT_EQ(journal.Count(LEC::StartLoadingScript), 0);
    EXPECT_TRUE(logic->CanAddScript());
}

// Follows the id through the whole chain: the client action stores 42 as pending, the queued tab
// switch creates the movie tab, and the finished figure load turns the id into a script request
// and resets it to 0.
TEST_F(MovieLogicTest, AClientActionForAMediaEndsInItsScriptRequestOnceTheMovieTabsFigureHasLoaded) {
    DressDesktop();
    InstallStudioTabLogics();
    // Comes after the standard tab logics are installed, so that the Movie entry is the one that
    // uses the test's figure resources.
    TabLogicFactory::Register(UsingType::Movie, [this]() -> std::unique_ptr<TabLogicBase> { return Make(); });
    NoPanels panels;
    studio = std::make_unique<TavlinWndLogic>(&panels);
    movie.tab = UsingType::Enum{0};  // the studio window logic answers
    GetSessionHooks().isDefaultLoaded = [] { return true; };
    GetSessionHooks().createStudio = [this] { return app.mainWindow; };
    GetSessionHooks().setStudioTabParam = [](const std::string&) {};
    // The posted event holds a pointer to this variable, so it has to live until Settle has
    // delivered the switch.
    int32_t tab = 0;
    movie.onSelectTab = [&](int32_t kind) {  // the tab panel queues the switch
        tab = kind;
        Event* event = Event::Acquire();
        event->SetType(EventType::UserInterface);
        event->SetCode(UEC::SelectTab);
        event->SetUserData(&tab);
        app.dispatcher.Post(event);
    };
    auto mainWnd = std::make_unique<MainWnd>();
    mainWnd->OnClientAct(kMember, "s", 1, 0, "MediaId=42");
    EXPECT_EQ(MainWnd::GetPendingMediaId(), 42);
    // The switch is only queued so far, so no tab exists that could have asked for the script.
    EXPECT_TRUE(movie.scripts.empty());
    Settle();
    ASSERT_NE(dynamic_cast<MovieLogic*>(studio->GetTabLogic()), nullptr);
    EXPECT_EQ(movie.scripts, (std::vector<int32_t>{42}));
    EXPECT_EQ(MainWnd::GetPendingMediaId(), 0);
    mainWnd.reset();
    // The window logic holds a pointer to the local panels, so it has to go before they do. The
    // fixture's destructor would be too late.
    studio.reset();
    GetSessionHooks().createStudio = nullptr;
    GetSessionHooks().setStudioTabParam = nullptr;
}

TEST_F(MovieLogicTest, CanUploadIsFalseAfterAFinishedUploadUntilTheNextChange) {
    Open();
    EXPECT_TRUE(Ask(UEC::CanUpload));
    // A value of 1 reports a finished upload and blocks the next one. The 0 sent further down
    // reports an unfinished one and leaves uploading allowed.
    int32_t done = 1;
    Logic2(LEC::StopUploading, &done);
    EXPECT_FALSE(Ask(UEC::CanUpload));
    Logic2(LEC::UserAction);
    EXPECT_TRUE(Ask(UEC::CanUpload));
    done = 0;
    Logic2(LEC::StopUploading, &done);
    EXPECT_TRUE(Ask(UEC::CanUpload));
}

TEST_F(MovieLogicTest, TheUserActionIsAnsweredAndClearedByARevertOrAnExport) {
    Open();
    // Both codes clear the user action, but only the revert deletes the kept file. The file is
    // written anew in each round, so the export round does not depend on what the revert removed.
    for (int32_t clear : {LEC::RevertUserAction, LEC::StopOutputing}) {
        Logic2(LEC::UserAction);
        EXPECT_TRUE(Ask(UEC::NeedConfirChangeUsingTab));
        EXPECT_TRUE(Ask(UEC::IsUserAction));
        KeepMovie();
        Logic2(clear, RenderFormat::Mpg);
        EXPECT_FALSE(Ask(UEC::NeedConfirChangeUsingTab));
        EXPECT_FALSE(Ask(UEC::IsUserAction));
        EXPECT_EQ(std::filesystem::exists(kept), clear != LEC::RevertUserAction);
    }
}

TEST_F(MovieLogicTest, LeavingTheTabRemovesTheKeptMovieUnlessItIsToBeKept) {
    for (bool keep : {false, true}) {
        // Dresses the desktop only if it has no figure yet, so the second round reuses the figure
        // of the first.
        Open(!DesktopRole());
        KeepMovie();
        UnsavedScriptKeeper::GetInstance()->mKeep = keep;
        logic.reset();
        EXPECT_EQ(std::filesystem::exists(kept), keep) << keep;
        // The flag sits in a singleton, so it is cleared before the next round or the teardown can
        // see it.
        UnsavedScriptKeeper::GetInstance()->mKeep = false;
    }
}

TEST_F(MovieLogicTest, AFailedLoadClearsTheCacheAllowsTheNextScriptAndLeavesTheSubtitleBackground) {
    Open();
    AddScript(7);
    EXPECT_FALSE(logic->CanAddScript());
    // A background that differs from the tab's own shows which outcome touches it: the failed load
    // leaves it alone, the successful one below puts the tab's image back.
    logic->GetSceneLogic()->GetSubtitleSprite()->SetBgTexture("res\\local\\other.dds");
    journal.codes.clear();
    bool loaded = false;
    Logic2(LEC::EndLoadingScript, &loaded);
    EXPECT_EQ(journal.Count(LEC::ClearCategoryCache), 1);
    EXPECT_TRUE(logic->CanAddScript());
    EXPECT_EQ(SubtitleBg(), "res\\local\\other.dds");
    loaded = true;
    Logic2(LEC::EndLoadingScript, &loaded);
    EXPECT_EQ(SubtitleBg(), ClientOptions::Get().SUBTITLE_BACKGROUND_IMG);
}

// Script 7 is never answered, so it is still loading when 8 arrives. Only 7 reaches the journal,
// and the load is started once.
TEST_F(MovieLogicTest, ASecondScriptWhileOneLoadsShowsPrompt224AndSendsNothing) {
    Open();
    AddScript(7);
    AddScript(8);
    EXPECT_EQ(movie.scripts, (std::vector<int32_t>{7}));
    EXPECT_EQ(journal.Count(LEC::StartLoadingScript), 1);
    EXPECT_EQ(prompts, (std::vector<std::string>{Helper::LoadResourceString(224)}));
    // Pins the text itself. The comparison above would also hold if the string lookup returned the
    // same wrong text on both sides.
    EXPECT_EQ(prompts[0], "不能添加新模板,模板正在加载中");
}

TEST_F(MovieLogicTest, ARefusedScriptEndsTheLoadAndOpensTheNotEnoughPointsBox) {
    Open();
    AddScript(7);
    // Result 4 with an empty address is the refusal. It ends the load with false, which frees the
    // tab for another script, and there is no file to download.
    UseScriptReply("", 4);
    EXPECT_EQ(movie.ended, (std::vector<bool>{false}));
    EXPECT_TRUE(logic->CanAddScript());
    ASSERT_TRUE(ConfirmBox::IsShown());
    EXPECT_EQ(win::GetWindowText(ConfirmBox::GetInstance()->GetSafeHwnd()), "使用模板");
    EXPECT_TRUE(movie.downloaded.empty());
}

TEST_F(MovieLogicTest, WithoutADesktopFigureNoSceneIsBuiltAndNothingBreaks) {
    // The file exists, yet it must not be loaded: loading waits for a figure, and without a
    // desktop role none is ever built.
    KeepMovie();
    Open(false);
    EXPECT_EQ(logic->GetSceneLogic()->GetScene(), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Error, "roleSprite is null "));
    Logic2(LEC::RebuildScene);
    Logic2(LEC::SpriteLoaded, 0);  // a load of another scene
    Settle();
    EXPECT_EQ(logic->GetSceneLogic()->GetScene(), nullptr);
    EXPECT_TRUE(movie.downloaded.empty());
}

TEST_F(MovieLogicTest, TheStudioSwitchesThroughEveryTabLogicAndBack) {
    DressDesktop();
    KeepMovie();
    // Wraps a maker so that its tab gets the test's figure resources before the factory hands it
    // out. The maker keeps its concrete return type, because GetSceneLogic is called before the
    // conversion to TabLogicBase.
    auto withResources = [this](auto make) {
        return [this, make]() -> std::unique_ptr<TabLogicBase> {
            auto logic = make();
            logic->GetSceneLogic()->SetFigureResources(&resources);
            return logic;
        };
    };
    TabLogicFactory::Register(UsingType::Movie, withResources([] { return std::make_unique<MovieLogic>(); }));
    TabLogicFactory::Register(UsingType::Cast, withResources([] { return std::make_unique<CastLogic>(); }));
    TabLogicFactory::Register(UsingType::Pack, withResources([] { return std::make_unique<PackLogic>(); }));
    TabLogicFactory::Register(UsingType::Expression,
                              withResources([] { return std::make_unique<ExpressionLogic>(); }));
    NoPanels panels;
    studio = std::make_unique<TavlinWndLogic>(&panels);
    movie.tab = UsingType::Enum{0};  // the studio window logic answers
    // Movie comes up twice with other tabs in between, to show what the first visit leaves for the
    // second. Friend gets no maker in this test, so both casts below are expected to give null for
    // it.
    for (int32_t tab : {UsingType::Cast, UsingType::Pack, UsingType::Movie, UsingType::Expression,
                        UsingType::Friend, UsingType::Cast, UsingType::Movie}) {
        Helper::SendEvent(EventType::UserInterface, UEC::SelectTab, &tab);
        Settle();
        Helper::SendEvent(EventType::Logic, LEC::SelectCategoryType, CategoryType::Aspect);
        Helper::SendEvent(EventType::Logic, LEC::UserAction);
        Settle();
        TabLogicBase* logic = studio->GetTabLogic();
        EXPECT_EQ(dynamic_cast<CastLogic*>(logic) != nullptr,
                  tab == UsingType::Cast || tab == UsingType::Pack);
        EXPECT_EQ(dynamic_cast<MovieLogic*>(logic) != nullptr,
                  tab == UsingType::Movie || tab == UsingType::Expression);
        // Starts as false, unlike in Ask, so a tab that does not answer, as expected for Friend,
        // reads as needing no confirmation.
        bool confirm = false;  // as the tab panel asks
        Helper::SendEvent(EventType::UserInterface, UEC::NeedConfirChangeUsingTab, &confirm);
        EXPECT_EQ(confirm, tab != UsingType::Friend) << tab;
    }
    // The first movie tab offered the kept movie and took it along when it was left; the second found none.
    EXPECT_EQ(movie.downloaded, (std::vector<std::string>{kept}));
    // Destroyed before the local panels it points to. The user action sent next checks that no
    // destroyed tab is still registered as a handler.
    studio.reset();
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
    Settle();
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(StudioTabsTest, TheFactoryMakesTheMovieTabLogics) {
    InstallStudioTabLogics();
    // ExpressionLogic is a kind of MovieLogic, so a cast to MovieLogic would accept either tab.
    // Only the cast to the derived type tells them apart.
    EXPECT_EQ(dynamic_cast<ExpressionLogic*>(TabLogicFactory::Create(UsingType::Movie).get()), nullptr);
    EXPECT_NE(dynamic_cast<ExpressionLogic*>(TabLogicFactory::Create(UsingType::Expression).get()), nullptr);
    // No fixture cleans up here, and the factory's entries would otherwise stay for later tests.
    RemoveStudioTabLogics();
}

}  // namespace
}  // namespace tavlin::test
