/*
 * Drives the dress-up logic of two studio tabs, the shop's and the backpack's, over a desktop
 * figure from the shared fixture. A test enters the tab, sends the events the studio's controls
 * would send, lets loading settle, then reads the outcome from the edited figure, the journal of
 * event codes and the item logics listening on the dispatcher. Enter has to come first, since it
 * builds the edited figure from the desktop figure. A changed scene sequence id reveals a rebuild,
 * and a hat put straight on the edited figure shows whether its items were thrown away.
 */
#include "library/client/studio/tabs/CastLogic.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/studio/itemuse/UseAspectItemLogic.h"
#include "library/client/studio/itemuse/UseCastingItemLogic.h"
#include "library/client/studio/itemuse/UseFaceItemLogic.h"
#include "library/client/studio/logic/CategoryLogic.h"
#include "library/client/studio/logic/TabLogicFactory.h"
#include "library/client/studio/tabs/StudioTabs.h"
#include "library/common/UEC.h"
#include "tests/library/client/studio/tabs/TabTestSupport.h"

namespace tavlin::test {
namespace {

template <class Logic>
class DressTabTest : public TabLogicTest {
protected:
    ~DressTabTest() override { logic.reset(); }
    // The tab entered over the desktop figure, its figure loaded.
    void Enter(bool dressed = true) {
        if (dressed) DressDesktop();
        logic = std::make_unique<Logic>();
        // The resources have to be in place before Enter, because Enter already builds the scene;
        // Settle then lets the figure's loading finish.
        logic->GetSceneLogic()->SetFigureResources(&resources);
        logic->Enter();
        Settle();
    }
    Role* Edited() {
        Scene* scene = logic->GetSceneLogic()->GetScene();
        return scene ? scene->GetFirstRole() : nullptr;
    }
    // The handler writes its reply through the pointer while SendEvent runs, so the answer is
    // ready on return. It starts as false, so a question nobody handles reads as no.
    bool Ask(int32_t code) {
        bool answer = false;
        Helper::SendEvent(EventType::UserInterface, code, &answer);
        return answer;
    }
    void Logic2(int32_t code) { Helper::SendEvent(EventType::Logic, code); }
    void SelectKind(CategoryType::Enum kind) {
        Helper::SendEvent(EventType::Logic, LEC::SelectCategoryType, kind);
        Settle();
    }
    // Pack categories share the numbers of the kinds, so CategoryType::Aspect can be passed here
    // as an id while the kind argument stays Pack.
    void SelectPackCategory(int32_t id) {
        Helper::SendEvent(EventType::Logic, LEC::SelectCategoryItem, CategoryType::Pack, id, 0);
        Settle();
    }
    // The item logics on the dispatcher: dress-up, transform card, face.
    std::vector<bool> Attached() {
        return {Listens(logic->GetAspectLogic()), Listens(logic->GetCastingLogic()),
                Listens(logic->GetFaceLogic())};
    }
    // The edited figure now wears the card (a try-on seen from the scene).
    void WearOnEdited(const ItemInfo& item) { Edited()->Wear(item); }

    std::unique_ptr<Logic> logic;
};

using CastLogicTest = DressTabTest<CastLogic>;
using PackLogicTest = DressTabTest<PackLogic>;

TEST_F(CastLogicTest, AfterEnterTheSceneIsCastWearingTheDesktopItemsWithoutAnimations) {
    Enter();
    ASSERT_TRUE(DesktopRole());
    // The wave must be on the desktop figure first, or its absence from the edited figure's ids
    // would prove nothing.
    ASSERT_TRUE(DesktopRole()->HasItem(kWave));
    ASSERT_TRUE(logic->GetSceneLogic()->GetSprite());
    EXPECT_EQ(logic->GetSceneLogic()->GetSprite()->GetName(), "Cast");
    EXPECT_EQ(Ids(Edited()), (std::vector<int32_t>{kShirt, kDefaultBody}));
    EXPECT_FALSE(logic->GetSceneLogic()->IsLoading());
    EXPECT_FALSE(logic->IsChanged());
    EXPECT_FALSE(Ask(UEC::NeedConfirChangeUsingTab));
    EXPECT_EQ(Attached(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(logic->GetAspectLogic()->mBuying);
    EXPECT_TRUE(logic->GetCastingLogic()->mBuying);
    EXPECT_TRUE(logic->GetFaceLogic()->mBuying);
}

TEST_F(CastLogicTest, AUserActionAsksForAConfirmationUntilItIsReverted) {
    Enter();
    Logic2(LEC::UserAction);
    // The three questions must all follow the change state: yes after UserAction, no after
    // RevertUserAction.
    for (int32_t code :
         {UEC::NeedConfirChangeUsingTab, UEC::NeedConfirmChangeCategoryType, UEC::IsUserAction}) {
        EXPECT_TRUE(Ask(code)) << code;
    }
    Logic2(LEC::RevertUserAction);
    for (int32_t code :
         {UEC::NeedConfirChangeUsingTab, UEC::NeedConfirmChangeCategoryType, UEC::IsUserAction}) {
        EXPECT_FALSE(Ask(code)) << code;
    }
}

TEST_F(CastLogicTest, ActivateAsksForTheShopsCategoriesAndPreselectsOnce) {
    Enter();
    journal.preselect = CategoryType::BodyCard;
    logic->Activate();
    EXPECT_EQ(journal.Count(LEC::GetAspectCategories), 1);
    EXPECT_EQ(journal.Count(LEC::GetBodycardCategories), 1);
    EXPECT_EQ(journal.preselected, (std::vector<int32_t>{CategoryType::BodyCard}));
    journal.preselect = 0;
    logic->Activate();
    EXPECT_EQ(journal.preselected.size(), 1u);
}

// A material kind selected: whether the figure went back to the desktop figure.
struct KindCase {
    CategoryType::Enum kind;
    bool changed;
    int32_t editedCard;  // the card the edited figure wears when the kind is selected
    bool reset;
};

class CastKindTest : public CastLogicTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CastKindTest, SelectingAKindResetsTheFigureOnlyAfterAChangeOrWithAnotherCard) {
    const KindCase c = GetParam();
    Enter();
    // The hat marks this build of the figure. The desktop figure does not wear it, so a reset
    // drops it; putting it on directly raises no change flag, which leaves c.changed in control.
    WearOnEdited(MakeItem(kHat, 1, 4, "hat"));
    if (c.editedCard != kDefaultBody) Edited()->ReplaceItem(Card(c.editedCard), kDefaultBody);
    if (c.changed) Logic2(LEC::UserAction);
    const int32_t builtUnder = logic->GetSceneSeqId();
    journal.codes.clear();
    SelectKind(c.kind);
    EXPECT_EQ(logic->GetSceneSeqId() != builtUnder, c.reset);
    // The face logic puts the desktop items back itself after a change.
    if (c.kind != CategoryType::Face) {
        EXPECT_EQ(Edited()->HasItem(kHat), !c.reset);
    }
    EXPECT_EQ(journal.Count(LEC::ActiveCast), 1);
    EXPECT_FALSE(logic->IsChanged());
    EXPECT_FALSE(Ask(UEC::NeedConfirChangeUsingTab));
}

// In the third row the hat is on, yet with no change reported and the default body card nothing
// resets, so an extra item by itself does not count. The second row swaps in the pirate card and
// resets even without a change. Face is the exception: after a change it clears the flag but keeps
// the scene's sequence id.
INSTANTIATE_TEST_SUITE_P(Kinds, CastKindTest,
                         ::testing::Values(KindCase{CategoryType::Aspect, true, kDefaultBody, true},
                                           KindCase{CategoryType::Aspect, false, kPirate, true},
                                           KindCase{CategoryType::Aspect, false, kDefaultBody, false},
                                           KindCase{CategoryType::BodyCard, true, kDefaultBody, true},
                                           KindCase{CategoryType::Background, false, kPirate, true},
                                           KindCase{CategoryType::Face, true, kDefaultBody, false},
                                           KindCase{CategoryType::Face, false, kDefaultBody, false}));

TEST_F(CastLogicTest, OnlyTheItemLogicOfTheSelectedKindIsAttached) {
    Enter();
    // Aspect comes up twice, the second time after Background has detached everything, to show
    // that a logic taken off can be attached again. Each row starts from the state the row before
    // it left.
    const std::vector<std::pair<CategoryType::Enum, std::vector<bool>>> table = {
        {CategoryType::Aspect, {true, false, false}}, {CategoryType::BodyCard, {false, true, false}},
        {CategoryType::Face, {false, false, true}},   {CategoryType::Background, {false, false, false}},
        {CategoryType::Aspect, {true, false, false}}, {CategoryType::Pack, {false, false, false}},
    };
    for (const auto& [kind, attached] : table) {
        SelectKind(kind);
        EXPECT_EQ(Attached(), attached) << kind;
    }
}

TEST_F(CastLogicTest, WithoutADesktopFigureNothingIsBuiltAndNothingBreaks) {
    Enter(false);
    EXPECT_EQ(logic->GetSceneLogic()->GetScene(), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Error, "roleSprite is null "));
    // UserAction and the selection run with no figure to work on. The journal has not been cleared
    // since Enter, so the single ActiveCast belongs to the selection.
    Logic2(LEC::UserAction);
    SelectKind(CategoryType::Aspect);
    EXPECT_EQ(journal.Count(LEC::ActiveCast), 1);
    EXPECT_FALSE(logic->IsChanged());
    EXPECT_FALSE(logic->ResetToDesktop());
    EXPECT_FALSE(logic->BuildCastScene());
    EXPECT_TRUE(logic->CheckDifferentToDesktop());  // no edited figure counts as different
}

TEST_F(CastLogicTest, LeavingTheTabTakesEveryPartOffTheDispatcher) {
    Enter();
    SelectKind(CategoryType::Aspect);
    logic->Detach();
    EXPECT_FALSE(Listens(logic.get()));
    EXPECT_FALSE(Listens(logic->GetCategoryLogic()));
    EXPECT_EQ(Attached(), (std::vector<bool>{false, false, false}));
    // Sent after Detach: were the tab still listening, this would raise the change flag as it does
    // in the confirmation test.
    Logic2(LEC::UserAction);
    EXPECT_FALSE(logic->IsChanged());
}

TEST_F(PackLogicTest, AfterEnterOnlyTheFaceLogicKeepsItsShopFlag) {
    Enter();
    EXPECT_FALSE(logic->GetAspectLogic()->mBuying);
    EXPECT_FALSE(logic->GetCastingLogic()->mBuying);
    EXPECT_TRUE(logic->GetFaceLogic()->mBuying);
    logic->Activate();
    EXPECT_EQ(journal.Count(LEC::GetAspectCategories), 0);
    EXPECT_EQ(journal.Count(LEC::UpdatePackCategories), 2);
}

TEST_F(PackLogicTest, CategoriesFourFiveFiveSwapTheAttachedLogicThenChangeNothing) {
    Enter();
    SelectKind(CategoryType::Pack);
    SelectPackCategory(CategoryType::Aspect);
    EXPECT_EQ(Attached(), (std::vector<bool>{true, false, false}));
    SelectPackCategory(CategoryType::BodyCard);
    EXPECT_EQ(Attached(), (std::vector<bool>{false, true, false}));
    // The change is raised before the same category is chosen again. A real switch would reset the
    // figure and clear the flag, so the flag still being up shows that the repeat is ignored.
    Logic2(LEC::UserAction);
    const int32_t builtUnder = logic->GetSceneSeqId();
    journal.codes.clear();
    SelectPackCategory(CategoryType::BodyCard);
    EXPECT_EQ(Attached(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(logic->IsChanged());
    EXPECT_EQ(logic->GetSceneSeqId(), builtUnder);
    EXPECT_EQ(journal.Count(LEC::ActiveCast), 0);
    EXPECT_EQ(logic->GetCurrPackCategory(), CategoryType::BodyCard);
}

TEST_F(PackLogicTest, WithAChangeTheOtherCategoryResetsTheFigure) {
    Enter();
    SelectKind(CategoryType::Pack);
    SelectPackCategory(CategoryType::Aspect);
    WearOnEdited(MakeItem(kHat, 1, 4, "hat"));
    Logic2(LEC::UserAction);
    EXPECT_TRUE(Ask(UEC::NeedConfirmSelectItem));
    journal.codes.clear();
    SelectPackCategory(CategoryType::BodyCard);
    EXPECT_EQ(journal.Count(LEC::ActiveCast), 1);
    EXPECT_FALSE(Edited()->HasItem(kHat));
    EXPECT_FALSE(logic->IsChanged());
    EXPECT_FALSE(Ask(UEC::NeedConfirmSelectItem));
}

// The shop tab resets in this situation, as its pirate rows show; here the scene id and the card
// must both survive the switch.
TEST_F(PackLogicTest, WithoutAChangeTheOtherCategoryOnlySwaps) {
    Enter();
    SelectKind(CategoryType::Pack);
    SelectPackCategory(CategoryType::Aspect);
    Edited()->ReplaceItem(Card(kPirate), kDefaultBody);  // another card, not a change: the backpack keeps it
    const int32_t builtUnder = logic->GetSceneSeqId();
    journal.codes.clear();
    SelectPackCategory(CategoryType::BodyCard);
    EXPECT_EQ(Attached(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(journal.Count(LEC::ActiveCast), 0);
    EXPECT_EQ(logic->GetSceneSeqId(), builtUnder);
    EXPECT_TRUE(Edited()->HasItem(kPirate));
}

TEST(StudioTabsTest, TheFactoryMakesTheDressUpTabLogics) {
    InstallStudioTabLogics();
    EXPECT_NE(dynamic_cast<PackLogic*>(TabLogicFactory::Create(UsingType::Pack).get()), nullptr);
    // The result is checked against both types, so a factory that handed out PackLogic for either
    // using type would fail even if PackLogic passed as a CastLogic.
    auto cast = TabLogicFactory::Create(UsingType::Cast);
    EXPECT_NE(dynamic_cast<CastLogic*>(cast.get()), nullptr);
    EXPECT_EQ(dynamic_cast<PackLogic*>(cast.get()), nullptr);
    // The registration would outlive the test, so it is removed here; after that the factory
    // returns a NULLTabLogicBase object, not a null pointer.
    RemoveStudioTabLogics();
    EXPECT_NE(dynamic_cast<NULLTabLogicBase*>(TabLogicFactory::Create(UsingType::Cast).get()), nullptr);
}

}  // namespace
}  // namespace tavlin::test
