/*
 * Checks the text of log lines and the path from the Logger to its appenders. The Outputer tests
 * call Format directly on a subclass with a fixed thread id and clock, so whole lines can be
 * compared. The Logger test sends messages through a real log file and a recording appender, and
 * the last tests cover the helpers that build values and function names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "library/common/Logger.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

// Replaces the two sources that vary between runs. The rest of the line comes from the inherited
// Format.
class FixedOutputer : public Outputer {
public:
    uint64_t threadId = 4711;

protected:
    uint64_t CurrentThreadId() override { return threadId; }
    LocalTime CurrentLocalTime() override {
        LocalTime t;
        t.calendar.tm_year = 109;  // 2009
        // tm_mon counts from 0, so 11 is December, and the date prints as 091211: year, month,
        // day.
        t.calendar.tm_mon = 11;
        t.calendar.tm_mday = 11;
        t.calendar.tm_hour = 18;
        t.calendar.tm_min = 5;
        t.calendar.tm_sec = 9;
        t.milliseconds = 42;
        return t;
    }
};

class RecordingAppender : public Appender {
public:
    // Copies the text, because a view need not stay valid after the call.
    void Write(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

TEST(OutputerTest, FileAndDebuggerLineLayouts) {
    FixedOutputer file;
    file.mPositionFirst = false;
    std::string line;
    file.Format(line, LogLevel::Notice, "pos is end ", "tavlin::ByteBuff::SetReadPos(): ", "buff.cpp", 146);
    // The thread id is padded to five digits and the level word to six characters. With
    // mPositionFirst off, the line number comes last as L:146; the second outputer keeps the
    // default and starts with a.cpp(7) instead.
    EXPECT_EQ(line, "04711 091211 18:05:09.042 NOTICE tavlin::ByteBuff::SetReadPos(): pos is end L:146\n");

    FixedOutputer debug;
    line.clear();
    debug.Format(line, LogLevel::Error, "x=1 ", "f(): ", "a.cpp", 7);
    EXPECT_EQ(line, "a.cpp(7): 04711 091211 18:05:09.042 ERROR  f(): x=1 \n");
}

TEST(OutputerTest, ControlCharactersCannotStartALine) {
    FixedOutputer file;
    file.mPositionFirst = false;
    file.mShowPosition = false;
    std::string line;
    file.Format(line, LogLevel::Notice, "params=a\n04711 091211 18:05:09.042 ERROR forged\r\x1b[2J\tz ",
                "f(): ", "a.cpp", 1);
    // The line break, carriage return and escape character are written out as visible text, so one
    // call stays one line even when the message looks like a further entry. A tab is kept.
    EXPECT_EQ(line,
              "04711 091211 18:05:09.042 NOTICE f(): params=a\\n04711 091211 18:05:09.042 ERROR "
              "forged\\r\\x1b[2J\tz \n");
}

TEST(OutputerTest, LevelWordsAndWideThreadIds) {
    FixedOutputer out;
    out.mShowPosition = false;
    out.threadId = 1234567;
    struct Case {
        int32_t level;
        const char* expected;
    } cases[] = {
        {LogLevel::Info, "1234567 091211 18:05:09.042 INFO   f(): \n"},
        {LogLevel::Debug, "1234567 091211 18:05:09.042 DEBUG  f(): \n"},
        {LogLevel::Func, "1234567 091211 18:05:09.042 FUNC   f(): \n"},
        {5, "1234567 091211 18:05:09.042 f(): \n"},
    };
    for (const auto& c : cases) {
        std::string line;
        out.Format(line, c.level, "", "f(): ", "a.cpp", 1);
        EXPECT_EQ(line, c.expected) << c.level;
    }
}

TEST(LoggerTest, WritesRegardlessOfThresholdButNotAboveOutputerLevel) {
    const test::TempFolder temp("tavlin_logger");
    const std::filesystem::path path = temp.File("tavlin_logger_test.log");
    Logger* logger = Logger::Create(path.string(), true);
    logger->SetLevel(1);
    auto* recorder = new RecordingAppender();
    ASSERT_TRUE(logger->AddAppender(recorder));
    EXPECT_FALSE(logger->AddAppender(recorder));
    EXPECT_FALSE(logger->AddAppender(nullptr));

    // Goes through although the threshold is 1, because Log does not check it. The next call is
    // dropped by level 11 alone, so two lines remain with the broadcast, which gets no prefix and
    // no line end.
    logger->Log(LogLevel::Debug, "written ", "f(): ", "a.cpp", 3);
    logger->Log(11, "dropped ", "f(): ", "a.cpp", 4);
    logger->Broadcast("raw");
    ASSERT_EQ(recorder->lines.size(), 2u);
    EXPECT_EQ(recorder->lines[1], "raw");
    // The recorder's lines are checked before this call, since the logger holds that appender, and
    // the file is read after it, once logging has ended.
    Logger::Destroy();

    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    EXPECT_NE(text.find("DEBUG  f(): written L:3\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 3), "raw");
}

TEST(LoggerTest, ValuePiecesEndInABlank) {
    EXPECT_EQ(ToString(true), "1");
    EXPECT_EQ(FormatValue(-7), "-7 ");
    EXPECT_EQ(FormatValue("text"), "text ");
    const uint32_t msglen = 1048577;
    EXPECT_EQ(TV_NV(msglen), "msglen=1048577 ");
}

TEST(LoggerTest, QualifiedFunctionNames) {
    EXPECT_EQ(QualifiedFunctionName("void tavlin::ByteBuff::SetWritePos(int32_t)"),
              "tavlin::ByteBuff::SetWritePos(): ");
    // The blank inside the template arguments must not be taken for the end of the return type. In
    // the operator() case below, the first pair of parentheses belongs to the name and the second
    // is the parameter list.
    EXPECT_EQ(QualifiedFunctionName("std::vector<int> tavlin::A<std::pair<int, int> >::Get() const"),
              "tavlin::A<std::pair<int, int> >::Get(): ");
    EXPECT_EQ(QualifiedFunctionName("bool tavlin::X::operator()(int)"), "tavlin::X::operator()(): ");
    EXPECT_EQ(QualifiedFunctionName("int main()"), "main(): ");
}

}  // namespace
}  // namespace tavlin
