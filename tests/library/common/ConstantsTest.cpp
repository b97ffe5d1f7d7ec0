/*
 * Checks the path builders, the default key words and the two expressions that recognise role
 * links. The link cases run through a small parser that first matches the whole text, then
 * collects the pairs into a sorted map and prints them as one line to compare.
 */
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <map>
#include <string>

#include "library/common/Constants.h"
#include "library/common/RoleLinkRegex.h"

namespace tavlin {
namespace {

TEST(ConstantsTest, MemberPathsNeedAFolder) {
    std::string out = "unchanged";
    // An empty folder must leave the output text as it was, not produce a path made of the file
    // name alone.
    MakeChatHistoryFolder("", out);
    MakeMovieScriptPath("", out);
    EXPECT_EQ(out, "unchanged");
    MakeChatHistoryFolder("/user_files/0/0/4/5/6/00456", out);
    EXPECT_EQ(out, "user_files/0/0/4/5/6/00456/ChatHistory");
    MakeMovieScriptPath("/user_files/0/0/4/5/6/00456", out);
    EXPECT_EQ(out, "user_files/0/0/4/5/6/00456/script.tvs");
}

TEST(ConstantsTest, SavedLoginKeyWordDefaultsToTheBuiltInWord) {
    EXPECT_EQ(std::string(kDefaultSavedLoginKeyWord).size(), 6u);
    EXPECT_EQ(GetSavedLoginKeyWord(), kDefaultSavedLoginKeyWord);
    EXPECT_EQ(std::string(kDefaultChatLogKeyWord).size(), 6u);
    EXPECT_EQ(GetChatLogKeyWord(), kDefaultChatLogKeyWord);
}

// The command and its parameters, or "-" when the text is not a command link.
std::string ParseLink(const std::string& url) {
    boost::smatch link;
    if (!boost::regex_match(url, link, RoleLinkRegex())) return "-";
    std::string result = link[1];
    std::map<std::string, std::string> params;
    // The first match has already vouched for the whole text, so this search may simply pick the
    // pairs out of it one after another.
    for (boost::sregex_iterator it(url.begin(), url.end(), RolePairRegex()), end; it != end; ++it) {
        auto trim = [](std::string s) {
            // For a text of blanks alone both searches give npos: the first erase empties it, and
            // npos + 1 wraps to 0 for the second.
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t") + 1);
            return s;
        };
        // Assignment lets the later of two equal keys win: "a=1&a=2" prints "a=2".
        params[trim((*it)[1])] = trim((*it)[2]);
    }
    for (const auto& [key, value] : params) result += " " + key + "=" + value;
    return result;
}

TEST(ConstantsTest, RoleLinkExpressions) {
    struct Case {
        const char* url;
        const char* parsed;
    } cases[] = {
        {"role://cmd/action=add&id=42", "cmd action=add id=42"},
        {"ROLE://refresh/", "refresh"},
        {"role://cmd/", "cmd"},
        {"role://cmd", "-"},
        {"role://x/a=1&b", "-"},
        {"role://x/a=1;b=2", "-"},
        {"role://cmd/a=1&a=2", "cmd a=2"},
        {"role://cmd/x=1&", "cmd x=1"},
        {"role://Go/ k = v_1 ", "Go k=v_1"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLink(c.url), c.parsed) << c.url;
}

}  // namespace
}  // namespace tavlin
