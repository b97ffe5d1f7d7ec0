/*
 * Checks assertion prompts by hooking them into a list, covering both the enabled and the disabled
 * state.
 */
#include <gtest/gtest.h>

#include "library/common/Assert.h"

namespace tavlin {
namespace {

std::vector<std::string> gPrompts;

void RecordPrompt(const std::string& text) {
    gPrompts.push_back(text);
}

class AssertTest : public ::testing::Test {
protected:
    void SetUp() override {
        gPrompts.clear();
        Assertion::SetPromptHook(&RecordPrompt);
    }
    // The hook and the switch are static and would otherwise affect later tests.
    void TearDown() override {
        Assertion::SetPromptHook(nullptr);
        Assertion::SetEnabled(false);
    }
};

TEST_F(AssertTest, FailedConditionIsPromptedWithItsSourcePosition) {
    Assertion::SetEnabled(true);
    const int value = 3;
    TV_ASSERT(value == 3);
    // The assertion must stay on the very next line, or the expected position is wrong.
    const int line = __LINE__ + 1;
    TV_ASSERT(value > 4);
    ASSERT_EQ(gPrompts.size(), 1u);
    EXPECT_EQ(gPrompts[0], "Assert:mark bug:value > 4" + std::string(__FILE__) + ":" + std::to_string(line));
}

TEST_F(AssertTest, DisabledAssertionDoesNotEvaluateItsCondition) {
    Assertion::SetEnabled(false);
    int evaluations = 0;
    // If evaluated, this would count to 1 and prompt.
    TV_ASSERT(++evaluations < 0);
    EXPECT_EQ(evaluations, 0);
    EXPECT_TRUE(gPrompts.empty());
}

}  // namespace
}  // namespace tavlin
