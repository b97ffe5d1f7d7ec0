#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "library/client/chat/ChatHistoryPage.h"
#include "library/client/chat/ChatMessageItem.h"
#include "library/common/SingletonBase.h"
#include "library/common/Task.h"

namespace tavlin {

class AESEncryptor;

// The chat log: the records made since the last save, the signed-in member's file
// "<program folder>/user_files/.../ChatHistory" (mode 0600) they are appended to, the history read
// back from it and the pages cut from both. The file is the count line "0\n", then per record the
// cipher's length in decimal, "-" and the cipher of the record's key=value text. Records reach the
// disk while the session goes on (kSaveAfterSeconds after the first unwritten one, or at
// kSaveAfterLines of them), each append flushed; a torn tail is cut back to the last whole record
// before the next append, and the reader passes over a damaged head or damaged records to the next
// whole one. A failed write keeps the records for the next try and tells the member once. Written
// records are not kept: the newest kKeptRecords stay for the message window, the pages are read from
// the file again when asked for after a save. Main thread only.
class ChatMessageLogger : public SingletonBase<ChatMessageLogger> {
public:
    // write(2) as the store calls it; tests inject failures.
    using WriteFunction = ssize_t (*)(int fd, const void* data, size_t size);

    ChatMessageLogger();
    ~ChatMessageLogger() override;

    static constexpr int64_t kSaveAfterSeconds = 30;
    static constexpr size_t kSaveAfterLines = 50;
    // Written records kept for a message window opened later: as many as it shows.
    static constexpr size_t kKeptRecords = 1000;
    // The last bytes read to find the file's last whole record, at first and at most (two records of
    // the largest size and more): a torn tail is cut back at any file size.
    static constexpr off_t kFirstRepairWindow = off_t{64} << 10;
    static constexpr off_t kMaxRepairWindow = 4 * ChatMessageFactory::kMaxRecordBytes;

    // Takes the record over; sends LEC::AddChatLogMessage with its index, then writes the unwritten
    // records when they are due.
    void AddMessage(std::unique_ptr<ChatMessageItem> record);
    void AddUserChatMsg(const ServerChatInf& chat, const std::string& fromUserName, const std::string& toUserName);
    void AddRoomCreate();
    void AddRoomClear();
    void AddUserEnter(int32_t userId, const std::string& userName);
    void AddUserLeave(int32_t userId, const std::string& userName);
    void AddDailyAlarm();

    int32_t GetMessageCount() const { return static_cast<int32_t>(mChatLogMessages.size()); }
    // Null (after an assertion) for an index outside the current records.
    const ChatMessageItem* GetMessage(int32_t index) const;

    // Appends the records not yet written to the file in one write, then forgets the current
    // records. A failed or short write leaves the file as it was and keeps the records for the next
    // save.
    void Save();
    // Appends the records not yet written when they are due (by age or count); the newest
    // kKeptRecords current records stay.
    void SaveIfDue();
    // Reads the file once, and again when asked for after a save.
    void LoadHistory();
    // Forgets every record and deletes the file.
    void ClearAll();

    int32_t GetPageCount();
    // Page 1 is the oldest; null when there are no pages or the number is out of range.
    const ChatHistoryPage* GetPage(int32_t number);
    void BuildPages();

    // Unchanged when nobody is signed in.
    void GetLogFilePath(std::string& out) const;

    ChatMessageFactory& GetFactory() { return *mFactory; }
    void SetClock(ChatMessageFactory::Clock clock) { *mFactory = ChatMessageFactory(clock); }
    static void SetWriteFunction(WriteFunction write);

private:
    using Record = std::shared_ptr<const ChatMessageItem>;

    // Appends the record's "<length>-<cipher>" to bytes; nothing for an empty cipher. The longest
    // value is cut at a character boundary until the cipher fits kMaxRecordBytes.
    void WriteRecord(const ChatMessageItem& record, const std::string& key, std::string& bytes);
    // Appends the records not yet written; false (told, the records kept) when it failed.
    bool WriteUnwritten();
    // The size of the file up to the end of its last whole record, read from its tail: a torn tail is
    // not counted; a file without a whole record in its tail keeps its bytes, the reader passes over
    // them. The bytes to write before the records: the count line of an empty file, the line end of
    // a count line without it.
    off_t WholeSize(int fd, off_t size, std::string& lead);
    void AppendToPages(const std::vector<Record>& records);

    // Writes what is due while no line comes.
    class SaveTask : public ITask {
    public:
        explicit SaveTask(ChatMessageLogger& owner) : mOwner(owner) {}
        int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
            mOwner.SaveIfDue();
            return 0;
        }

    private:
        ChatMessageLogger& mOwner;
    };

    SaveTask mSaveTask{*this};
    int32_t mSaveTaskId = 0;
    std::vector<Record> mChatLogMessages;
    size_t mWritten = 0;          // of mChatLogMessages
    int64_t mUnwrittenSince = 0;  // the factory's clock at the first unwritten record
    size_t mNextTryLines = kSaveAfterLines;
    off_t mKnownSize = -1;  // the file's size after this store's last append
    std::shared_ptr<ChatLogRecords> mHistory;  // the file's records when read
    std::deque<ChatHistoryPage> mPages;  // references stay valid as pages are appended
    std::vector<Record> mRecent;
    bool mHistoryLoaded = false;
    std::unique_ptr<ChatMessageFactory> mFactory;
    std::unique_ptr<AESEncryptor> mCipher;
    int32_t mPageCount = 0;
    bool mPagesDirty = true;
};

}  // namespace tavlin
