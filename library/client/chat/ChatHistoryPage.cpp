#include "library/client/chat/ChatHistoryPage.h"

#include <tinyxml.h>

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

void ChatHistoryPage::WriteXml(int32_t pageNumber, int32_t pageCount, std::string& out) const {
    TiXmlDocument document;
    auto* recordset = new TiXmlElement("recordset");
    recordset->SetAttribute("page", pageNumber);
    recordset->SetAttribute("total", pageCount);
    recordset->SetAttribute("line", mLines);
    for (const auto& record : mRecords) record->WriteXml(recordset);
    document.LinkEndChild(recordset);
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    out = printer.Str();
}

void ChatHistoryPage::WriteText(std::ostream& out) const {
    for (const auto& record : mRecords) record->WriteText(out);
}

}  // namespace tavlin
