/*
 * Checks the property map that GlobalProperties takes from one section of an INI file, its typed
 * reads, and the table of section words in ConfigSectionType. The fixture writes a small file for
 * each test, which is loaded through IniConfig. A log capture separates a default given for an
 * absent key, which is silent, from one given after a failed conversion, which logs an error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/common/ConfigSectionType.h"
#include "library/common/GlobalProperties.h"
#include "library/common/IniConfig.h"
#include "tests/library/common/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

class GlobalPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a test loads it.
        std::ofstream(mPath) << "[ConstOption]\n"
                                "use_check_sum=true\n"
                                "use_check_date=0\n"
                                "resource_texture_cache_num=12\n"
                                "gif_bk_color= 3\n"
                                "Signed=-4\n"
                                "plus=+8\n"
                                "ratio=0.5\n"
                                "flag=1\n"
                                "[UIOption]\n"
                                "other=1\n";
    }
    // Must stay declared before mPath, whose initializer asks this folder for the file's path.
    test::TempFolder mTemp{"tavlin_props"};
    std::filesystem::path mPath = mTemp.File("props.ini");
};

TEST_F(GlobalPropertiesTest, HoldsEveryKeyOfTheConstSection) {
    IniConfig ini(mPath.string());
    GlobalProperties props(ini);
    // ConstOption has eight keys in the file. The key of UIOption, the section after it, must not
    // slip in.
    EXPECT_EQ(props.GetProperties().size(), 8u);
    EXPECT_EQ(props.GetProperties().count("other"), 0u);
    EXPECT_EQ(props.GetProperties().at("gif_bk_color"), "3");  // the store trims blanks
}

TEST_F(GlobalPropertiesTest, TypedReads) {
    test::LogCapture log;
    IniConfig ini(mPath.string());
    GlobalProperties props(ini);
    EXPECT_EQ(props.Get<int32_t>("resource_texture_cache_num", 5), 12);
    EXPECT_EQ(props.Get<int32_t>("resource_imagenode_cache_num", 40), 40);
    EXPECT_EQ(props.Get<int32_t>("Signed", 0), -4);
    EXPECT_EQ(props.Get<int32_t>("plus", 0), 8);
    EXPECT_EQ(props.Get<int32_t>("gif_bk_color", 1), 3);
    // The default is the opposite of the stored value, so the result can only come from the file.
    EXPECT_FALSE(props.Get<bool>("use_check_date", true));
    EXPECT_TRUE(props.Get<bool>("flag", false));
    EXPECT_FLOAT_EQ(props.Get<float>("ratio", 0.0f), 0.5f);
    EXPECT_EQ(props.Get<int32_t>("signed", 9), 9);  // keys compare exactly
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(GlobalPropertiesTest, FailedConversionsLogAndGiveTheDefault) {
    test::LogCapture log;
    IniConfig ini(mPath.string());
    GlobalProperties props(ini);
    // The stored word "true" does not convert to bool, which takes 1 or 0. The call still returns
    // true, but that is the default, and only the log line tells the difference.
    EXPECT_TRUE(props.Get<bool>("use_check_sum", true));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text, "can't convert truetobool");
    EXPECT_EQ(log.Lines()[0].function, "tavlin::GlobalProperties::TryGet(): ");

    int32_t value = 0;
    EXPECT_FALSE(props.TryGet("ratio", value));
    EXPECT_TRUE(log.Has(LogLevel::Error, "can't convert 0.5toint"));
    bool flag = false;
    // Conversion to bool is no test for non-zero: 12 is refused just as a word is.
    EXPECT_FALSE(props.TryGet("resource_texture_cache_num", flag));
    const size_t lines = log.Lines().size();
    // TryGet returns false for an absent key as well, so a caller can't tell from the result alone
    // whether the key was missing or its text unusable.
    EXPECT_FALSE(props.TryGet("missing", value));  // an absent key is no conversion fault
    EXPECT_EQ(log.Lines().size(), lines);
}

TEST(ConfigSectionTypeTest, WordsAndValues) {
    test::LogCapture log;
    ConfigSectionType types;
    EXPECT_EQ(types.GetType("Camera"), 6);
    EXPECT_EQ(types.GetType("Bone"), 0);
    EXPECT_EQ(types.GetString(3), "Texture");
    EXPECT_TRUE(log.Lines().empty());

    // Words compare exactly: "Bone" is type 0, while "bone" is unknown, gives 7 and logs. Callers
    // get a number either way and no separate sign of failure.
    EXPECT_EQ(types.GetType("bone"), 7);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "Not this String");
    EXPECT_EQ(log.Lines()[0].function, "tavlin::ConfigSectionType::GetType(): ");
    EXPECT_EQ(types.GetString(9), "");
    EXPECT_EQ(log.Lines()[1].function, "tavlin::ConfigSectionType::GetString(): ");

    types.AddType(3, "Other");
    types.AddType(8, "Sound");
    // Number 3 was already taken, so adding "Other" under it changed nothing, while the free
    // number 8 accepted its word.
    EXPECT_EQ(types.GetString(3), "Texture");
    EXPECT_EQ(types.GetType("Sound"), 8);
}

}  // namespace
}  // namespace tavlin
