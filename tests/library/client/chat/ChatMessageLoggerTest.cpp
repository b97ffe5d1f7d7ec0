/*
 * Checks the chat log's store from adding a record to reading it back as history pages, with the
 * file's bytes examined in between. The file is a count line followed by records, each made of the
 * cipher's length in digits, a dash and the cipher. The helpers walk this format on their own, so
 * a test can damage an exact byte. Restart stands for a new session: what the history shows
 * afterwards comes from the file. The write function and the clock can be replaced, which lets
 * tests bring about failed writes, kills in mid-save and the passing of time.
 */
#include "library/client/chat/ChatMessageLogger.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "library/client/net/ChatRecords.h"
#include "library/common/AESEncryptor.h"
#include "library/common/Constants.h"
#include "library/common/EventType.h"
#include "library/common/IEventHandler.h"
#include "library/common/LEC.h"
#include "library/common/SaveFailureNotice.h"
#include "library/common/UserData.h"
#include "tests/library/client/chat/ChatTestSupport.h"
#include "tests/library/common/LogCapture.h"
#include "tests/platform/sys/FileSizeLimit.h"
#include "tests/support/HeapInUse.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

using test::kNoon;

int64_t Noon() { return kNoon; }

class ChatMessageLoggerTest : public test::ChatFixture {
public:
    // The base fixture comes first, as the store is made for the member it signs in.
    void SetUp() override {
        ChatFixture::SetUp();
        Restart();
    }
    void TearDown() override {
        // The store goes before the base fixture takes its surroundings down.
        mLogger.reset();
        // The write function is shared by all stores, so a replacement left in place would reach
        // the next test.
        ChatMessageLogger::SetWriteFunction(nullptr);
        ChatFixture::TearDown();
    }
    // A new store, as after a restart of the program.
    void Restart() {
        // The new store is built before the assignment destroys the old one. The clock belongs to
        // the single store and has to be set again each time.
        mLogger = std::make_unique<ChatMessageLogger>();
        mLogger->SetClock(&Noon);
    }
    // The line comes from member 8 to everybody and counts two lines on a page; fields not set
    // here keep their defaults.
    void AddLine(const std::string& text, const std::string& from = "bo") {
        ServerChatInf chat;
        chat.fromUserId = 8;
        chat.text = text;
        mLogger->AddUserChatMsg(chat, from, "");
    }
    std::string Path() const {
        std::string path;
        mLogger->GetLogFilePath(path);
        return path;
    }
    std::string FileBytes() const {
        std::ifstream in(Path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the whole file but creates no folders: a test that calls this before any save has
    // to create the folder itself.
    void WriteFile(const std::string& bytes) {
        std::ofstream(Path(), std::ios::binary | std::ios::trunc) << bytes;
    }
    // The plain texts of the file's records.
    std::vector<std::string> Payloads() const {
        // The walk works on an undamaged file only: without digits at the expected place
        // std::stoul throws. In "0\n32-" followed by 32 bytes, the record starts at 2, the dash is
        // at 4 and the next record starts at 4 + 1 + 32 = 37.
        const std::string bytes = FileBytes();
        std::vector<std::string> out;
        size_t at = bytes.find('\n') + 1;
        while (at < bytes.size()) {
            const size_t dash = bytes.find('-', at);
            const size_t length = std::stoul(bytes.substr(at, dash - at));
            std::string plain;
            DecipherRecordText(bytes.substr(dash + 1, length), Helper::GetMD5String(kDefaultChatLogKeyWord), plain);
            out.push_back(plain);
            at = dash + 1 + length;
        }
        return out;
    }
    // Reads the chat texts back over all pages in order. Records of other kinds fail the cast and
    // are passed over, so a test can mix them in without listing them.
    std::vector<std::string> HistoryMessages() {
        std::vector<std::string> out;
        for (int32_t page = 1; page <= mLogger->GetPageCount(); ++page) {
            for (const auto& record : mLogger->GetPage(page)->GetRecords()) {
                if (auto* line = dynamic_cast<const UserChatMsg*>(record.get())) out.push_back(line->Message);
            }
        }
        return out;
    }
    // The line count of each page, in page order. Asking for the page count is what reads the file
    // and builds the pages, so this also fixes the moment of the build.
    std::vector<int32_t> PageLines() {
        std::vector<int32_t> out;
        for (int32_t page = 1; page <= mLogger->GetPageCount(); ++page) out.push_back(mLogger->GetPage(page)->GetLines());
        return out;
    }

    std::unique_ptr<ChatMessageLogger> mLogger;
};

TEST_F(ChatMessageLoggerTest, TheFileLivesInTheMembersFolderOfTheProgramFolder) {
    EXPECT_EQ(Path(), mHome + "user_files/0/0/0/0/7/00007/ChatHistory");
    AddLine("hi");
    // Saved from another working folder: the file still goes to the program folder, nothing there.
    const test::TempFolder elsewhere("tavlin-cwd");
    // The working folder belongs to the whole process, so it is put back right after the save and
    // before any check can end the test.
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.Dir());
    mLogger->Save();
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Dir()));
    struct stat status {};
    ASSERT_EQ(::stat(Path().c_str(), &status), 0);
    // The mask leaves the permission bits: reading and writing for the owner and nothing for
    // anybody else.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ChatMessageLoggerTest, AddingARecordSendsItsIndex) {
    struct Listener : IEventHandler {
        void Handle(Event* event) override {
            if (event->GetType() == EventType::Logic && event->GetCode() == LEC::AddChatLogMessage)
                indexes.push_back(*event->GetUserData().Get<int32_t>());
        }
        std::vector<int32_t> indexes;
    } listener;
    mApp.dispatcher.Register(EventType::Logic, &listener);
    mLogger->AddRoomCreate();
    AddLine("hi");
    // The listener is a local object, so it has to be taken out of the dispatcher before the test
    // returns.
    mApp.dispatcher.UnregisterAll(&listener);
    EXPECT_EQ(listener.indexes, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(mLogger->GetMessageCount(), 2);
    EXPECT_EQ(mLogger->GetMessage(1)->Type, ChatMessageItem::KindUserChatMsg);
    // An index one past the last record is answered with null.
    EXPECT_EQ(mLogger->GetMessage(2), nullptr);
}

TEST_F(ChatMessageLoggerTest, SavesAppendOnlyNewRecords) {
    AddLine("one");
    mLogger->Save();
    const std::string first = FileBytes();
    // The count line says 0 although a record follows it, and it still does after the second save,
    // so it is no measure of how many records the file holds.
    ASSERT_EQ(first.substr(0, 2), "0\n");
    // A saved record leaves memory; the history gets it from the file from then on.
    EXPECT_EQ(mLogger->GetMessageCount(), 0);
    AddLine("two");
    mLogger->AddUserEnter(9, "cy");
    mLogger->Save();
    const std::string both = FileBytes();
    // The old bytes come back unchanged at the start of the file, so the second save has appended
    // and not rewritten.
    EXPECT_EQ(both.substr(0, first.size()), first);
    const auto payloads = Payloads();
    ASSERT_EQ(payloads.size(), 3u);
    // Fields stand in alphabetical order, and an empty value is written as the bare key without
    // "=", as AnimationName shows.
    EXPECT_EQ(payloads[0],
              "AnimationId=0;AnimationName;ChatType=0;FromUserId=8;FromUserName=bo;Message=one;SendTime=1797165296;"
              "Time=1797165296;ToUserId=0;ToUserName;Type=1");
    EXPECT_EQ(payloads[2], "Time=1797165296;Type=2;UserId=9;UserName=cy");
    // Every record is the length, "-" and a cipher of whole blocks.
    const size_t dash = first.find('-');
    // The length digits start at 2, after the count line, and end before the dash; with one record
    // the cipher must then end exactly where the file does.
    EXPECT_EQ(first.size(), dash + 1 + std::stoul(first.substr(2, dash - 2)));
    EXPECT_EQ((first.size() - dash - 1) % 16, 0u);
}

TEST_F(ChatMessageLoggerTest, ARoomLeftThenTheHistoryShowsEachRecordOnce) {
    mLogger->AddRoomCreate();
    AddLine("one");
    AddLine("two");
    mLogger->AddRoomClear();
    mLogger->Save();
    EXPECT_EQ(HistoryMessages(), (std::vector<std::string>{"one", "two"}));
    // Room create, two chat lines and room clear count 2 each, which makes 8.
    EXPECT_EQ(PageLines(), (std::vector<int32_t>{8}));
    AddLine("three");
    mLogger->Save();
    // The history was built before this line was added and saved. The record has been in memory
    // and in the file since, and must still appear once.
    EXPECT_EQ(HistoryMessages(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(ChatMessageLoggerTest, RecordsAddedAfterTheFileIsReadFollowItsRecordsOnTheirPage) {
    AddLine("one");
    mLogger->AddUserEnter(8, "bo");
    AddLine("two");
    mLogger->Save();
    Restart();
    // Two chat lines of 2 and an enter notice of 1. The unsaved line below brings the page to 7,
    // so the page then holds three records from the file and one from memory.
    EXPECT_EQ(PageLines(), (std::vector<int32_t>{5}));
    AddLine("three");
    EXPECT_EQ(PageLines(), (std::vector<int32_t>{7}));
    EXPECT_EQ(HistoryMessages(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(mLogger->GetPage(1)->GetRecords().size(), 4u);
}

TEST_F(ChatMessageLoggerTest, SpecialAndLongTextsReadBackUnchangedAfterARestart) {
    // The texts contain the stored form's separators, its escape and quote characters and
    // multi-byte characters, along with lengths of 300 bytes that fill many cipher blocks.
    const std::vector<std::string> texts = {"a=b;c\\d\"e\"", std::string(300, 'x'), "你好=\"",
                                            std::string(100, 'y') + std::string(200, 'z')};
    for (const auto& text : texts) AddLine(text, "<b>\"bo\"</b>");
    // Outer blanks have to survive when the store writes them itself; the next test shows that
    // blanks written without protection are trimmed.
    AddLine("  padded  ");
    mLogger->Save();
    Restart();
    auto expected = texts;
    expected.push_back("  padded  ");
    EXPECT_EQ(HistoryMessages(), expected);
    auto* line = dynamic_cast<const UserChatMsg*>(mLogger->GetPage(1)->GetRecords()[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->FromUserName, "<b>\"bo\"</b>");
}

TEST_F(ChatMessageLoggerTest, StoredValuesLoseTheirOuterBlanks) {
    std::string cipher;
    // Enciphered by hand, because AddLine would write the blanks in a form that keeps them.
    AESEncryptor().Encrypt("Type=1;Time=5; Message =  padded  ;FromUserName= bo", Helper::GetMD5String(kDefaultChatLogKeyWord),
                           cipher);
    std::filesystem::create_directories(std::filesystem::path(Path()).parent_path());
    WriteFile("0\n" + std::to_string(cipher.size()) + "-" + cipher);
    EXPECT_EQ(HistoryMessages(), (std::vector<std::string>{"padded"}));
    auto* line = dynamic_cast<const UserChatMsg*>(mLogger->GetPage(1)->GetRecords()[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->FromUserName, "bo");
}

TEST_F(ChatMessageLoggerTest, AFileCutInsideARecordKeepsTheEarlierOnes) {
    AddLine("one");
    AddLine("two");
    mLogger->Save();
    const std::string bytes = FileBytes();
    // Five bytes less leave the second cipher shorter than its length says, so that record is not
    // whole.
    WriteFile(bytes.substr(0, bytes.size() - 5));
    Restart();
    EXPECT_EQ(HistoryMessages(), (std::vector<std::string>{"one"}));
}

TEST_F(ChatMessageLoggerTest, HostileLengthsEndTheReading) {
    AddLine("one");
    mLogger->Save();
    const std::string good = FileBytes();
    // The tails have no number, a sign, a length of zero, lengths past the end of the file, a
    // number too large for 32 bits, 16 bytes where 32 are announced, and a length one past 1 MiB.
    // The record before them must stay readable each time.
    for (const std::string tail : {"x-abc", "-5-abcdefghijklmnop", "0-", "2147483647-abc", "99999999999999-a",
                                   "32-0123456789abcdef", "1048577-a"}) {
        SCOPED_TRACE(tail);
        WriteFile(good + tail);
        Restart();
        EXPECT_EQ(HistoryMessages(), (std::vector<std::string>{"one"}));
    }
}

// The pages of a log's bytes as the reader makes them record by record.
std::vector<ChatHistoryPage> PagesRecordByRecord(const std::string& bytes, const std::string& key) {
    // This is the plain way to build pages, which the tests use as the measure for what the store
    // shows.
    std::vector<ChatHistoryPage> pages;
    ChatLogReader reader(bytes, key);
    // The count line has to be read before the first Next, since Next goes on from where it ends.
    EXPECT_TRUE(reader.ReadCount());
    std::unique_ptr<ChatMessageItem> record;
    while (reader.Next(ChatMessageFactory(), record)) {
        // Next can succeed without giving a record; such an entry takes no place on a page.
        if (!record) continue;
        std::shared_ptr<const ChatMessageItem> shared(std::move(record));
        // TryAdd refuses a record that no longer fits. The record then opens a new page, where Add
        // takes it without asking.
        if (pages.empty() || !pages.back().TryAdd(shared)) {
            pages.emplace_back();
            pages.back().Add(shared);
        }
    }
    return pages;
}

// The store pages texts near the writer's own as the reader makes them record by record.
TEST_F(ChatMessageLoggerTest, TextsNearTheWritersAreReadAsRecordByRecord) {
    const std::string key = Helper::GetMD5String(kDefaultChatLogKeyWord);
    std::string good;
    // A known good record is put after each odd text below, so a reading that stops at the odd
    // one, or loses its place there, shows in the pages.
    AESEncryptor().Encrypt("Message=ok;Type=1", key, good);
    std::filesystem::create_directories(std::filesystem::path(Path()).parent_path());
    // These texts differ from the writer's own form in small ways: extra blanks, empty fields,
    // quotes, escapes, repeated or missing keys, and kinds that are unknown or not a plain number.
    // The text with a zero byte is given its length, as it would otherwise end there.
    std::vector<std::string> texts = {
        "Message=a;Type=1", " Message=a;Type=1", "Message=a;Type=1;", "Message=a;;Type=1", ";Message=a;Type=1",
        "Message==a;Type=1", "=a;Type=1", "Message=a; Type=1", "Message=a;Type= 1", "Message=a;Type=1 ",
        "Message=\"a\";Type=1", "Message=a\\;b;Type=1", "Message;Type=1", "Message=a;Type=",
        "Message=a;Type=2;Type=1", "Message=a;Type=1;Type", "Message=a;Type=99999999999", "Message=a;Type=0001",
        "Message=a;Type=7", "Type=3;UserName=x", "Message=a\tb;Type=1", "Message=a=;Type=1", "Message=a;Type=1x",
        std::string("Message=a\0b;Type=1", 19), "Type=1"};
    // Keys with "T" on each side of the 64th byte, and texts that end there.
    for (size_t at = 55; at <= 66; ++at) {
        // The message part is exactly at bytes long, so the tail starts at offset at: for 64 it is
        // 8 bytes of "Message=", 55 letters and the ";".
        const std::string message = "Message=" + std::string(at - 9, 'a') + ";";
        for (const char* tail : {"Type=1", "Type;Type=1", "Type =1", "Typo=2;Type=1", "Type=2;Tyxe=3;Type=1",
                                 "TType=2;Type=1", "Time=5;ToUserId=0;Type=2", "Type=1;T", "Type=1;Ty"})
            texts.push_back(message + tail);
        // Here the last field starts at offset at as well: 15 bytes up to "Message=", at - 16
        // letters and the ";".
        texts.push_back("Type=2;Message=" + std::string(at - 16, 'a') + ";Type=1");
        // Bytes the writer does not write on each side of the 64th byte of texts longer than 64.
        for (const char odd : {'"', '\\', '\0', '\t', '='}) {
            // The odd byte lands at offset place, as "Message=" fills the first 8 bytes. The 30
            // letters after it carry the text past its 64th byte.
            for (const size_t place : {at, at + 10})
                texts.push_back("Message=" + std::string(place - 8, 'a') + odd + std::string(30, 'b') + ";Type=1");
        }
    }
    // Fields that start with a byte no key starts with, on each side of each 16th byte: a last "Type"
    // after a blank is the kind read the long way.
    for (size_t at = 15; at <= 65; at += at % 16 == 1 ? 14 : 1) {
        for (const char odd : {' ', '\t', ';', '=', '\x7F', '\x80'})
            texts.push_back("Type=1;M=" + std::string(at - 10, 'a') + ";" + odd + "Type=2");
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string cipher;
        AESEncryptor().Encrypt(text, key, cipher);
        const std::string bytes = "0\n" + std::to_string(cipher.size()) + "-" + cipher +
                                  std::to_string(good.size()) + "-" + good;
        std::vector<std::string> expected;
        // Both sides are compared as the XML of whole pages, which covers the page breaks and the
        // records' contents together.
        const std::vector<ChatHistoryPage> pages = PagesRecordByRecord(bytes, key);
        for (size_t page = 0; page < pages.size(); ++page) {
            expected.emplace_back();
            pages[page].WriteXml(int32_t(page + 1), int32_t(pages.size()), expected.back());
        }
        WriteFile(bytes);
        Restart();
        std::vector<std::string> shown;
        for (int32_t page = 1; page <= mLogger->GetPageCount(); ++page) {
            shown.emplace_back();
            mLogger->GetPage(page)->WriteXml(page, mLogger->GetPageCount(), shown.back());
        }
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(ChatMessageLoggerTest, ClearAllForgetsEverythingAndDeletesTheFile) {
    AddLine("one");
    mLogger->Save();
    AddLine("two");
    // Builds the pages before the clearing, so that ClearAll has to forget a built history as well
    // as the unsaved line and the file.
    EXPECT_EQ(mLogger->GetPageCount(), 1);
    mLogger->ClearAll();
    EXPECT_EQ(mLogger->GetPageCount(), 0);
    EXPECT_EQ(mLogger->GetPage(1), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(ChatMessageLoggerTest, NobodySignedInLeavesNoFile) {
    SignIn(0);
    AddLine("one");
    mLogger->Save();
    EXPECT_EQ(Path(), "");
    // Without a member there is no path to write to, so the record stays in memory after Save and
    // the history still shows it.
    EXPECT_EQ(mLogger->GetMessageCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(mHome + "user_files"));
    EXPECT_EQ(mLogger->GetPageCount(), 1);
}

// Writes half of the bytes and reports that number, as a disk that fills up would; FailedWrite
// writes nothing and reports an error.
ssize_t ShortWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size / 2); }
ssize_t FailedWrite(int, const void*, size_t) { return -1; }

TEST_F(ChatMessageLoggerTest, AFailedWriteLeavesTheFileAndKeepsTheRecords) {
    AddLine("one");
    mLogger->Save();
    const std::string before = FileBytes();
    for (auto write : {&ShortWrite, &FailedWrite}) {
        ChatMessageLogger::SetWriteFunction(write);
        AddLine("two");
        mLogger->Save();
        // After the short write half a record has reached the file, so equality means that the
        // save has taken those bytes back.
        EXPECT_EQ(FileBytes(), before);
        EXPECT_EQ(mLogger->GetMessageCount(), 1);
        ChatMessageLogger::SetWriteFunction(nullptr);
        // ClearAll drops the unsaved "two" and deletes the file, so the file is put back for the
        // next kind of failure.
        mLogger->ClearAll();
        WriteFile(before);
    }
    AddLine("two");
    ChatMessageLogger::SetWriteFunction(&ShortWrite);
    mLogger->Save();
    ChatMessageLogger::SetWriteFunction(nullptr);
    // The record kept by the failed save is written now. Reading it back once shows that the first
    // attempt has left neither a fragment nor a second copy.
    mLogger->Save();
    Restart();
    EXPECT_EQ(HistoryMessages(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(ChatMessageLoggerTest, AFailedFirstWriteStillStartsTheFileWithItsCount) {
    ChatMessageLogger::SetWriteFunction(&FailedWrite);
    AddLine("one");
    mLogger->Save();
    ChatMessageLogger::SetWriteFunction(nullptr);
    // The count line is written together with the first record, so after a failed start the next
    // save has to write it again.
    mLogger->Save();
    EXPECT_EQ(FileBytes().substr(0, 2), "0\n");
    Restart();
    EXPECT_EQ(HistoryMessages(), (std::vector<std::string>{"one"}));
}

// ---- damage and crashes ----

int64_t gNow = kNoon;
// A clock that a test moves by setting gNow; Noon, in contrast, stands still.
int64_t Now() {
    return gNow;
}

// The size of the file's first records, as the store writes them.
size_t RecordEnd(const std::string& bytes, size_t records) {
    // With records = 0 the result is the end of the count line, so RecordEnd(bytes, i) is also
    // where record i starts, counted from 0. The records up to there must be whole, as the walk
    // trusts their lengths.
    size_t at = bytes.find('\n') + 1;
    for (size_t i = 0; i < records; ++i) {
        const size_t dash = bytes.find('-', at);
        at = dash + 1 + std::stoul(bytes.substr(at, dash - at));
    }
    return at;
}

// A file damaged as crashes and disks damage it: the next session's save keeps every whole record
// and adds its own line after them, and the cut is logged.
TEST_F(ChatMessageLoggerTest, TheNextSaveRepairsADamagedFileAndKeepsEveryWholeRecord) {
    const std::string big = [] {
        std::string text;
        // 400000 characters of three bytes each make 1200000 bytes, more than one record may hold.
        for (int i = 0; i < 400000; ++i) text += "你";
        return text;
    }();
    struct Case {
        const char* name;
        std::function<std::string(const std::string& bytes)> damage;
        std::vector<std::string> kept;
    };
    const auto cutThird = [](size_t bytes) {
        // Keeps the first two records whole and the given number of bytes of the third.
        return [bytes](const std::string& file) { return file.substr(0, RecordEnd(file, 2) + bytes); };
    };
    const Case cases[] = {
        {"1 byte of the third", cutThird(1), {"one", "two"}},
        {"5 bytes of the third", cutThird(5), {"one", "two"}},
        {"20 bytes of the third", cutThird(20), {"one", "two"}},
        {"inside the length digits", cutThird(2), {"one", "two"}},
        {"right after the dash",
         [](const std::string& file) {
             const size_t start = RecordEnd(file, 2);
             return file.substr(0, file.find('-', start) + 1);
         },
         {"one", "two"}},
        {"4 KiB of zeros",
         [](const std::string& file) { return file + std::string(4096, '\0'); },
         {"one", "two", "three"}},
        {"a wrong length digit",
         [](const std::string& file) {
             const size_t start = RecordEnd(file, 1);
             const size_t dash = file.find('-', start);
             const size_t length = std::stoul(file.substr(start, dash - start));
             // Sixteen more is one cipher block, so the length still looks like a possible one. If
             // that adds a digit, as from 96 to 112, a block is taken away instead, so that the
             // bytes after the digits do not move.
             std::string wrong = std::to_string(length + 16);
             if (wrong.size() != dash - start) wrong = std::to_string(length - 16);
             return file.substr(0, start) + wrong + file.substr(dash);
         },
         {"one", "three"}},
        {"a wrong length digit, shorter",
         [](const std::string& file) {
             const size_t start = RecordEnd(file, 1);
             const size_t dash = file.find('-', start);
             const size_t length = std::stoul(file.substr(start, dash - start));
             // The announced cipher ends one block early, so its last block is left lying before
             // the third record, which still has to be found.
             return file.substr(0, start) + std::to_string(length - 16) + file.substr(dash);
         },
         {"one", "three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deletes the file of the case before, so that each case starts with exactly three
        // records.
        mLogger->ClearAll();
        Restart();
        AddLine("one");
        AddLine(std::string(40, 'x') + "two");
        AddLine("three");
        mLogger->Save();
        WriteFile(c.damage(FileBytes()));
        Restart();
        // The capture has to be in place before the save, since it is the save that cuts the tail
        // and logs it.
        test::LogCapture log{LogLevel::Notice};
        AddLine("new");
        mLogger->Save();
        Restart();
        std::vector<std::string> expected;
        for (const std::string& text : c.kept)
            expected.push_back(text == "two" ? std::string(40, 'x') + "two" : text);
        expected.push_back("new");
        EXPECT_EQ(HistoryMessages(), expected);
        // In the two cases of a wrong length the damage lies in the middle with a whole record
        // after it, so no tail is cut and no such line is expected.
        if (std::string(c.name).find("wrong") == std::string::npos) {
            EXPECT_TRUE(log.Has(LogLevel::Notice, "chat log tail cut"));
        }
    }
    // A line longer than a record may be is cut at a character before it is stored; the lines
    // after it stay.
    mLogger->ClearAll();
    Restart();
    AddLine("before");
    AddLine(big);
    AddLine("after");
    mLogger->Save();
    Restart();
    const std::vector<std::string> read = HistoryMessages();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], "before");
    EXPECT_EQ(read[2], "after");
    EXPECT_LT(read[1].size(), big.size());
    EXPECT_GT(read[1].size(), 300000u);
    // Each character takes three bytes, so a length divisible by three means that the cut fell
    // between two characters.
    EXPECT_EQ(read[1].size() % 3, 0u);
    EXPECT_EQ(read[1], big.substr(0, read[1].size()));
    for (const std::string& payload : Payloads())
        EXPECT_LT(payload.size(), size_t(ChatMessageFactory::kMaxRecordBytes));
}

// Count lines damaged as a changed byte damages them.
const char* const kDamagedCountLines[] = {"0x", "x\n", "07", " \n", "\n\n", "+\n"};

// Past this size the store once left a torn tail as it was.
constexpr off_t kOldRepairLimit = off_t{64} << 20;

// A log of 200 lines whose head a disk damaged: the history shows every whole record that follows the
// damage, and the next session's save keeps them, the damaged bytes as they were, and adds its line.
TEST_F(ChatMessageLoggerTest, ADamagedHeadKeepsEveryWholeRecordThatFollows) {
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
        // The filler's length runs from 0 to 89, so the records fill different numbers of cipher
        // blocks.
        lines.push_back("line " + std::to_string(i) + " " + std::string(size_t(i % 90), 'h'));
        AddLine(lines.back());
    }
    mLogger->Save();
    const std::string good = FileBytes();
    ASSERT_GT(good.size(), 40000u);
    struct Case {
        std::string name;
        std::string bytes;
        size_t damagedUpTo;  // records that start before are not whole
    };
    std::vector<Case> cases;
    // Each line is two bytes long and replaces the two bytes "0\n", so no record moves. The first
    // record starts at 2, so all of them stay whole.
    for (const char* line : kDamagedCountLines) cases.push_back({line, line + good.substr(2), 2});
    // The zeros replace bytes and insert none. A record that starts before 4096 has lost at least
    // part of itself, while later ones keep their offsets.
    cases.push_back({"zeros over the first 4 KiB", std::string(4096, '\0') + good.substr(4096), 4096});
    const size_t dash = good.find('-');
    const std::string length = std::to_string(std::stoul(good.substr(2, dash - 2)) + 16);
    ASSERT_EQ(length.size(), dash - 2);
    // The changed length has as many digits as the old one. Only the first record starts before
    // its own dash, so it is the only one not expected back.
    cases.push_back({"the first record's length digits changed", "0\n" + length + good.substr(dash), dash});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (RecordEnd(good, i) >= c.damagedUpTo) expected.push_back(lines[i]);
        }
        // Keeps the cases meaningful: a wrong offset that expected almost nothing would otherwise
        // pass with little compared.
        ASSERT_GT(expected.size(), 150u);
        WriteFile(c.bytes);
        Restart();
        EXPECT_EQ(HistoryMessages(), expected);
        // A fresh store again, so that the save below meets the damaged file without the history
        // having been read in this session.
        Restart();
        AddLine("new");
        mLogger->Save();
        // The save may add only after the damaged bytes: the file still begins with them,
        // unchanged.
        EXPECT_EQ(FileBytes().substr(0, c.bytes.size()), c.bytes);
        Restart();
        expected.push_back("new");
        EXPECT_EQ(HistoryMessages(), expected);
    }
}

// A file of no whole record (a first append torn in its count line, or other bytes) is never cut:
// the save writes after its bytes, a count line getting its line end first.
TEST_F(ChatMessageLoggerTest, AFileOfNoWholeRecordKeepsItsBytes) {
    // Each pair is the file's bytes and what it must still begin with afterwards. "0" and "07" get
    // the missing line end. For "0\n12" just the count line is asked for, which leaves open what
    // becomes of the started length.
    const std::pair<std::string, std::string> cases[] = {
        {"0", "0\n"}, {"07", "07\n"}, {"x", "x"}, {"0\n12", "0\n"}, {std::string(3, '\0'), std::string(3, '\0')}};
    for (const auto& [bytes, kept] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        std::filesystem::create_directories(std::filesystem::path(Path()).parent_path());
        WriteFile(bytes);
        Restart();
        AddLine("new");
        mLogger->Save();
        EXPECT_EQ(FileBytes().substr(0, kept.size()), kept);
        Restart();
        EXPECT_EQ(HistoryMessages(), std::vector<std::string>{"new"});
    }
}

// A log past the size the store once left as it was: the first session's line, zeros a disk left,
// the last session's lines with the last one torn. The next session's save cuts the torn record back
// from the file's tail alone and its line reads back.
TEST_F(ChatMessageLoggerTest, ATornTailOfALogPastTheOldLimitIsCutBack) {
    AddLine("first");
    mLogger->Save();
    const std::string head = FileBytes();
    AddLine("last");
    AddLine("torn");
    mLogger->Save();
    const std::string tail = FileBytes().substr(head.size());
    // The tail has no count line, so "0\n" is put before it for the walk and its two bytes are
    // taken off the result.
    const size_t torn = RecordEnd("0\n" + tail, 1) - 2;  // where the torn record starts in tail
    const size_t dash = tail.find('-', torn);
    // The gap is longer than the old limit and one repair window together, so a repair that reads
    // just the tail cannot reach the first record. The odd remainder keeps the end off any round
    // offset.
    const off_t holeEnd = kOldRepairLimit + ChatMessageLogger::kMaxRepairWindow + 12345;
    const std::pair<const char*, size_t> cuts[] = {
        {"inside the length digits", torn + 1},
        {"after the dash", dash + 1},
        {"inside the cipher", dash + 1 + (tail.size() - dash) / 2},
    };
    for (const auto& [name, cut] : cuts) {
        SCOPED_TRACE(name);
        WriteFile(head);
        // Growing the file this way fills the new part with zeros, and the torn tail is then
        // appended after them.
        std::filesystem::resize_file(Path(), static_cast<uintmax_t>(holeEnd));
        std::ofstream(Path(), std::ios::binary | std::ios::app) << tail.substr(0, cut);
        Restart();
        test::LogCapture log{LogLevel::Notice};
        AddLine("new");
        mLogger->Save();
        EXPECT_TRUE(log.Has(LogLevel::Notice, "chat log tail cut"));
        // The tail read starts inside what came before: no damage is told of there.
        EXPECT_FALSE(log.Has(LogLevel::Notice, "chat log bytes passed over"));
        // The whole records stay as they were; the new one follows the last of them.
        const auto size = static_cast<off_t>(std::filesystem::file_size(Path()));
        std::ifstream in(Path(), std::ios::binary);
        // Only the part behind the zeros is read, so the whole large file need not be loaded for
        // the check.
        in.seekg(holeEnd);
        std::string after(static_cast<size_t>(size - holeEnd), '\0');
        in.read(after.data(), static_cast<std::streamsize>(after.size()));
        EXPECT_EQ(after.substr(0, torn), tail.substr(0, torn));
        // Two whole records, the earlier last one and the new one, fill this part to its end, so
        // nothing of the torn record is left.
        EXPECT_EQ(RecordEnd("0\n" + after, 2) - 2, after.size());
        Restart();
        EXPECT_EQ(HistoryMessages(), (std::vector<std::string>{"first", "last", "new"}));
    }
}

// Whatever Save writes, LoadHistory reads back, across sessions whose files were left with a damaged
// count line, a torn tail or a size past the old repair limit (zeros a disk left).
TEST_F(ChatMessageLoggerTest, WhatASaveWritesTheHistoryReadsBack) {
    // The fixed seed gives the same sequence of numbers on every run, so a failing round can be
    // repeated.
    std::mt19937 random(78);
    // The pieces are the stored form's separators, escapes and quotes, line ends, multi-byte
    // characters, markup, and "12-", which looks like the start of a record.
    const std::vector<std::string> pieces = {"a",  "Z",  "0",  " ", ";", "=",   "\\",  "\"",
                                             "\n", "\t", "你", "€", "-", "12-", "<b>", "&"};
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        mLogger->ClearAll();
        Restart();
        // A few rounds grow past the old limit after their first line.
        const bool large = round % 20 == 5;
        std::string firstRecord;  // its bytes, for torn copies
        std::vector<std::string> texts;
        // A large round has at least three lines, so that lines are still added and saved after
        // the file has grown.
        const int lines = large ? 3 + static_cast<int>(random() % 6) : 1 + static_cast<int>(random() % 8);
        for (int line = 0; line < lines; ++line) {
            std::string text;
            const size_t length = random() % 4 == 0 ? random() % 3000 : random() % 40;
            while (text.size() < length) text += pieces[random() % pieces.size()];
            texts.push_back(text);
            AddLine(text, pieces[random() % pieces.size()] + "bo");
            // The last line is left to the save after the loop. A large round saves after its
            // first line in any case, the others after about one line in three.
            if (line + 1 == lines || !((large && line == 0) || random() % 3 == 0)) continue;
            mLogger->Save();
            // Taken at the round's first save, before any damage, so the walk over the file can
            // rely on its lengths.
            if (firstRecord.empty()) firstRecord = FileBytes().substr(2, RecordEnd(FileBytes(), 1) - 2);
            // The session ends; what it left may be damaged.
            if (!(large && line == 0) && random() % 2 == 0) continue;
            Restart();
            // 0 overwrites the count line, 1 appends a torn record, 2 leaves the file as it is,
            // and 3, for large rounds only, adds the zeros.
            const int damage = large && line == 0 ? 3 : static_cast<int>(random() % 3);
            if (damage == 0) {
                // Opening for both reading and writing keeps the contents, so just the first two
                // bytes are overwritten.
                std::fstream(Path(), std::ios::binary | std::ios::in | std::ios::out)
                    << kDamagedCountLines[random() % std::size(kDamagedCountLines)];
            } else if (damage == 1) {
                // Between 1 byte and one less than the whole record, so the copy is always a torn
                // one and never a line that would read back.
                std::ofstream(Path(), std::ios::binary | std::ios::app)
                    << firstRecord.substr(0, 1 + random() % (firstRecord.size() - 1));
            } else if (damage == 3) {
                std::filesystem::resize_file(Path(), std::filesystem::file_size(Path()) + kOldRepairLimit +
                                                         ChatMessageLogger::kMaxRepairWindow + random() % 4096);
            }
        }
        mLogger->Save();
        Restart();
        EXPECT_EQ(HistoryMessages(), texts);
    }
}

// The store writes while the room goes on: a crash (the store gone without a leave) loses at most
// the last thirty seconds.
TEST_F(ChatMessageLoggerTest, LinesReachTheFileDuringTheSession) {
    gNow = kNoon;
    mLogger->SetClock(&Now);
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) {
        gNow = kNoon + i * 40 / 60;
        lines.push_back("line " + std::to_string(i));
        AddLine(lines.back());
    }
    gNow = kNoon + 40;
    Restart();
    const std::vector<std::string> read = HistoryMessages();
    ASSERT_GE(read.size(), 15u);  // every line older than thirty seconds
    // Whatever was lost must be lost from the end: the lines read are the first ones, in order and
    // without a gap.
    EXPECT_EQ(read, std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(read.size())));
    // Fifty lines are written at once, whatever the clock says.
    mLogger->ClearAll();
    Restart();
    // Restart has set the clock that stands still, so the number of lines alone can have caused
    // this write.
    for (int i = 0; i < 50; ++i) AddLine("fast " + std::to_string(i));
    Restart();
    EXPECT_EQ(HistoryMessages().size(), 50u);
}

// A long room: records written while it goes on are let go. The store holds no more than the message
// window shows and what is not yet written, whether or not the history was read before.
TEST_F(ChatMessageLoggerTest, ALongRoomHoldsABoundedNumberOfRecords) {
    // Builds the empty history first. The heap is measured after that, so the build is not counted
    // as growth.
    EXPECT_EQ(mLogger->GetPageCount(), 0);
    const size_t heap = test::HeapInUse();
    const std::string text(20, 'w');
    size_t most = 0;
    for (int i = 0; i < 200000; ++i) {
        AddLine(text);
        most = std::max(most, size_t(mLogger->GetMessageCount()));
    }
    // Before a write the store holds the records kept for the window and up to kSaveAfterLines
    // unwritten ones; a larger number would mean that written ones are not let go.
    EXPECT_LE(most, ChatMessageLogger::kKeptRecords + ChatMessageLogger::kSaveAfterLines);
    // 20 MiB is far less than 200000 records would take if they all stayed in memory.
    EXPECT_LT(test::HeapInUse(), heap + (size_t{20} << 20));
    // The newest records are there for a message window opened now.
    ASSERT_GE(mLogger->GetMessageCount(), int32_t(ChatMessageLogger::kKeptRecords));
    EXPECT_EQ(mLogger->GetMessage(mLogger->GetMessageCount() - 1)->Time, kNoon);
    mLogger->Save();
    // Save lets go of the records kept for the message window too, not just the ones it has
    // written.
    EXPECT_EQ(mLogger->GetMessageCount(), 0);
    // Ten chat lines a page.
    EXPECT_EQ(mLogger->GetPageCount(), 20000);
}

TEST_F(ChatMessageLoggerTest, AFailedSaveIsToldOnceAndWrittenWhenTheDiskTakesItAgain) {
    // Whether the failure has been told is remembered outside the store, so it is reset before
    // this test and again at its end for the others.
    ResetSaveFailureNotices();
    std::vector<std::string> prompts;
    // The hook refers to the local vector, so it has to be removed before the test returns.
    Helper::Hooks().promptBox = [&prompts](const std::string& text, win::HWND, bool, uint32_t) {
        prompts.push_back(text);
    };
    AddLine("one");
    mLogger->Save();
    const std::string before = FileBytes();
    ChatMessageLogger::SetWriteFunction(&FailedWrite);
    AddLine("two");
    mLogger->Save();
    AddLine("three");
    mLogger->Save();
    EXPECT_EQ(FileBytes(), before);
    // Two saves have failed by now, but a single prompt has been shown.
    EXPECT_EQ(prompts, std::vector<std::string>{Helper::LoadResourceString(784)});
    EXPECT_NE(prompts[0], "");
    ChatMessageLogger::SetWriteFunction(nullptr);
    // A disk that takes a byte more only.
    {
        // The limit lets one more byte through, so here the system itself stops the write part of
        // the way. It is lifted when the block ends, and the stray byte must be gone from the
        // file.
        FileSizeLimit full(static_cast<rlim_t>(before.size() + 1));
        AddLine("four");
        mLogger->Save();
    }
    EXPECT_EQ(FileBytes(), before);
    mLogger->Save();
    Helper::Hooks().promptBox = nullptr;
    Restart();
    EXPECT_EQ(HistoryMessages(), (std::vector<std::string>{"one", "two", "three", "four"}));
    // Neither the third failure nor the save that succeeded has added a prompt.
    EXPECT_EQ(prompts.size(), 1u);
    ResetSaveFailureNotices();
}

// Where the append is torn in WriteThenDie.
enum class Tear { Nothing, InsideTheLengthDigits, AfterTheDash, InsideTheCipher, AfterTheFirstRecord, AllButOneByte };
// A global, because the write function is a plain function pointer and cannot carry the place with
// it.
Tear gTear = Tear::Nothing;

// Writes the bytes up to the tear, then the process is killed with SIGKILL.
ssize_t WriteThenDie(int fd, const void* data, size_t size) {
    // The data must start with a record's length digits, not with the count line. The test sees to
    // this by saving one line normally before it installs this function.
    const std::string_view bytes(static_cast<const char*>(data), size);
    const size_t dash = bytes.find('-');
    // The offset in the data at which the second record starts: the first one's digits, its dash
    // and its cipher.
    const size_t second = dash + 1 + std::stoul(std::string(bytes.substr(0, dash)));
    size_t keep = 0;
    switch (gTear) {
    case Tear::Nothing: keep = 0; break;
    case Tear::InsideTheLengthDigits: keep = 1; break;
    case Tear::AfterTheDash: keep = dash + 1; break;
    case Tear::InsideTheCipher: keep = dash + 1 + (second - dash) / 2; break;
    // The first record whole and one length digit of the second.
    case Tear::AfterTheFirstRecord: keep = second + 1; break;
    case Tear::AllButOneByte: keep = size - 1; break;
    }
    // An ordinary exit here tells the parent, which expects death by SIGKILL, that the tear itself
    // could not be written.
    if (keep > 0 && ::write(fd, data, keep) != static_cast<ssize_t>(keep)) ::_exit(1);
    ::kill(::getpid(), SIGKILL);
    ::_exit(1);
}

// A kill -9 in the middle of a save, torn at each kind of place in turn, every session after a torn
// one: every line whose save returned reads back, and the next session's line after them.
TEST_F(ChatMessageLoggerTest, KillsInTheMiddleOfASaveLoseNoSavedLine) {
    std::vector<std::string> expected;
    const Tear tears[] = {Tear::InsideTheLengthDigits, Tear::AfterTheDash, Tear::InsideTheCipher,
                          Tear::AfterTheFirstRecord, Tear::AllButOneByte, Tear::Nothing};
    // Twelve rounds go through the six places twice, so each kind of tear is also met by a session
    // that follows another kind.
    for (int kill = 0; kill < 12; ++kill) {
        SCOPED_TRACE(kill);
        const Tear tear = tears[kill % std::size(tears)];
        const std::string name = std::to_string(kill);
        // The child works on a copy of the memory, so the write function and the tear it sets do
        // not reach the parent's store; the file is all they share.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Restart();
            AddLine("saved " + name);
            // This save meets the tail torn in the round before, so it has to repair that first.
            mLogger->Save();
            gTear = tear;
            ChatMessageLogger::SetWriteFunction(&WriteThenDie);
            // The length grows by 37 letters each round, so the tear falls at different offsets
            // within the cipher.
            AddLine("torn " + name + " " + std::string(size_t(kill * 37), 't'));
            AddLine("torn " + name + " second");
            mLogger->Save();
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        expected.push_back("saved " + name);
        // In these two cases the first torn line reached the file whole. Its save did not return,
        // yet the line is readable and comes back too.
        if (tear == Tear::AfterTheFirstRecord || tear == Tear::AllButOneByte)
            expected.push_back("torn " + name + " " + std::string(size_t(kill * 37), 't'));
    }
    Restart();
    AddLine("after");
    mLogger->Save();
    Restart();
    expected.push_back("after");
    EXPECT_EQ(HistoryMessages(), expected);
}

// A real kill -9 during large saves, fifty times: every line whose save returned reads back, and the
// next session's line after them. Slow: runs with TAVLIN_SLOW_TESTS=1 only.
TEST_F(ChatMessageLoggerTest, KillsDuringLargeSavesLoseNoSavedLine) {
    if (!std::getenv("TAVLIN_SLOW_TESTS")) GTEST_SKIP() << "slow: set TAVLIN_SLOW_TESTS=1";
    std::vector<std::string> saved;
    // 100000 letters make a save long enough for a kill to have a chance of falling inside it.
    const std::string filler(100000, 'z');
    std::mt19937 random(78);
    for (int kill = 0; kill < 50; ++kill) {
        SCOPED_TRACE(kill);
        // The child reports each line through the pipe after its save has returned, so the parent
        // knows which lines must survive.
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            Restart();
            // The loop has no end of its own; the child stops when the parent kills it.
            for (int line = 0;; ++line) {
                AddLine("marker " + std::to_string(kill) + "-" + std::to_string(line) + " " + filler);
                mLogger->Save();
                const int32_t done = line;
                if (::write(pipe[1], &done, sizeof(done)) != sizeof(done)) ::_exit(1);
            }
        }
        ::close(pipe[1]);
        const int32_t wanted = static_cast<int32_t>(random() % 3);
        int32_t done = -1;
        while (done < wanted && ::read(pipe[0], &done, sizeof(done)) == sizeof(done)) {
            saved.push_back("marker " + std::to_string(kill) + "-" + std::to_string(done) + " " + filler);
        }
        ::usleep(static_cast<useconds_t>(random() % 20000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // A save that returned before the kill may not have been reported yet.
        while (::read(pipe[0], &done, sizeof(done)) == sizeof(done)) {
            // The loop ends once the pipe is empty, because the child is dead and the parent has
            // closed its own writing end; with that end open the read would wait forever.
            saved.push_back("marker " + std::to_string(kill) + "-" + std::to_string(done) + " " + filler);
        }
        ::close(pipe[0]);
    }
    Restart();
    AddLine("after");
    mLogger->Save();
    Restart();
    const std::vector<std::string> read = HistoryMessages();
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back(), "after");
    size_t at = 0;
    for (const std::string& line : read) {
        // Looks for the saved lines in order and allows others between them: a line can be whole
        // in the file although the kill came before its report.
        if (at < saved.size() && line == saved[at]) ++at;
    }
    EXPECT_EQ(at, saved.size()) << "lost from " << (at < saved.size() ? saved[at].substr(0, 20) : "");
}

// ---- pages ----

TEST_F(ChatMessageLoggerTest, PagesHoldAtMostTwentyLines) {
    // A chat line counts 2, an enter or leave notice 1 and a day marker 4. Eleven chat lines give
    // 20 and 2. Nine and a marker would make 22, so the marker moves whole to the next page and
    // the first stays at 18. Nine and two notices fill a page to exactly 20.
    struct Case {
        const char* name;
        std::function<void(ChatMessageLoggerTest&)> add;
        std::vector<int32_t> lines;
    } cases[] = {
        {"eleven chat lines",
         [](ChatMessageLoggerTest& t) {
             for (int i = 0; i < 11; ++i) t.AddLine("l");
         },
         {20, 2}},
        {"a day marker on 18 lines",
         [](ChatMessageLoggerTest& t) {
             for (int i = 0; i < 9; ++i) t.AddLine("l");
             t.mLogger->AddDailyAlarm();
         },
         {18, 4}},
        {"exactly twenty lines, then an enter notice",
         [](ChatMessageLoggerTest& t) {
             for (int i = 0; i < 9; ++i) t.AddLine("l");
             t.mLogger->AddUserEnter(8, "bo");
             t.mLogger->AddUserEnter(9, "cy");
             t.mLogger->AddUserLeave(9, "cy");
         },
         {20, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        mLogger->ClearAll();
        c.add(*this);
        EXPECT_EQ(PageLines(), c.lines);
    }
}

TEST_F(ChatMessageLoggerTest, RecordsAddedAfterABuildGoToTheLastPage) {
    for (int i = 0; i < 9; ++i) AddLine("l");
    EXPECT_EQ(PageLines(), (std::vector<int32_t>{18}));
    const ChatHistoryPage* first = mLogger->GetPage(1);
    mLogger->AddUserEnter(8, "bo");
    AddLine("m");
    // The notice fits, 18 + 1 = 19, but the chat line would make 21 and opens a second page.
    EXPECT_EQ(PageLines(), (std::vector<int32_t>{19, 2}));
    // The first page is the same object after both additions and after a new page was made, so
    // pages are extended in place and a pointer to one stays good.
    EXPECT_EQ(mLogger->GetPage(1), first);
}

TEST_F(ChatMessageLoggerTest, ASmallPageXmlMatchesItsGoldenText) {
    mLogger->AddRoomCreate();
    AddLine("a&b");
    mLogger->AddRoomClear();
    std::string xml;
    ASSERT_EQ(mLogger->GetPageCount(), 1);
    mLogger->GetPage(1)->WriteXml(1, 1, xml);
    const std::string separator(120, '-');
    // The line attribute is the sum of the kinds' counts, 2 + 2 + 2, and not the number of line
    // elements, of which there are seven here.
    EXPECT_EQ(xml, "<recordset page=\"1\" total=\"1\" line=\"6\">\n"
                   "    <line>\n"
                   "        <section type=\"1\">2026-12-13 12:34:56</section>\n"
                   "    </line>\n"
                   "    <line>\n"
                   "        <section type=\"1\">" + separator + "</section>\n"
                   "    </line>\n"
                   "    <line>\n"
                   "        <section type=\"3\">bo</section>\n"
                   "        <section type=\"3\">12:34:56</section>\n"
                   "    </line>\n"
                   "    <line>\n"
                   "        <section type=\"1\">&amp;nbsp;&amp;nbsp;a&amp;amp;b</section>\n"
                   "    </line>\n"
                   "    <line>\n"
                   "        <section type=\"1\">" + separator + "</section>\n"
                   "    </line>\n"
                   "    <line />\n"
                   "    <line />\n"
                   "</recordset>\n");
    std::ostringstream text;
    mLogger->GetPage(1)->WriteText(text);
    // The text form escapes nothing and writes "a&b" as it was typed, with two plain blanks before
    // it.
    EXPECT_EQ(text.str(), "2026-12-13 12:34:56\n" + separator + "\nbo 12:34:56\n  a&b\n" + separator + "\n\n\n");
}


// A file of several read stretches with damaged bytes within it: the store pages every whole record as
// the reader reads them record by record.
TEST_F(ChatMessageLoggerTest, DamageInsideALargeFileLeavesTheOtherRecordsReadable) {
    for (int i = 0; i < 1500; ++i) {
        if (i % 7 == 3) mLogger->AddUserEnter(8, "bo");
        AddLine("line " + std::to_string(i) + std::string(size_t(i % 60), 'x'));
    }
    mLogger->Save();
    const std::string good = FileBytes();
    // The file must reach well into a second stretch, or the cases at the border would test
    // nothing.
    ASSERT_GT(good.size(), ChatLogRecords::kStretchBytes + 10000);
    // The record whose cipher holds the first byte of the second stretch, and one in the middle.
    size_t across = 0;
    while (RecordEnd(good, across + 1) <= ChatLogRecords::kStretchBytes) ++across;
    const size_t middle = 900;
    // Changes one byte of a record, counted back from its last: fromEnd = 0 is the last cipher
    // byte. The exclusive or with a value other than zero always gives a different byte.
    const auto changeByte = [&good](size_t record, size_t fromEnd) {
        std::string bytes = good;
        bytes[RecordEnd(good, record + 1) - 1 - fromEnd] ^= 0x5A;
        return bytes;
    };
    // Puts the bytes directly before the given record, counted from 0.
    const auto insert = [&good](size_t record, const std::string& what) {
        std::string bytes = good;
        bytes.insert(RecordEnd(good, record), what);
        return bytes;
    };
    const std::string key = Helper::GetMD5String(kDefaultChatLogKeyWord);
    // For the first block, length - 8 counted from the end is the record's eighth byte, which lies
    // behind the digits and the dash. The expected pages come from the reader, not from a list, so
    // a case needs only its damaged bytes.
    const std::pair<const char*, std::string> cases[] = {
        {"a byte of the record across the stretches changed", changeByte(across, RecordEnd(good, across + 1) - ChatLogRecords::kStretchBytes)},
        {"a padding byte changed", changeByte(middle, 0)},
        {"a first block byte changed", changeByte(middle, RecordEnd(good, middle + 1) - RecordEnd(good, middle) - 8)},
        {"a length one block longer",
         [&] {
             std::string bytes = good;
             const size_t start = RecordEnd(good, middle);
             const size_t dash = good.find('-', start);
             return good.substr(0, start) + std::to_string(std::stoul(good.substr(start, dash - start)) + 16) +
                    good.substr(dash);
         }()},
        {"blanks longer than a stretch between records", insert(middle, std::string(ChatLogRecords::kStretchBytes + 5, ' '))},
        {"leads of other forms after a damaged first block",
         [&] {
             std::string bytes =
                 changeByte(middle, RecordEnd(good, middle + 1) - RecordEnd(good, middle) - 8);
             // The later place is filled first; the other way round the first insertion would
             // shift the offset taken from the undamaged bytes.
             bytes.insert(RecordEnd(good, middle + 2), "\r\n 00");
             bytes.insert(RecordEnd(good, middle + 1), "0");
             return bytes;
         }()},
        {"bytes of no record between records", insert(across, "32-" + std::string(40, 'q'))},
        {"the last record torn", good.substr(0, good.size() - 5)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Guards against a case that has changed nothing and would pass as an undamaged file.
        ASSERT_NE(bytes, good);
        const std::vector<ChatHistoryPage> pages = PagesRecordByRecord(bytes, key);
        WriteFile(bytes);
        Restart();
        ASSERT_EQ(mLogger->GetPageCount(), int32_t(pages.size()));
        for (int32_t page = 1; page <= mLogger->GetPageCount(); ++page) {
            std::string expected;
            pages[size_t(page - 1)].WriteXml(page, int32_t(pages.size()), expected);
            std::string shown;
            mLogger->GetPage(page)->WriteXml(page, mLogger->GetPageCount(), shown);
            ASSERT_EQ(shown, expected) << "page " << page;
        }
    }
}

// A file that cannot be mapped is read into the records' own buffer and deciphered there, in stretches:
// its records are those of the same bytes deciphered from where they lie.
TEST_F(ChatMessageLoggerTest, AFileReadInPlaceGivesTheRecordsOfItsBytes) {
    for (int i = 0; i < 120; ++i) {
        if (i % 7 == 3) mLogger->AddUserEnter(8, "bo");
        AddLine("line " + std::to_string(i) + std::string(size_t(i % 40), 'x'));
    }
    mLogger->Save();
    const std::string good = FileBytes();
    const size_t middle = 60;
    std::string changed = good;
    // Twenty bytes before the end lies in the last block but one, so the damage is in the cipher
    // and not in the length.
    changed[RecordEnd(good, middle + 1) - 20] ^= 0x5A;
    std::string leads = good;
    // Again the later insertion comes first, so that the offset of the earlier one still holds.
    leads.insert(RecordEnd(good, middle + 1), "\r\n 00");
    leads.insert(RecordEnd(good, middle), "32-" + std::string(40, 'q'));
    const std::string key = Helper::GetMD5String(kDefaultChatLogKeyWord);
    // In the last case the "7" takes the place of the whole count line "0\n" and so runs into the
    // first record's length digits.
    const std::string cases[] = {good, changed, leads, good.substr(0, good.size() - 5), "7" + good.substr(2)};
    for (const std::string& bytes : cases) {
        ChatLogRecords mapped(bytes, key);
        // One byte at a time, a size that is no multiple of the 16-byte cipher block, and the
        // normal size: records and blocks get split at many different places.
        for (const size_t stretch : {size_t{1}, size_t{61}, ChatLogRecords::kStretchBytes}) {
            SCOPED_TRACE(std::to_string(&bytes - cases) + " in stretches of " + std::to_string(stretch));
            // Starts again for each stretch size. The callback hands out the bytes strictly one
            // piece after another, as a file that can only be read forward would.
            size_t at = 0;
            const auto read = ChatLogRecords::Read(
                bytes.size(),
                [&](char* to, size_t count) {
                    std::memcpy(to, bytes.data() + at, count);
                    at += count;
                    return true;
                },
                key, stretch);
            ASSERT_TRUE(read);
            ASSERT_EQ(read->Size(), mapped.Size());
            // 120 lines and 17 enter notices were written, so even the damaged cases must keep
            // more than 100; two equally empty results would otherwise agree.
            ASSERT_GT(read->Size(), 100u);
            for (size_t i = 0; i < read->Size(); ++i) {
                ASSERT_EQ(read->GetKind(i), mapped.GetKind(i)) << i;
                std::ostringstream expected, shown;
                mapped.Make(i)->WriteText(expected);
                read->Make(i)->WriteText(shown);
                ASSERT_EQ(shown.str(), expected.str()) << i;
            }
        }
    }
}

}  // namespace
}  // namespace tavlin
