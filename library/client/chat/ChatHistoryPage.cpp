/*
 * Collects the records of one history page under a line limit, from two sources: positions in a
 * log file's records, and ready items. The file part is held only as a range, mFileFirst and
 * mFileCount, with its lines counted from each record's kind. GetRecords turns the range into
 * items at the first reading, and both writers go through it.
 */
#include "library/client/chat/ChatHistoryPage.h"

#include <tinyxml.h>

#include "library/common/Assert.h"

namespace tavlin {

bool ChatHistoryPage::TryAdd(const std::shared_ptr<const ChatMessageItem>& record) {
    if (mLines + record->GetLineCount() > kMaxLines) return false;
    Add(record);
    return true;
}

void ChatHistoryPage::Add(const std::shared_ptr<const ChatMessageItem>& record) {
    mLines += record->GetLineCount();
    mRecords.push_back(record);
}

bool ChatHistoryPage::TryAdd(const std::shared_ptr<ChatLogRecords>& file, size_t index) {
    if (mLines + ChatMessageItem::LineCountOf(file->GetKind(index)) > kMaxLines) return false;
    Add(file, index);
    return true;
}

void ChatHistoryPage::Add(const std::shared_ptr<ChatLogRecords>& file, size_t index) {
    // A range can only stand for neighbouring records of one file that come before the ready
    // items, so a gap, another file or an earlier ready item breaks the page.
    TV_ASSERT(mRecords.empty() && (!mFile || (mFile == file && index == mFileFirst + mFileCount)));
    if (!mFile) {
        mFile = file;
        mFileFirst = index;
    }
    ++mFileCount;
    mLines += ChatMessageItem::LineCountOf(file->GetKind(index));
}

size_t ChatHistoryPage::AddFileRecords(const std::shared_ptr<ChatLogRecords>& file, size_t index) {
    TV_ASSERT(mRecords.empty() && (!mFile || (mFile == file && index == mFileFirst + mFileCount)));
    const bool empty = mFileCount == 0;
    size_t end = index;
    int32_t lines = mLines;
    for (; end < file->Size(); ++end) {
        const int32_t next = lines + ChatMessageItem::LineCountOf(file->GetKind(end));
        // With 18 lines on the page a record of 3 would make 21 and ends the loop. Only the first
        // record on an empty page may pass the limit, so that an oversized record still gets a
        // page.
        if (next > kMaxLines && !(empty && end == index)) break;
        lines = next;
    }
    if (end == index) return index;
    if (!mFile) {
        mFile = file;
        mFileFirst = index;
    }
    mFileCount += end - index;
    mLines = lines;
    return end;
}

const std::vector<std::shared_ptr<const ChatMessageItem>>& ChatHistoryPage::GetRecords() const {
    if (mFileCount > 0) {
        std::vector<std::shared_ptr<const ChatMessageItem>> records;
        records.reserve(mFileCount + mRecords.size());
        for (size_t i = mFileFirst; i < mFileFirst + mFileCount; ++i)
            if (auto record = mFile->Make(i)) records.push_back(std::move(record));
        records.insert(records.end(), mRecords.begin(), mRecords.end());
        mRecords = std::move(records);
        // Dropping the range lets later calls return the items without building them again.
        mFileCount = 0;
        mFile.reset();
    }
    return mRecords;
}

void ChatHistoryPage::WriteXml(int32_t pageNumber, int32_t pageCount, std::string& out) const {
    TiXmlDocument document;
    auto* recordset = new TiXmlElement("recordset");
    recordset->SetAttribute("page", pageNumber);
    recordset->SetAttribute("total", pageCount);
    recordset->SetAttribute("line", mLines);
    for (const auto& record : GetRecords()) record->WriteXml(recordset);
    // The document owns the element from here on and deletes it with itself.
    document.LinkEndChild(recordset);
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    out = printer.Str();
}

void ChatHistoryPage::WriteText(std::ostream& out) const {
    for (const auto& record : GetRecords()) record->WriteText(out);
}

}  // namespace tavlin
