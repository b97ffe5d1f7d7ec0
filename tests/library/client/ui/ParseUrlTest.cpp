/*
 * Checks which links count as role commands: ParseUrl must split a good one into a command and a
 * map of pairs, and must turn down a bad one with both outputs emptied.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "library/client/ui/NavigateStrategyBase.h"
#include "library/common/Logger.h"
#include "tests/library/common/LogCapture.h"

namespace {

using Params = std::map<std::string, std::string>;
using tavlin::NavigateStrategyBase;

TEST(ParseUrlTest, CommandLinksGiveTheirCommandAndTrimmedPairs) {
    struct Case {
        const char* url;
        const char* command;
        Params params;
    };
    // The scheme matches in either case, but the command keeps its own. Spaces round names and
    // values are trimmed, a repeated name keeps its last value, and a closing ampersand is
    // allowed.
    const Case cases[] = {
        {"role://cmd/action=add&id=42", "cmd", {{"action", "add"}, {"id", "42"}}},
        {"ROLE://refresh/", "refresh", {}},
        {"role://cmd/", "cmd", {}},
        {"Role://Cmd/ a = b ", "Cmd", {{"a", "b"}}},
        {"role://cmd/a=1&a=2", "cmd", {{"a", "2"}}},
        {"role://cmd/x=1&", "cmd", {{"x", "1"}}},
    };
    for (const Case& c : cases) {
        // Old values go in first, so that anything left over from them would show.
        std::string command = "old";
        Params params{{"old", "1"}};
        EXPECT_TRUE(NavigateStrategyBase::ParseUrl(c.url, command, params)) << c.url;
        EXPECT_EQ(command, c.command) << c.url;
        EXPECT_EQ(params, c.params) << c.url;
    }
}

TEST(ParseUrlTest, OtherUrlsAreNoCommandsAndLeaveBothEmpty) {
    // Among the causes are a missing slash after the command, a pair without an equals sign, a
    // scheme that is not at the start, and an empty command.
    for (const char* url : {"role://cmd", "role://x/a=1&b", "role://x/a=1;b=2", "role://x/a-b=1", "role://x/a=1.5",
                            "role://x/a=%20", "http://host/role://x/a=1", "", "role:///a=1"}) {
        std::string command = "old";
        Params params{{"old", "1"}};
        EXPECT_FALSE(NavigateStrategyBase::ParseUrl(url, command, params)) << url;
        EXPECT_TRUE(command.empty()) << url;
        EXPECT_TRUE(params.empty()) << url;
    }
    std::string command;
    Params params;
    EXPECT_FALSE(NavigateStrategyBase::ParseUrl(nullptr, command, params));
}

TEST(ParseUrlTest, AMatchThatGrowsTooComplexIsNoCommand) {
    // Each pair may end before either line break: the ways to fail double with every pair.
    std::string url = "role://x/";
    for (int i = 0; i < 60; ++i) url += "a=b\n\n";
    // The last character fits no pair, so the match can fail only after the pairs before it were
    // tried.
    url += "!";
    tavlin::test::LogCapture log;
    std::string command;
    Params params;
    EXPECT_FALSE(NavigateStrategyBase::ParseUrl(url.c_str(), command, params));
    EXPECT_TRUE(params.empty());
    EXPECT_TRUE(log.Has(tavlin::LogLevel::Error, "link not parsed"));
}

}  // namespace
