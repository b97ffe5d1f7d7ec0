/*
 * Builds one PresenceCatalogue from the ini sections categories, listing, scripts, intros and
 * backpack. ReadDemoCatalogue cuts each value into parts with Split and reads the fields by
 * position through Int and Text, so a short entry gives zeros and empty texts instead of failing.
 * Listing and backpack entries name their items by sample name; FindByName resolves them, and
 * unknown names are skipped. Renaming touches copies only, after the lookup, so the sample names
 * in `items` stay usable as keys.
 */
#pragma once

// Reads the sample catalogue ("sample/catalogue.ini", written by samplegen) into what the stand-in
// presence server lists. Shop records are catalogue items (item id 0) under the names the shop
// shows; backpack records keep their sample item ids under the names of the catalogue's "names".

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/common/IniConfig.h"
#include "tools/testservice/PresenceCatalogue.h"

namespace tavlin::testservice {

namespace democatalogue {

// Empty parts in the middle are kept, so positions hold: "a,,b" gives three parts. A trailing
// separator adds none: "a," gives one.
inline std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// A missing field and one that does not start with a number both read as 0.
inline int32_t Int(const std::vector<std::string>& fields, size_t index) {
    return index < fields.size() ? static_cast<int32_t>(std::atoi(fields[index].c_str())) : 0;
}

inline std::string Text(const std::vector<std::string>& fields, size_t index) {
    return index < fields.size() ? fields[index] : std::string();
}

// Scans in key order, so of two items with the same name the lower key wins. The pointer leads
// into `items`; callers copy the record.
inline const ItemInfo* FindByName(const std::map<int32_t, ItemInfo>& items, const std::string& name) {
    for (const auto& [id, item] : items) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

}  // namespace democatalogue

// Gives the record the name the member sees ("names" of the catalogue; kept when it has none).
inline void ShowDemoName(const IniConfig& ini, ItemInfo& item) {
    // The current name is both key and fallback, so a second pass looks up the name already shown.
    item.name = ini.GetString("names", item.name.c_str(), item.name.c_str());
}

inline void ShowDemoNames(const IniConfig& ini, std::vector<ItemInfo>& items) {
    for (ItemInfo& item : items) ShowDemoName(ini, item);
}

inline PresenceCatalogue ReadDemoCatalogue(const IniConfig& ini, const std::map<int32_t, ItemInfo>& items) {
    using namespace democatalogue;
    PresenceCatalogue catalogue;
    // A kind with no entries gets no map key; CategoriesOf then returns an empty list.
    for (int32_t kind = 1; kind <= 8; ++kind) {
        const std::string key = "kind" + std::to_string(kind);
        for (const std::string& entry : Split(ini.GetString("categories", key.c_str(), ""), '|')) {
            const auto f = Split(entry, ',');
            catalogue.categories[kind].push_back(CategoryData{Int(f, 0), Int(f, 1), Int(f, 2), Text(f, 3)});
        }
    }
    // Entries are numbered from 1 up to and including count. "wave,2,5,0,1,30,Hello" lists the
    // item "wave" as kind 2, category 5, any sub-category 0, body type 1, number5 30, shown as
    // "Hello".
    for (int32_t i = 1; i <= ini.GetInt("listing", "count", 0); ++i) {
        const auto f = Split(ini.GetString("listing", ("item" + std::to_string(i)).c_str(), ""), ',');
        const ItemInfo* item = FindByName(items, Text(f, 0));
        if (!item) continue;
        CatalogueItem listed{Int(f, 1), Int(f, 2), Int(f, 3), Int(f, 4), *item};
        listed.item.id = 0;
        listed.item.number5 = Int(f, 5);
        if (!Text(f, 6).empty()) listed.item.name = Text(f, 6);  // the name the shop shows
        catalogue.items.push_back(listed);
    }
    // Unlike the listing, a number without an entry still adds a script, with zeros and an empty
    // title.
    for (int32_t i = 1; i <= ini.GetInt("scripts", "count", 0); ++i) {
        const auto f = Split(ini.GetString("scripts", ("script" + std::to_string(i)).c_str(), ""), ',');
        CatalogueScript script;
        script.script.mediaId = Int(f, 0);
        script.categoryId = Int(f, 1);
        script.script.title = Text(f, 2);
        catalogue.scripts.push_back(script);
    }
    // A comma inside a text would shift the fields after it.
    for (int32_t i = 1; i <= ini.GetInt("intros", "count", 0); ++i) {
        const auto f = Split(ini.GetString("intros", ("intro" + std::to_string(i)).c_str(), ""), ',');
        catalogue.intros.push_back(IntroInfo{Int(f, 0), Text(f, 1), Text(f, 2), Text(f, 3), Text(f, 4), Text(f, 5)});
    }
    // "hat:1" is a usable item; without the number, usable becomes 0, not the struct's default of
    // 1.
    for (const std::string& entry : Split(ini.GetString("backpack", "aspects", ""), ',')) {
        const auto f = Split(entry, ':');
        if (const ItemInfo* item = FindByName(items, Text(f, 0))) catalogue.packAspects.push_back({*item, Int(f, 1)});
    }
    // Must follow the lookups above, which need the sample names.
    for (PackItem& entry : catalogue.packAspects) ShowDemoName(ini, entry.item);
    for (const std::string& name : Split(ini.GetString("backpack", "bodycards", ""), ',')) {
        if (const ItemInfo* item = FindByName(items, name)) catalogue.packBodyCards.push_back(*item);
    }
    ShowDemoNames(ini, catalogue.packBodyCards);
    return catalogue;
}

}  // namespace tavlin::testservice
