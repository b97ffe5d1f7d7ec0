/*
 * Checks how CommandLine turns an argument array into a map of options: which words become keys,
 * which become values, and what remains when a value is missing or a key repeats. The first array
 * entry counts as the program name, so the helper puts one in front of the words of a case and
 * hands back the resulting map for comparison.
 */
#include "library/common/CommandLine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Options = std::map<std::string, std::string>;

Options Parse(std::vector<const char*> args, bool keepDashes = false) {
    args.insert(args.begin(), "tavlin");
    tavlin::CommandLine commandLine(static_cast<int>(args.size()), args.data(), keepDashes);
    EXPECT_EQ(commandLine.GetProgram(), "tavlin");
    return commandLine.GetOptions();
}

TEST(CommandLine, ParsesTheCases) {
    struct Case {
        std::vector<const char*> args;
        bool keepDashes;
        Options expected;
    };
    // A word starting with a dash is not taken as a value: in "--a --b v" a stays empty and b gets
    // v. A repeated key replaces the earlier value, even with empty text.
    const Case cases[] = {
        {{"--host", "10.0.0.1", "--port", "8000"}, false, {{"host", "10.0.0.1"}, {"port", "8000"}}},
        {{"--a", "--b", "v"}, false, {{"a", ""}, {"b", "v"}}},
        {{"-x", "v"}, false, {{"x", "v"}}},
        {{"--k", "1", "--k", "2"}, false, {{"k", "2"}}},
        {{"--k", "1", "--k"}, false, {{"k", ""}}},
        {{"lonely", "--k", "v", "extra"}, false, {{"lonely", ""}, {"k", "v"}, {"extra", ""}}},
        {{"--params", "\"a=1,b=2\""}, false, {{"params", "a=1,b=2"}}},
        {{"--q", "\""}, false, {{"q", ""}}},
        {{"--host", "h", "-p", "1"}, true, {{"--host", "h"}, {"-p", "1"}}},
        {{}, false, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.args, c.keepDashes), c.expected);
}

TEST(CommandLine, MissingOptionGivesSharedEmptyText) {
    const char* args[] = {"tavlin", "--action", "3"};
    tavlin::CommandLine commandLine(3, args, false);
    EXPECT_TRUE(commandLine.HasOption("action"));
    EXPECT_EQ(commandLine.GetOption("action"), "3");
    EXPECT_FALSE(commandLine.HasOption("params"));
    EXPECT_EQ(&commandLine.GetOption("params"), &commandLine.GetOption("uid"));
    EXPECT_EQ(commandLine.GetOption("params"), "");
    // A count of 1 covers just the program name, so parsing again must drop what the constructor
    // had read.
    commandLine.Parse(1, args, false);
    EXPECT_FALSE(commandLine.HasOption("action"));
}

}  // namespace
