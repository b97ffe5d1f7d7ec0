#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "library/client/chat/ChatMessageItem.h"

namespace tavlin {

// One page of the chat history: records in time order that count for at most kMaxLines lines
// (unless its only record counts for more). The page shares the records with the store. Records of
// the chat log file come first and are made when the page is first read.
class ChatHistoryPage {
public:
    static constexpr int32_t kMaxLines = 20;

    // True when the record fits; it is added then.
    bool TryAdd(const std::shared_ptr<const ChatMessageItem>& record);
    // Adds the record whatever its lines.
    void Add(const std::shared_ptr<const ChatMessageItem>& record);
    // The same for the file's record that follows the page's last one (the first when the page has
    // none); before any record of the other kind.
    bool TryAdd(const std::shared_ptr<ChatLogRecords>& file, size_t index);
    void Add(const std::shared_ptr<ChatLogRecords>& file, size_t index);
    // The file's records from index on while they fit, at least one on an empty page; the index after
    // the last one added.
    size_t AddFileRecords(const std::shared_ptr<ChatLogRecords>& file, size_t index);

    // The "recordset" document of the page, printed with four-blank indents and no declaration.
    void WriteXml(int32_t pageNumber, int32_t pageCount, std::string& out) const;
    void WriteText(std::ostream& out) const;

    int32_t GetLines() const { return mLines; }
    const std::vector<std::shared_ptr<const ChatMessageItem>>& GetRecords() const;

private:
    mutable std::vector<std::shared_ptr<const ChatMessageItem>> mRecords;
    // The file's records not made yet: mFileCount of them from mFileFirst.
    mutable std::shared_ptr<ChatLogRecords> mFile;
    size_t mFileFirst = 0;
    mutable size_t mFileCount = 0;
    int32_t mLines = 0;
};

}  // namespace tavlin
