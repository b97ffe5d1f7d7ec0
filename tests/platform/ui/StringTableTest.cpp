/*
 * Checks string lookup by language, the choice of language from the locale variables, and the
 * argument checks of the formatter. Language and log sink are shared state of the program, so the
 * fixture resets both after each test.
 */
#include <gtest/gtest.h>

#include "platform/ui/Format.h"
#include "platform/ui/Log.h"
#include "platform/ui/StringTable.h"

namespace {

const ui::StringEntry kChinese[] = {{128, "塔维林"}, {9001, "只有中文"}};
// Lacks 9001 on purpose, so that an English lookup has to fall back to the Chinese table.
const ui::StringEntry kEnglish[] = {{128, "Tavlin"}};

class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::AddStringTable(ui::kLanguageChinese, kChinese);
        ui::AddStringTable(ui::kLanguageEnglish, kEnglish);
    }
    void TearDown() override {
        ui::SetStringLanguage(ui::kLanguageEnglish);
        // A test's sink may hold a reference to its local variables, so it must not stay installed
        // after the test.
        ui::SetLogSink({});
    }
};

TEST_F(StringTableTest, TextsFollowTheLanguageAndFallBackToChinese) {
    ui::SetStringLanguage(ui::kLanguageChinese);
    EXPECT_EQ(ui::LoadString(128), "塔维林");
    ui::SetStringLanguage(ui::kLanguageEnglish);
    EXPECT_EQ(ui::LoadString(128), "Tavlin");
    EXPECT_EQ(ui::LoadString(9001), "只有中文");
    std::string text = "kept";
    EXPECT_FALSE(ui::LoadString(9002, text));
    EXPECT_EQ(text, "kept");
}

TEST_F(StringTableTest, LanguageComesFromTheLocale) {
    struct Case {
        const char* lang;
        uint16_t language;
    };
    const Case cases[] = {{"zh_CN.UTF-8", 2052}, {"zh_TW", 2052}, {"en_US.UTF-8", 1033}, {"C", 1033}};
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(ui::LanguageFromLocale(), c.language) << c.lang;
    }
    ::setenv("LC_ALL", "zh_CN", 1);
    // LANG is still "C" from the last case, so 2052 can only come from LC_ALL, which goes before
    // it.
    EXPECT_EQ(ui::LanguageFromLocale(), 2052);
    ::unsetenv("LC_ALL");
}

TEST_F(StringTableTest, FormatsCheckTheirArguments) {
    std::vector<std::string> errors;
    ui::SetLogSink([&](ui::LogLevel level, const std::string& text) {
        if (level == ui::LogLevel::Error) errors.push_back(text);
    });
    EXPECT_EQ(ui::FormatString("%02d:%02d", {1, 1}), "01:01");
    EXPECT_EQ(ui::FormatString("动作: %02d:%02d", {3, 45}), "动作: 03:45");
    EXPECT_EQ(ui::FormatString("%s has %d", {"anna", 2}), "anna has 2");
    EXPECT_EQ(ui::FormatString("%02d:%02d", {1}), std::nullopt);
    EXPECT_EQ(ui::FormatString("%02d", {1, 2}), std::nullopt);
    // One argument too few and one too many log an error each; the three good formats log none.
    EXPECT_EQ(errors.size(), 2U);
}

}  // namespace
