/*
 * Checks which controller class Create picks for an item's type and part, and what Apply does with
 * a scene logic. The figure and its scripted resources come from FilmFixture, and a load stays
 * open until AnswerAll is called.
 */
#include "library/client/scene/ItemAniController.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "tests/library/client/scene/FilmTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

static_assert(std::has_virtual_destructor_v<ItemAniController>, "controllers are deleted through the base");

class ItemAniControllerTest : public FilmFixture {};

TEST_F(ItemAniControllerTest, CreateMakesTheKindOfTheItem) {
    // Made before the first Create so that it catches the refusals.
    LogCapture log(LogLevel::Error);
    struct Case {
        int32_t type, part;
        const std::type_info* kind;  // null: refused
    };
    // Type 9 is decided by its part: 1 and 2 give different classes and 3 is refused.
    const Case cases[] = {
        {3, 0, &typeid(AnimationController)}, {8, 0, &typeid(InterPropController)},
        {9, 1, &typeid(MassAniController)},   {9, 2, &typeid(EffectAniController)},
        {9, 3, nullptr},                      {2, 0, nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ItemAniController> controller = ItemAniController::Create(MakeItem(77, c.type, c.part, "x"));
        if (!c.kind) {
            EXPECT_EQ(controller, nullptr) << c.type;
            EXPECT_TRUE(log.Has(LogLevel::Error, "not an itemitem.GetTemplateId()=77"));
            continue;
        }
        ASSERT_NE(controller, nullptr) << c.type;
        // typeid gives the class of the object itself, which needs a pointer that is not null,
        // hence the ASSERT before it.
        EXPECT_EQ(typeid(*controller), *c.kind);
        EXPECT_EQ(controller->GetTemplateId(), 77);
    }
}

TEST_F(ItemAniControllerTest, ApplyKeepsTheRequestAndPutsTheItemOnTheFirstRole) {
    resources.configs["001_wave"] = "[Animation]\nwave.x=\n";
    const ItemInfo wave = MakeItem(30, 3, 0, "wave");
    std::unique_ptr<ItemAniController> controller = ItemAniController::Create(wave);
    controller->Apply(logic, wave, 12);
    EXPECT_EQ(controller->GetSeqId(), 12);
    // Still open, as nothing has answered yet.
    EXPECT_TRUE(Figure()->IsLoading());
    resources.AnswerAll();
    EXPECT_FALSE(Figure()->IsLoading());
}

}  // namespace
}  // namespace tavlin::test
