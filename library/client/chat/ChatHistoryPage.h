#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "library/client/chat/ChatMessageItem.h"

namespace tavlin {

// One page of the chat history: records in time order that count for at most kMaxLines lines
// (unless its only record counts for more). The page shares the records with the store.
class ChatHistoryPage {
public:
    static constexpr int32_t kMaxLines = 20;

    // True when the record fits; it is added then.
    bool TryAdd(const std::shared_ptr<const ChatMessageItem>& record);
    // Adds the record whatever its lines.
    void Add(const std::shared_ptr<const ChatMessageItem>& record);

    // The "recordset" document of the page, printed with four-blank indents and no declaration.
    void WriteXml(int32_t pageNumber, int32_t pageCount, std::string& out) const;
    void WriteText(std::ostream& out) const;

    int32_t GetLines() const { return mLines; }
    const std::vector<std::shared_ptr<const ChatMessageItem>>& GetRecords() const { return mRecords; }

private:
    std::vector<std::shared_ptr<const ChatMessageItem>> mRecords;
    int32_t mLines = 0;
};

}  // namespace tavlin
