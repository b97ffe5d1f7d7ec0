/*
 * Checks KeyValueParams in both directions: Parse splits a text into pairs, and ToString writes
 * the pairs so that Parse reads the same ones back. The separators and the escape character are
 * arguments of each call, so the two calls must be given the same ones. The last test covers the
 * typed getters.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "library/common/KeyValueParams.h"

namespace tavlin {
namespace {

using Pairs = KeyValueParams::Map;

// One row of the parse table. When wellFormed is false, pairs holds what was read before the
// error, since Parse keeps it: a=1,,b=2 fails at the empty key but leaves a=1.
struct ParseCase {
    const char* text;
    bool wellFormed;
    Pairs pairs;
};

// With "=", "," and a backslash.
const ParseCase kParseCases[] = {
    {"host=a, port = 8 ", true, {{"host", "a"}, {"port", "8"}}},
    {"a", true, {{"a", ""}}},
    {"a,b=1", true, {{"a", ""}, {"b", "1"}}},
    {"a=1,,b=2", false, {{"a", "1"}}},
    {",a=1", false, {}},
    {"=1", false, {}},
    {"a=b=c", false, {}},
    {"a=\"b=c\"", true, {{"a", "b=c"}}},
    {"a=b\\=c", true, {{"a", "b=c"}}},
    {"p=x\\,y", true, {{"p", "x,y"}}},
    {"p=\"x,y", true, {{"p", "x,y"}}},
    {"a=b\\", true, {{"a", "b"}}},
    {"a=\"x\\\\y\"", true, {{"a", "x\\y"}}},
    {"a=\" x \"", true, {{"a", "x"}}},
    {"a=,b=2", true, {{"a", ""}, {"b", "2"}}},
    {"a=", true, {}},
    {"a=1, ", true, {{"a", "1"}}},
    {"\"k,1\"=v", true, {{"k,1", "v"}}},
    {"a=\"x\\", true, {{"a", "x\""}}},
    {"a=1,a=2", true, {{"a", "2"}}},
    {"a,,b", false, {{"a", ""}}},
    {"", true, {}},
    {" =1", false, {}},
    {"a= 1 =2", false, {}},
    {"a=1,  b  ", true, {{"a", "1"}, {"b", ""}}},
    {"a=  ", true, {{"a", ""}}},
    {" , a", false, {}},
    {"a=1,", true, {{"a", "1"}}},
    {"a=1,b=,c", true, {{"a", "1"}, {"b", ""}, {"c", ""}}},
    {"a=\"1\", b = 2 ", true, {{"a", "1"}, {"b", "2"}}},
};

TEST(KeyValueParamsTest, ParseTable) {
    // A repeated key takes the last value, and blanks are trimmed even inside quotes. An empty
    // value depends on its place: a=,b=2 stores an empty a, while a= at the very end stores
    // nothing.
    for (const ParseCase& c : kParseCases) {
        KeyValueParams params;
        EXPECT_EQ(params.Parse(c.text, '=', ',', '\\'), c.wellFormed) << c.text;
        EXPECT_EQ(params.GetParams(), c.pairs) << c.text;
    }
}

TEST(KeyValueParamsTest, ParseAddsToExistingPairsAndStopsAtAZeroByte) {
    KeyValueParams params;
    params.SetString("keep", "1");
    // The length 11 is given because a view made from the bare literal would itself end at the
    // zero byte. Parse stops there, drops c=3 and still reports success.
    EXPECT_TRUE(params.Parse(std::string_view("a=1;b=2\0c=3", 11), '=', ';', '\\'));
    EXPECT_EQ(params.GetParams(), (Pairs{{"a", "1"}, {"b", "2"}, {"keep", "1"}}));
}

TEST(KeyValueParamsTest, ToStringEscapesTheEscapeFirst) {
    KeyValueParams params;
    params.SetString("b", "x,y\\z");
    params.SetString("a", "1=2");
    params.SetString("c", "he said \"hi\" ");
    params.SetString("z", "");  // a bare key
    std::string text;
    params.ToString(text, '=', ',', '\\');
    // Escaping the comma first would double the backslash put before it. The final blank of c is
    // escaped because Parse would trim it, and z has no equals sign because z= at the end would
    // read back as no pair.
    EXPECT_EQ(text, "a=1\\=2,b=x\\,y\\\\z,c=he said \\\"hi\\\"\\ ,z");

    KeyValueParams back;
    EXPECT_TRUE(back.Parse(text, '=', ',', '\\'));
    EXPECT_EQ(back.GetParams(), params.GetParams());

    KeyValueParams empty;
    text = "stale";
    empty.ToString(text, '=', ';', '\\');
    EXPECT_EQ(text, "");
}

TEST(KeyValueParamsTest, EveryValueReadsBack) {
    const Pairs pairs = {
        {"quote", "he said \"hi\""},
        {"lone", "\""},
        {"blanks", "  both ends\t"},
        {"only", "   "},
        {"inner", "a b"},
        {"separators", "k=v,w;x"},
        {"escape", "end\\"},
        {" key ", "v"},
        {"empty", ""},
        {"z", ""},
    };
    // The separators value holds both delimiters, so in each run one of them is an ordinary
    // character. The keys empty and z put an empty value in the middle and at the end.
    for (char delimiter : {',', ';'}) {
        KeyValueParams params;
        for (const auto& [key, value] : pairs) params.SetString(key, value);
        std::string text;
        params.ToString(text, '=', delimiter, '\\');
        KeyValueParams back;
        EXPECT_TRUE(back.Parse(text, '=', delimiter, '\\')) << text;
        EXPECT_EQ(back.GetParams(), pairs) << text;
    }
}

TEST(KeyValueParamsTest, TypedValues) {
    KeyValueParams params;
    params.SetString("n", "12abc");
    params.SetInt("m", -7);
    EXPECT_EQ(params.GetInt("n"), 12);
    EXPECT_EQ(params.GetInt("m"), -7);
    EXPECT_EQ(params.GetString("m"), "-7");
    EXPECT_EQ(params.GetInt("missing"), 0);
    // Compares addresses: two objects return the same empty string for a missing key, so the
    // reference does not depend on either object.
    EXPECT_EQ(&params.GetString("missing"), &KeyValueParams().GetString("other"));
    EXPECT_EQ(params.GetString("N"), "");
}

}  // namespace
}  // namespace tavlin
