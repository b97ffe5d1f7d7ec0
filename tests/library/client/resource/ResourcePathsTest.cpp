/*
 * Checks the plain helpers for resource names, paths and date stamps, which need neither a manager
 * nor a file.
 */
#include <gtest/gtest.h>

#include "library/client/resource/ResourceLoader.h"
#include "library/client/resource/ResourcePaths.h"

namespace tavlin::test {
namespace {

TEST(ResourcePathsTest, SafeNamesStayUnderTheirFolder) {
    // Parts between slashes are judged whole, so "...ini" passes while ".." does not. Backslashes
    // are refused here, so a name has to go through NormalizeResourceName before this test.
    const std::pair<const char*, bool> cases[] = {
        {"hat.ini", true}, {"sub/hat_01.x", true}, {"", false},      {"/etc/passwd", false},
        {"../a", false},   {"a/../b", false},      {"a/./b", false}, {"a//b", false},
        {"a/", false},     {"c:a.ini", false},     {"a\tb", false},  {"a\x7f", false},
        {"a\\b", false},   {"..", false},          {"...ini", true}, {"\xe5\xb8\xbd.ini", true},
    };
    for (const auto& [name, safe] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IsSafeResourceName(name), safe);
    }
    EXPECT_EQ(NormalizeResourceName("a\\b\\c.x"), "a/b/c.x");
}

TEST(ResourcePathsTest, TheNameOfAPathIsItsLastPart) {
    EXPECT_EQ(NameAfterLastSlash("res/bone/hat_01.x"), "hat_01.x");
    EXPECT_EQ(NameAfterLastSlash("plain"), "plain");
}

// Digits are read at fixed places and the separators are not compared, so "T" or "-" may stand
// between them. Month 13 and hour 24 are out of range.
TEST(DateStampTest, ReadsFixedPlacesAndRefusesMalformedStamps) {
    long long seconds = 0;
    EXPECT_TRUE(ParseDateStamp("2009-03-04 05:06:07", seconds));
    EXPECT_TRUE(ParseDateStamp("2009/03/04T05-06-07", seconds));
    for (const char* bad :
         {"2009-03-04", "2009-13-04 05:06:07", "20x9-03-04 05:06:07", "2009-03-04 24:00:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseDateStamp(bad, seconds));
    }
}

}  // namespace
}  // namespace tavlin::test
