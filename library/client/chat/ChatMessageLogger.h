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

namespace tavlin {

class AESEncryptor;

// The chat log: the records made since the last save, the signed-in member's file
// "<program folder>/user_files/.../ChatHistory" (mode 0600) they are appended to, the history read
// back from it and the pages cut from both. The file is the count line "0\n", then per record the
// cipher's length in decimal, "-" and the cipher of the record's key=value text. Main thread only.
class ChatMessageLogger : public SingletonBase<ChatMessageLogger> {
public:
    // write(2) as the store calls it; tests inject failures.
    using WriteFunction = ssize_t (*)(int fd, const void* data, size_t size);

    ChatMessageLogger();
    ~ChatMessageLogger() override;

    // Takes the record over; sends LEC::AddChatLogMessage with its index.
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

    // Appends the current records to the file in one write. A failed or short write leaves the file
    // as it was and keeps the records for the next save.
    void Save();
    // Reads the file the first time only.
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

    // Appends the record's "<length>-<cipher>" to bytes; nothing for an empty cipher.
    void WriteRecord(const ChatMessageItem& record, const std::string& key, std::string& bytes);
    void AppendToPages(const std::vector<Record>& records);

    std::vector<Record> mChatLogMessages;
    std::vector<Record> mHistory;
    std::deque<ChatHistoryPage> mPages;  // references stay valid as pages are appended
    std::vector<Record> mRecent;
    bool mHistoryLoaded = false;
    std::unique_ptr<ChatMessageFactory> mFactory;
    std::unique_ptr<AESEncryptor> mCipher;
    int32_t mPageCount = 0;
    bool mPagesDirty = true;
};

}  // namespace tavlin
