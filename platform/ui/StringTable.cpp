/*
 * Keeps UI texts in one process-wide set of maps, language to id to string, guarded by a single
 * mutex. A lookup first settles the language, taking it from the environment while none is set,
 * then searches that language's table and after it the Chinese one.
 */
#include "platform/ui/StringTable.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace ui {
namespace {

struct Tables {
    std::mutex mutex;
    std::map<uint16_t, std::map<int32_t, std::string>> byLanguage;
    uint16_t language = 0;  // 0 until set or read from the locale
};

Tables& GetTables() {
    static Tables tables;
    return tables;
}

}  // namespace

void AddStringTable(uint16_t language, std::span<const StringEntry> entries) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    auto& table = tables.byLanguage[language];
    // The text is copied, so the caller's views need only last for this call.
    for (const StringEntry& entry : entries) table.emplace(entry.id, std::string(entry.text));
}

uint16_t LanguageFromLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset: with LC_ALL empty and LANG=zh_CN.UTF-8 the result is
        // 2052.
        if (!value || !*value) continue;
        return std::string_view(value).starts_with("zh") ? kLanguageChinese : kLanguageEnglish;
    }
    return kLanguageEnglish;
}

void SetStringLanguage(uint16_t language) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    tables.language = language;
}

uint16_t GetStringLanguage() {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    if (tables.language == 0) tables.language = LanguageFromLocale();
    return tables.language;
}

bool LoadString(int32_t id, std::string& text) {
    // Must come before the lock: GetStringLanguage takes the same non-recursive mutex.
    const uint16_t language = GetStringLanguage();
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    for (uint16_t candidate : {language, kLanguageChinese}) {
        auto table = tables.byLanguage.find(candidate);
        if (table == tables.byLanguage.end()) continue;
        auto found = table->second.find(id);
        if (found == table->second.end()) continue;
        text = found->second;
        return true;
    }
    return false;
}

std::string LoadString(int32_t id) {
    std::string text;
    LoadString(id, text);
    return text;
}

}  // namespace ui
