// Chat log files: any bytes become records, pages and page XML without reading beyond the file or
// allocating more than it holds; pages of records made when shown, the file read at once or in
// small stretches, are the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "library/client/chat/ChatHistoryPage.h"
#include "library/client/chat/ChatMessageItem.h"
#include "library/common/Constants.h"
#include "library/common/Helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string key = tavlin::Helper::GetMD5String(tavlin::kDefaultChatLogKeyWord);
    tavlin::ChatLogReader reader(std::string_view(reinterpret_cast<const char*>(data), size), key);
    reader.ReadCount();
    tavlin::ChatMessageFactory factory;
    std::vector<tavlin::ChatHistoryPage> pages(1);
    std::unique_ptr<tavlin::ChatMessageItem> read;
    while (reader.Next(factory, read)) {
        if (!read) continue;
        std::shared_ptr<const tavlin::ChatMessageItem> record(std::move(read));
        if (!pages.back().TryAdd(record)) {
            pages.emplace_back();
            pages.back().Add(record);
        }
    }
    // Read at once, and in small stretches: deciphered from the bytes, and read into the records' own
    // buffer and deciphered there.
    for (const size_t stretch : {tavlin::ChatLogRecords::kStretchBytes, 1 + size % 61}) {
        for (const bool inPlace : {false, true}) {
            size_t at = 0;
            const auto read = [data, &at](char* to, size_t count) {
                std::memcpy(to, data + at, count);
                at += count;
                return true;
            };
            auto file = inPlace
                            ? tavlin::ChatLogRecords::Read(size, read, key, stretch)
                            : std::make_shared<tavlin::ChatLogRecords>(
                                  std::string_view(reinterpret_cast<const char*>(data), size), key, stretch);
            std::vector<tavlin::ChatHistoryPage> shown(1);
            for (size_t i = 0; i < file->Size(); ++i) {
                if (!shown.back().TryAdd(file, i)) {
                    shown.emplace_back();
                    shown.back().Add(file, i);
                }
            }
            if (shown.size() != pages.size()) __builtin_trap();
            for (size_t i = 0; i < pages.size(); ++i) {
                std::string xml;
                pages[i].WriteXml(int32_t(i + 1), int32_t(pages.size()), xml);
                std::string shownXml;
                shown[i].WriteXml(int32_t(i + 1), int32_t(pages.size()), shownXml);
                if (xml != shownXml || shown[i].GetLines() != pages[i].GetLines()) __builtin_trap();
                std::ostringstream text;
                pages[i].WriteText(text);
                if (pages[i].GetLines() > tavlin::ChatHistoryPage::kMaxLines) __builtin_trap();
            }
        }
    }
    return 0;
}
