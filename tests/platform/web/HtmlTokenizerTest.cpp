/*
 * Turns markup into tokens and compares them as short strings, with the stress on input that is
 * broken or cut off. Lines writes each token as one string, so a case can list its tokens in
 * order. The second test feeds more than the limits allow and checks that the result stops exactly
 * at them.
 */
#include "platform/web/HtmlTokenizer.h"

#include <gtest/gtest.h>

namespace {

// Tokens as one line each: "T:text", "S:name a=v", "E:name".
std::vector<std::string> Lines(std::string_view html) {
    std::vector<std::string> lines;
    for (const web::HtmlToken& token : web::TokenizeHtml(html)) {
        if (token.kind == web::HtmlToken::Text) {
            lines.push_back("T:" + token.text);
        } else if (token.kind == web::HtmlToken::EndTag) {
            lines.push_back("E:" + token.name);
        } else {
            std::string line = "S:" + token.name;
            // An attribute without a value still prints its equals sign, as in "x=".
            for (const auto& [name, value] : token.attributes) line += " " + name + "=" + value;
            lines.push_back(line);
        }
    }
    return lines;
}

using L = std::vector<std::string>;

TEST(HtmlTokenizer, ReadsTolerantly) {
    struct Case {
        const char* html;
        L tokens;
    };
    // Names come out in lower case while values keep theirs. A "<" that does not begin a tag stays
    // text, as in "<3". An unknown reference such as &bogus; is left as written, while &#0;
    // becomes U+FFFD. What stands inside script and style is dropped, so "</b>" in a script string
    // makes no token; without a closing tag the rest of the input goes with it.
    const Case cases[] = {
        {"<b>Loading</b> 积分不足", {"S:b", "T:Loading", "E:b", "T: 积分不足"}},
        {"a &amp; b &lt;&#21152;&#x4E00;&nbsp;&bogus; &#0;", {"T:a & b <加一\u00a0&bogus; \uFFFD"}},
        {"<FONT Color=#FF0000 face='Sim Sun'>x", {"S:font color=#FF0000 face=Sim Sun", "T:x"}},
        {"<a href=\"p.html?a=1&amp;b=2\">", {"S:a href=p.html?a=1&b=2"}},
        {"1 < 2 <3 </ x", {"T:1 < 2 <3 </ x"}},
        {"<!-- <b>not</b> -->t<!doctype html><?x?>", {"T:t"}},
        {"<script>if (a<b) alert('</b>')</script>after", {"S:script", "E:script", "T:after"}},
        {"<style>b{}</STYLE>x<script>never closed", {"S:style", "E:style", "T:x", "S:script"}},
        {"<br/><p><unknown-tag x>y", {"S:br", "S:p", "S:unknown-tag x=", "T:y"}},
        {"<b", {"S:b"}},
        {"<a href='unterminated>text", {"S:a href=unterminated>text"}},
        {"<!-- open", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.html), c.tokens) << c.html;
}

TEST(HtmlTokenizer, BoundsAttributesAndTokens) {
    std::string tag = "<p";
    // The names a0 to a99 are all different, so attributes are lost to the limit and not to
    // duplicate handling.
    for (int i = 0; i < 100; ++i) tag += " a" + std::to_string(i) + "=1";
    EXPECT_EQ(web::TokenizeHtml(tag + ">")[0].attributes.size(), web::kMaxHtmlAttributes);
    std::string many;
    for (size_t i = 0; i < web::kMaxHtmlTokens + 10; ++i) many += "<b>";
    EXPECT_EQ(web::TokenizeHtml(many).size(), web::kMaxHtmlTokens);
    // Text full of '&' is read in one pass.
    EXPECT_EQ(web::DecodeCharacterReferences(std::string(1 << 20, '&')).size(), 1u << 20);
}

}  // namespace
