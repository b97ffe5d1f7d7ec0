/*
 * Lays out small pages with a made-up text measure and compares the places, fields and styles that
 * come out. Lay joins the tokenizer and the layout, while Places and Fields turn the result into
 * short strings that are easy to compare. Because FakeMeasure uses fixed widths, the expected
 * coordinates can be worked out by hand and do not depend on installed fonts. The last test checks
 * colour parsing and the upper bounds on sizes, runs and fields.
 */
#include "platform/web/HtmlLayout.h"

#include <gtest/gtest.h>

namespace {

// An ASCII character is 6 pixels wide (bold: 7), another character twice that; ascent 10 and
// descent 2 at 12 px, scaled with the size.
web::TextExtent FakeMeasure(const std::string& text, const web::TextStyle& style) {
    int32_t units = 0;
    // Counts UTF-8 characters by their first byte: ASCII is 1 unit, a lead byte from 0xC0 up is 2,
    // and the continuation bytes between them add nothing. A three-byte Chinese character is thus
    // 2 units, or 12 pixels when not bold.
    for (unsigned char c : text) units += c < 0x80 ? 1 : c >= 0xC0 ? 2 : 0;
    return {units * (style.bold ? 7 : 6), style.sizePx * 10 / 12, style.sizePx * 2 / 12};
}

web::PageLayout Lay(const std::string& html, int32_t width = 400) {
    return web::LayOutHtml(web::TokenizeHtml(html), width, FakeMeasure);
}

// "text@x,y" for each run.
std::vector<std::string> Places(const web::PageLayout& page) {
    std::vector<std::string> places;
    for (const web::TextRun& run : page.runs)
        places.push_back(run.text + "@" + std::to_string(run.x) + "," + std::to_string(run.y));
    return places;
}

using P = std::vector<std::string>;

TEST(HtmlLayout, PlacesAndWrapsText) {
    struct Case {
        std::string html;
        P places;
    };
    // At the default size a line is 10 + 2 = 12 pixels high. In the 50 px box "aaaa bbbb" would
    // need 9 * 6 = 54, so each word gets its own line; in the 30 px box break-all fits exactly 5
    // letters, and without it the long word overflows unbroken. An empty line from a second <br>
    // still takes 12 pixels, and a paragraph starts 6 below the line before it. Mixed sizes share
    // a baseline: ascent 20 next to ascent 10 puts the small text at y 10.
    const Case cases[] = {
        {"  one   two\nthree ", {"one two three@0,0"}},
        {"one<br>two<br><br>x", {"one@0,0", "two@0,12", "x@0,36"}},
        {"<div style=\"width:50px\">aaaa bbbb cccc</div>", {"aaaa@0,0", "bbbb@0,12", "cccc@0,24"}},
        {"<div style='width: 30px; word-break: break-all'>abcdefgh</div>", {"abcde@0,0", "fgh@0,12"}},
        {"<div style='width:30px'>abcdefgh</div>", {"abcdefgh@0,0"}},
        {"<span style='width:24px'>积分不足</span>", {"积分@0,0", "不足@0,12"}},
        {"a<p>b</p>c", {"a@0,0", "b@0,18", "c@0,30"}},
        {"<table><tr><td>x</td></tr><tr><td>y</td></tr></table>", {"x@0,0", "y@0,12"}},
        {"<title>T</title><script>s</script>body", {"body@0,0"}},
        {"<b>bold</b>thin", {"bold@0,0", "thin@28,0"}},
        {"<span style='font-size:24px'>B</span>s", {"B@0,0", "s@6,10"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Places(Lay(c.html)), c.places) << c.html;
}

// "kind@x,y widthxheight text" for each form field.
std::vector<std::string> Fields(const web::PageLayout& page) {
    std::vector<std::string> fields;
    for (const web::FormField& f : page.fields) {
        // The letter is picked by the numeric value of the kind, so the string must follow the
        // order of its values: text, password, checkbox, button.
        fields.push_back(std::string(1, "TPCB"[f.kind]) + "@" + std::to_string(f.x) + "," + std::to_string(f.y) + " " +
                         std::to_string(f.width) + "x" + std::to_string(f.height) + " " + f.text + (f.checked ? "+" : ""));
    }
    return fields;
}

TEST(HtmlLayout, PlacesFormFieldsInTheirLines) {
    struct Case {
        std::string html;
        P fields;
        P places;
    };
    // The "a" is 6 wide, so the field starts at 6 and "b" at 6 + 150 = 156. "Go" is 12 wide and
    // its button 36, so 24 is added around the label. Two 150 px fields do not fit in 200, so the
    // second moves down by the field height of 20. A hidden field takes no room, and a span with a
    // width keeps it: "ab" needs 12, yet "c" starts at 50.
    const Case cases[] = {
        {"a<input value=v>b", {"T@6,0 150x20 v"}, {"a@0,4", "b@156,4"}},
        {"<input type=password value=pw style='width:40px'>", {"P@0,0 40x20 pw"}, {}},
        {"<input type=checkbox checked>c", {"C@0,0 13x13 +"}, {"c@16,3"}},
        {"<input type=submit value=Go>", {"B@0,0 36x20 Go"}, {}},
        {"<input type=hidden value=x>y", {}, {"y@0,0"}},
        {"<div style='width:200px'><input><input></div>x", {"T@0,0 150x20 ", "T@0,20 150x20 "}, {"x@0,40"}},
        {"<div style='margin-left:30px'>x<br>y</div>z", {}, {"x@30,0", "y@30,12", "z@0,24"}},
        {"<span style='width:50px'>ab</span>c", {}, {"ab@0,0", "c@50,0"}},
    };
    for (const Case& c : cases) {
        const web::PageLayout page = Lay(c.html);
        EXPECT_EQ(Fields(page), c.fields) << c.html;
        EXPECT_EQ(Places(page), c.places) << c.html;
    }
    const web::FormField button =
        Lay("<input type=button value=Go style='background:#3D9BE0;color:#FFFFFF'>").fields.at(0);
    // Colours are held as COLORREF, with red in the lowest byte, so #3D9BE0 becomes 0xE09B3D.
    EXPECT_EQ(button.fill, 0xE09B3Du);
    EXPECT_EQ(button.style.color, 0xFFFFFFu);
}

TEST(HtmlLayout, StylesOfTheSubset) {
    const web::PageLayout page =
        Lay("<body bgcolor=#102030 background='bg.png'><font color=#FF0000>r</font>"
            "<span style=\"color:#00ff00;font-family:'Tahoma', serif;font-size:20px;font-weight:700;"
            "filter:progid:DXImageTransform.Microsoft.Glow(Color=#FFFF00,Strength=1)\">g</span>"
            "<a href='next.html'>l</a><strong>s</strong><div style='font-weight:normal;color:blue'>d</div>");
    EXPECT_EQ(page.background, 0x302010u);
    EXPECT_EQ(page.backgroundPicture, "bg.png");
    // One run for each styled piece: r, g, l, s and d, in page order; the indexes below depend on
    // it.
    ASSERT_EQ(page.runs.size(), 5u);
    EXPECT_EQ(page.runs[0].style.color, 0x0000FFu);
    const web::TextStyle& g = page.runs[1].style;
    EXPECT_EQ(g.color, 0x00FF00u);
    // Of the font list only the first name is kept, without its quotes.
    EXPECT_EQ(g.face, "Tahoma");
    EXPECT_EQ(g.sizePx, 20);
    EXPECT_TRUE(g.bold);
    EXPECT_EQ(g.glow, 0x00FFFFu);
    EXPECT_EQ(page.runs[2].style.color, web::kLinkColor);
    EXPECT_EQ(page.runs[2].style.href, "next.html");
    EXPECT_TRUE(page.runs[3].style.bold);
    EXPECT_FALSE(page.runs[4].style.bold);
    EXPECT_EQ(page.runs[4].style.color, 0xFF0000u);
}

TEST(HtmlLayout, ColoursAndBounds) {
    EXPECT_EQ(web::ParseHtmlColor("#F00"), 0x0000FFu);
    EXPECT_EQ(web::ParseHtmlColor("00FF00"), 0x00FF00u);
    EXPECT_EQ(web::ParseHtmlColor("Red"), 0x0000FFu);
    // With eight digits the first two are left out of the colour: 00 is dropped and ff8000 becomes
    // 0x0080FF.
    EXPECT_EQ(web::ParseHtmlColor("#00ff8000"), 0x0080FFu);
    // The glow is set on the table and read from text in a span inside it, so it must be
    // inherited. The property name is in capitals and the arguments are parted by a space, not a
    // comma.
    EXPECT_EQ(Lay("<table style='FILTER: glow(color=#00ffff00 direction=6)'><span>x</span></table>").runs[0].style.glow,
              0x00FFFFu);
    EXPECT_EQ(web::ParseHtmlColor("#12345"), std::nullopt);
    EXPECT_EQ(web::ParseHtmlColor("#1234567"), std::nullopt);
    // Six characters long, but the sign is not a hex digit; a lenient number parser would accept
    // it.
    EXPECT_EQ(web::ParseHtmlColor("#-12345"), std::nullopt);
    EXPECT_EQ(Lay("<span style='font-size:99999px'>x</span>").runs[0].style.sizePx, 200);

    std::string deep;
    // Thousands of open tags that are never closed must neither exhaust the stack nor lose the
    // text inside them.
    for (int i = 0; i < 5000; ++i) deep += "<span>";
    EXPECT_EQ(Lay(deep + "x").runs.size(), 1u);
    std::string many;
    // Five more than the limit, so the equality below shows that the surplus is dropped and the
    // rest kept. Fields are held to the same limit as runs.
    for (size_t i = 0; i < web::kMaxLayoutRuns + 5; ++i) many += "x<br>";
    EXPECT_EQ(Lay(many).runs.size(), web::kMaxLayoutRuns);
    std::string fields;
    for (size_t i = 0; i < web::kMaxLayoutRuns + 5; ++i) fields += "<input type=checkbox>";
    EXPECT_EQ(Lay(fields).fields.size(), web::kMaxLayoutRuns);
}

}  // namespace
