#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// String tables by language: 2052 (Chinese) and 1033 (English), UTF-8. The language follows the
// locale (zh → 2052, otherwise 1033); an id missing in 1033 falls back to 2052.
namespace ui {

constexpr uint16_t kLanguageChinese = 2052;
constexpr uint16_t kLanguageEnglish = 1033;

struct StringEntry {
    int32_t id = 0;
    std::string_view text;
};

// Adds a table's entries; an id already present keeps its first text.
void AddStringTable(uint16_t language, std::span<const StringEntry> entries);
// 2052 when LC_ALL, LC_MESSAGES or LANG (the first that is set) starts with "zh", otherwise 1033.
uint16_t LanguageFromLocale();
void SetStringLanguage(uint16_t language);
uint16_t GetStringLanguage();
// The text of the id in the current language (falling back to 2052); false when no table has it.
bool LoadString(int32_t id, std::string& text);
std::string LoadString(int32_t id);  // empty when missing

}  // namespace ui
