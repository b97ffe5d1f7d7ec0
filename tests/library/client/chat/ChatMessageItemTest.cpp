/*
 * Checks how one chat record becomes display text, coloured segments, plain text, history XML and
 * stored key-value pairs, and how the pairs become a record again. ChatMessageFactory makes the
 * records with a fixed clock, so expected times can be written out as text. Pieces, Text and Xml
 * turn a record's three outputs into plain strings for comparison. On the way back
 * CreateFromParams picks the class by the kind number and answers null for a kind it does not
 * know.
 */
#include "library/client/chat/ChatMessageItem.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "library/client/chat/ChatHistoryPage.h"
#include "library/client/net/ChatRecords.h"
#include "library/common/KeyValueParams.h"
#include "tests/library/client/chat/ChatTestSupport.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

using test::kNoon;

// The factory's clock: its records all get the time 2026-12-13 12:34:56.
int64_t Noon() { return kNoon; }

class ChatMessageItemTest : public test::ChatFixture {
protected:
    // A receiver of 0 means everybody and a chat type of 1 a private line. The signed-in member is
    // 7, so 8 and 9 are other people.
    static ServerChatInf Chat(int32_t from, int32_t to, int32_t chatType, const std::string& text,
                              int32_t animationId = 0, const std::string& animationName = "") {
        ServerChatInf chat;
        chat.fromUserId = from;
        chat.toUserId = to;
        chat.chatType = chatType;
        chat.text = text;
        chat.animationId = animationId;
        chat.animationName = animationName;
        return chat;
    }
    // Puts each segment's colour in brackets before its text, so that one comparison covers the
    // colours, the order and the places where segments are split.
    static std::string Pieces(const ChatMessageItem& record) {
        std::vector<ChatTextSegment> segments;
        record.ShowInMessageCtrl(segments);
        std::string out;
        for (const auto& segment : segments) out += "(" + std::to_string(segment.color) + ")" + segment.text;
        return out;
    }
    static std::string Text(const ChatMessageItem& record) {
        std::ostringstream out;
        record.WriteText(out);
        return out.str();
    }
    static std::string Xml(const ChatMessageItem& record) {
        TiXmlElement page("p");
        record.WriteXml(&page);
        TiXmlPrinter printer;
        // Stream printing leaves out line breaks and indentation, so the expected XML can be
        // written as one unbroken string.
        printer.SetStreamPrinting();
        page.Accept(&printer);
        return printer.Str();
    }

    ChatMessageFactory mFactory{&Noon};
};

// A private line between two others, 8 to 9, keeps its marks but has its text replaced by five
// stars, although "secret" has six letters. The same line to or from 7 is shown in full. An empty
// text stays empty, even between two others.
TEST_F(ChatMessageItemTest, DisplayTextsOfChatLines) {
    struct Case {
        ServerChatInf chat;
        std::string display;
    } cases[] = {
        {Chat(7, 0, 0, "hi"), "hi"},
        {Chat(8, 0, 0, "hi", 3, "wave"), "[wave]hi"},
        {Chat(8, 7, 1, "secret"), "[私聊]secret"},
        {Chat(7, 8, 1, "secret"), "[私聊]secret"},
        {Chat(8, 9, 1, "secret", 3, "wave"), "[私聊][wave]*****"},
        {Chat(8, 9, 1, "", 3, "wave"), "[私聊][wave]"},
        {Chat(8, 0, 0, ""), ""},
    };
    for (const Case& c : cases) {
        UserChatMsg record(c.chat, "bo", "", kNoon);
        EXPECT_EQ(record.GetDisplayText(), c.display) << c.chat.text;
    }
}

TEST_F(ChatMessageItemTest, TextsOfEachKind) {
    const std::string separator(120, '-');
    struct Case {
        std::unique_ptr<ChatMessageItem> record;
        int32_t lines;
        std::string pieces;
        std::string text;
        std::string xml;
    };
    // Text is escaped twice in the XML: the record turns "<" into "&lt;", and the XML printer then
    // turns its "&" into "&amp;", giving "&amp;lt;". The two leading blanks of a chat text become
    // "&nbsp;" and go the same way. Section type 1 is plain text, 2 the own member's heading, 3
    // another member's and 4 a system notice.
    Case cases[] = {
        {mFactory.CreateUserChatMsg(Chat(7, 0, 0, "a<b"), "ana", ""), 2,
         "(16711680)ana 12:34:56\n(0)a<b\n", "ana 12:34:56\n  a<b\n",
         "<p><line><section type=\"2\">ana</section><section type=\"2\">12:34:56</section></line>"
         "<line><section type=\"1\">&amp;nbsp;&amp;nbsp;a&amp;lt;b</section></line></p>"},
        {mFactory.CreateUserChatMsg(Chat(8, 0, 0, "yo"), "bo", ""), 2, "(16711680)bo 12:34:56\n(0)yo\n",
         "bo 12:34:56\n  yo\n",
         "<p><line><section type=\"3\">bo</section><section type=\"3\">12:34:56</section></line>"
         "<line><section type=\"1\">&amp;nbsp;&amp;nbsp;yo</section></line></p>"},
        {mFactory.CreateUserEnter(7, "ana"), 1, "(16711680)[系统消息]ana进入聊天 12:34:56\n",
         "[系统消息]ana进入聊天 12:34:56\n",
         "<p><line><section type=\"4\">[系统消息]</section><section type=\"4\">ana</section>"
         "<section type=\"4\">进入聊天</section><section type=\"4\">12:34:56</section></line></p>"},
        {mFactory.CreateUserLeave(8, "bo"), 1, "(16711680)[系统消息]bo退出聊天 12:34:56\n",
         "[系统消息]bo退出聊天 12:34:56\n",
         "<p><line><section type=\"4\">[系统消息]</section><section type=\"4\">bo</section>"
         "<section type=\"4\">退出聊天</section><section type=\"4\">12:34:56</section></line></p>"},
        {mFactory.CreateRoomCreate(), 2, "(0)2026-12-13 12:34:56" + separator + "\n",
         "2026-12-13 12:34:56\n" + separator + "\n",
         "<p><line><section type=\"1\">2026-12-13 12:34:56</section></line><line><section type=\"1\">" + separator +
             "</section></line></p>"},
        {mFactory.CreateRoomClear(), 2, "(0)" + separator + "\n", separator + "\n\n\n",
         "<p><line><section type=\"1\">" + separator + "</section></line><line /><line /></p>"},
        {mFactory.CreateDailyAlarm(), 4, "(16711680)[正点报时](0)2026-12-13 00:00:00\n",
         "\n[正点报时]2026-12-13 00:00:00\n\n",
         "<p><line /><line><section type=\"4\">[正点报时]</section><section type=\"4\">2026-12-13 "
         "00:00:00</section></line><line /></p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record->Type);
        // The daily marker keeps its moment of creation here as well, although its text shows
        // midnight of that day.
        EXPECT_EQ(c.record->Time, kNoon);
        EXPECT_EQ(c.record->GetLineCount(), c.lines);
        // The count is fixed for each kind and is not taken from the output: a room clear counts 2
        // lines but writes three line elements. Paging relies on this number.
        EXPECT_EQ(ChatMessageItem::LineCountOf(c.record->Type), c.lines);
        EXPECT_EQ(Pieces(*c.record), c.pieces);
        EXPECT_EQ(Text(*c.record), c.text);
        EXPECT_EQ(Xml(*c.record), c.xml);
    }
}

TEST_F(ChatMessageItemTest, NamesInHistoryPagesAreEscaped) {
    // The sender's name and the animation's name are both given as markup, since both come from
    // outside and end up on the page.
    auto line = mFactory.CreateUserChatMsg(Chat(8, 0, 0, "hi", 2, "<i>"), "<b>x</b>", "");
    auto enter = mFactory.CreateUserEnter(8, "<b>x</b>");
    EXPECT_NE(Xml(*line).find(">&amp;lt;b&amp;gt;x&amp;lt;/b&amp;gt;<"), std::string::npos) << Xml(*line);
    EXPECT_NE(Xml(*line).find("[&amp;lt;i&amp;gt;]hi"), std::string::npos) << Xml(*line);
    EXPECT_NE(Xml(*enter).find(">&amp;lt;b&amp;gt;x&amp;lt;/b&amp;gt;<"), std::string::npos) << Xml(*enter);
}

TEST_F(ChatMessageItemTest, ControlCharactersInNamesAndLinesLeaveAHistoryPageThatParses) {
    // The literal is split because a hex escape takes every hex digit that follows: "\x1bb" would
    // be read as one escape and not as \x1b and a "b".
    const std::string odd = std::string("a\x01") + "\x1b" + "b\x02";
    ChatHistoryPage history;
    ASSERT_TRUE(history.TryAdd(mFactory.CreateUserChatMsg(Chat(8, 0, 0, odd, 2, odd), odd, odd)));
    ASSERT_TRUE(history.TryAdd(mFactory.CreateUserEnter(8, odd)));
    std::string xml;
    history.WriteXml(1, 1, xml);
    TiXmlDocument document;
    document.Parse(xml.c_str());
    EXPECT_FALSE(document.Error()) << document.ErrorDesc() << "\n" << xml;
    // Each control character becomes one U+FFFD, the bytes EF BF BD, so the five characters stay
    // five and the letters keep their places.
    EXPECT_NE(xml.find("a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD"), std::string::npos) << xml;
    const test::TempFolder temp("tavlin_history");
    const std::string path = temp.Write("tavlin_history_page.xml", xml);
    // A second, separate XML parser judges the page too. The result is 0 only if xmllint is
    // installed and accepts the file.
    EXPECT_EQ(std::system(("xmllint --noout " + path + " 2>/dev/null").c_str()), 0) << xml;
}

TEST_F(ChatMessageItemTest, AStoredNameNeitherUtf8NorGbkReadsBackWithReplacementCharacters) {
    KeyValueParams params;
    params.SetString("Type", "3");
    params.SetString("Time", "5");
    params.SetString("UserId", "8");
    // Two FF bytes are valid in neither encoding; each is replaced on its own, which gives two
    // replacement characters.
    params.SetString("UserName", "bo\xFF\xFF");
    auto record = mFactory.CreateFromParams(3, params);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(dynamic_cast<UserLeave&>(*record).UserName, "bo\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(ChatMessageItemTest, ATimeLocalTimeRejectsGivesEmptyTexts) {
    // The year of this time does not fit the calendar fields, so the conversion fails. The text
    // line then ends with the blank that stands before the missing clock.
    UserEnter record(7, "ana", INT64_MAX);
    EXPECT_EQ(record.ClockText(), "");
    EXPECT_EQ(record.DateTimeText(), "");
    EXPECT_EQ(record.DateText(), "");
    EXPECT_EQ(Text(record), "[系统消息]ana进入聊天 \n");
}

TEST_F(ChatMessageItemTest, FactoryMakesRecordsOfKnownKindsOnly) {
    KeyValueParams params;
    params.Parse("Time=5;UserId=8;UserName= bo ", '=', ';', '\\');
    // The parsed string has no Type, so what GetInt answers for a missing key goes in as the kind
    // and must not produce a record.
    EXPECT_EQ(mFactory.CreateFromParams(params.GetInt("Type"), params), nullptr);
    EXPECT_EQ(mFactory.CreateFromParams(7, params), nullptr);
    EXPECT_EQ(mFactory.CreateFromParams(0, params), nullptr);
    for (int32_t kind : {0, 7, -1}) EXPECT_EQ(ChatMessageItem::LineCountOf(kind), 0) << kind;
    params.SetString("Type", "3");
    auto record = mFactory.CreateFromParams(3, params);
    ASSERT_NE(record, nullptr);
    auto* leave = dynamic_cast<UserLeave*>(record.get());
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(leave->Time, 5);
    EXPECT_EQ(leave->UserId, 8);
    // The blanks around " bo " are gone: stored values are trimmed on the way in.
    EXPECT_EQ(leave->UserName, "bo");
}

TEST_F(ChatMessageItemTest, ChatLineParamsRoundTrip) {
    auto record = mFactory.CreateUserChatMsg(Chat(8, 9, 1, "a=b;c", 4, "jump"), "bo", "cy");
    KeyValueParams params;
    // Type and Time are set by hand here, beside the fields that WriteParams adds.
    params.SetString("Type", "1");
    params.SetString("Time", std::to_string(record->Time));
    record->WriteParams(params);
    std::string keys;
    for (const auto& [key, value] : params.GetParams()) keys += key + " ";
    // The keys come out in alphabetical order, which is also the order of the fields in the stored
    // file.
    EXPECT_EQ(keys,
              "AnimationId AnimationName ChatType FromUserId FromUserName Message SendTime Time ToUserId ToUserName "
              "Type ");
    auto back = mFactory.CreateFromParams(1, params);
    auto* line = dynamic_cast<UserChatMsg*>(back.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->SendTime, kNoon);
    // The text holds both separators of the stored form. Here the values pass from map to map and
    // are never joined into one string, so this shows that the fields survive, not that they are
    // escaped.
    EXPECT_EQ(line->Message, "a=b;c");
    EXPECT_EQ(line->FromUserId, 8);
    EXPECT_EQ(line->FromUserName, "bo");
    EXPECT_EQ(line->ToUserId, 9);
    EXPECT_EQ(line->ToUserName, "cy");
    EXPECT_EQ(line->AnimationId, 4);
    EXPECT_EQ(line->AnimationName, "jump");
    EXPECT_EQ(line->ChatType, 1);
}

}  // namespace
}  // namespace tavlin
